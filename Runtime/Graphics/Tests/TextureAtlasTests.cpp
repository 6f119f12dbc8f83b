/*
 * Checks the rectangle tree and the packing functions on small inputs whose layout can be worked
 * out by hand. The plain tests drive Node::Insert and PackAtlases with bare sizes, without a
 * texture. The fixture tests build sources, pack them and read back the atlas size, format,
 * rectangles and bytes, so a failure may come from layout, format choice or copying. The packer
 * reads the global graphics caps, so tests that change them hold a CapsScope. The last tests pin
 * down Texture2D behaviour the packer builds on, such as level access and unsharing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Tests/GraphicsTestSupport.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/DXTCompression.h"

namespace
{
/// Restores the capability fields a test changes.
class CapsScope
{
public:
    // The caps are one global object, so their values are copied here and put back by the
    // destructor, also when a failing ASSERT leaves the test early. Declare the scope before the
    // first change to the caps.
    CapsScope() : m_Saved(GetGraphicsCaps().maxTextureSize)
    {
        memcpy(m_Formats, GetGraphicsCaps().supportsTextureFormat, sizeof(m_Formats));
    }
    ~CapsScope()
    {
        GetGraphicsCaps().maxTextureSize = m_Saved;
        memcpy(GetGraphicsCaps().supportsTextureFormat, m_Formats, sizeof(m_Formats));
    }

private:
    int m_Saved;
    // Holds the whole support table, so a test may switch off a format without naming it here.
    bool m_Formats[GraphicsCaps::kTextureFormatSlots];
};

/// Pixel (x, y) of a 4-byte image level.
const uint8_t* Pixel(Texture2D* texture, int x, int y)
{
    ImageReference level;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(texture->GetWriteImageReference(&level, 0, 0));
    // Holds only for formats of 4 bytes per pixel. In an ARGB32 atlas byte 0 is alpha, 1 red, 2
    // green and 3 blue.
    return level.GetRowPtr(y) + x * 4;
}
}

TEST(TextureAtlasNode, InsertFitsSplitsAndAligns)
{
    Node small;
    small.rect = RectT<float>(0, 0, 64, 64);
    // Padding counts against the free size: 64 > 64 - 2 + 0.5 = 62.5, so a node refuses a
    // rectangle of its own size.
    EXPECT_EQ(nullptr, small.Insert(64, 64, 2, false));

    Node root;
    root.rect = RectT<float>(0, 0, 67, 67);
    // 64 is below 67 - 2 + 0.5 = 65.5, and the slack of 3 is within twice the padding, so the root
    // itself becomes the leaf and is not split.
    EXPECT_EQ(&root, root.Insert(64, 64, 2, false));
    EXPECT_EQ(nullptr, root.child[0]);
    // A taken leaf refuses even a rectangle that is far smaller than itself.
    EXPECT_EQ(nullptr, root.Insert(1, 1, 0, false));

    Node aligned;
    aligned.rect = RectT<float>(0, 0, 16, 16);
    // The slack is 6 on both axes, and a tie splits along y first: the root gives a 16 x 10 strip
    // and, starting at 10 rounded up to 12, a strip 4 high. The 16 x 10 strip is then split along
    // x in the same way.
    Node* leaf = aligned.Insert(10, 10, 0, true);
    ASSERT_NE(nullptr, leaf);
    // The leaf keeps the requested size. Rounding moves only the start of the neighbours, so rows
    // 10 and 11 belong to no node.
    EXPECT_EQ(RectT<float>(0, 0, 10, 10), leaf->rect);
    ASSERT_NE(nullptr, aligned.child[1]);
    EXPECT_EQ(12.0f, aligned.child[1]->rect.y);
    EXPECT_EQ(4.0f, aligned.child[1]->rect.height);
    ASSERT_NE(nullptr, aligned.child[0]->child[1]);
    EXPECT_EQ(12.0f, aligned.child[0]->child[1]->rect.x);
    // Without alignment the second child starts right after the rectangle.
    Node plain;
    plain.rect = RectT<float>(0, 0, 16, 16);
    plain.Insert(10, 10, 0, false);
    EXPECT_EQ(10.0f, plain.child[1]->rect.y);
}

TEST(TextureAtlasNode, PackAtlases)
{
    dynamic_array<Vector2f, 4> sizes;
    sizes.push_back(Vector2f(32, 32));
    sizes.push_back(Vector2f(128, 32));
    dynamic_array<Vector2f, 4> offsets;
    dynamic_array<int, 4> indices;
    int atlasCount = -1;
    // The 32 x 32 rectangle goes into atlas 0. 128 x 32 fits neither there nor into a new 64 x 64
    // atlas, so it is scaled by 64 / 128 to 64 x 16 and lands at the origin of atlas 1.
    ASSERT_TRUE(PackAtlases(sizes, 64, 64, 0.0f, offsets, indices, atlasCount, nullptr));
    EXPECT_EQ(2, atlasCount);
    // The scaled size is written back into the caller's array.
    EXPECT_EQ(Vector2f(64, 16), sizes[1]);
    EXPECT_EQ(Vector2f(0, 0), offsets[0]);
    EXPECT_EQ(0, indices[0]);
    EXPECT_EQ(Vector2f(0, 0), offsets[1]);
    EXPECT_EQ(1, indices[1]);

    dynamic_array<Vector2f, 4> none;
    // Starting from -1 shows that the call itself sets the count to 0.
    atlasCount = -1;
    EXPECT_TRUE(PackAtlases(none, 64, 64, 0.0f, offsets, indices, atlasCount, nullptr));
    EXPECT_EQ(0, atlasCount);

    // Each row has one reason to be refused: negative padding, negative width, negative height, or
    // a cancel flag that is already set before the first rectangle.
    const struct
    {
        int width, height;
        float padding;
        bool cancel;
    } refused[] = { { 64, 64, -1.0f, false }, { -1, 64, 0.0f, false }, { 64, -1, 0.0f, false }, { 64, 64, 0.0f, true } };
    for (const auto& c : refused)
    {
        bool cancel = c.cancel;
        atlasCount = -1;
        EXPECT_FALSE(PackAtlases(sizes, c.width, c.height, c.padding, offsets, indices, atlasCount, &cancel));
        EXPECT_EQ(0, atlasCount);
    }
}

class TextureAtlasTest : public GraphicsObjectTest
{
};

TEST_F(TextureAtlasTest, TwoUncompressedSourcesSideBySide)
{
    Texture2D* red = NewFilledTexture(128, 128, kTexFormatRGBA32);
    Texture2D* green = NewFilledTexture(128, 128, kTexFormatRGBA32);
    ImageReference view;
    ASSERT_TRUE(red->GetWriteImageReference(&view, 0, 0));
    view.ClearImage(ColorRGBA32(255, 0, 0, 255));
    ASSERT_TRUE(green->GetWriteImageReference(&view, 0, 0));
    view.ClearImage(ColorRGBA32(0, 255, 0, 255));

    Texture2D* atlas = NewTexture();
    Texture2D* sources[2] = { red, green };
    RectT<float> rects[2];
    // The total area is 32768, whose root of 181 is rounded up to a width of 256. 32768 / 256 then
    // gives the height of 128, so both sources fit in the first layout.
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 2, sources, rects, 0, 0));
    EXPECT_EQ(256, atlas->GetDataWidth());
    EXPECT_EQ(128, atlas->GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    // Equal areas have no fixed order.
    const RectT<float> left(0, 0, 0.5f, 1), right(0.5f, 0, 0.5f, 1);
    EXPECT_TRUE((rects[0] == left && rects[1] == right) || (rects[0] == right && rects[1] == left));

    // ARGB bytes: red where the red source went, green where the green one did.
    const int redX = rects[0].x == 0.0f ? 10 : 138;
    // Column 10 of the right half is 128 + 10 = 138.
    const int greenX = redX == 10 ? 138 : 10;
    EXPECT_EQ(255, Pixel(atlas, redX, 10)[1]);
    EXPECT_EQ(0, Pixel(atlas, redX, 10)[2]);
    EXPECT_EQ(255, Pixel(atlas, greenX, 10)[2]);
    EXPECT_EQ(255, Pixel(atlas, greenX, 10)[0]);
}

TEST_F(TextureAtlasTest, ShrinksOnceWhenTheMaximumIsTooSmall)
{
    Texture2D* a = NewFilledTexture(64, 64, kTexFormatRGBA32, 0, 255);
    Texture2D* b = NewFilledTexture(64, 64, kTexFormatRGBA32, 0, 255);
    Texture2D* atlas = NewTexture();
    Texture2D* sources[2] = { a, b };
    RectT<float> rects[2];
    // Both sides start at the limit of 100, where two 64 x 64 sources fit neither side by side nor
    // one above the other. The atlas cannot grow, so both are cut to 64 * 3 / 4 = 48, and 48 + 48
    // fits.
    ASSERT_TRUE(PackTextureAtlas(atlas, 100, 2, sources, rects, 0, 0));
    EXPECT_EQ(100, atlas->GetDataWidth());
    EXPECT_EQ(100, atlas->GetDataHeight());
    for (const RectT<float>& r : rects)
    {
        EXPECT_FLOAT_EQ(0.48f, r.width);
        EXPECT_FLOAT_EQ(0.48f, r.height);
    }
    // Both scaled copies are opaque; the rest of the atlas stays clear.
    EXPECT_EQ(255, Pixel(atlas, 47, 47)[0]);
    // The second copy covers columns 48 to 95, so this is its last pixel. Row 60, read next, lies
    // beyond both copies, which end at row 47.
    EXPECT_EQ(255, Pixel(atlas, 95, 47)[0]);
    EXPECT_EQ(0, Pixel(atlas, 10, 60)[0]);
}

TEST_F(TextureAtlasTest, CompressedSourcesKeepTheirBlocks)
{
    Texture2D* dxt1 = NewFilledTexture(64, 64, kTexFormatDXT1, 1);
    Texture2D* dxt5 = NewFilledTexture(64, 64, kTexFormatDXT5, 1);
    // The varying bytes make neighbouring blocks differ, so a block copied to the wrong column
    // fails the comparison.
    for (size_t i = 0; i < dxt1->GetRawImageDataSize(); ++i)
        dxt1->GetRawImageData()[i] = (uint8_t)(i * 7 + 1);
    for (size_t i = 0; i < dxt5->GetRawImageDataSize(); ++i)
        dxt5->GetRawImageData()[i] = (uint8_t)(i * 13 + 5);

    Texture2D* atlas = NewTexture();
    Texture2D* sources[2] = { dxt1, dxt5 };
    RectT<float> rects[2];
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 2, sources, rects, 0, 0));
    EXPECT_EQ(kTexFormatDXT5, atlas->GetTextureFormat());
    EXPECT_EQ(128, atlas->GetDataWidth());
    EXPECT_EQ(64, atlas->GetDataHeight());
    EXPECT_TRUE(atlas->HasMipMap());

    // Level 0: 32 block columns of 16 bytes per atlas row of blocks.
    const size_t atlasRow = 32 * 16;
    std::vector<uint8_t> converted(64 * 64);
    // The expected blocks come from the same conversion the packer uses, so the test checks where
    // they land and not the conversion. 64 x 64 pixels are 256 blocks of 16 bytes, which equals 64
    // * 64 bytes.
    BlitCopyCompressedDXT1ToDXT5(dxt1->GetRawImageData(), 64, 64, converted.data(), 64, 64);
    for (int i = 0; i < 2; ++i)
    {
        // Turns the normalised x back into pixels and then into block columns: 0.5 * 128 / 4 = 16.
        const int blockX = (int)(rects[i].x * 128) / 4;
        const uint8_t* expected = i == 0 ? converted.data() : dxt5->GetRawImageData();
        for (int row = 0; row < 16; ++row)
            ASSERT_EQ(0, memcmp(expected + row * 16 * 16, atlas->GetRawImageData() + row * atlasRow + blockX * 16, 16 * 16))
                << i << " row " << row;
    }
    // A converted block starts with an opaque alpha block.
    EXPECT_EQ(255, converted[0]);
}

TEST_F(TextureAtlasTest, AtlasFormatFollowsTheSources)
{
    CapsScope caps;
    // One source that is neither DXT1 nor DXT5, a mix of sources with and without mipmaps, or a
    // source that must be halved each rule out a compressed atlas. A 16-bit atlas needs all
    // sources to be 16-bit and a supported format, with ARGB4444 tried before RGBA4444.
    const struct
    {
        const char* name;
        std::vector<TextureFormat> formats;
        std::vector<int> flags;
        int maxSize;
        // These switch off support for ARGB4444 (lack2) and RGBA4444 (lack13).
        bool lack2, lack13;
        TextureFormat expected;
    } cases[] = {
        { "DXT1 only", { kTexFormatDXT1, kTexFormatDXT1 }, { 0, 0 }, 2048, false, false, kTexFormatDXT1 },
        { "DXT5 and uncompressed", { kTexFormatDXT1, kTexFormatDXT5, kTexFormatRGBA32 }, { 1, 1, 1 }, 2048, false, false, kTexFormatARGB32 },
        { "mixed mipmaps", { kTexFormatDXT1, kTexFormatDXT1 }, { 1, 0 }, 2048, false, false, kTexFormatARGB32 },
        { "halved DXT1", { kTexFormatDXT1 }, { 0 }, 16, false, false, kTexFormatARGB32 },
        { "16-bit", { kTexFormatARGB4444, kTexFormatARGB4444 }, { 0, 0 }, 2048, false, false, kTexFormatARGB4444 },
        { "16-bit without format 2", { kTexFormatARGB4444, kTexFormatRGBA4444 }, { 0, 0 }, 2048, true, false, kTexFormatRGBA4444 },
        { "16-bit without either", { kTexFormatARGB4444, kTexFormatARGB4444 }, { 0, 0 }, 2048, true, true, kTexFormatARGB32 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both entries are set in every pass, so no case inherits what the one before it switched
        // off.
        GetGraphicsCaps().supportsTextureFormat[kTexFormatARGB4444] = !c.lack2;
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBA4444] = !c.lack13;
        std::vector<Texture2D*> sources;
        for (size_t i = 0; i < c.formats.size(); ++i)
            sources.push_back(NewFilledTexture(32, 32, c.formats[i], c.flags[i]));
        std::vector<RectT<float> > rects(sources.size());
        Texture2D* atlas = NewTexture();
        ASSERT_TRUE(PackTextureAtlas(atlas, c.maxSize, (int)sources.size(), sources.data(), rects.data(), 0, 0));
        EXPECT_EQ(c.expected, atlas->GetTextureFormat());
    }
}

TEST_F(TextureAtlasTest, HalvedCompressedSourceIsExtracted)
{
    // All-zero DXT1 blocks decode to opaque black.
    Texture2D* dxt1 = NewFilledTexture(32, 32, kTexFormatDXT1);
    Texture2D* atlas = NewTexture();
    RectT<float> rect;
    // The source is halved to the limit of 16. Blocks cannot be scaled, so it is decoded into a
    // temporary image and copied into an uncompressed atlas. The atlas starts cleared to 0, so an
    // alpha of 255 in opposite corners shows that the copy reached both.
    ASSERT_TRUE(PackTextureAtlas(atlas, 16, 1, &dxt1, &rect, 0, 0));
    EXPECT_EQ(16, atlas->GetDataWidth());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    EXPECT_EQ(RectT<float>(0, 0, 1, 1), rect);
    EXPECT_EQ(255, Pixel(atlas, 0, 0)[0]);
    EXPECT_EQ(255, Pixel(atlas, 15, 15)[0]);
}

TEST_F(TextureAtlasTest, UnreadableCompressedSourceIsLoggedAndLeftBlank)
{
    Texture2D* dxt1 = NewFilledTexture(32, 32, kTexFormatDXT1, 0, 0xAB);
    Texture2D* ghost = NewTexture("Ghost");
    // The DXT1 format keeps the atlas compressed. With an uncompressed format the packer would
    // take its pixel path, which does not log the message expected below.
    ghost->SetStoredFormat(kTexFormatDXT1);
    Texture2D* atlas = NewTexture();
    Texture2D* sources[2] = { dxt1, ghost };
    RectT<float> rects[2];
    LogCapture log;
    // A source without pixels does not fail the pack; it still gets a rectangle, and the other
    // source is copied as usual.
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 2, sources, rects, 0, 0));
    EXPECT_EQ(kTexFormatDXT1, atlas->GetTextureFormat());
    EXPECT_EQ(1, log.Count("Could not read texture data for texture 'Ghost'. Make sure that Read/Write access is "
                           "enabled in the texture importer advanced settings\n"));
    EXPECT_EQ(0xAB, atlas->GetRawImageData()[0]);
}

TEST_F(TextureAtlasTest, NothingToPackFails)
{
    Texture2D* empty = NewTexture();
    Texture2D* atlas = NewTexture();
    RectT<float> rect;
    // Refused by the argument check, as the count is 0.
    EXPECT_FALSE(PackTextureAtlas(atlas, 2048, 0, &empty, &rect, 0, 0));
    // One source without pixels passes the argument check, but the total area is 0. Both calls
    // return before InitTexture, so the atlas gets no pixels.
    EXPECT_FALSE(PackTextureAtlas(atlas, 2048, 1, &empty, &rect, 0, 0));
    EXPECT_FALSE(atlas->HasPixelData());
}

TEST_F(TextureAtlasTest, PackSimpleHandlesNullAndRepeatedTextures)
{
    CapsScope caps;
    // The smaller of this limit and the 2048 passed below counts.
    GetGraphicsCaps().maxTextureSize = 64;
    Texture2D* a = NewFilledTexture(64, 64, kTexFormatRGBA32, 1, 200);
    Texture2D* b = NewFilledTexture(32, 32, kTexFormatRGBA32, 1, 100);
    Texture2D* atlas = NewTexture();
    Texture2D* inputs[4] = { a, nullptr, b, a };
    // Packed rectangles are fractions of the atlas, so a 9 can only be a value that was not
    // overwritten.
    RectT<float> rects[4] = { RectT<float>(9, 9, 9, 9), RectT<float>(9, 9, 9, 9), RectT<float>(9, 9, 9, 9),
                              RectT<float>(9, 9, 9, 9) };
    // The repeated texture is packed once, so two sources compete for 64 x 64. The larger one
    // fills it alone, so both shrink twice: 64 to 48 to 36, and 32 to 24 to 18. Then 36 + 18 = 54
    // fits in one row.
    ASSERT_TRUE(PackTextureAtlasSimple(atlas, 2048, 4, inputs, rects, 0, true, true));
    EXPECT_EQ(RectT<float>(0, 0, 0, 0), rects[1]);
    EXPECT_EQ(rects[0], rects[3]);
    EXPECT_NE(rects[0], rects[2]);
    EXPECT_LE(atlas->GetDataWidth(), 64);
    EXPECT_LE(atlas->GetDataHeight(), 64);
    EXPECT_FALSE(atlas->m_IsReadable);
    EXPECT_FALSE(atlas->m_IsUnreloadable);

    Texture2D* untouched = NewTexture();
    Texture2D* nulls[2] = { nullptr, nullptr };
    // With nulls only, nothing is packed and the atlas is left alone, yet the call succeeds. rects
    // still holds the results of the first call, so the zero below is newly written.
    EXPECT_TRUE(PackTextureAtlasSimple(untouched, 2048, 2, nulls, rects, 0, false, false));
    EXPECT_FALSE(untouched->HasPixelData());
    EXPECT_EQ(RectT<float>(0, 0, 0, 0), rects[0]);
}

TEST_F(TextureAtlasTest, PackSimpleFailureWritesOnlyTheNullEntries)
{
    // Five 4 x 4 sources never fit the smallest atlas (8 x 8) and cannot shrink.
    std::vector<Texture2D*> inputs;
    for (int i = 0; i < 5; ++i)
        inputs.push_back(NewFilledTexture(4, 4, kTexFormatRGBA32));
    inputs.push_back(nullptr);
    std::vector<RectT<float> > rects(inputs.size(), RectT<float>(9, 9, 9, 9));
    Texture2D* atlas = NewTexture();
    // 8 x 8 holds four of the sources. Only sources with both sides above 4 shrink, so the layout
    // fails the same way until the shrink limit ends it. Packed rectangles are handed out after
    // success only, which is why the first entry keeps its 9s.
    EXPECT_FALSE(PackTextureAtlasSimple(atlas, 8, (int)inputs.size(), inputs.data(), rects.data(), 0, true, true));
    EXPECT_EQ(RectT<float>(0, 0, 0, 0), rects[5]);
    EXPECT_EQ(RectT<float>(9, 9, 9, 9), rects[0]);
    // The upload, which would clear this flag, is not reached after a failed pack.
    EXPECT_TRUE(atlas->m_IsReadable);
}

TEST_F(TextureAtlasTest, InitTextureRefusesBadSizesAndFormats)
{
    Texture2D* texture = NewTexture();
    const struct
    {
        int width, height, format;
        const char* message;
    } cases[] = {
        { 16385, 4, kTexFormatRGBA32, "Texture has out of range width / height" },
        { 4, 16385, kTexFormatRGBA32, "Texture has out of range width / height" },
        { 4, 4, 25, "TextureFormat is invalid!" },
        { 4, 4, 62, "TextureFormat is invalid!" },
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so that the count covers one call.
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, (TextureFormat)c.format, 0, 1, -1, 0));
        EXPECT_EQ(1, log.Count(c.message));
    }
    EXPECT_FALSE(texture->HasPixelData());
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());

    ASSERT_TRUE(texture->InitTexture(16, 8, kTexFormatRGBA32, 1, 1, -1, 0));
    // The levels are 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1: a side stays at 1 while the other goes
    // on halving.
    EXPECT_EQ(5, texture->CountDataMipmaps());
    // The chain and one spare pixel behind it.
    EXPECT_EQ((size_t)(16 * 8 + 8 * 4 + 4 * 2 + 2 * 1 + 1 * 1 + 1) * 4, texture->GetRawImageDataSize());
    ImageReference level;
    ASSERT_TRUE(texture->GetWriteImageReference(&level, 0, 2));
    EXPECT_EQ(4, level.GetWidth());
    EXPECT_EQ(2, level.GetHeight());
    // Levels count from 0, so 5 is the first one past the chain.
    EXPECT_FALSE(texture->GetWriteImageReference(&level, 0, 5));
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1, 0));
    // Compressed pixels are not handed out as a writable image. PackTextureAtlas depends on this
    // refusal to switch to ExtractImageImpl for such sources.
    EXPECT_FALSE(texture->GetWriteImageReference(&level, 0, 0));

    Texture2D* empty = NewTexture();
    Image out(4, 4, kTexFormatRGBA32);
    LogCapture log;
    EXPECT_FALSE(empty->ExtractImageImpl(&out, ImageReference::kBlitCopy, false, 0));
    EXPECT_EQ(1, log.Count("Texture is not accessible."));
}

TEST_F(TextureAtlasTest, UnsharingCopiesSharedPixels)
{
    Texture2D* original = NewFilledTexture(4, 4, kTexFormatRGBA32, 0, 7);
    Texture2D* copy = NewTexture();
    copy->ShareTextureData(*original);
    EXPECT_EQ(original->GetRawImageData(), copy->GetRawImageData());
    // PackTextureAtlas calls this before it clears the atlas; with pixels still shared, the
    // clearing would wipe the other texture too.
    copy->UnshareTextureData();
    ASSERT_NE(original->GetRawImageData(), copy->GetRawImageData());
    copy->GetRawImageData()[0] = 9;
    EXPECT_EQ(7, original->GetRawImageData()[0]);
}
