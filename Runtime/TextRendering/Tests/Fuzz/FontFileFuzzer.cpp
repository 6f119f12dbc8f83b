// Font files as a dynamic font carries them: the bytes are opened by FreeType
// as the font's own face, its metrics taken and a few glyphs rasterised in
// every rendering mode and style. No installed font is searched.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Fonts/FontFolders.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/Font.h"

using namespace TextRenderingPrivate;

// The texture classes: Texture, Texture2D, ComputeShader, RenderTexture, Cubemap,
// Texture3D, SparseTexture.
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterTextureClasses, 27, 28, 72, 84, 89, 117, 171)

namespace
{
// Called once through the static in the fuzz entry; the returned true exists to initialise that
// static. The class registrations come before InitializeAllClasses, which has to find the classes
// already known.
bool StartObjectModel()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterObjectModelClasses();
    RegisterTextureClasses();
    RegisterModuleClasses_TextRendering();
    Object::InitializeAllClasses();
    Font::InitializeClass();
    SetFontFoldersForTesting({});
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = StartObjectModel();
    (void)initialized;
    FuzzEntrySupport::InputCursor input(data, size);
    // Three header bytes come before the font file: mode is cut to 0..4, style to 0..3 and size to
    // 0..63. Bytes 2, 3, 16 give mode 2, style 3, size 16.
    const int mode = input.Byte() % 5;
    const unsigned int style = input.Byte() % 4;
    const int fontSize = input.Byte() % 64;

    Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->m_ConvertCase = kDynamicFont;
    font->m_FontSize = fontSize;
    font->m_FontRenderingMode = mode;
    // Whatever the header reads left over is the font file: with 100 bytes of input and 97 left,
    // the offset is 3.
    const size_t offset = size - input.Left();
    font->m_FontData.assign((const char*)data + offset, (const char*)data + size);
    font->SetupDynamicFont();
    // Without a FreeType library no input would reach the parser, so this stops the run instead of
    // letting it pass.
    if (GetFreeTypeLibrary() == nullptr)
        std::abort();
    const unsigned int characters[] = {'A', 'g', ' ', 0x4E2D, 0xFFFF};
    for (unsigned int c : characters)
    {
        unsigned int width = 0, height = 0, pitch = 0;
        Rectf rect;
        float advance = 0.0f;
        const uint8_t* pixels = font->GetCharacterBitmap(width, height, pitch, rect, advance, c, 0, 1.5f, style);
        if (pixels != nullptr)
        {
            // The volatile sum keeps the reads from being optimised away, so a memory checker sees
            // each byte that pitch and height promise.
            volatile unsigned int sum = 0;
            for (size_t i = 0; i < (size_t)pitch * height; ++i)
                sum += pixels[i];
            (void)sum;
        }
    }
    DestroySingleObject(font);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    std::vector<uint8_t> file;
    if (FILE* in = std::fopen(ORVEL_DEJAVU_FOLDER "/DejaVuSans.ttf", "rb"))
    {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
            file.insert(file.end(), chunk, chunk + n);
        std::fclose(in);
    }
    // The body is taken by value, so adding the header leaves the caller's copy alone. The header
    // matches the order in which the fuzz entry reads it.
    auto write = [&](const std::string& name, std::vector<uint8_t> body, uint8_t mode, uint8_t style) {
        body.insert(body.begin(), {mode, style, 16});
        FuzzEntrySupport::WriteSeed(folder, name, body.data(), body.size());
    };
    write("empty", {}, 0, 0);
    if (file.empty())
        return;
    write("dejavu-mode0", file, 0, 0);
    write("dejavu-mode2-bolditalic", file, 2, 3);
    write("truncated", std::vector<uint8_t>(file.begin(), file.begin() + std::min<size_t>(file.size(), 4096)), 1, 1);
    std::vector<uint8_t> damaged = file;
    // Changes every seventh byte from 12 up to 397. The first 12 bytes, the TrueType header, stay
    // whole, so the damage starts in the table records behind it.
    for (size_t i = 12; i < damaged.size() && i < 400; i += 7)
        damaged[i] ^= 0x5A;
    write("damaged-tables", damaged, 3, 2);
}
