/*
 * Exercises mip extraction, block copying and crunch decompression on tiny textures whose expected
 * bytes can be worked out by hand. Two helpers wrap a caller's buffer, one as a plain TextureData
 * and one as a SharedTextureData, so that the same operation can run through either store and be
 * compared. Destinations are mostly filled with a marker value first, which tells written bytes
 * from bytes left alone. The buffers have to outlive the descriptors and stores built over them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/SharedTextureData.h"
#include "Runtime/TextureFormats/Tests/FakeCrunch.h"
#include "Runtime/TextureFormats/TextureOp.h"

using texturetests::FakeCrunch;
using texturetests::WriteFakeCrunch;

namespace
{
// The image size is taken as given, not derived from the format, so crunched data can pass its
// stream length here.
TextureData Describe(uint8_t* data, int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount)
{
    TextureData t;
    t.data = data;
    t.imageSize = (uint64_t)imageSize;
    t.width = width;
    t.height = height;
    t.format = format;
    t.imageCount = imageCount;
    t.mipCount = mipCount;
    return t;
}

// The object comes from new and callers give it up with Release(), not delete. The padding helper
// reads its result from the original buffer, so the tests depend on the store working in that
// memory.
SharedTextureData* Store(uint8_t* data, int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount)
{
    return new SharedTextureData(kMemTexture, width, height, format, imageSize, imageCount, mipCount, data);
}

// Byte i of a level and face, cut to 8 bits. Level 0, face 0 gives 1, 4, 7 and so on up to 22 for
// i = 7, so a shifted or swapped byte shows.
uint8_t Fill(uint32_t level, uint32_t face, uint32_t i) { return (uint8_t)(level * 64 + face * 16 + i * 3 + 1); }

// The same extraction through both stores; returns the destination's bytes.
template<class TData>
std::vector<uint8_t> PadTwoByTwoIntoFourByFour(const TData* source)
{
    std::vector<uint8_t> bytes(4 * 4 * 4, 0xEE);
    TextureData view = Describe(bytes.data(), 4, 4, kTexFormatRGBA32, 64, 1, 1);
    // The branch has to be chosen at compile time: source has a different type in each
    // instantiation and fits only the TextureOp of its own store.
    if constexpr (std::is_same<TData, TextureData>::value)
        TextureOp<TextureData>::ExtractMipLevel(source, &view, 0, 0, true, false);
    else
    {
        SharedTextureData* destination = Store(bytes.data(), 4, 4, kTexFormatRGBA32, 64, 1, 1);
        TextureOp<SharedTextureData>::ExtractMipLevel(source, destination, 0, 0, true, false);
        // Released while bytes is still alive, since the store was built over that vector's
        // memory.
        destination->Release();
    }
    return bytes;
}
} // namespace

TEST(TextureOpTests, ExtractMipLevelCopiesAndPadsTheSameThroughBothStores)
{
    // 2x2 RGBA32: texel (x, y) = (x, y, 7, 9).
    std::vector<uint8_t> pixels;
    // y is the outer loop because texels are stored row by row, four bytes each.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            pixels.insert(pixels.end(), {(uint8_t)x, (uint8_t)y, 7, 9});
    const TextureData plain = Describe(pixels.data(), 2, 2, kTexFormatRGBA32, 16, 1, 1);
    SharedTextureData* shared = Store(pixels.data(), 2, 2, kTexFormatRGBA32, 16, 1, 1);
    const std::vector<uint8_t> a = PadTwoByTwoIntoFourByFour(&plain);
    const std::vector<uint8_t> b = PadTwoByTwoIntoFourByFour<SharedTextureData>(shared);
    shared->Release();
    EXPECT_EQ(a, b);
    // Copied at the origin, the edge texels repeated outwards.
    auto texel = [&a](int x, int y) { return std::vector<int>(a.begin() + (y * 4 + x) * 4, a.begin() + (y * 4 + x) * 4 + 4); };
    EXPECT_EQ(texel(1, 1), (std::vector<int>{1, 1, 7, 9}));
    // Column 3 lies outside the 2-texel-wide source, so it repeats column 1 of row 0.
    EXPECT_EQ(texel(3, 0), (std::vector<int>{1, 0, 7, 9}));
    EXPECT_EQ(texel(3, 3), (std::vector<int>{1, 1, 7, 9}));
    EXPECT_EQ(texel(0, 3), (std::vector<int>{0, 1, 7, 9}));

    // High quality scales instead: a uniform source stays uniform.
    std::vector<uint8_t> uniform(16, 200), scaled(64, 0);
    const TextureData from = Describe(uniform.data(), 2, 2, kTexFormatRGBA32, 16, 1, 1);
    TextureData to = Describe(scaled.data(), 4, 4, kTexFormatRGBA32, 64, 1, 1);
    // The last argument selects scaling. Blending equal values gives 200 again, and the zero fill
    // beforehand proves that all 64 bytes were written.
    TextureOp<TextureData>::ExtractMipLevel(&from, &to, 0, 0, true, true);
    EXPECT_EQ(scaled, std::vector<uint8_t>(64, 200));

    // A source without size changes nothing.
    std::vector<uint8_t> untouched(64, 0xEE);
    // The target must keep its marker bytes, so an empty source may not even clear it.
    TextureData empty = Describe(nullptr, 0, 0, kTexFormatRGBA32, 0, 1, 1);
    TextureData target = Describe(untouched.data(), 4, 4, kTexFormatRGBA32, 64, 1, 1);
    TextureOp<TextureData>::ExtractMipLevel(&empty, &target, 0, 0, true, false);
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xEE));
}

TEST(TextureOpTests, BlockCompressedDestinationsTakeBlocksOnlyWhenAllowed)
{
    // One DXT1 block of 4x4 into an 8x8 DXT1 image: the block at the start, the rest cleared.
    std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8};
    // DXT1 stores 8 bytes per 4x4 block: one block here, and 2 x 2 blocks or 32 bytes in the
    // destination.
    const TextureData source = Describe(block.data(), 4, 4, kTexFormatDXT1, 8, 1, 1);
    std::vector<uint8_t> bytes(32, 0xAB);
    TextureData destination = Describe(bytes.data(), 8, 8, kTexFormatDXT1, 32, 1, 1);
    // The refused copy has to run first, while the marker bytes are still intact; the second call
    // differs only in the fifth argument.
    TextureOp<TextureData>::ExtractMipLevel(&source, &destination, 0, 0, false, false);
    EXPECT_EQ(bytes, std::vector<uint8_t>(32, 0xAB)) << "no block copy allowed: nothing";
    TextureOp<TextureData>::ExtractMipLevel(&source, &destination, 0, 0, true, false);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), block);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), std::vector<uint8_t>(24, 0));
}

namespace
{
/// count bytes that end where an unreadable page begins: touching one byte
/// past them faults.
class GuardedBytes
{
public:
    // Maps two pages and places the data so that its end meets the page boundary; count must not
    // exceed one page. With 4096-byte pages and count 20 the data starts at offset 4076, and index
    // 20 is the first protected byte. Accesses before the start are not caught, as they land in
    // the same readable page.
    explicit GuardedBytes(size_t count) : m_Page((size_t)sysconf(_SC_PAGESIZE))
    {
        m_Base = (uint8_t*)mmap(nullptr, 2 * m_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mprotect(m_Base + m_Page, m_Page, PROT_NONE);
        m_Data = m_Base + m_Page - count;
    }
    // Unmapping needs the page-aligned base, not m_Data, and covers the protected page too.
    ~GuardedBytes() { munmap(m_Base, 2 * m_Page); }
    uint8_t* Data() { return m_Data; }

private:
    size_t m_Page;
    uint8_t* m_Base;
    // Points into the mapping at m_Base and is never freed by itself.
    uint8_t* m_Data;
};
}

TEST(TextureOpTests, BlockCopiesOfOddSizesStayInsideBothStores)
{
    // EAC RG takes 8 bits a texel over at least 4 x 4 texels: a 5 x 1 image
    // holds 20 bytes and a 6 x 2 one 24, but the copy moves whole 16-byte
    // blocks, 32 bytes of each.
    GuardedBytes from(20), to(24);
    // No source byte is zero, so copied bytes cannot be mistaken for cleared ones.
    for (int i = 0; i < 20; ++i)
        from.Data()[i] = (uint8_t)(i + 1);
    memset(to.Data(), 0xAB, 24);
    const TextureData source = Describe(from.Data(), 5, 1, kTexFormatEAC_RG, 20, 1, 1);
    TextureData destination = Describe(to.Data(), 6, 2, kTexFormatEAC_RG, 24, 1, 1);
    // The guarded buffers were sized with these numbers: 5 x 4 and 6 x 4 texels at one byte each.
    // If the size rule changed, the fault check below would lose its meaning, hence ASSERT.
    ASSERT_EQ(20, CalculateImageSize(5, 1, kTexFormatEAC_RG));
    ASSERT_EQ(24, CalculateImageSize(6, 2, kTexFormatEAC_RG));
    TextureOp<TextureData>::ExtractMipLevel(&source, &destination, 0, 0, true, false);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i + 1, to.Data()[i]) << i;
    for (int i = 20; i < 24; ++i)
        EXPECT_EQ(0, to.Data()[i]) << "beyond the stored source: zero, " << i;
}

TEST(TextureOpTests, CrunchedSourcesAreDecompressedForExtraction)
{
    FakeCrunch crunch;
    std::vector<uint8_t> crunched = WriteFakeCrunch(kCrunchFormatDXT1, {8}, 1, false, &Fill);
    for (int form = 0; form < 2; ++form)
    {
        SharedTextureData decompressed(kMemTexture);
        bool ok = false;
        if (form == 0)
        {
            // The size is the length of the crunched stream; CalculateImageSize returns 0 for
            // crunched formats.
            const TextureData source = Describe(crunched.data(), 4, 4, kTexFormatDXT1Crunched, (int)crunched.size(), 1, 1);
            ok = decompressed.GetCrunchDecompressedTextureData(source);
        }
        else
        {
            SharedTextureData* source = Store(crunched.data(), 4, 4, kTexFormatDXT1Crunched, (int)crunched.size(), 1, 1);
            ok = decompressed.GetCrunchDecompressedTextureData(*source);
            // Released before the checks, so the decompressed result may not depend on the source
            // object.
            source->Release();
        }
        // Stops here on failure, because the checks below read the decompressed bytes.
        ASSERT_TRUE(ok) << form;
        EXPECT_EQ(decompressed.m_Format, kTexFormatDXT1);
        EXPECT_EQ(decompressed.m_Width, 4);
        EXPECT_EQ(decompressed.m_ImageCount, 1);
        EXPECT_EQ((size_t)decompressed.m_ImageSize, decompressed.GetRawImageDataSize()) << "size / image count";
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(decompressed.GetRawImageData()[i], Fill(0, 0, i));
    }

    // Extracting the crunched store gives the pixels of its plain DXT1 block.
    std::vector<uint8_t> block(8);
    for (uint32_t i = 0; i < 8; ++i)
        block[i] = Fill(0, 0, i);
    const TextureData plain = Describe(block.data(), 4, 4, kTexFormatDXT1, 8, 1, 1);
    const TextureData crunchedSource = Describe(crunched.data(), 4, 4, kTexFormatDXT1Crunched, (int)crunched.size(), 1, 1);
    // The two buffers start with different values, so they cannot compare equal by both being left
    // untouched.
    std::vector<uint8_t> fromPlain(64, 0), fromCrunched(64, 1);
    ImageReference a(4, 4, 16, kTexFormatRGBA32, fromPlain.data()), b(4, 4, 16, kTexFormatRGBA32, fromCrunched.data());
    ASSERT_TRUE(TextureOp<TextureData>::ExtractImage(&plain, &a, ImageReference::kBlitCopy, false, 0));
    ASSERT_TRUE(TextureOp<TextureData>::ExtractImage(&crunchedSource, &b, ImageReference::kBlitCopy, false, 0));
    EXPECT_EQ(fromPlain, fromCrunched);
}

TEST(TextureOpTests, DataThatWillNotDecrunchFailsWithTheError)
{
    FakeCrunch crunch;
    std::vector<uint8_t> junk(64, 0);
    const TextureData source = Describe(junk.data(), 4, 4, kTexFormatDXT1Crunched, 64, 1, 1);
    LogCapture log;
    SharedTextureData decompressed(kMemTexture);
    EXPECT_FALSE(decompressed.GetCrunchDecompressedTextureData(source));
    // Counted before ExtractImage runs on the same junk, so the single message belongs to the
    // direct call.
    EXPECT_EQ(log.Count("Decrunching failed."), 1);
    std::vector<uint8_t> pixels(64, 5);
    ImageReference image(4, 4, 16, kTexFormatRGBA32, pixels.data());
    EXPECT_FALSE(TextureOp<TextureData>::ExtractImage(&source, &image, ImageReference::kBlitCopy, false, 0));
    EXPECT_EQ(pixels, std::vector<uint8_t>(64, 5)) << "nothing written";
}
