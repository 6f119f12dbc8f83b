/*
 * Exercises image views, owning images, blits, mip chains and border padding on small pixel
 * buffers, comparing results byte for byte in nearly all cases. Expected pixels are either written
 * out or built from simpler blits of the same library, so the latter kind checks that two paths
 * agree rather than that the filter is right. Guard bytes and before-and-after copies show that
 * refused or empty operations write nothing. The tests are independent of each other except for
 * the process-wide resize hooks, which the test that swaps them puts back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/Tests/TextureTestSupport.h"

using namespace texturetests;
typedef std::vector<uint8_t> Bytes_t;

TEST(ImageTests, ViewsKeepTheirPointerOnlyForHandledFormats)
{
    uint8_t pixels[256] = {};
    // Formats are plain numbers here so that values the image code refuses can be passed as easily
    // as those it accepts.
    const struct { int width, height; int format; bool kept; } cases[] = {
        {4, 4, 4, true}, {0, 4, 4, false}, {4, 0, 4, false}, {-1, 4, 4, false}, {4, 4, 10, false},
        {4, 4, 22, false}, {4, 4, 9, false}, {4, 4, 24, false}, {4, 4, 12, false}, {4, 4, 1, true},
        {4, 4, 8, true}, {4, 4, 13, true}, {4, 4, 21, true}, {4, 4, 23, true}, {4, 4, 1000, true},
        {4, 4, 1001, false}, {4, 4, 0, false}};
    for (const auto& c : cases)
    {
        ImageReference view(c.width, c.height, 16, (TextureFormat)c.format, pixels);
        // A refused view loses its pointer but still reports the size, row bytes and format it was
        // given, so callers must test the pointer or IsValidImage, not the size.
        EXPECT_EQ(c.kept ? pixels : nullptr, view.GetImageData()) << c.width << "x" << c.height << " " << c.format;
        EXPECT_EQ(c.kept, view.IsValidImage());
        EXPECT_EQ(c.width, view.GetWidth());
        EXPECT_EQ(c.height, view.GetHeight());
        EXPECT_EQ(16, view.GetRowBytes());
        EXPECT_EQ(c.format, view.GetFormat());
        EXPECT_EQ(c.kept, CheckImageFormatValid(c.width, c.height, (TextureFormat)c.format));
    }
    EXPECT_EQ(nullptr, ImageReference(4, 4, 16, kTexFormatRGBA32, nullptr).GetImageData());
    // Without an explicit pitch the rows are tightly packed: 10 pixels * 4 bytes.
    EXPECT_EQ(40, ImageReference(10, 2, kTexFormatRGBA32).GetRowBytes());
    EXPECT_EQ(40, ImageReference(10, 2, kTexFormatABGR32).GetRowBytes());
    EXPECT_TRUE(ImageReference(2, 2, kTexFormatRGBA32).NeedsReformat(2, 2, kTexFormatARGB32));
    EXPECT_FALSE(ImageReference(2, 2, kTexFormatRGBA32).NeedsReformat(2, 2, kTexFormatRGBA32));
}

TEST(ImageTests, ClipImage)
{
    std::vector<uint8_t> pixels(10 * 8 * 4);
    ImageReference view(10, 8, 40, kTexFormatRGBA32, pixels.data());
    // The last column is the expected byte offset y * 40 + x * 4 from the first pixel, with -1 for
    // a null pointer. A negative x moves to 0 without shortening the width: -3 with width 5 stays
    // 5 wide. The far edges do cut: x 8 with width 10 leaves 2 columns, y 7 leaves 1 row, and the
    // offset is 280 + 32.
    const struct { int x, y, w, h; int width, height; int offset; } cases[] = {
        {-3, 2, 5, 100, 5, 6, 2 * 40},
        {12, 0, 4, 4, 0, 4, -1},
        {3, 5, 4, 2, 4, 2, 5 * 40 + 12},
        {8, 7, 10, 10, 2, 1, 7 * 40 + 32},
        {0, 0, 0, 5, 0, 5, -1},
        {2, 2, -4, 3, 0, 3, -1},
    };
    for (const auto& c : cases)
    {
        const ImageReference clipped = view.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.width, clipped.GetWidth()) << c.x << "," << c.y;
        EXPECT_EQ(c.height, clipped.GetHeight()) << c.x << "," << c.y;
        // Even a clip that ends up empty keeps the parent's pitch.
        EXPECT_EQ(40, clipped.GetRowBytes());
        EXPECT_EQ(kTexFormatRGBA32, clipped.GetFormat());
        EXPECT_EQ(c.offset < 0 ? nullptr : pixels.data() + c.offset, clipped.GetImageData()) << c.x << "," << c.y;
    }
    // A parent without pixels is different: size and row bytes all come back as zero.
    const ImageReference empty = ImageReference(10, 8, kTexFormatRGBA32).ClipImage(0, 0, 5, 5);
    EXPECT_EQ(0, empty.GetWidth());
    EXPECT_EQ(0, empty.GetHeight());
    EXPECT_EQ(0, empty.GetRowBytes());
    EXPECT_EQ(nullptr, empty.GetImageData());
}

TEST(ImageTests, EqualityComparesPaddingBytes)
{
    // Two rows of 12 bytes: 8 of pixels, then 4 of padding.
    uint8_t a[2 * 12] = {}, b[2 * 12] = {};
    for (int i = 0; i < 24; ++i)
        a[i] = b[i] = (uint8_t)i;
    const ImageReference va(2, 2, 12, kTexFormatRGBA32, a), vb(2, 2, 12, kTexFormatRGBA32, b);
    EXPECT_TRUE(va == vb);
    // The pixels are still identical, so views with the same picture can compare unequal when
    // their padding was never initialised.
    b[9] = 99; // padding behind row 0
    EXPECT_FALSE(va == vb);
    EXPECT_FALSE(va == ImageReference(2, 2, 12, kTexFormatARGB32, a));
    // A different pitch alone is enough to make views unequal, even over the same memory.
    EXPECT_FALSE(va == ImageReference(2, 2, 16, kTexFormatRGBA32, a));
    EXPECT_FALSE(va == ImageReference(2, 2, 12, kTexFormatRGBA32, nullptr));
    // Two null pointers count as equal when the descriptions match.
    EXPECT_TRUE(ImageReference(2, 2, 12, kTexFormatRGBA32, nullptr) == ImageReference(2, 2, 12, kTexFormatRGBA32, nullptr));
}

TEST(ImageTests, ImageAllocatesValidSizesOnly)
{
    Image image(3, 2, kTexFormatRGB24);
    EXPECT_NE(nullptr, image.GetImageData());
    // 3 pixels * 3 bytes, with no rounding up to an aligned pitch.
    EXPECT_EQ(9, image.GetRowBytes());

    // In the last three cases 70000 * 70000 * 4 is about 19.6 billion bytes, 600000000 * 16
    // overflows within a single row, and 40000 * 40000 * 16 has a small row but a total of 25.6
    // billion.
    const struct { int width, height; int format; } refused[] = {
        {0, 2, 4}, {3, -1, 4}, {4, 4, 10}, {4, 4, 22},
        // Row bytes or total bytes past 32 bits.
        {70000, 70000, 4}, {600000000, 1, 20}, {40000, 40000, 20}};
    for (const auto& c : refused)
    {
        Image none(c.width, c.height, (TextureFormat)c.format);
        EXPECT_EQ(nullptr, none.GetImageData()) << c.width << "x" << c.height;
        // As with views, the refused description stays readable although no block exists.
        EXPECT_EQ(c.width, none.GetWidth());
        EXPECT_EQ(c.format, none.GetFormat());
    }

    uint8_t source[2 * 8] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    Image copy(3, 2, 8, kTexFormatAlpha8, nullptr);
    // The source rows are 8 bytes apart but hold 4 bytes of pixels, so bytes 5 and 6 are skipped
    // and the copy is packed to a pitch of 4.
    Image pitched(2, 2, 8, kTexFormatARGB4444, source);
    EXPECT_EQ((Bytes_t{1, 2, 3, 4, 7, 8, 9, 10}), Bytes(pitched));
    EXPECT_EQ(4, pitched.GetRowBytes());
}

TEST(ImageTests, SetImageReallocationRule)
{
    Image none(0, 0, kTexFormatRGBA32);
    none.SetImage(0, 0, kTexFormatAlpha8, false);
    EXPECT_EQ(nullptr, none.GetImageData());

    Image image(4, 4, kTexFormatRGBA32);
    uint8_t* block = image.GetImageData();
    // Going from 64 to 16 bytes reuses the block; the pitch still follows the new width.
    image.SetImage(2, 2, kTexFormatRGBA32, false); // smaller, no shrinking: kept
    EXPECT_EQ(block, image.GetImageData());
    EXPECT_EQ(8, image.GetRowBytes());
    // Back to 4x4: larger than the current 2x2, so a block of the new size (which
    // block that is depends on the heap: compare sizes, never addresses, here).
    image.SetImage(4, 4, kTexFormatRGBA32, false);
    ASSERT_NE(nullptr, image.GetImageData());
    EXPECT_EQ(16, image.GetRowBytes());
    block = image.GetImageData();
    // 8 * 2 * 4 is 64 bytes, the same as 4x4, so the size in bytes decides and not the shape.
    image.SetImage(8, 2, kTexFormatRGBA32, true); // same size with shrinking allowed: kept
    EXPECT_EQ(block, image.GetImageData());
    image.SetImage(5, 5, kTexFormatRGBA32, false); // larger: a new block
    ASSERT_NE(nullptr, image.GetImageData());
    // An unsupported format or an impossible size drops the pixels that were there, unlike
    // ReformatImage, which leaves the image as it was.
    image.SetImage(5, 5, kTexFormatDXT1, false);
    EXPECT_EQ(nullptr, image.GetImageData());
    image.SetImage(70000, 70000, kTexFormatRGBA32, false);
    EXPECT_EQ(nullptr, image.GetImageData());

    Image source(2, 1, kTexFormatRGB24);
    Fill(source, {1, 2, 3, 4, 5, 6});
    Image target(1, 1, kTexFormatAlpha8);
    // The target takes over the source's size and format along with its pixels.
    target.SetImage(source, false);
    EXPECT_EQ(kTexFormatRGB24, target.GetFormat());
    EXPECT_EQ((Bytes_t{1, 2, 3, 4, 5, 6}), Bytes(target));
    // Source and target are the same object, so the pixels must survive even with shrinking
    // allowed.
    target.SetImage(target, true);
    EXPECT_EQ((Bytes_t{1, 2, 3, 4, 5, 6}), Bytes(target));
}

TEST(ImageTests, ReformatImage)
{
    Image image(2, 1, kTexFormatRGB24);
    Fill(image, {1, 2, 3, 4, 5, 6});
    uint8_t* block = image.GetImageData();
    // Nothing changes, so pointers into the block stay valid.
    image.ReformatImage(2, 1, kTexFormatRGB24);
    EXPECT_EQ(block, image.GetImageData());

    // The image is both source and destination of the conversion. The missing alpha is filled with
    // 255.
    image.ReformatImage(2, 1, kTexFormatRGBA32); // from itself
    EXPECT_EQ(kTexFormatRGBA32, image.GetFormat());
    EXPECT_EQ(8, image.GetRowBytes());
    EXPECT_EQ((Bytes_t{1, 2, 3, 255, 4, 5, 6, 255}), Bytes(image));

    // Doubling the width with kBlitScale repeats pixels and blends nothing.
    image.ReformatImage(4, 1, kTexFormatRGBA32, ImageReference::kBlitScale);
    EXPECT_EQ((Bytes_t{1, 2, 3, 255, 1, 2, 3, 255, 4, 5, 6, 255, 4, 5, 6, 255}), Bytes(image));

    Image other(1, 1, kTexFormatAlpha8);
    Fill(other, {9});
    // Alpha comes first in ARGB32, so the 9 lands in byte 0, and the colour channels, absent from
    // Alpha8, become 0.
    image.ReformatImage(other, 1, 1, kTexFormatARGB32, ImageReference::kBlitCopy);
    EXPECT_EQ((Bytes_t{9, 0, 0, 0}), Bytes(image));

    image.ReformatImage(4, 4, kTexFormatDXT5); // refused: unchanged
    EXPECT_EQ(kTexFormatARGB32, image.GetFormat());
}

TEST(ImageTests, CreateMipMap2D)
{
    // Levels of 64, 16 and 4 bytes make 84; the 16 bytes of 0xCD behind them reveal a write past
    // the chain.
    std::vector<uint8_t> chain(84 + 16, 0xCD);
    ImageReference level0(4, 4, 16, kTexFormatRGBA32, chain.data());
    FillPattern(level0, 11);
    CreateMipMap(chain.data(), 4, 4, 1, kTexFormatRGBA32);

    Image expected1(2, 2, kTexFormatRGBA32);
    expected1.BlitImage(level0, ImageReference::kBlitBilinearScale);
    EXPECT_EQ(Bytes(expected1), Bytes_t(chain.begin() + 64, chain.begin() + 80));
    // Level 2 is scaled from level 1, not from level 0; going straight from 4x4 could round
    // differently.
    Image expected2(1, 1, kTexFormatRGBA32);
    expected2.BlitImage(expected1, ImageReference::kBlitBilinearScale);
    EXPECT_EQ(Bytes(expected2), Bytes_t(chain.begin() + 80, chain.begin() + 84));
    EXPECT_EQ(Bytes_t(16, 0xCD), Bytes_t(chain.begin() + 84, chain.end()));

    uint8_t single[20] = {7, 7, 7, 7};
    memset(single + 4, 0xCD, 16);
    // A 1x1 image has no smaller level, so the byte behind its single pixel must stay.
    CreateMipMap(single, 1, 1, 1, kTexFormatRGBA32);
    EXPECT_EQ(0xCD, single[4]);

    std::vector<uint8_t> dxt(64, 0xCD);
    // For a compressed format the call leaves the whole buffer alone.
    CreateMipMap(dxt.data(), 8, 8, 1, kTexFormatDXT1);
    EXPECT_EQ(Bytes_t(64, 0xCD), dxt);
}

TEST(ImageTests, CreateMipMap3DAveragesSlicePairs)
{
    // 4x4x3 RGBA32: level 0 is 192 bytes, level 1 (2x2x1) 16 bytes, level 2 (1x1x1) 4 bytes.
    const int kSlice = 64;
    std::vector<uint8_t> chain(192 + 16 + 4 + 16, 0xCD);
    for (int z = 0; z < 3; ++z)
    {
        ImageReference slice(4, 4, 16, kTexFormatRGBA32, chain.data() + z * kSlice);
        FillPattern(slice, 20 + z);
    }
    // Taken before the mips are built, so its lower levels still hold 0xCD.
    std::vector<uint8_t> copy = chain;
    CreateMipMap(chain.data(), 4, 4, 3, kTexFormatRGBA32);

    Image scaled0(2, 2, kTexFormatRGBA32), scaled1(2, 2, kTexFormatRGBA32);
    scaled0.BlitImage(ImageReference(4, 4, 16, kTexFormatRGBA32, copy.data()), ImageReference::kBlitBilinearScale);
    scaled1.BlitImage(ImageReference(4, 4, 16, kTexFormatRGBA32, copy.data() + kSlice), ImageReference::kBlitBilinearScale);
    Bytes_t expected(16);
    // Two slices are scaled separately and then averaged with rounding down: 5 and 8 give 6.
    // Averaging before scaling could differ in the last bit.
    for (int i = 0; i < 16; ++i)
        expected[i] = (uint8_t)((scaled0.GetImageData()[i] + scaled1.GetImageData()[i]) >> 1);
    EXPECT_EQ(expected, Bytes_t(chain.begin() + 192, chain.begin() + 208));

    // Level 1 is one slice deep, so there is no pair left to average and level 2 is a plain
    // bilinear scale.
    Image level2(1, 1, kTexFormatRGBA32);
    level2.BlitImage(ImageReference(2, 2, 8, kTexFormatRGBA32, chain.data() + 192), ImageReference::kBlitBilinearScale);
    EXPECT_EQ(Bytes(level2), Bytes_t(chain.begin() + 208, chain.begin() + 212));

    // Source slice 2 plays no part.
    memset(copy.data() + 2 * kSlice, 0x55, kSlice);
    // With slice 2 overwritten, the levels must still match those in chain. An odd depth of 3
    // halves to 1 and the last slice is dropped.
    CreateMipMap(copy.data(), 4, 4, 3, kTexFormatRGBA32);
    EXPECT_EQ(Bytes_t(chain.begin() + 192, chain.begin() + 212), Bytes_t(copy.begin() + 192, copy.begin() + 212));
}

TEST(ImageTests, PadImageBorder)
{
    Image image(8, 8, kTexFormatAlpha8);
    // Filled pixels are all nonzero, so a border pixel that was missed shows up as 0.
    memset(image.GetImageData(), 0, 64);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.GetRowPtr(y)[x] = (uint8_t)(10 * y + x + 1);
    PadImageBorder(image, 5, 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Coordinates clamp to the last used row and column: pixel (7, 6) repeats (4, 2),
            // which holds 10 * 2 + 4 + 1 = 25.
            const int sy = y < 3 ? y : 2;
            const int sx = x < 5 ? x : 4;
            EXPECT_EQ(10 * sy + sx + 1, image.GetRowPtr(y)[x]) << x << "," << y;
        }

    Image untouched(4, 4, kTexFormatRGBA32);
    FillPattern(untouched, 2);
    const Bytes_t before = Bytes(untouched);
    // With no used columns or rows there is no edge to repeat, so the image stays as it is.
    PadImageBorder(untouched, 0, 3);
    PadImageBorder(untouched, 3, 0);
    EXPECT_EQ(before, Bytes(untouched));
    // The used area covers the whole image and leaves no border.
    PadImageBorder(untouched, 4, 4);
    EXPECT_EQ(before, Bytes(untouched));
}

namespace
{
// Shared with the two hook functions below; a test has to reset both before counting.
int gAllocations = 0;
int gFrees = 0;

void* CountingAlloc(size_t size, void* userData)
{
    // Counts, then passes on to the default allocator, so the resampler gets real memory.
    ++gAllocations;
    return StbAlloc(size, userData);
}

void CountingFree(void* ptr, void* userData)
{
    ++gFrees;
    StbFree(ptr, userData);
}

// Resamples in one working format by hand: copy in, resample, copy out.
Bytes_t ResampleThrough(const ImageReference& source, int width, int height, TextureFormat dest, TextureFormat working)
{
    // Both conversions are plain copies at an unchanged size, so the filter runs in the working
    // format alone. A direct blit gives the same bytes when it picks that same format.
    Image in(source.GetWidth(), source.GetHeight(), working);
    in.BlitImage(source, ImageReference::kBlitCopy);
    Image scaled(width, height, working);
    scaled.BlitImage(in, ImageReference::kBlitHighQualityScale);
    Image out(width, height, dest);
    out.BlitImage(scaled, ImageReference::kBlitCopy);
    return Bytes(out);
}
}

TEST(ImageTests, HighQualityResamplingWorkingFormats)
{
    Image rgba4444(7, 5, kTexFormatRGBA4444);
    FillPattern(rgba4444, 8);
    Image dest4444(3, 9, kTexFormatRGBA4444);
    dest4444.BlitImage(rgba4444, ImageReference::kBlitHighQualityScale);
    // A 4444 image is widened to RGBA32 for filtering, even when the destination is 4444 too.
    EXPECT_EQ(ResampleThrough(rgba4444, 3, 9, kTexFormatRGBA4444, kTexFormatRGBA32), Bytes(dest4444));

    Image rgb565(6, 6, kTexFormatRGB565);
    FillPattern(rgb565, 9);
    Image argb(4, 3, kTexFormatARGB32);
    argb.BlitImage(rgb565, ImageReference::kBlitHighQualityScale);
    // Here the working format is the destination's own ARGB32.
    EXPECT_EQ(ResampleThrough(rgb565, 4, 3, kTexFormatARGB32, kTexFormatARGB32), Bytes(argb));

    // A flat image stays flat whatever the filter.
    Image flat(9, 9, kTexFormatRGB24);
    // Each channel is constant at 60, 61 or 62. The resize shrinks one axis and stretches the
    // other, and the tolerance of 1 allows for rounding.
    for (int i = 0; i < 9 * 9 * 3; ++i)
        flat.GetImageData()[i] = (uint8_t)(60 + i % 3);
    Image flatOut(4, 13, kTexFormatRGB24);
    flatOut.BlitImage(flat, ImageReference::kBlitHighQualityScale);
    for (int i = 0; i < 4 * 13 * 3; ++i)
        EXPECT_NEAR(60 + i % 3, flatOut.GetImageData()[i], 1) << i;

    Image rhalf(4, 4, kTexFormatRHalf);
    FillPattern(rhalf, 1);
    Image rgbaHalf(2, 2, kTexFormatRGBAHalf);
    FillPattern(rgbaHalf, 2);
    const Bytes_t before = Bytes(rgbaHalf);
    // High quality scaling between half formats is refused and leaves the destination as it was.
    rgbaHalf.BlitImage(rhalf, ImageReference::kBlitHighQualityScale);
    EXPECT_EQ(before, Bytes(rgbaHalf));

    Image dest(2, 2, kTexFormatRGBA32);
    FillPattern(dest, 3);
    const Bytes_t destBefore = Bytes(dest);
    // So does a blit mode value of 4.
    dest.BlitImage(flat, (ImageReference::BlitMode)4);
    EXPECT_EQ(destBefore, Bytes(dest));
}

TEST(ImageTests, ResamplerScratchGoesThroughTheHooks)
{
    // This is a reference to the live hooks, so the assignments below take effect at once; the
    // defaults are checked before they change.
    StbAllocHooks& hooks = GetImageResizeAllocHooks();
    EXPECT_EQ(&StbAlloc, hooks.allocate);
    EXPECT_EQ(&StbFree, hooks.free);
    EXPECT_EQ(nullptr, hooks.userData);

    // A copy by value, since restoring from the reference would restore nothing.
    const StbAllocHooks saved = hooks;
    hooks.allocate = &CountingAlloc;
    hooks.free = &CountingFree;
    gAllocations = gFrees = 0;
    Image source(32, 32, kTexFormatRGBA32);
    FillPattern(source, 4);
    Image dest(13, 7, kTexFormatRGBA32);
    dest.BlitImage(source, ImageReference::kColorSpaceSRGB, ImageReference::kBlitHighQualityScale);
    // Put back before the checks, so later blits use the default allocator again.
    hooks = saved;
    // The number of scratch blocks is the resampler's business; what counts is that the hooks are
    // used and that each block is given back.
    EXPECT_GE(gAllocations, 1);
    EXPECT_EQ(gAllocations, gFrees);
}

TEST(ImageTests, SpareBytesAndEmptyViews)
{
    // The block keeps 16 bytes behind the last row for the bilinear scalers' reads.
    Image image(3, 1, kTexFormatAlpha8);
    ASSERT_NE(nullptr, image.GetImageData());
    // Touches the whole promised range, up to index 18, so a shorter block would be overrun here.
    memset(image.GetImageData(), 0x5A, 3 + 16);
    EXPECT_EQ(0x5A, image.GetImageData()[3 + 15]);

    // Operations on views without pixels write nothing and do not crash.
    ImageReference empty(4, 4, kTexFormatRGBA32);
    empty.FlipImageY();
    empty.ClearImage(ColorRGBA32(1, 2, 3, 4), ImageReference::kClearAll);
    empty.BlitImage(image, ImageReference::kBlitBilinearScale);
    empty.BlitImage(1, 1, image);
    Image target(2, 2, kTexFormatRGBA32);
    FillPattern(target, 9);
    const Bytes_t before = Bytes(target);
    // The roles are swapped: an empty source must not disturb a target that has pixels.
    target.BlitImage(empty, ImageReference::kBlitScale);
    target.BlitImage(empty, ImageReference::kBlitHighQualityScale);
    target.BlitImage(0, 0, empty);
    EXPECT_EQ(before, Bytes(target));
    PadImageBorder(empty, 1, 1);
    // Null data is accepted and ignored.
    CreateMipMap(nullptr, 4, 4, 1, kTexFormatRGBA32);
}
