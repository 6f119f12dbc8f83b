#pragma once

// Fonts for tests: a fixture with the object model, a recording device that
// keeps the texels written into each texture, and dynamic fonts over the
// DejaVu files of the Debian font package.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Platform/Fonts/FontFolders.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

// The Debian font package the tests read (installed by scripts/install-deps.sh).
#define ORVEL_DEJAVU_FOLDER "/usr/share/fonts/truetype/dejavu"

namespace fonttests
{
using namespace TextRenderingPrivate;

/// Caches the glyphs of text (ASCII) at size and style, without format changes.
inline bool Cache(Font& font, const char* text, int size = 0, unsigned int style = 0)
{
    static const std::vector<TextFormatChange> noChanges;
    UTF16String string(text);
    return font.CacheFontForText(string.text, string.length, size, 1.0f, style, noChanges);
}

/// Marks every glyph in the table as last used in an earlier frame.
inline void AgeAllGlyphs(Font& font)
{
    for (CharacterInfo& info : font.m_AsciiCharacterInfo)
        info.lastUsedFrame = 99;
    for (CharacterInfo& info : font.m_CharacterInfoCache)
        info.lastUsedFrame = 99;
}

inline std::vector<char> ReadFontFile(const std::string& name)
{
    std::vector<char> bytes;
    if (FILE* file = std::fopen((std::string(ORVEL_DEJAVU_FOLDER) + "/" + name).c_str(), "rb"))
    {
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
    }
    return bytes;
}

/// Keeps, per texture ID, the Alpha8 texels of whole uploads and sub-rectangle uploads.
class AtlasRecordingDevice : public texturetests::TextureRecordingDevice
{
public:
    struct SubUpload
    {
        TextureID id;
        int x, y, width, height, dataSize;
    };
    std::vector<SubUpload> subUploads;
    std::map<TextureID, std::vector<uint8_t> > texels;
    std::map<TextureID, int> widths;

    void SetRendererForTests(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width,
                         int height, TextureFormat format, int mipCount, unsigned uploadFlags,
                         TextureUsageMode usageMode, TextureColorSpace colorSpace) override
    {
        TextureRecordingDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                                uploadFlags, usageMode, colorSpace);
        texels[texture].assign(data, data + (size_t)width * height);
        widths[texture] = width;
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, TextureColorSpace colorSpace) override
    {
        TextureRecordingDevice::UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height,
                                                       format, colorSpace);
        subUploads.push_back({texture, x, y, width, height, dataSize});
        std::vector<uint8_t>& image = texels[texture];
        const int rowLength = widths[texture];
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                const size_t at = (size_t)(y + row) * rowLength + x + column;
                if (at < image.size())
                    image[at] = data[(size_t)row * width + column];
            }
        }
    }
};

class FontTest : public ObjectModelTest
{
protected:
    /// The object model, with the font class started as the engine's start-up does.
    static void SetUpTestSuite()
    {
        ObjectModelTest::SetUpTestSuite();
        static bool started = false;
        if (!started)
            Font::InitializeClass();
        started = true;
    }

    void SetUp() override
    {
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.npotSupport = 2;
        gGraphicsCaps.maxTextureSize = 16384;
        device.SetRendererForTests(kGfxRendererNull);
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        if (Texture::s_TextureIDMap == nullptr)
            Texture::InitializeClass();
        SetFontFoldersForTesting({ORVEL_DEJAVU_FOLDER});
        FreeOSFontMap();
    }
    void TearDown() override
    {
        GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", 0);
        // Objects with instance IDs leave the ID map as they are destroyed.
        for (int id : m_Owned)
            DestroySingleObject(Object::IDToPointer(id));
        m_Owned.clear();
        ObjectModelTest::TearDown();
        FreeOSFontMap();
        ClearFontFoldersForTesting();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        gGraphicsCaps = m_SavedCaps;
    }

    Font* NewFont()
    {
        Font* font =
            static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        font->Reset();
        return Own(font);
    }
    Texture2D* NewTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        return Own(texture);
    }
    /// A dynamic font with its own texture; with a file name, the file is its font data.
    Font* NewDynamicFont(int fontSize, const char* file = "DejaVuSans.ttf")
    {
        Font* font = NewFont();
        font->m_ConvertCase = kDynamicFont;
        font->m_FontSize = fontSize;
        font->m_Texture = NewTexture();
        if (file != nullptr)
        {
            const std::vector<char> bytes = ReadFontFile(file);
            font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        }
        font->SetupDynamicFont();
        EXPECT_TRUE(font->ResetCachedTexture());
        return font;
    }

    /// Takes an object with an instance ID into the fixture's clean-up.
    template<class T>
    T* Own(T* object)
    {
        if (object != nullptr)
            m_Owned.push_back(object->GetInstanceID());
        return object;
    }

    AtlasRecordingDevice device;

private:
    std::vector<int> m_Owned;
    GraphicsCaps m_SavedCaps;
};

/// An entry of the glyph list.
inline CharacterInfo Entry(unsigned int index, float advance, int size = 0, unsigned int style = 0)
{
    CharacterInfo info;
    info.index = index;
    info.advance = advance;
    info.size = size;
    info.style = style;
    info.uv = Rectf(0.0f, 0.0f, advance, 1.0f);
    return info;
}
}
