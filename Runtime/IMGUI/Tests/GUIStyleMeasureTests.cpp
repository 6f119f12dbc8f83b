/*
 * Checks the sizes, widths and cursor positions that GUIStyle computes from its font, padding,
 * image and text. The fixture supplies a font with known metrics, a style that uses it and an
 * initialised GUI state. A test that needs measured text creates a FakeText, which answers with
 * the sizes it was given and records the arguments it received; before that object exists, the
 * same calls show the behaviour without a text module. Most expected values are sums of text,
 * image and padding that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUITextTestSupport.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"

namespace
{
using guitests::FakeText;
using TextRendering::Font;

// The font has a line spacing of 18 at size 16, and the line heights expected in the tests derive
// from these two numbers. The style refers to the font by instance ID, not by pointer.
class GUIStyleMeasureTest : public fonttests::FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        InitGUIState(0);
        font = NewFont();
        font->m_LineSpacing = 18.0f;
        font->m_FontSize = 16;
        style.m_Font = font->GetInstanceID();
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp: the GUI state goes first, and the font fixture it was built on
        // goes last.
        CleanupGUIState(0);
        CleanupGlobalGUIState();
        FontTest::TearDown();
    }
    /// An image texture of the size; its instance ID.
    int Image(int width, int height)
    {
        Texture2D* texture = NewTexture();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        return texture->GetInstanceID();
    }
    // The order is left, right, top, bottom, so Pad(2, 2, 3, 4) adds 4 to a width and 7 to a
    // height.
    void Pad(int left, int right, int top, int bottom)
    {
        style.m_Padding.m_Left = left;
        style.m_Padding.m_Right = right;
        style.m_Padding.m_Top = top;
        style.m_Padding.m_Bottom = bottom;
    }

    Font* font = nullptr;
    GUIStyle style;
    GUIContent content;
};

TEST_F(GUIStyleMeasureTest, LineHeight)
{
    EXPECT_EQ(18.0f, style.GetLineHeight()); // no size override
    style.m_FontSize = 32;
    // The spacing scales with the size override: 18 * 32 / 16 = 36.
    EXPECT_EQ(36.0f, style.GetLineHeight());
    font->m_LineSpacing = 20.0f;
    style.m_FontSize = 800; // capped at 500
    // With the cap this is 20 * 500 / 16 = 625; the full 800 would give 1000.
    EXPECT_EQ(625.0f, style.GetLineHeight());
    // Scaling divides by the font's own size, so a size of 0 needs this separate path.
    font->m_FontSize = 0; // the font's own size unknown: its spacing
    EXPECT_EQ(20.0f, style.GetLineHeight());
}

TEST_F(GUIStyleMeasureTest, FixedSizesWinOverContentAndPadding)
{
    FakeText text;
    text.textSize = Vector2f(30, 16);
    content.m_Text = UTF16String("text");
    Pad(2, 2, 3, 4);
    style.m_FixedWidth = 50;
    style.m_FixedHeight = 20;
    EXPECT_EQ(Vector2f(50, 20), style.CalcSize(content));
    // With both sides fixed there is nothing to measure, so the text module is not asked at all.
    EXPECT_EQ(0, text.generatorRequests);
    style.m_FixedHeight = 0;
    // The free height is the text plus the vertical padding, 16 + 3 + 4 = 23, while the fixed
    // width is taken as it is, without padding.
    EXPECT_EQ(Vector2f(50, 23), style.CalcSize(content));
    style.m_FixedWidth = 0;
    // Both sides now come from the content: 30 + 2 + 2 = 34 wide and 23 high.
    EXPECT_EQ(Vector2f(34, 23), style.CalcSize(content));
    style.m_FixedHeight = 20;
    EXPECT_EQ(20.0f, style.CalcHeight(content, 10));
}

TEST_F(GUIStyleMeasureTest, EmptyContentIsOneLineHigh)
{
    Pad(3, 3, 3, 3);
    // The height is one line of 18 plus 6 of padding; the width is padding alone.
    EXPECT_EQ(Vector2f(6, 24), style.CalcSize(content)); // no text module needed
    style.m_ImagePosition = 2; // image only: no line
    EXPECT_EQ(Vector2f(6, 6), style.CalcSize(content));
    style.m_ImagePosition = 0;
    content.m_Image = -987654; // an image that does not exist counts as none
    EXPECT_EQ(Vector2f(6, 24), style.CalcSize(content));
}

TEST_F(GUIStyleMeasureTest, ImagesShrinkToTheLimit)
{
    FakeText text;
    content.m_Text = UTF16String("text");
    // A limit of 0 on an axis means no limit there. In the first row the text leaves 100 - 30 = 70
    // for the image, so 120 x 60 shrinks to 70 x 35 and the total is 100 x 35. In the fourth row
    // 10 units are left, the image becomes 10 x 5, and the text's 16 decides the height.
    const struct
    {
        int imagePosition;
        int imageWidth, imageHeight;
        Vector2f textSize, limit, expected;
    } cases[] = {
        // Left of the text: bounded by the width less the text.
        {0, 120, 60, Vector2f(30, 16), Vector2f(100, 0), Vector2f(100, 35)},
        {0, 100, 50, Vector2f(40, 16), Vector2f(100, 0), Vector2f(100, 30)},
        // Left, taller than the limit: by the height, unless the width is the tighter bound.
        {0, 100, 50, Vector2f(40, 16), Vector2f(0, 25), Vector2f(90, 25)},
        {0, 100, 50, Vector2f(40, 16), Vector2f(50, 40), Vector2f(50, 16)},
        // Above the text.
        {1, 300, 150, Vector2f(60, 20), Vector2f(150, 0), Vector2f(150, 95)},
        {1, 300, 150, Vector2f(60, 20), Vector2f(0, 95), Vector2f(150, 95)},
        {1, 300, 150, Vector2f(60, 20), Vector2f(0, 70), Vector2f(100, 70)},
        {1, 200, 100, Vector2f(50, 20), Vector2f(100, 0), Vector2f(100, 70)},
        {1, 200, 100, Vector2f(50, 20), Vector2f(0, 60), Vector2f(80, 60)},
        // An image narrower than the limit keeps its size.
        {1, 40, 20, Vector2f(90, 20), Vector2f(60, 0), Vector2f(90, 40)},
        // Image only, text only, unknown positions.
        {2, 40, 20, Vector2f(90, 20), Vector2f(0, 0), Vector2f(40, 20)},
        {3, 40, 20, Vector2f(90, 20), Vector2f(0, 0), Vector2f(90, 20)},
        {7, 40, 20, Vector2f(90, 20), Vector2f(0, 0), Vector2f(0, 0)},
    };
    for (const auto& c : cases)
    {
        text.textSize = c.textSize;
        style.m_ImagePosition = c.imagePosition;
        content.m_Image = Image(c.imageWidth, c.imageHeight);
        EXPECT_EQ(c.expected, style.CalcSizeWithConstraints(content, c.limit))
            << c.imagePosition << " " << c.imageWidth << " " << c.limit.x << "," << c.limit.y;
    }
    // Padding comes on top.
    Pad(1, 2, 3, 4);
    style.m_ImagePosition = 0;
    content.m_Image = Image(120, 60);
    text.textSize = Vector2f(30, 16);
    // The limit applies to the content before padding: 100 x 35 as in the first row, plus 3 and 7.
    EXPECT_EQ(Vector2f(103, 42), style.CalcSizeWithConstraints(content, Vector2f(100, 0)));
}

TEST_F(GUIStyleMeasureTest, BoundingKeepsTheAspectRatio)
{
    Vector2f size(120, 60);
    // The size is both input and output. The text takes 30 of the 100, so the width becomes 70 and
    // the height 60 * 70 / 120 = 35.
    GUIStyle::ComputeImageSizeBoundedWidth(Vector2f(100, 0), size, Vector2f(30, 16));
    EXPECT_EQ(Vector2f(70, 35), size);
    // This continues from the 70 x 35 left by the call above: a height of 20 gives a width of 70 *
    // 20 / 35 = 40.
    GUIStyle::ComputeImageSizeBoundedHeight(Vector2f(0, 20), size);
    EXPECT_EQ(Vector2f(40, 20), size);
}

TEST_F(GUIStyleMeasureTest, HeightAtAWidth)
{
    FakeText text;
    style.m_WordWrap = true;
    style.m_ImagePosition = 1;
    text.wrappedSize = Vector2f(50, 36); // three lines of 12
    content.m_Text = UTF16String("long text");
    content.m_Image = Image(30, 24);
    Pad(2, 2, 3, 4);
    // The image stands above the text, so the heights add up: 24 + 36 + 7 of padding = 67.
    EXPECT_EQ(67.0f, style.CalcHeight(content, 100));
    EXPECT_EQ(96.0f, text.lastWrapWidth); // the width less the padding

    const struct
    {
        int imagePosition;
        // Beside the text the taller part counts, the larger of 24 and 36; image only gives 24,
        // text only 36, and an unknown position nothing. The padding of 7 is added in the check.
        float expected;
    } cases[] = {{0, 36}, {2, 24}, {3, 36}, {5, 0}};
    for (const auto& c : cases)
    {
        style.m_ImagePosition = c.imagePosition;
        style.m_WordWrap = c.imagePosition != 2; // a wrapped image-only style has no generator
        EXPECT_EQ(c.expected + 7, style.CalcHeight(content, 100)) << c.imagePosition;
    }
    // The generator is asked also for an empty text.
    const int before = text.generatorRequests;
    style.m_ImagePosition = 3;
    content.m_Text = UTF16String("");
    // The result is ignored here; what matters is that the request count goes up.
    style.CalcHeight(content, 100);
    EXPECT_EQ(before + 1, text.generatorRequests);
}

TEST_F(GUIStyleMeasureTest, MinAndMaxWidths)
{
    // The outputs start at -1, which no measured width gives, so an untouched value can be told
    // from a written one.
    float minWidth = -1, maxWidth = -1;
    content.m_Text = UTF16String("one line");
    style.CalcMinMaxWidth(content, &minWidth, &maxWidth); // no text module: untouched
    EXPECT_EQ(-1.0f, minWidth);
    EXPECT_EQ(-1.0f, maxWidth);

    FakeText text;
    text.textSize = Vector2f(80, 16);
    // A wrapped measurement would give a width of 1, so this size exposes a maximum that was taken
    // from wrapped text.
    text.wrappedSize = Vector2f(1, 1);
    style.m_WordWrap = true;
    style.m_Alignment = 4;
    style.CalcMinMaxWidth(content, &minWidth, &maxWidth);
    // For wrapping text the minimum is the text's width but at most 32: 80 gives 32 here, and 20
    // gives 20 further down.
    EXPECT_EQ(32.0f, minWidth);
    EXPECT_EQ(80.0f, maxWidth);
    EXPECT_EQ(0.0f, text.lastWrapWidth); // laid out on one line
    // The module is given alignment 3 although the style's own is 4.
    EXPECT_EQ(3, text.lastAlignment);

    text.textSize = Vector2f(20, 16);
    style.CalcMinMaxWidth(content, &minWidth, &maxWidth);
    EXPECT_EQ(20.0f, minWidth);
    EXPECT_EQ(20.0f, maxWidth);

    // An image 30 wide beside the text adds to both widths, 32 + 30 and 80 + 30. Above the text
    // the wider part counts, and for an image alone both widths are 30.
    const struct
    {
        int imagePosition;
        float min, max;
    } cases[] = {{0, 62, 110}, {1, 32, 80}, {2, 30, 30}, {3, 32, 80}};
    text.textSize = Vector2f(80, 16);
    content.m_Image = Image(30, 10);
    Pad(1, 1, 0, 0);
    for (const auto& c : cases)
    {
        style.m_ImagePosition = c.imagePosition;
        style.CalcMinMaxWidth(content, &minWidth, &maxWidth);
        EXPECT_EQ(c.min + 2, minWidth) << c.imagePosition;
        EXPECT_EQ(c.max + 2, maxWidth) << c.imagePosition;
    }
    // A fixed width replaces both results and gets no padding on top.
    style.m_FixedWidth = 44;
    style.CalcMinMaxWidth(content, &minWidth, &maxWidth);
    EXPECT_EQ(44.0f, minWidth);
    EXPECT_EQ(44.0f, maxWidth);
}

TEST_F(GUIStyleMeasureTest, CursorPositionsInsideThePaddedText)
{
    content.m_Text = UTF16String("text");
    const RectT<float> rect(10, 20, 100, 30);
    EXPECT_EQ(Vector2f(0, 0), style.GetCursorPixelPosition(rect, content, 3)); // no text module
    EXPECT_EQ(0, style.GetCursorStringIndex(rect, content, Vector2f(5, 5)));
    EXPECT_EQ(0, style.GetNumCharactersThatFitWithinWidth(content.m_Text, 100));

    FakeText text;
    text.cursor[3] = Vector2f(5, 0);
    Pad(2, 3, 4, 5);
    style.m_ContentOffset = Vector2f(1, 1);
    style.m_ClipOffset = Vector2f(0.5f, 0);
    // The padded text starts at (12, 24). Adding the cursor's (5, 0), the content offset (1, 1)
    // and the clip offset (0.5, 0) gives (18.5, 25).
    EXPECT_EQ(Vector2f(18.5f, 25), style.GetCursorPixelPosition(rect, content, 3));
    // The module sees the rectangle after padding: 100 - 2 - 3 = 95 wide and 30 - 4 - 5 = 21 high.
    // The offsets are not part of it.
    EXPECT_EQ(RectT<float>(12, 24, 95, 21), text.cursorRect);
    EXPECT_EQ(7, style.GetCursorStringIndex(rect, content, Vector2f(30, 30)));
    // The way back from a position to an index subtracts the same two offsets: 30 - 1 - 0.5 = 28.5
    // and 30 - 1 = 29.
    EXPECT_EQ(Vector2f(28.5f, 29), text.lastIndexPosition);

    style.m_FontSize = 14;
    style.m_FontStyle = 2;
    EXPECT_EQ(4, style.GetNumCharactersThatFitWithinWidth(content.m_Text, 100));
    // The horizontal padding is taken off the offered width before the module counts characters:
    // 100 - 5 = 95.
    EXPECT_EQ(95.0f, text.fitWidth);
    EXPECT_EQ(14, text.fitSize);
    EXPECT_EQ(2, text.fitStyle);
}
}
