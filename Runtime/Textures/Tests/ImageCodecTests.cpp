/*
 * Runs the image codecs both ways and compares them with files made and read by libpng and libjpeg
 * directly. The decoding tests load such files into textures and check format, row order,
 * compression and the error image that stands in for data that cannot be decoded. The encoding
 * tests turn images into PNG or JPEG and read the result back with the fixtures. Image memory
 * starts with the bottom row and files with the top one, so most comparisons turn the row index
 * round. The last test splits a load between a second thread and a job on the main thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/ImageDecoder.h"
#include "Runtime/Textures/ImageEncoder.h"
#include "Runtime/Textures/JpegDataManagers.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/Textures/Tests/ImageCodecFixtures.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace codecfixtures;
using namespace texturetests;

namespace
{
// Names the suite of the tests that need textures and the recorded device; the encoder tests work
// on plain images and do without the fixture.
typedef TextureObjectTest ImageCodecTest;

std::vector<uint8_t> Bytes(const dynamic_array<unsigned char, 1>& array)
{
    return std::vector<uint8_t>(array.begin(), array.end());
}

/// The texture's pixel at (x, y) of level 0 as 4 bytes (alpha 255 for RGB24).
std::vector<uint8_t> TexturePixel(Texture2D* texture, int x, int y)
{
    const TextureFormat format = texture->GetTextureFormat();
    const int bpp = GetBytesFromTextureFormat(format);
    // y counts rows as they lie in memory, so y = 0 is the last row of a decoded file.
    const uint8_t* p = texture->GetRawImageData() + ((size_t)y * texture->GetDataWidth() + x) * bpp;
    // Only RGB24 gets an alpha added, at the end. Other formats return four bytes in stored order,
    // so ARGB32 gives alpha first; a format of fewer bytes or of blocks must not be passed.
    if (format == kTexFormatRGB24)
        return {p[0], p[1], p[2], 255};
    return std::vector<uint8_t>(p, p + 4);
}

bool HoldsErrorImage(Texture2D* texture)
{
    // The size and format tests come first, so the bytes are compared only for an 8 x 8 RGB24
    // texture.
    return texture->GetDataWidth() == 8 && texture->GetDataHeight() == 8
        && texture->GetTextureFormat() == kTexFormatRGB24
        && memcmp(texture->GetRawImageData(), kDummyErrorImage, sizeof(kDummyErrorImage)) == 0;
}


} // namespace

TEST_F(ImageCodecTest, DecodesPngAndJpegIntoFlippedTextures)
{
    // RGB PNG: ARGB32, alpha 255, first file row in the last texture row.
    std::vector<uint8_t> rgb(3 * 2 * 3);
    // The 18 values run from 1 to 222 without repeating, so a swapped channel, pixel or row cannot
    // go unnoticed.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (uint8_t)(i * 13 + 1);
    Texture2D* png = NewTexture();
    // The data and the size come from two equal files, and both temporaries live until the load
    // has returned.
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*png, WriteRgbPng(3, 2, rgb).data(), WriteRgbPng(3, 2, rgb).size(),
                                            kLoadImageNoCompression, false));
    ASSERT_EQ(kTexFormatARGB32, png->GetTextureFormat());
    ASSERT_EQ(3, png->GetDataWidth());
    ASSERT_EQ(2, png->GetDataHeight());
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 3; ++x)
        {
            // Texture row 0 is file row 1. Pixel (0, 0) reads from offset 9, where the bytes are
            // 118, 131 and 144, and must come back as 255, 118, 131, 144.
            const uint8_t* file = &rgb[((1 - y) * 3 + x) * 3];
            EXPECT_EQ((std::vector<uint8_t>{255, file[0], file[1], file[2]}), TexturePixel(png, x, y));
        }
    }
    EXPECT_FALSE(device.textureUploads.empty());

    // JPEG: RGB24 of a gradient, close to the source and flipped.
    const std::vector<uint8_t> gradient = Gradient(16, 8);
    const std::vector<uint8_t> jpegBytes = WriteJpeg(16, 8, gradient);
    Texture2D* jpeg = NewTexture();
    ASSERT_TRUE(LoadMemoryBufferIntoTextureInternal(*jpeg, jpegBytes.data(), jpegBytes.size(),
                                                    kLoadImageNoCompression, true));
    ASSERT_EQ(kTexFormatRGB24, jpeg->GetTextureFormat());
    ASSERT_EQ(16, jpeg->GetDataWidth());
    // JPEG coding loses detail, so the gradient itself could not be matched exactly. The expected
    // pixels come from libjpeg's own decoding of the same bytes instead.
    const DecodedJpeg reference = ReadJpeg(jpegBytes);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(reference.rgb[((7 - y) * 16 + x) * 3 + c], TexturePixel(jpeg, x, y)[c]);
    // The last argument was true this time, which leaves the texture unreadable, yet its pixels
    // were still there for the comparison above.
    EXPECT_FALSE(jpeg->IsReadable());
    EXPECT_TRUE(jpeg->GetIsUnreloadable());
}

TEST_F(ImageCodecTest, PngColourTypesExpand)
{
    struct Case
    {
        const char* name;
        PngLayout layout;
        // Left empty for the interlaced case, whose pixels are compared with the layout's own
        // instead.
        std::vector<std::vector<uint8_t>> expected; // ARGB of file row 0
    };
    PngLayout grey;
    grey.width = 4, grey.height = 1, grey.colorType = PNG_COLOR_TYPE_GRAY, grey.bitDepth = 4;
    // Two pixels share a byte, the high half first: 0, 15, 5 and 10. Widening 4 bits to 8
    // multiplies by 17, which gives 0, 255, 85 and 170.
    grey.pixels = {0x0F, 0x5A};
    PngLayout palette;
    palette.width = 3, palette.height = 1, palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Two alpha values serve three colours; a palette entry without one is opaque, so blue must
    // come out with 255.
    palette.trns = {0, 128};
    palette.pixels = {0, 1, 2};
    PngLayout interlaced;
    // Adam7 interlacing works in tiles of 8 x 8 pixels, so a side of 9 leaves partial tiles at the
    // right and bottom edges.
    interlaced.width = 9, interlaced.height = 9, interlaced.interlace = true;
    interlaced.pixels = Gradient(9, 9);
    Case cases[] = {
        {"grey 4-bit", grey, {{255, 0, 0, 0}, {255, 255, 255, 255}, {255, 85, 85, 85}, {255, 170, 170, 170}}},
        {"palette tRNS", palette, {{0, 255, 0, 0}, {128, 0, 255, 0}, {255, 0, 0, 255}}},
        {"interlaced", interlaced, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> file = WritePng(c.layout);
        ASSERT_FALSE(file.empty()) << c.name;
        Texture2D* texture = NewTexture();
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, file.data(), file.size(), kLoadImageNoCompression, false));
        ASSERT_EQ(kTexFormatARGB32, texture->GetTextureFormat()) << c.name;
        ASSERT_EQ(c.layout.width, texture->GetDataWidth()) << c.name;
        // The expected pixels belong to file row 0, which the flip puts into the last texture row.
        const int lastRow = c.layout.height - 1;
        for (size_t x = 0; x < c.expected.size(); ++x)
            EXPECT_EQ(c.expected[x], TexturePixel(texture, (int)x, lastRow)) << c.name << " pixel " << x;
        if (c.layout.interlace)
        {
            // The layout holds RGB and the texture ARGB, hence k + 1 to step over alpha and 8 - y
            // to turn the rows round.
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(c.layout.pixels[((8 - y) * 9 + x) * 3 + k], TexturePixel(texture, x, y)[k + 1]);
        }
    }
}

TEST_F(ImageCodecTest, UndecodableDataGivesTheErrorImage)
{
    const std::vector<uint8_t> png = WriteRgbPng(16, 16, Gradient(16, 16));
    const std::vector<uint8_t> jpeg = WriteJpeg(16, 16, Gradient(16, 16));
    size_t scanStart = 0;
    // FF DA is the start-of-scan marker. Cutting the file half way between it and the end keeps
    // all headers and tables whole and loses only coded pixels.
    for (size_t i = 0; i + 1 < jpeg.size() && scanStart == 0; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scanStart = i + 2;
    PngLayout huge;
    // This file is complete and well formed, with all of its 300000 pixel bytes, so it is refused
    // without being damaged like the truncated ones.
    huge.width = 100000, huge.height = 1;
    huge.pixels.assign(300000, 7);
    const std::vector<uint8_t> hugePng = WritePng(huge);
    // PNG files begin with 0x89 and JPEG files with 0xFF, so this first byte matches neither.
    const uint8_t unknown[] = {'G', 'I', 'F', '8'};
    struct Case
    {
        const char* name;
        const uint8_t* data;
        size_t size;
        // False for the truncated JPEG alone: it keeps its real format and size, while a PNG cut
        // short is given up as a whole.
        bool errorImage;
    } cases[] = {
        {"unknown first byte", unknown, sizeof(unknown), true},
        {"empty", png.data(), 0, true},
        {"null", nullptr, 10, true},
        {"truncated PNG", png.data(), png.size() / 2, true},
        {"PNG header only", png.data(), 40, true},
        {"huge PNG", hugePng.data(), hugePng.size(), true},
        {"truncated JPEG", jpeg.data(), scanStart + (jpeg.size() - scanStart) / 2, false},
        {"JPEG marker only", jpeg.data(), 2, true},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture();
        // The load returns true even when nothing could be decoded, so its result does not tell a
        // caller that the error image was used.
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, c.data, c.size, kLoadImageNoCompression, false)) << c.name;
        EXPECT_EQ(c.errorImage, HoldsErrorImage(texture)) << c.name;
        if (!c.errorImage)
        {
            EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
            EXPECT_EQ(16, texture->GetDataHeight());
        }
    }
    // The glyph: row 0 of the stored image has the dot in columns 3 and 4.
    EXPECT_EQ(255, kDummyErrorImage[3 * 3]);
    // Green is 0 in column 3 but 255 in column 2, which places the left edge of the dot.
    EXPECT_EQ(0, kDummyErrorImage[3 * 3 + 1]);
    EXPECT_EQ(255, kDummyErrorImage[2 * 3 + 1]);
}

TEST_F(ImageCodecTest, HugeHeadersAreRefusedWithAMessageBeforeThePixelsAreMade)
{
    // 16384 x 16384 headers over a few hundred bytes: deflate packs at most
    // 1032 bytes into one and Huffman-coded JPEG spends a bit on every 8 x 8
    // block, so neither file can hold its image. Arithmetic-coded JPEG can be
    // that small (a flat 16000 x 16000 image is 183 bytes): it is held to one
    // byte for every 256 blocks, and with room for that meets the loader's
    // 256-megapixel limit instead.
    std::vector<uint8_t> grey(8 * 8 * 3, 128);
    // 16384 x 16384 is 268435456 pixels, also above the limit of 256000000. The message shows
    // which check refused the file, and here it must be the one on the file's length.
    const std::vector<uint8_t> png = WritePngHeader(16384, 16384);
    const std::vector<uint8_t> jpeg = WithJpegFrameSize(WriteJpeg(8, 8, grey), 16384, 16384);
    const std::vector<uint8_t> arithmetic = WithJpegFrameSize(WriteJpeg(8, 8, grey, 95, true), 16384, 16384);
    // 16000 x 16000 is exactly 256000000 pixels and so within the pixel limit. Its 4000000 blocks
    // call for 15625 bytes, far more than the file has, which leaves only the length check to
    // refuse it.
    const std::vector<uint8_t> arithmeticInLimit = WithJpegFrameSize(WriteJpeg(8, 8, grey, 95, true), 16000, 16000);
    std::vector<uint8_t> arithmeticWithRoom = arithmetic;
    // 268435456 pixels are 4194304 blocks, and at 256 blocks a byte they need 16384 bytes. With
    // that many zeros added the length check passes and the pixel limit decides.
    arithmeticWithRoom.resize(arithmetic.size() + 16384 * 16384 / 64 / 256, 0);
    const struct
    {
        const char* name;
        // A reference, so the vectors above must outlive the array.
        const std::vector<uint8_t>& file;
        // The texts stop before the part that depends on the file's length.
        const char* message;
    } cases[] = {
        {"PNG", png, "The PNG header asks for 16384 x 16384 pixels, more than its"},
        {"JPEG", jpeg, "The JPEG header asks for 16384 x 16384 pixels, more than its"},
        {"arithmetic JPEG", arithmetic, "The JPEG header asks for 16384 x 16384 pixels, more than its"},
        {"arithmetic JPEG in the pixel limit", arithmeticInLimit,
         "The JPEG header asks for 16000 x 16000 pixels, more than its"},
        {"arithmetic JPEG with room for its blocks", arithmeticWithRoom,
         "The JPEG image is 16384 x 16384 pixels, more than the 256000000"},
    };
    for (const auto& c : cases)
    {
        ASSERT_GT(c.file.size(), 40u) << c.name;
        // A new capture for each case, so every count starts from zero.
        LogCapture log;
        Texture2D* texture = NewTexture();
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, c.file.data(), c.file.size(), kLoadImageNoCompression, false))
            << c.name;
        EXPECT_TRUE(HoldsErrorImage(texture)) << c.name;
        EXPECT_EQ(1, log.Count(c.message)) << c.name;
    }
    // The header alone decides: the decoder stops before any pixel is asked for.
    PngDecoder pngDecoder;
    pngDecoder.SetData(png.data(), (unsigned)png.size());
    EXPECT_TRUE(pngDecoder.HasError());
    JpegDecoder jpegDecoder;
    jpegDecoder.SetData(jpeg.data(), (unsigned)jpeg.size());
    EXPECT_TRUE(jpegDecoder.HasError());
    // A header its data can fill passes the check (here to fail in the data).
    const std::vector<uint8_t> small = WritePngHeader(64, 64);
    PngDecoder smallDecoder;
    smallDecoder.SetData(small.data(), (unsigned)small.size());
    EXPECT_FALSE(smallDecoder.HasError());
    EXPECT_EQ(64u, smallDecoder.GetWidth());
}

TEST_F(ImageCodecTest, TheCallersPixelLimitRefusesLargerImagesWithAMessage)
{
    const std::vector<uint8_t> png = WriteRgbPng(8, 6, Gradient(8, 6));
    const std::vector<uint8_t> jpeg = WriteJpeg(8, 6, Gradient(8, 6));
    for (const std::vector<uint8_t>* file : {&png, &jpeg})
        for (const uint64_t limit : {(uint64_t)47, (uint64_t)48})
        {
            LogCapture log;
            Texture2D* texture = NewTexture();
            EXPECT_TRUE(
                LoadMemoryBufferIntoTexture(*texture, file->data(), file->size(), kLoadImageNoCompression, false, limit));
            const bool refused = limit < 48;
            EXPECT_EQ(refused, HoldsErrorImage(texture)) << limit;
            EXPECT_EQ(refused ? 1 : 0, log.Count("8 x 6 pixels, more than the 47 pixels this load accepts")) << limit;
            if (!refused)
            {
                EXPECT_EQ(8, texture->GetDataWidth());
            }
        }
}

TEST_F(ImageCodecTest, CompressionOnLoadFollowsTheDevice)
{
    std::vector<uint8_t> red(16 * 16 * 3);
    // Steps from pixel to pixel and sets red only; green and blue stay 0.
    for (size_t i = 0; i < red.size(); i += 3)
        red[i] = 255;
    const std::vector<uint8_t> jpeg = WriteJpeg(16, 16, red);
    const std::vector<uint8_t> png = WriteRgbPng(16, 16, red);
    for (const std::vector<uint8_t>* file : {&jpeg, &png})
    {
        gGraphicsCaps.hasS3TCCompression = true;
        Texture2D* texture = NewTexture();
        // The texture starts out smaller and with mipmaps. The load must bring it to 16 x 16 and
        // still keep a full chain, whose sides are 16, 8, 4, 2 and 1.
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32, Texture2D::kMipmapMask));
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, file->data(), file->size(), kLoadImageCompress, false));
        ASSERT_EQ(kTexFormatDXT5, texture->GetTextureFormat());
        ASSERT_EQ(5, texture->CountMipmaps());
        for (int level = 0; level < 5; ++level)
        {
            // DXT5 stores whole 4 x 4 blocks, so the levels of side 2 and 1 still take up one
            // block and are decoded as 4 x 4.
            const int side = std::max(16 >> level, 4);
            std::vector<uint32_t> pixels(side * side);
            const uint8_t* source =
                texture->GetRawImageData() + CalculateMipMapOffset(16, 16, kTexFormatDXT5, level);
            ASSERT_TRUE(DecompressNativeTextureFormatWithMipLevel(kTexFormatDXT5, side, side, level,
                                                                  (const unsigned int*)source, side, side,
                                                                  pixels.data()));
            // One pixel speaks for the level, since the picture has a single colour. The bounds
            // leave room for what JPEG and the block format lose in red and green, while alpha
            // must be exact.
            const ColorRGBA32 c(pixels[0]);
            EXPECT_GE(c.r, 240) << "level " << level;
            EXPECT_LE(c.g, 16) << "level " << level;
            EXPECT_EQ(255, c.a) << "level " << level;
        }

        // Asking for compression on a device without S3TC is no failure: the load succeeds and the
        // texture stays uncompressed.
        gGraphicsCaps.hasS3TCCompression = false;
        Texture2D* plain = NewTexture();
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*plain, file->data(), file->size(), kLoadImageCompress, false));
        EXPECT_FALSE(IsCompressedTextureFormat(plain->GetTextureFormat()));
    }
}

TEST_F(ImageCodecTest, InitializeTextureImageLoadRefusesOverflowingScratch)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT5, 0));
    dynamic_array<unsigned char, 1> scratch(kMemTempAlloc);
    ImageReference view;
    // The texture already has the size, so only the scratch checks decide.
    EXPECT_TRUE(InitializeTextureImageLoad(*texture, kTexFormatDXT5, 4, 4, true, view, scratch));
    // The blocks cannot be written pixel by pixel, so the view is an RGBA32 image in the scratch
    // array, of 4 * 4 * 4 = 64 bytes.
    EXPECT_EQ(64u, scratch.size());
    EXPECT_EQ(kTexFormatRGBA32, view.GetFormat());
    LogCapture log;
    // Rounding this width up to whole blocks adds 3, which gives exactly 2^32 and wraps to 0 in 32
    // bits. Unchecked, that would size the scratch far too small.
    EXPECT_FALSE(InitializeTextureImageLoad(*texture, kTexFormatDXT5, 0xFFFFFFFDu, 4, true, view, scratch));
    // Here the sides are harmless and the product overflows: 4900000000 pixels do not fit 32 bits,
    // let alone their bytes.
    EXPECT_FALSE(InitializeTextureImageLoad(*texture, kTexFormatDXT5, 70000, 70000, true, view, scratch));
}

TEST(ImageEncoderTests, PngAndJpegEncodingOfImages)
{
    Image rgb(2, 2, kTexFormatRGB24);
    const uint8_t rgbBytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    memcpy(rgb.GetImageData(), rgbBytes, sizeof(rgbBytes));
    dynamic_array<unsigned char, 1> out(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToPNGBuffer(rgb, out));
    // A 2 x 2 file is much shorter than this, so the room was set aside in advance and not grown
    // to fit.
    EXPECT_GE(out.capacity(), 4096u);
    DecodedPng decoded = ReadPng(Bytes(out));
    // PNG colour type 2 is RGB without alpha, and the 6 expected further down is RGB with alpha.
    EXPECT_EQ(2, decoded.colorType);
    // The first file row is the last row in memory.
    EXPECT_EQ((std::vector<uint8_t>{7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}), decoded.rgba);

    Image argb(2, 2, kTexFormatARGB32);
    const uint8_t argbBytes[] = {40, 1, 2, 3, 41, 4, 5, 6, 42, 7, 8, 9, 43, 10, 11, 12};
    memcpy(argb.GetImageData(), argbBytes, sizeof(argbBytes));
    // The array is used a second time, so it is emptied first and holds just the new file.
    out.clear();
    ASSERT_TRUE(ConvertImageToPNGBuffer(argb, out));
    decoded = ReadPng(Bytes(out));
    EXPECT_EQ(6, decoded.colorType);
    // Alpha moves from the front of each pixel to its end, and the rows change places: the file
    // starts with 7, 8, 9 and alpha 42.
    EXPECT_EQ((std::vector<uint8_t>{7, 8, 9, 42, 10, 11, 12, 43, 1, 2, 3, 40, 4, 5, 6, 41}), decoded.rgba);

    // Our own PNG decodes back exactly through the texture decoder.
    PngDecoder decoder;
    const std::vector<uint8_t> file = Bytes(out);
    decoder.SetData(file.data(), (unsigned)file.size());
    ASSERT_FALSE(decoder.HasError());
    uint8_t back[16];
    // The 8 is the length in bytes of a row of two ARGB32 pixels. The rows return to memory order,
    // so the result can be compared directly with the bytes that went in.
    decoder.DecodePixelsImpl(back, 8, true, kTexFormatARGB32);
    ASSERT_FALSE(decoder.HasError());
    EXPECT_EQ(0, memcmp(argbBytes, back, 16));
    EXPECT_EQ(0u, decoder.GetCrc());

    Image rgba(16, 8, kTexFormatRGBA32);
    const std::vector<uint8_t> gradient = Gradient(16, 8);
    for (int i = 0; i < 16 * 8; ++i)
    {
        memcpy(rgba.GetImageData() + i * 4, &gradient[i * 3], 3);
        // An alpha other than 255 makes sure that the encoder really has something to leave out:
        // the file must have three components.
        rgba.GetImageData()[i * 4 + 3] = 7;
    }
    dynamic_array<unsigned char, 1> jpg(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToJPGBuffer(rgba, jpg, 100));
    const DecodedJpeg jpeg = ReadJpeg(Bytes(jpg));
    EXPECT_EQ(3, jpeg.components);
    ASSERT_EQ(16, jpeg.width);
    // Only green is compared, with a tolerance for what JPEG loses even at quality 100. File row y
    // belongs to image row 7 - y.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_NEAR(gradient[((7 - y) * 16 + x) * 3 + 1], jpeg.rgb[(y * 16 + x) * 3 + 1], 12);
}

// Rows that differ from their neighbours in every way a row filter looks at
// (smooth runs, hard edges, noise, wrap-around of a byte) come back exactly,
// in both colour types.
TEST(ImageEncoderTests, PngOfARenderedPictureDecodesBackToItsPixels)
{
    // Neither side is a multiple of 8, so the squares of the edge pattern are cut off at the
    // border.
    const int width = 97, height = 61;
    uint32_t seed = 12345;
    for (TextureFormat format : {kTexFormatRGB24, kTexFormatRGBA32})
    {
        const int channels = format == kTexFormatRGB24 ? 3 : 4;
        Image image(width, height, format);
        uint8_t* pixels = image.GetImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                {
                    // A linear congruential step whose unsigned overflow is well defined, so each
                    // run makes the same noise. The value taken from it is the top byte, because
                    // the low bits of such a generator repeat after short periods.
                    seed = seed * 1664525u + 1013904223u;
                    // Runs past 255 on purpose: x = 96, y = 19, c = 3 gives 364, which is stored
                    // as 108.
                    const uint8_t smooth = (uint8_t)(x * 3 + y * (c + 1));
                    const uint8_t edge = (x / 8 + y / 8) % 2 != 0 ? 250 : 5;
                    const uint8_t noise = (uint8_t)(seed >> 24);
                    // Rows 0 to 19 are smooth, 20 to 39 hold the checkerboard and the rest is
                    // noise, so each kind of row also meets the next one at a border.
                    pixels[((size_t)y * width + x) * channels + c] = y < 20 ? smooth : y < 40 ? edge : noise;
                }
        dynamic_array<unsigned char, 1> out(kMemTempAlloc);
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, out));
        const DecodedPng decoded = ReadPng(Bytes(out));
        ASSERT_EQ(width, decoded.width);
        ASSERT_EQ(height, decoded.height);
        EXPECT_EQ(channels == 3 ? 2 : 6, decoded.colorType);
        // Four channels are compared for both formats; a file without alpha must read back as 255.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // The file's first row is the image's last.
                    const int expected = c < channels ? pixels[((size_t)(height - 1 - y) * width + x) * channels + c] : 255;
                    ASSERT_EQ(expected, decoded.rgba[((size_t)y * width + x) * 4 + c])
                        << "format " << (int)format << " at " << x << ", " << y << " channel " << c;
                }
    }
}

TEST(ImageEncoderTests, PngFileWrittenOnAnotherThread)
{
    const testsupport::TemporaryFolder made("orvel-codec");
    const std::string folder = made.Path();
    // With an empty folder name the path below would become /shot.png, in the root folder.
    ASSERT_FALSE(folder.empty());
    // Memory rows run bottom-up: memory row 31 is the top of the picture.
    Image image(64, 32, kTexFormatRGB24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 3;
            p[0] = (uint8_t)x, p[1] = (uint8_t)y, p[2] = (uint8_t)(x ^ y);
        }
    const std::string path = folder + "/shot.png";
    const std::string missing = folder + "/missing/shot.png";
    bool written = false, refused = true;
    std::thread writer([&] {
        written = ConvertImageToPNGFile(image, path);
        // The encoder does not create missing folders: it reports the failure, and no file may
        // appear at that path.
        refused = !ConvertImageToPNGFile(image, missing);
    });
    // The join also orders the memory accesses, so the plain bools written by the thread can be
    // read from here on.
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(refused);
    EXPECT_NE(0, access(missing.c_str(), F_OK));

    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(file);
    const DecodedPng decoded = ReadPng(bytes);
    EXPECT_EQ(64, decoded.width);
    EXPECT_EQ(32, decoded.height);
    EXPECT_EQ(2, decoded.colorType);
    ASSERT_EQ(64u * 32 * 4, decoded.rgba.size());
    // Each pixel carries its own position: red 5 is column 5 and green 31 is memory row 31, which
    // must be the file's first row. The last file row must then show green 0.
    EXPECT_EQ(5, decoded.rgba[5 * 4]);
    EXPECT_EQ(31, decoded.rgba[5 * 4 + 1]);
    EXPECT_EQ(0, decoded.rgba[31 * 64 * 4 + 1]);
}

TEST(ImageEncoderTests, BufferGrowthAndMemoryDestination)
{
    dynamic_array<unsigned char, 1> out(kMemTempAlloc);
    unsigned char bytes[100] = {1, 2, 3};
    WriteToBufferFunc(&out, bytes, 10);
    // The first write into the empty array gets exactly the room it needs.
    EXPECT_EQ(10u, out.capacity());
    WriteToBufferFunc(&out, bytes, 2);
    // 12 bytes no longer fit into 10, so the capacity grows by half to 15, which is enough.
    EXPECT_EQ(15u, out.capacity());
    WriteToBufferFunc(&out, bytes, 100);
    // Growing by half would give only 22, so the 112 bytes needed become the new capacity.
    EXPECT_EQ(112u, out.capacity());
    EXPECT_EQ(112u, out.size());
    // The last block starts at index 12, after the 10 and 2 bytes before it, so its third byte
    // lies at 14. The earlier data must have been kept in front of it.
    EXPECT_EQ(3, out[112 - 100 + 2]);

    // Without a flush callback an overflow fails the compression instead of overwriting.
    struct Jump
    {
        // Must stay the first member: the error handler receives a pointer to it and casts that to
        // Jump.
        jpeg_error_mgr manager;
        jmp_buf jump;
    };
    // Static like the other objects used on both sides of the jump, since a plain local changed
    // after setjmp has no certain value once longjmp returns.
    static Jump error;
    jpeg_compress_struct info;
    memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&error.manager);
    // libjpeg's default handler ends the process. This one jumps back to the setjmp below, which
    // then returns 1 and takes the else branch.
    error.manager.error_exit = [](j_common_ptr i) { longjmp(((Jump*)i->err)->jump, 1); };
    error.manager.output_message = [](j_common_ptr) {};
    // The quantisation and Huffman tables in the header alone are longer than 256 bytes, so the
    // overflow is certain whatever the picture.
    static unsigned char small[256];
    static int accumulated = 0;
    static volatile bool failed = false;
    static jpeg_compress_struct* volatile record = &info;
    static const std::vector<uint8_t> gradient = Gradient(32, 32);
    if (setjmp(error.jump) == 0)
    {
        jpeg_create_compress(record);
        jpeg_memory_dest(record, small, sizeof(small), &accumulated);
        record->image_width = 32, record->image_height = 32, record->input_components = 3;
        record->in_color_space = JCS_RGB;
        jpeg_set_defaults(record);
        jpeg_start_compress(record, TRUE);
        for (int y = 0; y < 32; ++y)
        {
            JSAMPROW row = (JSAMPROW)gradient.data() + y * 96;
            jpeg_write_scanlines(record, &row, 1);
        }
        jpeg_finish_compress(record);
    }
    else
        failed = true;
    EXPECT_TRUE(failed);
    // Read before the struct is destroyed, because destroying it frees the memory that libjpeg
    // keeps for it.
    EXPECT_EQ(1, jpeg_memory_dest_overflows(record));
    jpeg_destroy_compress(record);
}

TEST_F(ImageCodecTest, TextureFromBufferOnAnotherThreadFinishesInTheMainThreadJob)
{
    // The test needs a queue of its own whose main-thread jobs nobody else runs, so it steps aside
    // when one exists.
    if (JobQueueCreated())
        GTEST_SKIP() << "a job queue exists already";
    ScopedJobQueue queue(1);
    const std::vector<uint8_t> png = WriteRgbPng(4, 2, Gradient(4, 2));
    std::atomic<bool> done(false);
    Texture2D* made = nullptr;
    std::thread loader([&] {
        made = CreateTextureFromBufferOnBackgroundThread(png.data(), png.size(), false);
        // Set after the pointer has been stored, so the main thread leaves its loop only once the
        // result is there.
        done = true;
    });
    // The main thread runs the job that gives the texture its ID and uploads it.
    // Until it has, the instance-ID map (which the main thread reads without
    // the creation lock) holds no new texture: the loader does not enter it.
    auto textureCount = [] {
        dynamic_array<Object*> textures(kMemTempAlloc);
        Object::FindObjectsOfType(Texture2D::GetClassIDStatic(), textures, false);
        return textures.size();
    };
    const size_t before = textureCount();
    bool jobRan = false;
    // The main thread has to run jobs while it waits. A bare join would never run the job that
    // completes the texture.
    while (!done.load())
    {
        // Checked only until the first job has run, as that job may enter the texture. The check
        // stands before the job call, so a pass that runs the job has already looked at the map.
        if (!jobRan)
        {
            EXPECT_EQ(before, textureCount()) << "entered in the map before the main thread's job";
        }
        if (ExecuteOneJobInMainThread())
            jobRan = true;
        else
            std::this_thread::yield();
    }
    loader.join();
    ASSERT_NE(nullptr, made);
    Track(made);
    EXPECT_NE(0, made->GetInstanceID());
    EXPECT_EQ(kTexFormatARGB32, made->GetTextureFormat());
    EXPECT_EQ(4, made->GetDataWidth());
    EXPECT_FALSE(device.textureUploads.empty());
    // One entry in the instance-ID map: a second one would outlive the texture.
    int entries = 0;
    // Goes through the whole map by pointer, because a lookup by ID would find the right entry and
    // miss a second one under another ID.
    for (const auto& entry : *Object::ms_IDToPointer)
        entries += entry.second == made ? 1 : 0;
    EXPECT_EQ(1, entries);
    EXPECT_EQ(made, Object::IDToPointer(made->GetInstanceID()));

    // The texture is listed under one ID only: once destroyed, no entry of the ID map names it.
    Forget(made);
    DestroySingleObject(made);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(Texture2D::GetClassIDStatic(), textures, false);
    // The object is gone by now, so the pointer serves only as a value to compare and must not be
    // followed.
    EXPECT_EQ(textures.end(), std::find(textures.begin(), textures.end(), static_cast<Object*>(made)));
}
