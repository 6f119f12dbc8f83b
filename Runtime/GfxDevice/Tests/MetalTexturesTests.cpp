#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/MetalResourceTestDevice.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
class MetalTexturesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (TextureID id : m_IDs)
            TexturesMetal::DeleteTexture(id);
        EXPECT_EQ(GetMetalTextureRecordCount(), m_RecordsBefore) << "every record went back to the pool";
        device.textures.ClearTextureResources();
        // The scope zeroed the counters when the fixture was built, so this covers the whole test,
        // including uploads whose result the test does not read back.
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u) << "nothing was written outside a texture";
    }
    // Remembers the ID so that TearDown deletes its texture; tests need no clean-up of their own
    // for it.
    TextureID NewID()
    {
        m_IDs.push_back(GfxDevice::CreateTextureIDStatic());
        return m_IDs.back();
    }
    // Reads back one image of a texture: slice selects a cube face, z a depth slice of a 3D
    // texture. The rows are packed without padding.
    static std::vector<uint8_t> Level(MTLTexture* texture, NSUInteger level, NSUInteger slice = 0, NSUInteger z = 0)
    {
        const NSUInteger rowBytes = texture->rowBytes(level);
        // A row of a compressed texture is a row of 4 x 4 blocks, rounded up: a height of 2 gives
        // (2 + 3) / 4 = 1 row, a height of 5 gives 2.
        const NSUInteger rows = MTLPixelFormatIsCompressed(texture->pixelFormat()) ? (texture->levelHeight(level) + 3) / 4
                                                                                   : texture->levelHeight(level);
        std::vector<uint8_t> bytes(rowBytes * rows);
        texture->getBytes(bytes.data(), rowBytes, rowBytes * rows,
                          MTLRegionMake3D(0, 0, z, texture->levelWidth(level), texture->levelHeight(level), 1), level, slice);
        return bytes;
    }
    // A mip chain of RGBA32 images: every byte of image i is base + i.
    static std::vector<uint8_t> Chain(int width, int height, int depth, int levels, uint8_t base, size_t* imageCount = nullptr)
    {
        std::vector<uint8_t> data;
        size_t images = 0;
        for (int level = 0; level < levels; ++level)
        {
            // Each side halves on its own and stops at 1, so 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x
            // 1. Depth halves as well: a 4 x 4 x 4 chain of three levels has 4 + 2 + 1 = 7 images.
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1), d = std::max(depth >> level, 1);
            for (int z = 0; z < d; ++z, ++images)
                data.insert(data.end(), (size_t)w * h * 4, (uint8_t)(base + images));
        }
        if (imageCount != nullptr)
            *imageCount = images;
        return data;
    }
    static bool AllBytes(const std::vector<uint8_t>& bytes, uint8_t value)
    {
        for (uint8_t b : bytes)
            if (b != value)
                return false;
        // An empty read-back counts as a failure; otherwise a level that returned no bytes would
        // match any value.
        return !bytes.empty();
    }

    // Members are built in this order and destroyed in reverse: the scope has to exist before the
    // device and stay until the device is gone.
    MetalStandInScope m_Scope;
    MetalResourceTestDevice device;
    std::vector<TextureID> m_IDs;
    // Taken last, once the scope and the device exist, so that TearDown compares against the state
    // in which the test body began.
    const size_t m_RecordsBefore = GetMetalTextureRecordCount();
};
} // namespace

TEST_F(MetalTexturesTest, PixelFormatsAndUploadFormatsFollowTheTable)
{
    struct Case
    {
        // A plain int, so that rows can hold values outside the enumeration, such as -1 and 47.
        int format;
        MTLPixelFormat linear, sRGB;
        // The format the pixels are handed to Metal in. It differs from format where the data is
        // converted first, as in the rows for 3, 5, 7 and 8, which all upload as 4.
        int upload;
    };
    // Rows with the same value in both columns keep their pixel format when sRGB is asked for.
    // Unsupported formats give the invalid pixel format and leave their own number as the upload
    // format.
    const Case cases[] = {
        {1, MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm, 1},
        {2, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm, 4},
        {3, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, 4},
        {4, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, 4},
        {5, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, 4},
        {6, MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float, 6},
        {7, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm, 4},
        {8, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, 4},
        {9, MTLPixelFormatR16Unorm, MTLPixelFormatR16Unorm, 9},
        {10, MTLPixelFormatBC1_RGBA, MTLPixelFormatBC1_RGBA_sRGB, 10},
        {11, MTLPixelFormatBC2_RGBA, MTLPixelFormatBC2_RGBA_sRGB, 11},
        {12, MTLPixelFormatBC3_RGBA, MTLPixelFormatBC3_RGBA_sRGB, 12},
        {13, MTLPixelFormatInvalid, MTLPixelFormatInvalid, 13},
        {14, MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB, 14},
        {15, MTLPixelFormatR16Float, MTLPixelFormatR16Float, 15},
        {16, MTLPixelFormatRG16Float, MTLPixelFormatRG16Float, 16},
        {17, MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float, 17},
        {18, MTLPixelFormatR32Float, MTLPixelFormatR32Float, 18},
        {19, MTLPixelFormatRG32Float, MTLPixelFormatRG32Float, 19},
        {20, MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float, 20},
        {21, MTLPixelFormatInvalid, MTLPixelFormatInvalid, 21},
        {0, MTLPixelFormatInvalid, MTLPixelFormatInvalid, 0},
        {-1, MTLPixelFormatInvalid, MTLPixelFormatInvalid, -1},
        {47, MTLPixelFormatInvalid, MTLPixelFormatInvalid, 47},
    };
    for (const Case& c : cases)
    {
        // Passed by reference and filled in by PixelFormat; its value is compared after the linear
        // call only.
        TextureFormat upload = kTexFormatNone;
        EXPECT_EQ(metal::PixelFormat((TextureFormat)c.format, false, upload), c.linear) << "format " << c.format;
        EXPECT_EQ(upload, c.upload) << "format " << c.format;
        EXPECT_EQ(metal::PixelFormat((TextureFormat)c.format, true, upload), c.sRGB) << "format " << c.format << " sRGB";
    }
}

TEST_F(MetalTexturesTest, RGB24IsStoredAsRGBA32)
{
    const TextureID id = NewID();
    // Four pixels of three bytes with no padding between rows: the second row starts at byte 6,
    // with 70.
    const uint8_t rgb[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    device.UploadTexture2D(id, kTexDim2D, rgb, sizeof(rgb), 2, 2, kTexFormatRGB24, 1, 0, (TextureUsageMode)0,
                           kTexColorSpaceSRGB);
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), MTLPixelFormatRGBA8Unorm_sRGB);
    EXPECT_EQ(texture->textureType(), MTLTextureType2D);
    EXPECT_EQ(texture->usage(), (MTLTextureUsage)MTLTextureUsageShaderRead);
    EXPECT_EQ(texture->resourceOptions(), (MTLResourceOptions)MTLResourceStorageModeManaged);
    // The three channels keep their order and each pixel gains an alpha of 255, which makes 16
    // bytes out of 12.
    EXPECT_EQ(Level(texture, 0), (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255}));
}

TEST_F(MetalTexturesTest, CubeFacesAreReadFaceDataSizeApartWithTheirLevelsInOrder)
{
    const TextureID id = NewID();
    size_t images = 0;
    // Needed only for its size and image count: 64 halves to 1 in seven levels, which hold 5461
    // pixels or 21844 bytes.
    const std::vector<uint8_t> face = Chain(64, 64, 1, 7, 0, &images);
    ASSERT_EQ(images, 7u);
    const int faceDataSize = (int)face.size() + 32; // padding between faces, which must be skipped
    // The padding is 0xee, while the largest image value is 5 * 16 + 6 = 86, so a face read from
    // the wrong offset cannot pass. With a stride of 21876 bytes, face 2 starts at byte 43752.
    std::vector<uint8_t> data((size_t)faceDataSize * 6, 0xee);
    for (int f = 0; f < 6; ++f)
    {
        // Steps of 16 leave room for seven levels, so no two images share a value: face 2, level 3
        // is filled with 35.
        const std::vector<uint8_t> chain = Chain(64, 64, 1, 7, (uint8_t)(f * 16));
        std::memcpy(&data[(size_t)f * faceDataSize], chain.data(), chain.size());
    }
    device.UploadTextureCube(id, data.data(), (int)data.size(), faceDataSize, 64, kTexFormatRGBA32, 7, 0, kTexColorSpaceLinear);
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureType(), MTLTextureTypeCube);
    EXPECT_EQ(texture->mipmapLevelCount(), 7u);
    for (int f = 0; f < 6; ++f)
        for (int level = 0; level < 7; ++level)
            EXPECT_TRUE(AllBytes(Level(texture, level, f), (uint8_t)(f * 16 + level))) << "face " << f << " level " << level;
}

TEST_F(MetalTexturesTest, A3DTextureUploadsEverySliceOfEveryLevel)
{
    const TextureID id = NewID();
    size_t images = 0;
    // The base of 1 numbers the images 1 to 7 in upload order: level 0 holds 1 to 4, level 1 holds
    // 5 and 6, level 2 holds 7. No expected byte is zero.
    const std::vector<uint8_t> data = Chain(4, 4, 4, 3, 1, &images);
    ASSERT_EQ(images, 4u + 2u + 1u);
    device.UploadTexture3D(id, data.data(), (int)data.size(), 4, 4, 4, kTexFormatRGBA32, 3, 0);
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureType(), MTLTextureType3D);
    EXPECT_EQ(texture->depth(), 4u);
    for (int z = 0; z < 4; ++z)
        EXPECT_TRUE(AllBytes(Level(texture, 0, 0, z), (uint8_t)(1 + z))) << "level 0 slice " << z;
    EXPECT_TRUE(AllBytes(Level(texture, 1, 0, 0), 5));
    EXPECT_TRUE(AllBytes(Level(texture, 1, 0, 1), 6));
    EXPECT_EQ(texture->levelDepth(2), 1u);
    EXPECT_TRUE(AllBytes(Level(texture, 2, 0, 0), 7)) << "level 2 is one slice";
}

TEST_F(MetalTexturesTest, ASubRectangleWritesOnlyItsLevelAndRectangle)
{
    const TextureID id = NewID();
    // With a base of 0, each level is filled with its own number.
    const std::vector<uint8_t> data = Chain(8, 8, 1, 4, 0);
    device.UploadTexture2D(id, kTexDim2D, data.data(), (int)data.size(), 8, 8, kTexFormatRGBA32, 4, 0, (TextureUsageMode)0,
                           kTexColorSpaceLinear);
    const std::vector<uint8_t> patch(2 * 1 * 4, 0x77);
    // The rectangle goes to level 1, which is 4 x 4, at x = 1, y = 2, two pixels wide and one
    // high: exactly the 8 bytes of patch.
    device.UploadTextureSubData2D(id, patch.data(), (int)patch.size(), 1, 1, 2, 2, 1, kTexFormatRGBA32, kTexColorSpaceLinear);
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    EXPECT_TRUE(AllBytes(Level(texture, 0), 0));
    EXPECT_TRUE(AllBytes(Level(texture, 2), 2));
    // Kept as the reference for the refused rectangles below, so it includes the patch.
    const std::vector<uint8_t> level1 = Level(texture, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(level1[(y * 4 + x) * 4], (y == 2 && (x == 1 || x == 2)) ? 0x77 : 1) << x << "," << y;

    // Rectangles past the level, negative or with too little data write nothing.
    struct Bad
    {
        int mip, x, y, width, height, dataSize;
    };
    // Level 1 is 4 x 4, so in turn: x runs to 3 + 2 = 5; y = 4 is the first row outside; level 4
    // follows the last level, 3; the level is negative; x is negative; the width is zero; and 7
    // bytes are given where two pixels need 8.
    const Bad bad[] = {{1, 3, 0, 2, 1, 8}, {1, 0, 4, 1, 1, 4}, {4, 0, 0, 1, 1, 4}, {-1, 0, 0, 1, 1, 4},
                       {1, -1, 0, 1, 1, 4}, {1, 0, 0, 0, 1, 4}, {1, 0, 0, 2, 1, 7}};
    // Longer than any size the rows claim, and filled with a value that the texture does not hold,
    // so a rectangle written by mistake is visible.
    const std::vector<uint8_t> big(64, 0x99);
    for (const Bad& b : bad)
        device.UploadTextureSubData2D(id, big.data(), b.dataSize, b.mip, b.x, b.y, b.width, b.height, kTexFormatRGBA32,
                                      kTexColorSpaceLinear);
    EXPECT_EQ(Level(texture, 1), level1);
    // Data whose pixels differ from the texture's does not fit: nothing is written.
    device.UploadTextureSubData2D(id, big.data(), (int)big.size(), 0, 0, 0, 2, 2, kTexFormatAlpha8, kTexColorSpaceLinear);
    // Four Alpha8 pixels need 4 bytes and 64 were given, so it is the format and not the size that
    // stops this one.
    EXPECT_TRUE(AllBytes(Level(texture, 0), 0));
}

TEST_F(MetalTexturesTest, ASubRectangleInAFormatStoredConvertedIsConvertedAsTheWholeTextureWas)
{
    // A 4 x 4 texture of each format Metal stores as RGBA32 gets a 2 x 1
    // rectangle at (1, 2); its two pixels must read as a whole 2 x 1 texture
    // of the same bytes reads, and every other pixel keeps its first value.
    const struct
    {
        TextureFormat format;
        // The 16-bit formats store the low byte first: 0x1f, 0xf8 is 0xf81f, full red and blue
        // without green, and 0xe0, 0x07 is 0x07e0, full green.
        std::vector<uint8_t> pixels; // the two pixels in the format
    } cases[] = {
        {kTexFormatRGB24, {10, 20, 30, 40, 50, 60}},
        {kTexFormatBGR24, {10, 20, 30, 40, 50, 60}},
        {kTexFormatARGB32, {128, 10, 20, 30, 255, 40, 50, 60}},
        {kTexFormatRGB565, {0x1f, 0xf8, 0xe0, 0x07}},
        {kTexFormatARGB4444, {0x12, 0x34, 0xcd, 0xab}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((int)c.format);
        // Each case holds two pixels, so half its length is the pixel size: 3, 3, 4, 2 and 2
        // bytes.
        const int pixelBytes = (int)c.pixels.size() / 2;
        // The reference texture gets the same bytes through a whole upload. The expected values
        // come from that conversion, so the two paths are held to each other and not to numbers
        // worked out by hand.
        const TextureID id = NewID(), reference = NewID();
        const std::vector<uint8_t> zeros((size_t)16 * pixelBytes, 0);
        device.UploadTexture2D(id, kTexDim2D, zeros.data(), (int)zeros.size(), 4, 4, c.format, 1, 0, (TextureUsageMode)0,
                               kTexColorSpaceLinear);
        device.UploadTexture2D(reference, kTexDim2D, c.pixels.data(), (int)c.pixels.size(), 2, 1, c.format, 1, 0,
                               (TextureUsageMode)0, kTexColorSpaceLinear);
        MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->pixelFormat(), MTLPixelFormatRGBA8Unorm);
        // Read back and not assumed to be zero, because zero input need not be stored as zeros:
        // RGB24 gains an alpha of 255.
        const std::vector<uint8_t> before = Level(texture, 0);

        device.UploadTextureSubData2D(id, c.pixels.data(), (int)c.pixels.size(), 0, 1, 2, 2, 1, c.format, kTexColorSpaceLinear);
        const std::vector<uint8_t> after = Level(texture, 0), expected = Level(TexturesMetal::GetNativeTexture(reference), 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const bool inside = y == 2 && (x == 1 || x == 2);
                const size_t at = (size_t)(y * 4 + x) * 4;
                const std::vector<uint8_t> pixel(after.begin() + (long)at, after.begin() + (long)at + 4);
                // The rectangle starts at x = 1, so the pixel at x = 1 is compared with bytes 0 to
                // 3 of the reference and the one at x = 2 with bytes 4 to 7.
                const std::vector<uint8_t> want = inside ? std::vector<uint8_t>(expected.begin() + (x - 1) * 4, expected.begin() + x * 4)
                                                         : std::vector<uint8_t>(before.begin() + (long)at, before.begin() + (long)at + 4);
                EXPECT_EQ(pixel, want) << x << ", " << y;
            }
    }

    // The plain case in numbers: RGB24 gains an opaque alpha.
    const TextureID id = NewID();
    const uint8_t rgb[3] = {10, 20, 30};
    device.UploadTexture2D(id, kTexDim2D, rgb, 3, 1, 1, kTexFormatRGB24, 1, 0, (TextureUsageMode)0, kTexColorSpaceLinear);
    const uint8_t patch[3] = {70, 80, 90};
    device.UploadTextureSubData2D(id, patch, 3, 0, 0, 0, 1, 1, kTexFormatRGB24, kTexColorSpaceLinear);
    EXPECT_EQ(Level(TexturesMetal::GetNativeTexture(id), 0), (std::vector<uint8_t>{70, 80, 90, 255}));
}

TEST_F(MetalTexturesTest, ASubRectangleWhosePixelsDifferFromTheTexturesWritesNothing)
{
    // Read as the texture's own pixels these would be wrong: a larger or smaller
    // pixel, another channel order, or blocks into a texture stored decompressed.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedDXT5 = caps.supportsTextureFormat[kTexFormatDXT5];
    // With DXT5 reported as unsupported, the DXT5 texture below is stored as RGBA32. Its row
    // therefore has equal formats on both sides and must still be refused, since the stored pixels
    // are no longer blocks.
    caps.supportsTextureFormat[kTexFormatDXT5] = false;
    const struct
    {
        TextureFormat textureFormat, dataFormat;
    } cases[] = {
        {kTexFormatAlpha8, kTexFormatRGBA32},  // four bytes a pixel into one
        {kTexFormatRGBA32, kTexFormatAlpha8},  // one into four
        {kTexFormatAlpha8, kTexFormatAlpha16}, // two into one
        {kTexFormatRGBA32, kTexFormatRHalf},
        {kTexFormatBGRA32, kTexFormatRGBA32},  // the same size in another order
        {kTexFormatDXT5, kTexFormatDXT5},      // a 4 x 4 block into a texture stored as RGBA32
        {kTexFormatRGBA32, kTexFormatDXT5},
    };
    GfxTestLogCapture log; // the decompression's warning
    // Far more than any case needs, the largest being 4 x 4 pixels of four bytes, or 64 bytes. Too
    // little data can therefore never be the reason for a refusal.
    const std::vector<uint8_t> data(4096, 0x5a);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string((int)c.textureFormat) + " <- " + std::to_string((int)c.dataFormat));
        const TextureID id = NewID();
        device.UploadTexture2D(id, kTexDim2D, data.data(), (int)data.size(), 4, 4, c.textureFormat, 1, 0, (TextureUsageMode)0,
                               kTexColorSpaceLinear);
        MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
        ASSERT_NE(texture, nullptr);
        // The comparison is with what was really stored, as the decompressed DXT5 texture does not
        // hold the uploaded bytes themselves.
        const std::vector<uint8_t> before = Level(texture, 0);
        const std::vector<uint8_t> patch(4096, 0xa5);
        device.UploadTextureSubData2D(id, patch.data(), (int)patch.size(), 0, 0, 0, 4, 4, c.dataFormat, kTexColorSpaceLinear);
        EXPECT_EQ(Level(texture, 0), before);
    }
    caps.supportsTextureFormat[kTexFormatDXT5] = savedDXT5;
}

TEST_F(MetalTexturesTest, AnExistingTextureIsReusedAsItIs)
{
    const TextureID id = NewID();
    const std::vector<uint8_t> first = Chain(4, 4, 1, 1, 3);
    device.UploadTexture2D(id, kTexDim2D, first.data(), (int)first.size(), 4, 4, kTexFormatRGBA32, 1, 0, (TextureUsageMode)0,
                           kTexColorSpaceLinear);
    MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
    const std::vector<uint8_t> second = Chain(4, 4, 1, 1, 9);
    device.UploadTexture2D(id, kTexDim2D, second.data(), (int)second.size(), 4, 4, kTexFormatRGBA32, 1, 0,
                           (TextureUsageMode)0, kTexColorSpaceLinear);
    // The same object, not merely an equal one: an upload that matches the size and levels writes
    // into the texture already there.
    EXPECT_EQ(TexturesMetal::GetNativeTexture(id), texture);
    EXPECT_TRUE(AllBytes(Level(texture, 0), 9));

    // Another size into the same texture writes nothing outside it and says so.
    GfxTestLogCapture log;
    // Two levels filled with 5 and 6. Level 1 is 4 x 4 and would fit the texture by itself, but
    // the upload is refused as a whole, so neither value may appear.
    const std::vector<uint8_t> larger = Chain(8, 8, 1, 2, 5);
    device.UploadTexture2D(id, kTexDim2D, larger.data(), (int)larger.size(), 8, 8, kTexFormatRGBA32, 2, 0,
                           (TextureUsageMode)0, kTexColorSpaceLinear);
    EXPECT_TRUE(AllBytes(Level(texture, 0), 9));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].first.find("do not fit its existing texture"), std::string::npos) << log.messages[0].first;
}

TEST_F(MetalTexturesTest, StoredTexturesWithBadValuesCreateNothingAndWriteNothingOutside)
{
    struct Case
    {
        const char* what;
        // The dimension and format are ints so that rows can hold values the enumerations lack; a
        // faceDataSize of 0 is passed where the stride plays no part.
        int dimension, format, width, height, depth, mipCount, faceDataSize;
        bool created;
        // Expected level count, read only when a texture is created.
        NSUInteger levels;
    };
    // The last four rows are accepted with their mip count corrected or kept: 8 x 2 has the levels
    // 8, 4, 2 and 1, so 20 becomes 4; 0 and -5 become 1; 5 x 3 has widths 5, 2 and 1, so 3 stands
    // although the sides are not multiples of the block size.
    const Case cases[] = {
        {"format 13", 2, 13, 4, 4, 1, 1, 0, false, 0},
        {"format 21", 2, 21, 4, 4, 1, 1, 0, false, 0},
        {"format 0", 2, 0, 4, 4, 1, 1, 0, false, 0},
        {"format -3", 2, -3, 4, 4, 1, 1, 0, false, 0},
        {"format 99", 2, 99, 4, 4, 1, 1, 0, false, 0},
        {"zero width", 2, 4, 0, 4, 1, 1, 0, false, 0},
        {"negative height", 2, 4, 4, -4, 1, 1, 0, false, 0},
        {"huge", 2, 4, 20000, 1, 1, 1, 0, false, 0},
        {"huge 3D", 3, 4, 4, 4, 4096, 1, 0, false, 0},
        {"more than the device's memory", 2, 20, 16384, 8192, 1, 1, 0, false, 0},
        {"huge cube", 4, 4, 16384, 16384, 1, 1, 0, false, 0},
        {"zero depth", 3, 4, 4, 4, 0, 1, 0, false, 0},
        {"dimension 1", 1, 4, 4, 4, 1, 1, 0, false, 0},
        {"dimension 5", 5, 4, 4, 4, 1, 1, 0, false, 0},
        {"negative face stride", 4, 4, 4, 4, 1, 1, -64, false, 0},
        {"mip count past the chain", 2, 4, 8, 2, 1, 20, 0, true, 4},
        {"no mip count", 2, 4, 8, 8, 1, 0, 0, true, 1},
        {"negative mip count", 2, 4, 8, 8, 1, -5, 0, true, 1},
        {"odd DXT5", 2, 12, 5, 3, 1, 3, 0, true, 3},
    };
    GfxTestLogCapture log;
    // Enough for every row that must succeed; the largest of them, 8 x 8 pixels of four bytes,
    // needs 256 bytes.
    const std::vector<uint8_t> data(1 << 16, 0x42);
    for (const Case& c : cases)
    {
        const TextureID id = NewID();
        // Calls the texture object directly, since this function takes dimension, depth and face
        // stride together, while the device's entry points each expose only some of them.
        device.textures.UploadTexture(id, (TextureDimension)c.dimension, (TextureFormat)c.format, data.data(), data.size(),
                                      c.faceDataSize, c.width, c.height, c.depth, c.mipCount, kTexColorSpaceLinear);
        MTLTexture* texture = TexturesMetal::GetNativeTexture(id);
        EXPECT_EQ(texture != nullptr, c.created) << c.what;
        EXPECT_EQ(TexturesMetal::GetRecord(id) != nullptr, c.created) << c.what << ": no record without a texture";
        if (texture != nullptr)
        {
            EXPECT_EQ(texture->mipmapLevelCount(), c.levels) << c.what;
        }
    }
    // Data shorter than the images: refused with an error, no texture.
    const TextureID shortID = NewID();
    // The table's refusals may have logged as well; they are dropped so that the count below
    // covers just the next upload.
    log.messages.clear();
    device.UploadTexture2D(shortID, kTexDim2D, data.data(), 63, 4, 4, kTexFormatRGBA32, 1, 0, (TextureUsageMode)0,
                           kTexColorSpaceLinear);
    EXPECT_EQ(TexturesMetal::GetNativeTexture(shortID), nullptr);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first, "Metal: texture " + std::to_string(shortID) + " has 63 bytes of data, its images need 64");
    // Cube faces must be square; the stride of six faces must lie inside the data.
    const TextureID cubeID = NewID();
    // A 4 x 4 RGBA32 face takes 64 bytes, so six faces need 384; one byte less is refused.
    device.UploadTextureCube(cubeID, data.data(), 64 * 6 - 1, 64, 4, kTexFormatRGBA32, 1, 0, kTexColorSpaceLinear);
    EXPECT_EQ(TexturesMetal::GetNativeTexture(cubeID), nullptr);
    // A texture Metal refuses leaves no record.
    const TextureID refusedID = NewID();
    // The upload itself is valid, with 64 bytes for a 4 x 4 image, so the failed creation is the
    // only thing that can stop it.
    MetalStandIn::FailNextCreation("texture");
    device.UploadTexture2D(refusedID, kTexDim2D, data.data(), 64, 4, 4, kTexFormatRGBA32, 1, 0, (TextureUsageMode)0,
                           kTexColorSpaceLinear);
    EXPECT_EQ(TexturesMetal::GetRecord(refusedID), nullptr);
}

TEST_F(MetalTexturesTest, DXT1IsStoredDecompressedWhenTheDeviceCannotSampleIt)
{
    // One 4 x 4 block: both end colours pure red (RGB565 0xf800), every index 0.
    const uint8_t block[8] = {0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0};
    const TextureID native = NewID();
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.supportsTextureFormat[kTexFormatDXT1];
    // The capability is set by the test for both halves, so neither depends on what the device
    // reports.
    caps.supportsTextureFormat[kTexFormatDXT1] = true;
    device.UploadTexture2D(native, kTexDim2D, block, 8, 4, 4, kTexFormatDXT1, 1, 0, (TextureUsageMode)0, kTexColorSpaceLinear);
    ASSERT_NE(TexturesMetal::GetNativeTexture(native), nullptr);
    EXPECT_EQ(TexturesMetal::GetNativeTexture(native)->pixelFormat(), MTLPixelFormatBC1_RGBA);
    // Stored as it came: a 4 x 4 level is one row of one block, so the read-back is the same 8
    // bytes.
    EXPECT_EQ(Level(TexturesMetal::GetNativeTexture(native), 0), std::vector<uint8_t>(block, block + 8));

    caps.supportsTextureFormat[kTexFormatDXT1] = false;
    const TextureID decompressed = NewID();
    GfxTestLogCapture log;
    // A 2 x 2 image still decodes a whole block.
    device.UploadTexture2D(decompressed, kTexDim2D, block, 8, 2, 2, kTexFormatDXT1, 1, 0, (TextureUsageMode)0,
                           kTexColorSpaceSRGB);
    caps.supportsTextureFormat[kTexFormatDXT1] = saved;
    EXPECT_EQ(log.consoleLines, std::vector<std::string>{"WARNING: DXT texture format is not supported, decompressing texture\n"});
    MTLTexture* texture = TexturesMetal::GetNativeTexture(decompressed);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), MTLPixelFormatRGBA8Unorm) << "never sRGB when decompressed";
    // Red 31 of 31 widens to 255, and index 0 picks the first end colour. Equal end colours select
    // the block mode in which index 3 alone is transparent, so alpha stays 255. Only the 2 x 2
    // pixels of the image are stored, not the whole decoded block.
    std::vector<uint8_t> red;
    for (int i = 0; i < 4; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    EXPECT_EQ(Level(texture, 0), red);
}

TEST_F(MetalTexturesTest, RecordsComeFromBlocksOf255AndAReleasedRecordIsHandedOutNext)
{
    // A fresh pool: every record of this test is its own. Every earlier test
    // gave its records back, so no texture-ID entry points into the old one.
    ASSERT_EQ(GetMetalTextureRecordCount(), 0u) << "an earlier test kept texture records";
    StaticMetalTexturesDestroy(nullptr);
    // The count was 0 before the pool was replaced and is 0 again now, so the figure that TearDown
    // compares with stays right.
    StaticMetalTexturesInit(nullptr);
    EXPECT_EQ(GetMetalTextureRecordBlockCount(), 0u);
    // All records share this one texture; the test is about records and needs no texture for each.
    MTLTexture* dummy = TexturesMetal::GetDummyTexture2D();
    std::vector<TextureID> ids;
    // Fills the first block exactly, so the block count must still be 1 after the loop.
    for (int i = 0; i < 255; ++i)
    {
        ids.push_back(NewID());
        TexturesMetal::AddCreatedTexture(ids.back(), dummy);
    }
    EXPECT_EQ(GetMetalTextureRecordBlockCount(), 1u);
    ids.push_back(NewID());
    TexturesMetal::AddCreatedTexture(ids.back(), dummy);
    EXPECT_EQ(GetMetalTextureRecordBlockCount(), 2u) << "the 256th record starts a second block";
    EXPECT_EQ(GetMetalTextureRecordCount(), 256u);

    // Kept only to compare addresses; the record goes back to the pool on the next line and is not
    // read through this pointer.
    TexturesMetal::TextureRecord* released = TexturesMetal::GetRecord(ids[17]);
    TexturesMetal::DeleteTexture(ids[17]);
    EXPECT_EQ(TexturesMetal::GetRecord(ids[17]), nullptr);
    const TextureID next = NewID();
    TexturesMetal::AddCreatedTexture(next, dummy);
    EXPECT_EQ(TexturesMetal::GetRecord(next), released);
    // The reused record brings the total back to 256, so no third block is needed.
    EXPECT_EQ(GetMetalTextureRecordBlockCount(), 2u);
}

TEST_F(MetalTexturesTest, ReRegisteringKeepsTheSamplingParameters)
{
    const TextureID id = NewID();
    const std::vector<uint8_t> data = Chain(4, 4, 1, 1, 0);
    device.UploadTexture2D(id, kTexDim2D, data.data(), (int)data.size(), 4, 4, kTexFormatRGBA32, 1, 0, (TextureUsageMode)0,
                           kTexColorSpaceLinear);
    // Filter 2, wrap 1, anisotropy 300 and mip maps on. The anisotropy does not fit its byte and
    // is limited to 255, not wrapped round to 44.
    device.textures.SetTextureParams(id, 2, 1, 300, true);
    MTLTexture* first = TexturesMetal::GetNativeTexture(id);
    // The test's own reference keeps the texture alive after the record lets go of it, so its
    // count can be read and it can be registered again below.
    first->retain();
    MTLTexture* native = TexturesMetal::GetDummyTexture2D();
    device.RegisterNativeTexture(id, (intptr_t)native, kTexDim2D);
    const TexturesMetal::TextureRecord* record = TexturesMetal::GetRecord(id);
    ASSERT_NE(record, nullptr);
    // The record now points to the new texture, while the sampler fields below still hold what was
    // set for the old one.
    EXPECT_EQ(record->texture, native);
    EXPECT_EQ(record->sampler.filter, 2);
    EXPECT_EQ(record->sampler.wrap, 1);
    EXPECT_EQ(record->sampler.anisotropy, 255) << "kept in one byte";
    EXPECT_EQ(record->sampler.flags, TexturesMetal::kSamplerHasMipMaps);
    EXPECT_EQ(record->sampler.unused, 0u);
    EXPECT_EQ(first->retainCount(), 1) << "the replaced texture was released";

    // Setting parameters or a name for an ID without a record is ignored and does not create one.
    const TextureID unknown = NewID();
    device.textures.SetTextureParams(unknown, 1, 1, 1, false);
    device.textures.SetTextureName(unknown, "none");
    EXPECT_EQ(TexturesMetal::GetRecord(unknown), nullptr);
    device.textures.SetTextureName(id, "Named");
    EXPECT_EQ(native->label, "Named");

    // The shell's entry point does the same; unregistering gives the record back.
    Metal_UpdateNativeTexture(id, first);
    EXPECT_EQ(TexturesMetal::GetRecord(id)->texture, first);
    EXPECT_EQ(TexturesMetal::GetRecord(id)->sampler.filter, 2);
    device.UnregisterNativeTexture(id);
    EXPECT_EQ(TexturesMetal::GetRecord(id), nullptr);
    // Back to the test's own reference: registering and then unregistering the texture leaves its
    // count unchanged.
    EXPECT_EQ(first->retainCount(), 1);
    first->release();
}

TEST_F(MetalTexturesTest, TheDummyTextureIsSharedBilinearAndClamped)
{
    const TextureID a = NewID(), b = NewID();
    Metal_RegisterDummyTexture2D(a);
    Metal_RegisterDummyTexture2D(b);
    MTLTexture* dummy = TexturesMetal::GetNativeTexture(a);
    ASSERT_NE(dummy, nullptr);
    // Both IDs have a record of their own but lead to one texture object.
    EXPECT_EQ(TexturesMetal::GetNativeTexture(b), dummy);
    EXPECT_EQ(dummy->width(), 4u);
    EXPECT_EQ(dummy->height(), 4u);
    EXPECT_EQ(dummy->mipmapLevelCount(), 1u);
    EXPECT_EQ(dummy->pixelFormat(), MTLPixelFormatRGBA8Unorm);
    const TexturesMetal::MetalSampler sampler = TexturesMetal::GetRecord(a)->sampler;
    // Filter 1 is linear without blending between mip levels and wrap 1 clamps to the edge, as the
    // table in the next test shows.
    EXPECT_EQ(sampler.filter, 1);
    EXPECT_EQ(sampler.wrap, 1);
    EXPECT_EQ(sampler.anisotropy, 1);
    EXPECT_EQ(sampler.flags, 0);
}

TEST_F(MetalTexturesTest, SamplersAreMadeOncePerParameterSet)
{
    struct Case
    {
        uint8_t filter, wrap, anisotropy;
        MTLSamplerMinMagFilter minMag;
        MTLSamplerMipFilter mip;
        MTLSamplerAddressMode address;
        NSUInteger maxAnisotropy;
        const char* label;
    };
    // Anisotropy is brought into the range 1 to 16: 0 becomes 1 and 32 becomes 16, while 8 is
    // kept. Filter 2 differs from 1 in its linear mip filter. The label names filter and wrap
    // only.
    const Case cases[] = {
        {0, 0, 0, MTLSamplerMinMagFilterNearest, MTLSamplerMipFilterNearest, MTLSamplerAddressModeRepeat, 1, "Sampler_flt0_wrap0"},
        {1, 1, 1, MTLSamplerMinMagFilterLinear, MTLSamplerMipFilterNearest, MTLSamplerAddressModeClampToEdge, 1, "Sampler_flt1_wrap1"},
        {2, 0, 8, MTLSamplerMinMagFilterLinear, MTLSamplerMipFilterLinear, MTLSamplerAddressModeRepeat, 8, "Sampler_flt2_wrap0"},
        {2, 1, 32, MTLSamplerMinMagFilterLinear, MTLSamplerMipFilterLinear, MTLSamplerAddressModeClampToEdge, 16, "Sampler_flt2_wrap1"},
    };
    for (const Case& c : cases)
    {
        TexturesMetal::MetalSampler key = {0, c.filter, c.wrap, c.anisotropy, 0};
        MTLSamplerState* state = device.textures.GetSampler(key);
        ASSERT_NE(state, nullptr) << c.label;
        EXPECT_EQ(state->minFilter, c.minMag) << c.label;
        EXPECT_EQ(state->magFilter, c.minMag) << c.label;
        EXPECT_EQ(state->mipFilter, c.mip) << c.label;
        EXPECT_EQ(state->sAddressMode, c.address) << c.label;
        EXPECT_EQ(state->tAddressMode, c.address) << c.label;
        EXPECT_EQ(state->rAddressMode, c.address) << c.label;
        EXPECT_EQ(state->maxAnisotropy, c.maxAnisotropy) << c.label;
        EXPECT_EQ(state->label, c.label);
        EXPECT_EQ(device.textures.GetSampler(key), state) << c.label << ": cached";
        key.flags = TexturesMetal::kSamplerHasMipMaps;
        // Changing the flag alone must give another state object, although the rest of the key is
        // unchanged.
        EXPECT_NE(device.textures.GetSampler(key), state) << c.label << ": the mip-map flag is part of the key";
    }
    // Four parameter sets, each with and without the mip-map flag, make 8; the repeated look-ups
    // added nothing.
    EXPECT_EQ(device.textures.GetSamplerCount(), 8u);
    // TearDown clears once more, so clearing an empty cache has to work too.
    device.textures.ClearTextureResources();
    EXPECT_EQ(device.textures.GetSamplerCount(), 0u);
}

TEST_F(MetalTexturesTest, SetTextureBindsTheTextureAndItsSamplerToOneStage)
{
    const TextureID id = NewID();
    Metal_RegisterDummyTexture2D(id);
    // The command log quotes this label, which is how the expected lines below can name the
    // texture.
    TexturesMetal::GetNativeTexture(id)->label = "dummy";
    MTLCommandQueue* queue = MetalStandIn::Device()->newCommandQueue();
    MTLCommandBuffer* commands = queue->commandBuffer();
    // The descriptor class was looked up by the fixture's scope. The descriptor and the queue
    // belong to the test and are released at its end; the command buffer and encoder are not
    // released here.
    MTLRenderPassDescriptor* pass = metal::NewDescriptor<MTLRenderPassDescriptor>(metal::g_Classes.renderPassDescriptor);
    MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
    ASSERT_NE(encoder, nullptr);
    // The texture goes to slot 3 and its sampler to slot 2; the two numbers are independent, as
    // the log confirms.
    EXPECT_TRUE(device.textures.SetTexture(encoder, kShaderFragment, 3, 2, id));
    EXPECT_TRUE(device.textures.SetTexture(encoder, kShaderVertex, 1, 0, id));
    EXPECT_TRUE(device.textures.SetTexture(encoder, kShaderGeometry, 1, 0, id)) << "other stages bind nothing";
    // An ID without a record is the case that returns false, unlike an unsupported stage, which
    // counts as done.
    EXPECT_FALSE(device.textures.SetTexture(encoder, kShaderFragment, 0, 0, NewID()));
    encoder->endEncoding();
    std::vector<std::string> log = commands->commandLog();
    log.erase(log.begin()); // the pass itself
    log.pop_back();         // and its end
    // The exact list also shows that the geometry call and the unknown ID recorded nothing, and
    // that each texture is bound before its sampler.
    EXPECT_EQ(log, (std::vector<std::string>{"setFragmentTexture 'dummy' 3", "setFragmentSamplerState 2",
                                             "setVertexTexture 'dummy' 1", "setVertexSamplerState 0"}));
    pass->release();
    queue->release();
}
