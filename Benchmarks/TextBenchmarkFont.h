#pragma once

// What the text benchmarks share: a dynamic font over DejaVu Sans on a device
// that discards uploads, and the wrapped rich-text paragraph they lay out.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/Fonts/FontFolders.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/Textures/Texture2D.h"

namespace TextBenchmarks
{
using namespace TextRenderingPrivate;

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class DiscardingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t* data, int, int, int, TextureFormat, int, unsigned,
                         TextureUsageMode, TextureColorSpace) override
    {
        benchmark::DoNotOptimize(data);
    }
    void UploadTextureSubData2D(TextureID, const uint8_t* data, int, int, int, int, int, int, TextureFormat,
                                TextureColorSpace) override
    {
        benchmark::DoNotOptimize(data);
    }
    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, float, bool,
                          TextureColorSpace, ShadowSamplingMode) override
    {
    }
};

inline std::vector<char> ReadFontBytes()
{
    std::vector<char> bytes;
    if (FILE* file = std::fopen(kFontPath, "rb"))
    {
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
    }
    return bytes;
}

/// A dynamic font of size 16 over DejaVu Sans with its own texture; no installed fonts are scanned.
inline Font* NewBenchmarkFont()
{
    static DiscardingDevice* device = nullptr;
    EnsureObjectModelForBenchmarks();
    if (device == nullptr)
        device = new DiscardingDevice();
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.updatesTexturesThroughImage = false;
    SetFontFoldersForTesting({});
    // The benchmarks load no modules: the font class is started here, once.
    if (Object::ClassIDToRTTI(Font::GetClassIDStatic()) == nullptr)
    {
        Font::RegisterClass();
        Font::InitializeClass();
    }

    Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->m_ConvertCase = kDynamicFont;
    font->m_FontSize = 16;
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    font->m_Texture = texture;
    const std::vector<char> bytes = ReadFontBytes();
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font->SetupDynamicFont();
    font->m_TexWidth = 1024;
    font->m_TexHeight = 1024;
    font->ResetCachedTexture();
    return font;
}

/// A paragraph of 10,000 characters: words of 1 to 9 letters, every 50th word bold or coloured.
inline std::string Paragraph()
{
    std::string text;
    int word = 0;
    while (text.size() < 10000)
    {
        const int length = 1 + word % 9;
        const std::string letters(length, (char)('a' + word % 26));
        if (word % 50 == 0)
            text += "<b>" + letters + "</b> ";
        else if (word % 50 == 25)
            text += "<color=#ff8000>" + letters + "</color> ";
        else
            text += letters + " ";
        ++word;
    }
    text.resize(10000);
    return text;
}

/// The first 2,000 characters of the paragraph.
inline std::string Paragraph2000()
{
    std::string text = Paragraph();
    text.resize(2000);
    return text;
}

/// The native generator's Setup and ProcessString over the 2,000-character
/// paragraph, wrapped at 400 units, once per iteration.
inline void RunNativeLayoutOfParagraph2000(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    const UTF16String text(Paragraph2000().c_str());
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    vertices.resize_initialized(4 * ((size_t)text.length + 1), UI::UIVertex());
    for (auto _ : state)
    {
        NativeTextGenerator generator(text, *font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f,
                                      Vector2f(400.0001f, 3.4028235e38f), true, 0, 1.0f, 1, 4, true, 1.0f, 1.0f, false,
                                      false, false, &vertices);
        generator.Setup();
        benchmark::DoNotOptimize(generator.ProcessString());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)text.length);
}
} // namespace TextBenchmarks
