// What the device's capabilities allow of a texture: the sizes it accepts and
// the compressed formats it cannot sample, which are decompressed with a warning.

#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
TextureFormat F(int value)
{
    return (TextureFormat)value;
}

/// Sets the device's non-power-of-two support for one test.
class ScopedNPOTSupport
{
public:
    // The initialiser list saves the old value before the body overwrites it. The caps are shared
    // by the whole process, so without the restore in the destructor a later test would see this
    // one's setting.
    explicit ScopedNPOTSupport(int support) : m_Saved(GetGraphicsCaps().npotSupport) { GetGraphicsCaps().npotSupport = support; }
    ~ScopedNPOTSupport() { GetGraphicsCaps().npotSupport = m_Saved; }

private:
    int m_Saved;
};

// Overrides one format's support flag for a scope. The format is kept because the destructor must
// write back to the same table entry.
class ScopedFormatSupport
{
public:
    ScopedFormatSupport(TextureFormat format, bool supported)
        : m_Format(format), m_Saved(GetGraphicsCaps().supportsTextureFormat[format])
    {
        GetGraphicsCaps().supportsTextureFormat[format] = supported;
    }
    ~ScopedFormatSupport() { GetGraphicsCaps().supportsTextureFormat[m_Format] = m_Saved; }

private:
    TextureFormat m_Format;
    bool m_Saved;
};
}

TEST(TextureFormatTests, NextAllowedSizeFollowsDeviceSupport)
{
    // Support 2 keeps 33 even with mips, 1 keeps it only without them, and 0 goes up to 64.
    // Formats 10 and 12 need a multiple of 4 even at support 2, so 5 and 6 become 8. Near the
    // limit, INT_MAX & ~3 is 2147483644, and the power of two stops at 1 << 30 because the next
    // one does not fit an int.
    const struct { int support; int size; bool mips; int format; int expected; } cases[] = {
        {2, 33, true, 4, 33}, {1, 33, true, 4, 64}, {0, 33, true, 4, 64}, {1, 33, false, 4, 33},
        {0, 33, false, 4, 64}, {0, 5, false, 10, 8}, {1, 5, false, 10, 8}, {2, 5, false, 10, 8},
        {0, 1, true, 4, 1}, {2, 6, true, 12, 8},
        // Stored sizes near INT_MAX round to the largest multiple that is an
        // int, and to the largest power of two the loop makes.
        {2, INT_MAX, false, 10, INT_MAX & ~3}, {2, INT_MAX - 2, true, 12, INT_MAX & ~3},
        {0, INT_MAX, false, 10, 1 << 30}, {2, INT_MAX, false, 4, INT_MAX}};
    for (const auto& c : cases)
    {
        // Lives for one iteration, so each case starts from the restored value.
        ScopedNPOTSupport support(c.support);
        EXPECT_EQ(c.expected, GetNextAllowedTextureSize(c.size, c.mips, F(c.format)))
            << "support " << c.support << " size " << c.size;
    }
    ScopedNPOTSupport restricted(1);
    EXPECT_FALSE(IsNPOTTextureAllowed(true));
    EXPECT_TRUE(IsNPOTTextureAllowed(false));
}

TEST(DXTCompressionTests, DeviceSupportAndWarnings)
{
    {
        ScopedFormatSupport dxt(kTexFormatDXT5, false);
        EXPECT_TRUE(NeedToDecompressTextureFormat(kTexFormatDXT5));
    }
    {
        ScopedFormatSupport dxt(kTexFormatDXT5, true);
        EXPECT_FALSE(NeedToDecompressTextureFormat(kTexFormatDXT5));
    }
    // RGBA32 is not a compressed format, so even a cleared support flag does not ask for
    // decompression.
    ScopedFormatSupport rgba(kTexFormatRGBA32, false);
    EXPECT_FALSE(NeedToDecompressTextureFormat(kTexFormatRGBA32));
    EXPECT_TRUE(NeedToDecompressTextureFormat(kTexFormatASTC_RGB_4x4)); // default caps: formats above 21 unsupported

    // Several formats share a family name, as 10 and 12 do with DXT; format 60 gets the general
    // line with its number in it.
    const struct { int format; const char* line; } cases[] = {
        {10, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {12, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {31, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {34, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {36, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {44, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {45, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {59, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {28, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {60, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"},
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each case keeps the text to one warning, so comparing it with the
        // whole line also catches extra output.
        testhelpers::ConsoleCapture console;
        PrintWarningAboutDecompressingTexture((TextureFormat)c.format);
        EXPECT_EQ(c.line, console.Text()) << c.format;
    }
}
