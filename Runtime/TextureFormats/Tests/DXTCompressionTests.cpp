/*
 * Checks DXT block decoding, compression and block copying against small inputs whose results can
 * be worked out on paper. The palette tests build blocks whose indices step through the palette,
 * decode them and compare single pixels. The compression tests either decode the result again and
 * bound the error, or compress two images that must yield identical blocks. Many buffers are
 * filled beforehand with a marker value, so that a write outside the expected area, or a missing
 * one, can be seen.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/TextureFormats/DXTCompression.h"

namespace
{
typedef std::array<uint8_t, 4> RGBA;

// Takes the word apart from its lowest byte, so red is bits 0 to 7 and alpha bits 24 to 31:
// 0xFF0000FF becomes {255, 0, 0, 255}, whatever the machine's byte order.
RGBA Pixel(unsigned int word)
{
    return RGBA{(uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16), (uint8_t)(word >> 24)};
}

// An 8-byte colour block whose pixel (x, y) takes index x of the palette.
void ColorBlock(uint8_t* out, uint16_t c0, uint16_t c1)
{
    out[0] = (uint8_t)c0;
    out[1] = (uint8_t)(c0 >> 8);
    out[2] = (uint8_t)c1;
    out[3] = (uint8_t)(c1 >> 8);
    // Each byte is one row, with the leftmost pixel in the lowest two bits. 0xE4 is 11 10 01 00 in
    // binary, so pixels 0 to 3 read 0, 1, 2, 3.
    for (int y = 0; y < 4; ++y)
        out[4 + y] = 0xE4; // indices 0, 1, 2, 3
}

// An interpolated alpha block whose pixel i takes index i % 8.
DXTAlphaBlock3BitLinear AlphaBlock(uint8_t a0, uint8_t a1)
{
    DXTAlphaBlock3BitLinear block;
    block.alpha0 = a0;
    block.alpha1 = a1;
    // Eight 3-bit indices fill 24 bits: 0 to 7 in order give 0xFAC688, stored low byte first as 88
    // C6 FA. The block holds this group twice, for 16 pixels.
    uint32_t bits = 0;
    for (uint32_t i = 0; i < 8; ++i)
        bits |= i << (3 * i);
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 3; ++k)
            block.stuff[g * 3 + k] = (uint8_t)(bits >> (8 * k));
    return block;
}

std::vector<unsigned int> Decode(TextureFormat format, const std::vector<uint8_t>& blocks, int width, int height, int pitch)
{
    // The decoder writes whole blocks, so the rows are rounded up to a multiple of 4: height 5
    // gives 8 rows. Pixels it does not reach keep the marker 0xDEADBEEF.
    std::vector<unsigned int> pixels((size_t)pitch * ((height + 3) / 4 * 4), 0xDEADBEEF);
    std::vector<unsigned int> aligned((blocks.size() + 3) / 4);
    memcpy(aligned.data(), blocks.data(), blocks.size());
    EXPECT_TRUE(DecompressNativeTextureFormat(format, width, height, aligned.data(), pitch, height, pixels.data()));
    return pixels;
}

}

TEST(DXTCompressionTests, ColorPalettes)
{
    std::vector<uint8_t> dxt1(8);
    ColorBlock(dxt1.data(), 0xF800, 0x001F);
    std::vector<unsigned int> pixels = Decode(kTexFormatDXT1, dxt1, 4, 4, 4);
    // 0xF800 is pure red and 0x001F pure blue in 5:6:5. With c0 greater than c1 the two extra
    // colours lie at thirds, so index 2 is (2 * red + blue) / 3 = {170, 0, 85}.
    const RGBA redBlue[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(redBlue[x], Pixel(pixels[y * 4 + x])) << x << "," << y;

    // c0 < c1: three colours and transparent black in DXT1, four colours in DXT5.
    ColorBlock(dxt1.data(), 0x001F, 0xF800);
    pixels = Decode(kTexFormatDXT1, dxt1, 4, 4, 4);
    EXPECT_EQ((RGBA{127, 0, 127, 255}), Pixel(pixels[2]));
    EXPECT_EQ((RGBA{0, 0, 0, 0}), Pixel(pixels[3]));

    std::vector<uint8_t> dxt5(16);
    // With equal ends this format reads index 6 as alpha 0, so pixel 6 is transparent. The checks
    // below use pixels of row 0, whose indices 0 to 3 give 255.
    const DXTAlphaBlock3BitLinear opaque = AlphaBlock(255, 255);
    memcpy(dxt5.data(), &opaque, 8);
    ColorBlock(dxt5.data() + 8, 0x001F, 0xF800);
    pixels = Decode(kTexFormatDXT5, dxt5, 4, 4, 4);
    EXPECT_EQ((RGBA{85, 0, 170, 255}), Pixel(pixels[2]));
    EXPECT_EQ((RGBA{170, 0, 85, 255}), Pixel(pixels[3]));

    // c0 = c1.
    ColorBlock(dxt1.data(), 0x1234, 0x1234);
    // Equal ends count as the three-colour case in DXT1, so index 3 is transparent black. DXT5 has
    // no such case, and there index 3 is the same opaque colour as index 0.
    pixels = Decode(kTexFormatDXT1, dxt1, 4, 4, 4);
    EXPECT_EQ(Pixel(pixels[0]), Pixel(pixels[2]));
    EXPECT_EQ((RGBA{0, 0, 0, 0}), Pixel(pixels[3]));
    ColorBlock(dxt5.data() + 8, 0x1234, 0x1234);
    pixels = Decode(kTexFormatDXT5, dxt5, 4, 4, 4);
    EXPECT_EQ(Pixel(pixels[0]), Pixel(pixels[3]));
    EXPECT_EQ(255, Pixel(pixels[3])[3]);
}

TEST(DXTCompressionTests, AlphaPalettes)
{
    // With a0 above a1, indices 2 to 7 step in sevenths: for 200 and 100, index 2 is (6 * 200 +
    // 100) / 7 = 185.7, rounded to 186. Otherwise indices 2 to 5 step in fifths, and 6 and 7 are 0
    // and 255: for 7 and 250, index 2 is (4 * 7 + 250) / 5 = 55.6, rounded to 56.
    const struct { uint8_t a0, a1; std::array<int, 8> palette; } cases[] = {
        {250, 3, {250, 3, 215, 179, 144, 109, 74, 38}},
        {7, 250, {7, 250, 56, 104, 153, 201, 0, 255}},
        {200, 100, {200, 100, 186, 171, 157, 143, 129, 114}},
        {100, 200, {100, 200, 120, 140, 160, 180, 0, 255}},
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
    };
    for (const auto& c : cases)
    {
        unsigned int pixels[16];
        for (int i = 0; i < 16; ++i)
            pixels[i] = 0x00123456;
        // The last argument is the mask of destination bits to keep, here the colour, so alpha can
        // be added to pixels that already hold one. The later call passes 0, which leaves alpha
        // alone in the word.
        DecodeAlpha3BitLinear(pixels, AlphaBlock(c.a0, c.a1), 4, 0x00FFFFFF);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ((unsigned)c.palette[i % 8], pixels[i] >> 24) << (int)c.a0 << "/" << (int)c.a1 << " pixel " << i;
            EXPECT_EQ(0x123456u, pixels[i] & 0x00FFFFFF);
        }
    }
    unsigned int words[16] = {};
    for (unsigned int& w : words)
        w = 0xFFFFFFFF;
    DecodeAlpha3BitLinear(words, AlphaBlock(200, 100), 4, 0);
    EXPECT_EQ(200u << 24, words[0]);
}

TEST(DXTCompressionTests, ExplicitAlphaAndPitch)
{
    std::vector<uint8_t> dxt3(16);
    // Row 0 nibbles 8, F, 0, 1; other rows 0.
    dxt3[0] = 0xF8;
    dxt3[1] = 0x10;
    ColorBlock(dxt3.data() + 8, 0x001F, 0xF800);
    std::vector<unsigned int> pixels = Decode(kTexFormatDXT3, dxt3, 4, 4, 4);
    // Explicit alpha is 4 bits per pixel, low nibble first, multiplied by 17 so that 15 becomes
    // 255: 8 gives 136 and 1 gives 17.
    EXPECT_EQ(136, Pixel(pixels[0])[3]);
    EXPECT_EQ(255, Pixel(pixels[1])[3]);
    EXPECT_EQ(0, Pixel(pixels[2])[3]);
    EXPECT_EQ(17, Pixel(pixels[3])[3]);
    EXPECT_EQ((RGBA{85, 0, 170, 136}), (RGBA{Pixel(pixels[2])[0], Pixel(pixels[2])[1], Pixel(pixels[2])[2], 136}));

    // 5x5 DXT1: 2x2 blocks into an 8x8 area of a 10-wide destination.
    std::vector<uint8_t> four(32);
    for (int b = 0; b < 4; ++b)
        ColorBlock(four.data() + 8 * b, (uint16_t)(0x0800 * (b + 1)), 0);
    pixels = Decode(kTexFormatDXT1, four, 5, 5, 10);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
            EXPECT_NE(0xDEADBEEFu, pixels[y * 10 + x]) << x << "," << y;
        EXPECT_EQ(0xDEADBEEFu, pixels[y * 10 + 8]);
        EXPECT_EQ(0xDEADBEEFu, pixels[y * 10 + 9]);
    }
    // Pixel (4, 7) is in the last block, whose 5-bit red is 4. Widening to 8 bits repeats the top
    // bits at the bottom: 32 | 1 = 33.
    EXPECT_EQ(Pixel(pixels[7 * 10 + 4])[0], (uint8_t)(((4 << 3) | (4 >> 2))));

    unsigned int untouched[16] = {};
    const unsigned int data[4] = {1, 2, 3, 4};
    for (TextureFormat format : {kTexFormatDXT1Crunched, kTexFormatETC_RGB4, kTexFormatRGBA32})
    {
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, data, 4, 4, untouched)) << format;
        EXPECT_FALSE(DecompressNativeTextureFormatWithMipLevel(format, 4, 4, 1, data, 4, 4, untouched)) << format;
    }
    EXPECT_EQ(0u, untouched[0]);
    DecompressDXT1(0, 5, 4, data, untouched);
    DecompressDXT5(3, 0, 4, data, untouched);
    EXPECT_EQ(0u, untouched[0]);
}

TEST(DXTCompressionTests, CompressionRoundTripStaysClose)
{
    const int width = 16, height = 8;
    std::vector<uint8_t> image(width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &image[(y * width + x) * 4];
            // A diagonal gradient: every block's colours lie on one line.
            const int t = x + y;
            // t runs from 0 to 22, so no channel wraps: red ends at 128, green at 96, blue at 156
            // and alpha at 79.
            p[0] = (uint8_t)(40 + 4 * t);
            p[1] = (uint8_t)(30 + 3 * t);
            p[2] = (uint8_t)(200 - 2 * t);
            p[3] = (uint8_t)(255 - 8 * t);
        }
    for (bool withAlpha : {false, true})
    {
        const int blockBytes = withAlpha ? 16 : 8;
        // The 8 bytes beyond the blocks keep their marker unless the compressor overruns; they are
        // cut off before decoding.
        std::vector<uint8_t> blocks((width / 4) * (height / 4) * blockBytes + 8, 0xCD);
        FastCompressImage(width, height, image.data(), blocks.data(), withAlpha, false);
        EXPECT_EQ(0xCD, blocks[blocks.size() - 1]);
        std::vector<uint8_t> encoded(blocks.begin(), blocks.end() - 8);
        const std::vector<unsigned int> decoded =
            Decode(withAlpha ? kTexFormatDXT5 : kTexFormatDXT1, encoded, width, height, width);
        int worst[4] = {};
        bool opaque = true;
        for (int i = 0; i < width * height; ++i)
        {
            const RGBA p = Pixel(decoded[i]);
            for (int k = 0; k < 4; ++k)
                worst[k] = std::max(worst[k], std::abs(p[k] - image[i * 4 + k]));
            opaque = opaque && p[3] == 255;
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(worst[k], 8) << "channel " << k << " alpha " << withAlpha;
        if (withAlpha)
            EXPECT_LE(worst[3], 6);
        else
            EXPECT_TRUE(opaque);

        // The dither flag does not change the output of this compressor.
        std::vector<uint8_t> dithered(blocks.size(), 0xCD);
        FastCompressImage(width, height, image.data(), dithered.data(), withAlpha, true);
        EXPECT_EQ(blocks, dithered);
    }
}

TEST(DXTCompressionTests, PartialBlocksAreCompletedByReplication)
{
    uint8_t small[3 * 3 * 4];
    for (int i = 0; i < 36; ++i)
        small[i] = (uint8_t)(i * 7 + 3);
    // The block the compressor must see: column 3 = column 1, row 3 = row 0.
    uint8_t full[4 * 4 * 4];
    // Pixel (3, 3) of the full block therefore comes from pixel (1, 0) of the small image. The 36
    // source bytes run from 3 to 248 without wrapping, so no two are equal.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            memcpy(&full[(y * 4 + x) * 4], &small[((y == 3 ? 0 : y) * 3 + (x == 3 ? 1 : x)) * 4], 4);
    for (bool withAlpha : {false, true})
    {
        uint8_t a[16], b[16];
        FastCompressImage(3, 3, small, a, withAlpha, false);
        FastCompressImage(4, 4, full, b, withAlpha, false);
        EXPECT_EQ(0, memcmp(a, b, withAlpha ? 16 : 8)) << withAlpha;
    }

    // One row and one column: the single pixel fills the block.
    uint8_t one[4] = {10, 200, 30, 255};
    uint8_t same[64];
    for (int i = 0; i < 16; ++i)
        memcpy(same + 4 * i, one, 4);
    uint8_t a[8], b[8];
    FastCompressImage(1, 1, one, a, false, false);
    FastCompressImage(4, 4, same, b, false, false);
    EXPECT_EQ(0, memcmp(a, b, 8));

    // Two columns and two rows repeat as pairs.
    uint8_t two[2 * 2 * 4] = {1, 2, 3, 255, 90, 80, 70, 255, 200, 10, 20, 255, 40, 150, 60, 255};
    uint8_t tiled[64];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            memcpy(&tiled[(y * 4 + x) * 4], &two[((y & 1) * 2 + (x & 1)) * 4], 4);
    FastCompressImage(2, 2, two, a, false, false);
    FastCompressImage(4, 4, tiled, b, false, false);
    EXPECT_EQ(0, memcmp(a, b, 8));

    uint8_t untouched[16];
    memset(untouched, 0xCD, sizeof(untouched));
    FastCompressImage(4, 0, full, untouched, true, false);
    FastCompressImage(0, 4, full, untouched, true, false);
    EXPECT_EQ(0xCD, untouched[0]);
}

TEST(DXTCompressionTests, CompressedImageCopies)
{
    // DXT1 8x4 (2 blocks) into 12x8 (3x2 blocks).
    std::vector<uint8_t> source(16);
    for (int i = 0; i < 16; ++i)
        source[i] = (uint8_t)(i + 1);
    std::vector<uint8_t> dest(48, 0xEE);
    // The source is one row of 2 blocks, 16 bytes; a destination row is 3 blocks, 24 bytes. The
    // last argument decides about blocks the source does not cover: false leaves them alone, true
    // sets them to zero.
    BlitCopyCompressedImage(kTexFormatDXT1, source.data(), 8, 4, dest.data(), 12, 8, false);
    EXPECT_EQ(std::vector<uint8_t>(source.begin(), source.end()), std::vector<uint8_t>(dest.begin(), dest.begin() + 16));
    EXPECT_EQ(0xEE, dest[16]);
    EXPECT_EQ(0xEE, dest[47]);
    BlitCopyCompressedImage(kTexFormatDXT1, source.data(), 8, 4, dest.data(), 12, 8, true);
    EXPECT_EQ(std::vector<uint8_t>(32, 0), std::vector<uint8_t>(dest.begin() + 16, dest.end()));

    // 16-byte blocks for DXT5, 8-byte for ETC.
    std::vector<uint8_t> dxt5(16, 7), wide(32, 0xEE);
    BlitCopyCompressedImage(kTexFormatDXT5, dxt5.data(), 4, 4, wide.data(), 8, 4, true);
    EXPECT_EQ(7, wide[15]);
    EXPECT_EQ(0, wide[16]);
    std::vector<uint8_t> etc(8, 9), etcWide(16, 0xEE);
    BlitCopyCompressedImage(kTexFormatETC_RGB4, etc.data(), 4, 4, etcWide.data(), 8, 4, true);
    EXPECT_EQ(9, etcWide[7]);
    EXPECT_EQ(0, etcWide[8]);

    // DXT1 -> DXT5: an opaque alpha block in front of each colour block.
    std::vector<uint8_t> dxt1(16);
    ColorBlock(dxt1.data(), 0xF800, 0x001F);
    ColorBlock(dxt1.data() + 8, 0x001F, 0xF800);
    std::vector<uint8_t> out(32 + 16, 0xCD);
    // 5x3 rounds up to 2x1 blocks, so 32 bytes are written and the third block of the 12-wide
    // destination keeps its marker.
    BlitCopyCompressedDXT1ToDXT5(dxt1.data(), 5, 3, out.data(), 12, 4);
    for (int i = 0; i < 8; ++i)
    {
        // Eight 0xFF bytes mean both ends are 255 and the indices are all 7, which decodes as 255.
        EXPECT_EQ(0xFF, out[i]);
        EXPECT_EQ(0xFF, out[16 + i]);
    }
    EXPECT_EQ(0, memcmp(out.data() + 8, dxt1.data(), 8));
    EXPECT_EQ(0, memcmp(out.data() + 24, dxt1.data() + 8, 8));
    EXPECT_EQ(0xCD, out[32]);
    // The second block has c0 below c1, so its index 3 was transparent in DXT1; as DXT5 it must
    // come out opaque too.
    const std::vector<unsigned int> decoded = Decode(kTexFormatDXT5, std::vector<uint8_t>(out.begin(), out.begin() + 32), 8, 4, 8);
    for (unsigned int word : decoded)
        EXPECT_EQ(255u, word >> 24);
}
