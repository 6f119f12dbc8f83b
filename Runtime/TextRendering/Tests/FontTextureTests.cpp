/*
 * Exercises the glyph atlas of dynamic fonts: placing glyph rectangles, writing their pixels to
 * the texture, and rebuilding or enlarging the atlas when it is full. Requests for text go through
 * Cache or CacheFontForText, which add the glyphs that are missing; other tests call
 * AddCharacterToTexture, GrowTexture or ResetCachedTexture directly to look at one step. Results
 * are read from the font's lists and from the fixture's device, which records uploads and texels,
 * so a test that counts uploads clears or samples that record first. Glyphs carry the frame they
 * were last used in, which decides what survives a rebuild.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/TextRendering/TextFormatting.h"

using namespace fonttests;


// The expected cells agree with 8 × the font size rounded up to a power of two: 6 gives 48 and so
// 64, 16 gives exactly 128, 20 gives 160 and so 256. Size 0 still gets a cell of 1, not 0.
TEST_F(FontTest, CellSizeFollowsTheFontSize)
{
    const struct { int fontSize; unsigned int cell; } cases[] = {{6, 64}, {16, 128}, {20, 256}, {0, 1}};
    for (const auto& c : cases)
    {
        Font* font = NewDynamicFont(c.fontSize, nullptr);
        EXPECT_EQ(256u, font->m_TexWidth);
        EXPECT_EQ(c.cell, font->m_CellSize) << c.fontSize;
        EXPECT_EQ(0u, font->m_CellIndex);
    }
}

// Follows the packer through one placement at the origin and one that slides, then asks IsRectFree
// directly. Each placement removes the position it used and adds the corners to the right of and
// below the new rectangle as candidates for later glyphs.
TEST_F(FontTest, PackerPlacesSlidesAndRecordsCandidates)
{
    Font* font = NewDynamicFont(6, nullptr); // cells of 64; spaces have no bitmap: 1 × 1 rectangles
    ASSERT_TRUE(font->AddCharacterToTexture(' ', 0, 1.0f, 0));
    ASSERT_EQ(1u, font->m_IntRects.size());
    EXPECT_EQ(0, font->m_IntRects[0].x);
    EXPECT_EQ(0, font->m_IntRects[0].y);
    EXPECT_EQ(2u, font->m_TexturePositions.size()); // (1, 0) and (0, 1)

    // A rectangle found at (3, 4) with free columns and rows before it slides to (1, 1), never to 0.
    font->ResetPackingData();
    font->m_TexturePositions = {Font::TexturePosition{3, 4}};
    // Assigning the set invalidates iterators into it, so the cursor has to be set again before
    // the next search.
    font->m_TexturePositionCursor = font->m_TexturePositions.begin();
    ASSERT_TRUE(font->AddCharacterToTexture('!', 12, 1.0f, 0));
    const Font::IntRect placed = font->m_IntRects.back();
    EXPECT_EQ(1, placed.x);
    EXPECT_EQ(1, placed.y);
    // The search position is removed; the candidates come from the slid rectangle.
    EXPECT_EQ(0u, font->m_TexturePositions.count(Font::TexturePosition{3, 4}));
    EXPECT_EQ(1u, font->m_TexturePositions.count(Font::TexturePosition{1 + placed.width, 1}));
    EXPECT_EQ(1u, font->m_TexturePositions.count(Font::TexturePosition{1, 1 + placed.height}));

    // The bounds are those of the 64-wide cell, not of the 256-wide texture: the first rectangle
    // ends exactly at 64 and fits, the second ends at 1 + 64 = 65 and does not.
    Font::IntRect inside{0, 0, 64, 64}, outside{1, 0, 64, 1}, negative{-1, 0, 1, 1};
    font->m_IntRects.clear();
    EXPECT_TRUE(font->IsRectFree(inside));
    EXPECT_FALSE(font->IsRectFree(outside));
    EXPECT_FALSE(font->IsRectFree(negative));
    // Covers 10 to 14 on both axes, the far edge being exclusive. So (14, 14) collides, while
    // rectangles that start at 15 only touch it and are free.
    font->m_IntRects.push_back(Font::IntRect{10, 10, 5, 5});
    EXPECT_FALSE(font->IsRectFree(Font::IntRect{14, 14, 1, 1}));
    EXPECT_TRUE(font->IsRectFree(Font::IntRect{15, 10, 1, 1}));
    EXPECT_TRUE(font->IsRectFree(Font::IntRect{10, 15, 5, 5}));
}

// The order is by x + y first: (0, 1) and (1, 0) have sum 1, the other three sum 2, and equal sums
// go by x. Walking the set from the start therefore tries places near the origin first.
TEST_F(FontTest, TexturePositionsOrderByDiagonalThenX)
{
    Font::TexturePositions positions = {{2, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 0}};
    std::vector<std::pair<int, int> > order;
    for (const auto& p : positions)
        order.push_back({p.x, p.y});
    EXPECT_EQ((std::vector<std::pair<int, int> >{{0, 1}, {1, 0}, {0, 2}, {1, 1}, {2, 0}}), order);
}

// A glyph wider than tall is turned in the atlas only: the uploaded block is taller than wide,
// while vert stays wide and flipped records the turn for whoever uses uv. vert.height is negative,
// hence the minus sign in the comparison.
TEST_F(FontTest, WideGlyphsAreStoredTransposed)
{
    Font* font = NewDynamicFont(32);
    ASSERT_TRUE(font->AddCharacterToTexture(0x2014, 0, 1.0f, 0)); // em dash: wider than tall
    const CharacterInfo& dash = font->m_CharacterRects.back();
    EXPECT_TRUE(dash.flipped);
    ASSERT_FALSE(device.subUploads.empty());
    EXPECT_GT(device.subUploads.back().height, device.subUploads.back().width);
    EXPECT_GT(dash.vert.width, -dash.vert.height); // the quad keeps the glyph's own orientation

    ASSERT_TRUE(font->AddCharacterToTexture('l', 0, 1.0f, 0));
    EXPECT_FALSE(font->m_CharacterRects.back().flipped);
}

// Padding goes on both sides of a glyph and spacing is added once, so a glyph takes w + 2 + 2 × 3
// texels in the atlas. uv and vert include the padding but not the spacing. For a glyph of 8 × 12
// the packed rectangle is 16 × 20, and uv spans 14 / 256 by -18 / 256. The loop runs the device
// path first and the image path second and finally compares the texels of both.
TEST_F(FontTest, PaddingAndSpacingOnBothUpdatePaths)
{
    std::vector<uint8_t> images[2];
    for (int cpu = 0; cpu < 2; ++cpu)
    {
        gGraphicsCaps.updatesTexturesThroughImage = cpu != 0;
        // Cleared before the font is made, so that the clearing of its new atlas is counted as the
        // first upload.
        device.subUploads.clear();
        Font* font = NewDynamicFont(16);
        font->m_CharacterPadding = 3;
        font->m_CharacterSpacing = 2;
        unsigned int w = 0, h = 0, pitch = 0;
        Rectf rect;
        float advance = 0.0f;
        ASSERT_NE(nullptr, font->GetCharacterBitmap(w, h, pitch, rect, advance, 'k', 0, 1.0f, 0));
        // A glyph wider than tall would be stored transposed, and the checks on width and height
        // below would no longer apply.
        ASSERT_LE(w, h);
        // The second 'k' is found in the cache, so three characters give two rectangles.
        ASSERT_TRUE(Cache(*font, "k.k"));
        ASSERT_EQ(2u, font->m_IntRects.size());
        EXPECT_EQ((int)w + 2 + 6, font->m_IntRects[0].width);
        EXPECT_EQ((int)h + 2 + 6, font->m_IntRects[0].height);
        const CharacterInfo& k = font->m_CharacterRects[0];
        EXPECT_FLOAT_EQ((w + 6) / 256.0f, k.uv.width);
        EXPECT_FLOAT_EQ(-(float)(h + 6) / 256.0f, k.uv.height);
        EXPECT_FLOAT_EQ(0.0f, k.uv.x);
        // uv starts at the lower end of the padded glyph and runs back through its negative
        // height, so y is h + 6 and y + height is 0.
        EXPECT_FLOAT_EQ((h + 6) / 256.0f, k.uv.y);
        EXPECT_FLOAT_EQ(rect.x - 3, k.vert.x);
        EXPECT_FLOAT_EQ(rect.y + 3, k.vert.y);
        EXPECT_FLOAT_EQ(rect.width + 6, k.vert.width);
        // The height is negative, so subtracting 6 makes the quad taller, matching the 6 added to
        // the width.
        EXPECT_FLOAT_EQ(rect.height - 6, k.vert.height);

        Texture2D* texture = static_cast<Texture2D*>((Texture*)font->m_Texture);
        if (cpu == 0)
        {
            // The clear, then each glyph at (X + 3, Y + 3).
            ASSERT_EQ(3u, device.subUploads.size());
            EXPECT_EQ(3, device.subUploads[1].x);
            EXPECT_EQ(3, device.subUploads[1].y);
            EXPECT_EQ((int)w, device.subUploads[1].width);
            // One byte per texel and no gaps between rows.
            EXPECT_EQ((int)(w * h), device.subUploads[1].dataSize);
            images[0] = device.texels[texture->GetTextureID()];
        }
        else
        {
            // On this path even the clear goes through the texture's image, so the device sees no
            // partial upload.
            EXPECT_TRUE(device.subUploads.empty());
            EXPECT_TRUE(texture->IsReadable());
            images[1].assign(texture->GetRawImageData(), texture->GetRawImageData() + 256 * 256);
            // The glyph's first row lies at (3, 3).
            EXPECT_NE(0, std::count_if(images[1].begin() + 3 * 256 + 3, images[1].begin() + 3 * 256 + 3 + w,
                                       [](uint8_t v) { return v != 0; }));
        }
    }
    ASSERT_EQ(256u * 256u, images[0].size());
    EXPECT_EQ(images[0], images[1]);
}

// On a tie the height is doubled, so 1024 × 1024 becomes 1024 × 2048; then the width is the
// smaller side and follows. The cell size is chosen anew from the size passed in: 4 × 100 = 400
// gives 512.
TEST_F(FontTest, GrowthDoublesTheSmallerSide)
{
    Font* font = NewDynamicFont(16, nullptr);
    font->m_TexWidth = 1024;
    font->m_TexHeight = 1024;
    font->GrowTexture(16);
    EXPECT_EQ(1024u, font->m_TexWidth);
    EXPECT_EQ(2048u, font->m_TexHeight);
    font->GrowTexture(100);
    EXPECT_EQ(2048u, font->m_TexWidth);
    EXPECT_EQ(2048u, font->m_TexHeight);
    EXPECT_EQ(512u, font->m_CellSize); // next power of two of 4 × 100
    // The checks above read the font's own fields; after this call the texture object has to have
    // the new size too.
    ASSERT_TRUE(font->ResetCachedTexture());
    EXPECT_EQ(2048, static_cast<Texture2D*>((Texture*)font->m_Texture)->GetDataHeight());
}

TEST_F(FontTest, FullTextureRebuildsWithThisFramesGlyphs)
{
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Glyphs from earlier frames only: the rebuild keeps the request alone, without growing.
    {
        Font* font = NewDynamicFont(60);
        size_t before = 0;
        bool rebuilt = false;
        for (const char* c = alphabet; *c != '\0' && !rebuilt; ++c)
        {
            // Makes the glyphs cached so far look unused in this frame, so a rebuild has no reason
            // to keep them.
            AgeAllGlyphs(*font);
            const char text[] = {*c, '\0'};
            before = font->m_CharacterRects.size();
            ASSERT_TRUE(Cache(*font, text));
            // An ordinary request adds one entry. After a rebuild only the requested glyph is
            // left, so with 7 entries before, the count is 1 and not 8.
            rebuilt = font->m_CharacterRects.size() != before + 1;
        }
        ASSERT_TRUE(rebuilt);
        EXPECT_GT(before, 2u);
        EXPECT_EQ(1u, font->m_CharacterRects.size());
        EXPECT_EQ(256u, font->m_TexWidth);
        EXPECT_EQ(256u, font->m_TexHeight);
    }
    // All glyphs used in this frame: more than 0.8 of the entries, so the texture grows.
    {
        Font* font = NewDynamicFont(60);
        size_t before = 0;
        bool rebuilt = false;
        for (const char* c = alphabet; *c != '\0' && !rebuilt; ++c)
        {
            const char text[] = {*c, '\0'};
            before = font->m_CharacterRects.size();
            ASSERT_TRUE(Cache(*font, text));
            // The count cannot reveal the rebuild here, because all glyphs are packed again and it
            // still rises by one. The changed height does.
            rebuilt = font->m_TexHeight != 256;
        }
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(256u, font->m_TexWidth);
        EXPECT_EQ(512u, font->m_TexHeight);
        EXPECT_EQ(before + 1, font->m_CharacterRects.size()); // every glyph packed again
        EXPECT_TRUE(font->HasCharacterInTexture('A', 0, 0));
    }
}

// When the letters do not fit and the texture may not grow, the request returns false, logs one
// message and leaves the size at the maximum. The limit is read from the graphics caps, but never
// above 4096.
TEST_F(FontTest, GrowingPastTheMaximumFails)
{
    gGraphicsCaps.maxTextureSize = 256;
    Font* font = NewDynamicFont(100);
    font->SetName("Big");
    LogCapture log;
    EXPECT_FALSE(Cache(*font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(1, log.Count("Failed to update dynamic font (Big) texture; all the needed characters do not fit onto a "
                           "single texture (max size 256). Try using less text or a smaller font size."));
    EXPECT_EQ(256u, font->m_TexWidth);
    EXPECT_EQ(256u, font->m_TexHeight);

    // The maximum side is at most 4096 whatever the device allows.
    gGraphicsCaps.maxTextureSize = 16384;
    // Larger than allowed on purpose of the check: the reset fails and also brings the field back
    // to 4096.
    font->m_TexWidth = 8192;
    EXPECT_FALSE(font->ResetCachedTexture());
    EXPECT_EQ(4096u, font->m_TexWidth);
    EXPECT_EQ(1, log.Count("(max size 4096)"));
}

// A static font has no atlas to build, so both calls succeed without doing anything visible. A
// dynamic font without a texture has nowhere to put glyphs and fails.
TEST_F(FontTest, StaticAndTexturelessFonts)
{
    Font* fixed = NewFont();
    EXPECT_TRUE(fixed->ResetCachedTexture());
    EXPECT_TRUE(Cache(*fixed, "abc"));

    Font* font = NewDynamicFont(16, nullptr);
    font->m_Texture = PPtr<Texture>();
    EXPECT_FALSE(font->ResetCachedTexture());
    EXPECT_FALSE(Cache(*font, "abc"));
}

TEST_F(FontTest, TextureIsRecreatedForSomeRenderers)
{
    Font* font = NewDynamicFont(16, nullptr);
    const size_t uploads = device.textureUploads.size();
    ASSERT_TRUE(font->ResetCachedTexture());
    EXPECT_EQ(uploads, device.textureUploads.size()); // same size, uploaded: cleared only

    // For these renderers a reset uploads the whole texture again even though its size is
    // unchanged, where the default case above only clears it.
    for (GfxDeviceRenderer renderer : {(GfxDeviceRenderer)8, (GfxDeviceRenderer)11, (GfxDeviceRenderer)16,
                                       kGfxRendererOpenGLCore})
    {
        device.SetRendererForTests(renderer);
        // Sampled after the renderer is switched, so that only the upload made by the reset is
        // counted.
        const size_t before = device.textureUploads.size();
        ASSERT_TRUE(font->ResetCachedTexture());
        EXPECT_EQ(before + 1, device.textureUploads.size()) << renderer;
    }
}

// The eight changes are the four opening and four closing tags. Size and style are part of a
// glyph's key, so a bold 'b' does not answer for a plain one, and nested tags combine their
// styles, as for 'd'. That leaves four glyphs: a, bold b, c at 30 and bold italic d.
TEST_F(FontTest, FormatChangesChooseSizeAndStyle)
{
    Font* font = NewDynamicFont(16);
    UTF16String text("a<b>b</b><size=30>c</size><i><b>d</b></i>");
    std::vector<TextFormatChange> changes;
    GetFormatString(text, changes);
    ASSERT_EQ(8u, changes.size());
    ASSERT_TRUE(font->CacheFontForText(text.text, text.length, 0, 1.0f, 0, changes));
    EXPECT_TRUE(font->HasCharacterInTexture('a', 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('b', 0, kStyleBold));
    EXPECT_FALSE(font->HasCharacterInTexture('b', 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('c', 30, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('d', 0, kStyleBold | kStyleItalic));
    EXPECT_FALSE(font->HasCharacterInTexture('<', 0, 0)); // tag characters are not rasterised
    EXPECT_EQ(4u, font->m_CharacterRects.size());

    // Control characters are never rasterised.
    ASSERT_TRUE(Cache(*font, "\t\n"));
    EXPECT_EQ(4u, font->m_CharacterRects.size());
    // A requested size equal to the font's size is stored as size 0; sizes above 500 are 500.
    ASSERT_TRUE(Cache(*font, "e", 16));
    EXPECT_EQ(0, font->m_CharacterRects.back().size);
    ASSERT_TRUE(Cache(*font, "f", 900));
    EXPECT_TRUE(font->HasCharacterInTexture('f', 500, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('f', 900, 0));
    EXPECT_GE(font->m_TexHeight, 512u); // a 500-pixel glyph needed a larger texture
}

TEST_F(FontTest, CharacterWithoutAFaceIsPackedEmpty)
{
    SetFontFoldersForTesting({});
    // Comes after the folder list is emptied: a font map built earlier could still offer a face
    // for the character.
    FreeOSFontMap();
    Font* font = NewDynamicFont(16);
    LogCapture log;
    ASSERT_TRUE(Cache(*font, "\xee\x80\x80")); // U+E000: in no face
    const CharacterInfo& empty = font->m_CharacterRects.back();
    EXPECT_EQ(0.0f, empty.advance);
    // Width 0 plus the spacing of 1, so even a glyph without pixels takes a place in the atlas.
    EXPECT_EQ(1, font->m_IntRects.back().width); // spacing only
    ASSERT_TRUE(Cache(*font, "\xee\x80\x80"));
    // Outside ASCII the entry itself counts as a hit, even with an advance of 0, so the second
    // request adds nothing.
    EXPECT_EQ(1u, font->m_CharacterRects.size()); // found in the cache

    // An ASCII slot without an advance does not count: it is packed again on each request.
    Font* faceless = NewDynamicFont(16, nullptr);
    ASSERT_TRUE(Cache(*faceless, "!"));
    ASSERT_TRUE(Cache(*faceless, "!"));
    EXPECT_EQ(2u, faceless->m_CharacterRects.size());
    EXPECT_FALSE(faceless->HasCharacterInTexture('!', 0, 0));
}

// Uses a real TimeManager to move the frame counter. Caching stamps a glyph with the current
// frame, and so does asking HasCharacterInTexture, which therefore is more than a plain query: the
// question about 'b' alone keeps it among the used characters while 'a' falls behind.
TEST_F(FontTest, GlyphsRememberTheFrameTheyWereLastAskedFor)
{
    TimeManager* time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
    time->Reset();
    // The frame count comes from the manager in the context, so it has to be registered before
    // glyphs are stamped; the pointer is taken out again at the end of the test.
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    Font* font = NewDynamicFont(16);
    ASSERT_TRUE(Cache(*font, "ab"));
    const unsigned int first = GetRenderedFrameCount();
    EXPECT_EQ(first, font->m_AsciiCharacterInfo[size_t('a')].lastUsedFrame);
    time->Update();
    ASSERT_NE(first, GetRenderedFrameCount());
    EXPECT_TRUE(font->HasCharacterInTexture('b', 0, 0));
    EXPECT_EQ(GetRenderedFrameCount(), font->m_AsciiCharacterInfo[size_t('b')].lastUsedFrame);
    EXPECT_EQ(first, font->m_AsciiCharacterInfo[size_t('a')].lastUsedFrame);

    // Only 'b' is this frame's: it follows the text, with its size and style.
    const uint16_t text[] = {'x'};
    // The call replaces chars with a new array and does not write to the text. The cast only
    // satisfies the parameter's type.
    uint16_t* chars = const_cast<uint16_t*>(text);
    int length = 1;
    int* sizes = nullptr;
    unsigned int* styles = nullptr;
    font->CollectAllUsedCharacters(chars, length, sizes, styles);
    ASSERT_EQ(2, length);
    EXPECT_EQ('x', chars[0]);
    // Characters of the text itself carry -1 in place of a size; collected glyphs carry their
    // stored size, where 0 is the font's own.
    EXPECT_EQ(-1, sizes[0]);
    EXPECT_EQ('b', chars[1]);
    EXPECT_EQ(0, sizes[1]);
    EXPECT_EQ(0u, styles[1]);
    // All three arrays now belong to the caller and must be freed under the label they were
    // allocated with.
    free_alloc_internal(chars, kMemTempAlloc);
    free_alloc_internal(sizes, kMemTempAlloc);
    free_alloc_internal(styles, kMemTempAlloc);
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
}

TEST_F(FontTest, LoadAllFontsEmptiesEveryDynamicAtlas)
{
    Font* one = NewDynamicFont(16);
    Font* two = NewDynamicFont(12);
    ASSERT_TRUE(Cache(*one, "abc"));
    ASSERT_TRUE(Cache(*two, "de"));
    Font::LoadAllFonts();
    EXPECT_TRUE(one->m_CharacterRects.empty());
    EXPECT_TRUE(two->m_CharacterRects.empty());
    // The lookup table has to be emptied along with the list, or 'a' would still be reported at a
    // place in the cleared atlas.
    EXPECT_FALSE(one->HasCharacterInTexture('a', 0, 0));
}

// Padding and spacing come from stored data and can hold any int. Whatever they are, uploads must
// lie within the texture and the texture within the maximum size.
TEST_F(FontTest, OddStoredPaddingAndSpacingWriteNothingOutsideTheTexture)
{
    gGraphicsCaps.maxTextureSize = 512;
    // Doubling 1 << 30 gives 2147483648, one more than an int can hold, so these values reach the
    // overflow cases as well as the plain negative ones.
    const int paddings[] = {-5, 1 << 30, -(1 << 30)};
    for (int padding : paddings)
    {
        for (int cpu = 0; cpu < 2; ++cpu)
        {
            gGraphicsCaps.updatesTexturesThroughImage = cpu != 0;
            device.subUploads.clear();
            Font* font = NewDynamicFont(16);
            font->m_CharacterPadding = padding;
            font->m_CharacterSpacing = padding;
            LogCapture log;
            // The result is ignored: the request may succeed or fail, and only the bounds below
            // matter.
            Cache(*font, "abc");
            for (const auto& upload : device.subUploads)
            {
                EXPECT_GE(upload.x, 0);
                EXPECT_GE(upload.y, 0);
                EXPECT_LE(upload.x + upload.width, (int)font->m_TexWidth);
                EXPECT_LE(upload.y + upload.height, (int)font->m_TexHeight);
            }
            EXPECT_LE(font->m_TexWidth, 512u);
            EXPECT_LE(font->m_TexHeight, 512u);
        }
    }
}

namespace
{
/// The first width × height bytes of the texture's store (empty without one).
std::vector<uint8_t> StoreTexels(const Texture2D& texture)
{
    const SharedTextureData* store = texture.GetSharedTextureData();
    if (store == nullptr)
        return {};
    const size_t count = (size_t)texture.GetDataWidth() * texture.GetDataHeight();
    // The store may hold more than the first image, so only width × height bytes are copied, at
    // one byte per Alpha8 texel.
    return std::vector<uint8_t>(store->m_Data.begin(), store->m_Data.begin() + count);
}

size_t NonZero(const std::vector<uint8_t>& bytes)
{
    size_t count = 0;
    for (uint8_t b : bytes)
        count += b != 0 ? 1 : 0;
    return count;
}
}

// A readable glyph texture stored in the font's file, as loading awakes them:
// whichever awakes first, the atlas on the device is the font's cleared one
// and the texture's store holds the same texels. When the texture awoke after
// the font, it uploaded its store (the stored pixels, or the bytes of the
// store the font's clearing had made and left unwritten) over the cleared
// atlas; the store kept them for any later upload. Glyphs written later reach
// the store too, so an upload of the store keeps them.
TEST_F(FontTest, AReadableGlyphTextureOfTheFontsFileKeepsTheClearedAtlasWhicheverAwakesFirst)
{
    const std::vector<char> fontBytes = ReadFontFile("DejaVuSans.ttf");
    ASSERT_FALSE(fontBytes.empty());
    for (const bool fontFirst : {true, false})
    {
        // 256 already matches the atlas, while 64 forces the awake to change the texture's size.
        for (const int storedSide : {256, 64})
        {
            SCOPED_TRACE(std::string(fontFirst ? "font first" : "texture first") + ", stored side " +
                         std::to_string(storedSide));
            // As read from the file: the texture with its stored pixels, the font naming it.
            Texture2D* texture = NewTexture();
            ASSERT_TRUE(texture->InitTexture(storedSide, storedSide, kTexFormatAlpha8, 0));
            SharedTextureData* stored = texture->AcquireSharedTextureData();
            // A non-zero fill makes stored pixels that survive the clearing show up in the NonZero
            // check.
            std::memset(stored->m_Data.data(), 0x77, stored->m_Data.size());
            // Gives back the reference taken by AcquireSharedTextureData before the texture is
            // used further.
            stored->Release();
            texture->SetIsReadable(true);
            Font* font = NewFont();
            font->m_ConvertCase = kDynamicFont;
            font->m_FontSize = 16;
            font->m_FontNames = {"DejaVu Sans"};
            font->m_FontData.assign(fontBytes.data(), fontBytes.data() + fontBytes.size());
            font->m_Texture = texture;
            if (fontFirst)
            {
                font->AwakeFromLoad(kDidLoadFromDisk);
                texture->AwakeFromLoad(kDidLoadFromDisk);
            }
            else
            {
                texture->AwakeFromLoad(kDidLoadFromDisk);
                font->AwakeFromLoad(kDidLoadFromDisk);
            }
            // A reference to the device's live texels, so the checks after Cache see the glyph
            // without fetching them again.
            const std::vector<uint8_t>& atlas = device.texels[texture->GetTextureID()];
            ASSERT_EQ(256u * 256u, atlas.size());
            EXPECT_EQ(0u, NonZero(atlas)) << "the cleared atlas is on the device";
            EXPECT_TRUE(atlas == StoreTexels(*texture)) << "the store holds the atlas";

            ASSERT_TRUE(Cache(*font, "A"));
            EXPECT_NE(0u, NonZero(atlas));
            EXPECT_TRUE(atlas == StoreTexels(*texture)) << "the glyph reached the store";
            // Has to be a copy: the upload below writes to the texels atlas refers to, and
            // comparing those with themselves would prove nothing.
            const std::vector<uint8_t> withGlyph = atlas;
            texture->UploadTexture(false);
            EXPECT_TRUE(withGlyph == device.texels[texture->GetTextureID()]) << "an upload of the store keeps the glyph";
        }
    }
}
