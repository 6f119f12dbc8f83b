/*
 * Exercises reading, writing, converting and encoding the pixels of a 2D texture, and copying them
 * from a render target. Most tests fill a texture with known bytes, call one method and compare
 * the stored bytes, the returned colours, the log or the calls a recording device received.
 * Refused calls are checked as closely as accepted ones, often with a value just past the limit.
 * Textures are reused within a test, so later steps may depend on the format or size an earlier
 * step left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Tests/FakeCrunch.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

using namespace texturetests;

namespace
{
typedef TextureObjectTest Texture2DPixelTest;

/// Reads back a render target whose pixel (x, y) is (x, y, 7, 255).
class ReadbackDevice : public TextureRecordingDevice
{
public:
    // One readback request as the device gets it, which is after ReadPixels has clipped the
    // rectangle.
    struct Read
    {
        int left, bottom, width, height, destX, destY;
    };
    std::vector<Read> reads;
    // Zeroed, so it does not pass for the system frame buffer until a test sets its flag.
    RenderSurfaceBase backBuffer = {};

    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        reads.push_back({left, bottom, width, height, destX, destY});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Steps three bytes per pixel, so the target image has to be RGB24.
                uint8_t* p = image.GetRowPtr(destY + y) + (destX + x) * 3;
                // Red holds the source column and green the source row, so each stored pixel tells
                // where it was read from.
                p[0] = (uint8_t)(left + x), p[1] = (uint8_t)(bottom + y), p[2] = 7;
            }
        return true;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return RenderSurfaceHandle(&backBuffer); }
};

// Returns a copy, so that it can serve as the "before" state of a later comparison. A texture
// without pixel data gives an empty vector.
std::vector<uint8_t> StoreBytes(Texture2D* texture)
{
    const SharedTextureData* store = texture->GetSharedTextureData();
    return store != nullptr ? std::vector<uint8_t>(store->m_Data.begin(), store->m_Data.end()) : std::vector<uint8_t>();
}
} // namespace

TEST_F(Texture2DPixelTest, GetPixels32OfCompressedLevels)
{
    Texture2D* texture = NewFilledTexture(16, 8, kTexFormatDXT1);
    std::vector<ColorRGBA32> colors(64);
    {
        LogCapture log;
        // Level 1 of 16 x 8 is 8 x 4, or 32 colours, so 31 is one short.
        EXPECT_FALSE(texture->GetPixels32(1, colors.data(), 31));
        EXPECT_EQ(1, log.Count("GetPixels32 failed: insufficent pixel buffer size (31), must be at least 8 x 4"));
    }
    EXPECT_TRUE(texture->GetPixels32(3, colors.data(), 16));
    // Level 3 is 2x1: its one block decodes as 4x4.
    std::vector<uint32_t> expected(16);
    // DXT1 takes 8 bytes per 4 x 4 block. Levels 0 to 2 have 8, 2 and 1 blocks, so level 3 starts
    // at byte 88.
    const uint8_t* level3 = texture->GetRawImageData() + CalculateMipMapOffset(16, 8, kTexFormatDXT1, 3);
    DecompressNativeTextureFormat(kTexFormatDXT1, 4, 4, (const unsigned int*)level3, 4, 4, expected.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], colors[i].GetUInt32());

    // 12x8 on a full-NPOT device: level 1 is 6x4, decoded through a padded image.
    Texture2D* npot = NewFilledTexture(12, 8, kTexFormatDXT1);
    // Prefilled with another colour, so an entry that GetPixels32 left unwritten would not match.
    std::vector<ColorRGBA32> six(24, ColorRGBA32(1, 2, 3, 4));
    ASSERT_TRUE(npot->GetPixels32(1, six.data(), 24));
    std::vector<uint32_t> padded(8 * 4);
    const uint8_t* level1 = npot->GetRawImageData() + CalculateMipMapOffset(12, 8, kTexFormatDXT1, 1);
    DecompressNativeTextureFormat(kTexFormatDXT1, 8, 4, (const unsigned int*)level1, 8, 4, padded.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(padded[y * 8 + x], six[y * 6 + x].GetUInt32());

    // Uncompressed: the level converted to RGBA32.
    Texture2D* plain = NewFilledTexture(4, 2, kTexFormatRGB24, 0);
    std::vector<ColorRGBA32> rgba(8);
    ASSERT_TRUE(plain->GetPixels32(0, rgba.data(), 8));
    // Byte 3 is the red of the second RGB24 pixel. The format has no alpha, so the conversion
    // supplies 255.
    EXPECT_EQ(plain->GetRawImageData()[3], rgba[1].r);
    EXPECT_EQ(255, rgba[1].a);
}

TEST_F(Texture2DPixelTest, IndexMipAndCountChecks)
{
    Texture2D* texture = NewFilledTexture(8, 8, kTexFormatRGBA32);
    const std::vector<uint8_t> before = StoreBytes(texture);
    LogCapture log;
    // The texture has one image, so index 1 is already out of range. The caller gets opaque white
    // as well as the log message.
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixel(1, 0, 0));
    EXPECT_EQ(1, log.Count("GetPixel called on an undefined image (valid values are 0 - 0"));
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixelBilinear(-1, 0, 0));
    EXPECT_EQ(1, log.Count("GetPixelBilinear called on an undefined image (valid values are 0 - 0"));

    std::vector<ColorRGBAf> colors(64, ColorRGBAf(0, 0, 0, 0));
    // Valid levels run from 0 to CountMipmaps() - 1, so the count itself is the first invalid one.
    texture->SetPixels(0, 0, 1, 1, 1, colors.data(), texture->CountMipmaps(), 0);
    EXPECT_EQ(1, log.Count("Invalid mip level"));
    // The width is 0, so the call ends before the mip level is checked: level 99 adds no second
    // message.
    texture->SetPixels(0, 0, 0, 1, 1, colors.data(), 99, 0);
    EXPECT_EQ(1, log.Count("Invalid mip level"));
    EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 0, colors.data(), 3));
    EXPECT_EQ(1, log.Count("GetPixels called on an undefined image (valid values are 0 - 0"));
    EXPECT_TRUE(log.AllModesAre(1));

    std::vector<ColorRGBA32> thirtyTwo(64, ColorRGBA32(9, 9, 9, 9));
    const int before32 = (int)log.Count("");
    // Level 0 needs exactly 64 colours, so both 63 and 65 are refused. The rectangle after them
    // starts at column 7 and is 2 wide, which passes the right edge of 8. None of the three may
    // change the store.
    texture->SetPixels32(0, thirtyTwo.data(), 63);
    texture->SetPixels32(0, thirtyTwo.data(), 65);
    texture->SetPixels32(7, 0, 2, 1, 0, thirtyTwo.data());
    EXPECT_EQ(before32, log.Count(""));
    EXPECT_EQ(before, StoreBytes(texture));

    // Level 1 is 4 x 4, so 16 colours is an exact fit.
    texture->SetPixels32(1, thirtyTwo.data(), 16);
    // Columns and rows 6 and 7 end exactly at the edge, so this rectangle is accepted.
    texture->SetPixels32(6, 6, 2, 2, 0, thirtyTwo.data());
    EXPECT_EQ(ColorRGBAf(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 9 / 255.0f), texture->GetPixel(0, 7, 7));
    std::vector<ColorRGBA32> level1(16);
    ASSERT_TRUE(texture->GetPixels(0, 0, 4, 4, 1, level1.data(), 0));
    EXPECT_EQ(ColorRGBA32(9, 9, 9, 9), level1[15]);

    // SetPixel writes with the wrap mode; SetPixels writes a rectangle.
    texture->GetSettings().m_WrapMode = 0;
    // With wrap mode 0 the column repeats: -1 lands on column 7 of 8.
    texture->SetPixel(0, -1, 0, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), texture->GetPixel(0, 7, 0));
    std::vector<ColorRGBAf> block(4, ColorRGBAf(0, 1, 0, 1));
    // Covers columns and rows 2 and 3; the check reads the far corner (3, 3).
    texture->SetPixels(2, 2, 2, 2, 4, block.data(), 0, 0);
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), texture->GetPixel(0, 3, 3));

    Texture2D* dxt = NewFilledTexture(8, 8, kTexFormatDXT1);
    // A compressed format cannot be written pixel by pixel, so the call only logs.
    dxt->SetPixel(0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(1, log.Count("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float"));
}

TEST_F(Texture2DPixelTest, ReadPixelsClipsAndFlips)
{
    ReadbackDevice readback;
    SetRealGfxDevice(&readback);
    SetGfxDevice(&readback);
    Texture2D* texture = NewFilledTexture(64, 8, kTexFormatRGB24, 0);
    {
        LogCapture log;
        // Destination column 64 is one past the last column of the 64 wide texture.
        texture->ReadPixels(0, 0, 0, 4, 4, 64, 0, false, false);
        EXPECT_EQ(1, log.Count("Trying to read pixels out of bounds"));
        texture->ReadPixels(0, 0, 0, -4, 4, 0, 0, false, false);
        EXPECT_EQ(1, log.Count("Negative read pixels rectangle width|height"));
        texture->ReadPixels(2, 0, 0, 4, 4, 0, 0, false, false);
        EXPECT_EQ(1, log.Count("ReadPixels called on undefined image 2 (valid values are 0 - 0"));
        // All three calls were refused before anything was asked of the device.
        EXPECT_TRUE(readback.reads.empty());
        EXPECT_EQ(0, log.Count("system frame buffer"));
    }
    // The 10 columns left of the source are cut off, which leaves 90 starting at 0. The
    // destination does not move by 10; otherwise only 54 columns would fit instead of 64.
    texture->ReadPixels(0, -10, 0, 100, 4, 0, 0, false, false);
    ASSERT_EQ(1u, readback.reads.size());
    EXPECT_EQ(0, readback.reads[0].left);
    EXPECT_EQ(64, readback.reads[0].width); // 90 columns, cut to the texture's 64
    EXPECT_EQ(4, readback.reads[0].height);

    Texture2D* wide = NewFilledTexture(128, 8, kTexFormatRGB24, 0);
    // At 128 wide the texture has room for all 90 columns, so only the source edge clips.
    wide->ReadPixels(0, -10, 0, 100, 4, 0, 0, false, false);
    EXPECT_EQ(90, readback.reads.back().width);

    // Flipped: only the written region (rows 2-4) is reversed.
    const std::vector<uint8_t> before = StoreBytes(texture);
    // Reads source columns 5 to 7 and rows 10 to 12 into columns 1 to 3 and rows 2 to 4.
    texture->ReadPixels(0, 5, 10, 3, 3, 1, 2, true, false);
    const uint8_t* pixels = texture->GetRawImageData();
    const int rowBytes = 64 * 3;
    EXPECT_EQ(12, pixels[2 * rowBytes + 1 * 3 + 1]); // bottom row now holds the source's top row
    EXPECT_EQ(10, pixels[4 * rowBytes + 1 * 3 + 1]);
    // The middle row keeps its place, and its first pixel still comes from source column 5: the
    // flip does not mirror columns.
    EXPECT_EQ(5, pixels[3 * rowBytes + 1 * 3 + 0]);
    // Rows 0 and 1, and below them rows 5 to 7, lie outside the written region and must keep their
    // bytes.
    EXPECT_EQ(0, memcmp(before.data(), pixels, 2 * rowBytes));
    EXPECT_EQ(0, memcmp(before.data() + 5 * rowBytes, pixels + 5 * rowBytes, 3 * rowBytes));

    {
        LogCapture log;
        // Makes the active target look like the system frame buffer, which ReadPixels may read
        // only while a frame is being drawn.
        readback.backBuffer.backBuffer = true;
        texture->ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
        EXPECT_EQ(1, log.Count("ReadPixels was called to read pixels from system frame buffer, while not inside "
                               "drawing frame."));
        Texture2D* alpha = NewFilledTexture(4, 4, kTexFormatAlpha8, 0);
        alpha->ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
        EXPECT_EQ(1, log.Count("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or "
                               "RGBAHalf"));
    }
    // The readback device is local to this test, so the fixture's device has to be back in place
    // before it is destroyed.
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
}

TEST_F(Texture2DPixelTest, ApplyDropsPixelsAndTheCheckLogsOnce)
{
    // The statement runs in a child process, so what it changes in memory does not reach other
    // tests. The outcome travels back as the exit code, which is why the checks are gathered in a
    // bool instead of using EXPECT macros.
    EXPECT_EXIT(
        {
            RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
            Texture2D* texture = NewFilledTexture(16, 16, kTexFormatDXT5);
            LogCapture log;
            texture->Apply(true, true);
            bool ok = device.textureUploads.size() == 1 && !texture->HasPixelData() && !texture->IsReadable()
                && texture->GetIsUnreloadable() && log.Count("") == 0;
            texture->GetPixel(0, 0, 0);
            ok = ok && log.Count("is not readable, the texture memory can not be accessed from scripts") == 1;
            texture->GetPixel(0, 0, 0);
            ok = ok && log.Count("is not readable") == 1;
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Texture2DPixelTest, CompressResizeEncodeAndRawData)
{
    gGraphicsCaps.hasS3TCCompression = true;
    Texture2D* argb = NewFilledTexture(256, 256, kTexFormatARGB32);
    // The source format decides the result: ARGB32 has alpha and becomes DXT5, while RGB24 below
    // becomes DXT1.
    argb->Compress(false);
    EXPECT_EQ(kTexFormatDXT5, argb->GetTextureFormat());
    // The mip chain survives compression: 256 down to 1 is nine levels.
    EXPECT_EQ(9, argb->CountMipmaps());
    EXPECT_FALSE(device.textureUploads.empty());
    Texture2D* rgb = NewFilledTexture(64, 64, kTexFormatRGB24, 0);
    const ColorRGBAf before = rgb->GetPixel(0, 5, 5);
    rgb->Compress(true);
    EXPECT_EQ(kTexFormatDXT1, rgb->GetTextureFormat());
    // Block compression loses detail, so the colour is compared with a wide tolerance.
    EXPECT_NEAR(before.r, rgb->GetPixel(0, 5, 5).r, 0.3f);

    // Without S3TC support Compress has to leave both the format and the stored bytes as they
    // were.
    gGraphicsCaps.hasS3TCCompression = false;
    Texture2D* unchanged = NewFilledTexture(16, 16, kTexFormatARGB32);
    const std::vector<uint8_t> bytes = StoreBytes(unchanged);
    {
        LogCapture log;
        unchanged->Compress(false);
        EXPECT_EQ(0, log.Count(""));
    }
    EXPECT_EQ(bytes, StoreBytes(unchanged));
    EXPECT_EQ(kTexFormatARGB32, unchanged->GetTextureFormat());

    LogCapture log;
    EXPECT_FALSE(unchanged->ResizeWithFormat(8, 8, kTexFormatDXT1, 0));
    EXPECT_EQ(1, log.Count("Can't resize to a compressed texture format"));
    // The same texture takes a new size and a new format in one call, and is RGB24 for the PNG
    // check below.
    EXPECT_TRUE(unchanged->ResizeWithFormat(8, 4, kTexFormatRGB24, 0));
    EXPECT_EQ(8, unchanged->GetDataWidth());

    dynamic_array<unsigned char, 1> encoded(kMemTempAlloc);
    // This texture has been DXT1 since the Compress call above, which is why encoding refuses it.
    EXPECT_FALSE(rgb->EncodeToJPG(encoded, 75));
    EXPECT_EQ(1, log.Count("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float"));
    EXPECT_TRUE(unchanged->EncodeToPNG(encoded));
    // 0x89 is the first byte of the PNG signature.
    EXPECT_EQ(0x89, encoded[0]);

    // Raw data: too few bytes change nothing; more take one image.
    Texture2D* raw = NewFilledTexture(4, 4, kTexFormatRGBA32, 0);
    const std::vector<uint8_t> rawBefore = StoreBytes(raw);
    std::vector<uint8_t> data(100, 0x42);
    // A 4 x 4 RGBA32 image takes 64 bytes, so 63 is one too few.
    EXPECT_FALSE(raw->LoadRawTextureData(data.data(), 63));
    EXPECT_EQ(rawBefore, StoreBytes(raw));
    EXPECT_TRUE(raw->LoadRawTextureData(data.data(), 100));
    // The last byte of the image, so all 64 were taken from the 100 given.
    EXPECT_EQ(0x42, raw->GetRawImageData()[63]);
    EXPECT_EQ(rawBefore[64], raw->GetRawImageData()[64]);

    Texture2D* crunched = NewTexture();
    ASSERT_TRUE(crunched->InitTexture(16, 16, kTexFormatDXT1Crunched, 0));
    // Crunched data has no fixed size for its dimensions, so the length passed in, 77, becomes the
    // image size.
    EXPECT_TRUE(crunched->LoadRawTextureData(data.data(), 77));
    EXPECT_EQ(77, crunched->GetSharedTextureData()->m_ImageSize);
}
