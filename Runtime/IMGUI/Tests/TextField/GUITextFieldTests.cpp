#include <gtest/gtest.h>

#include <vector>

#include "Runtime/legacy-gui/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/legacy-gui/Tests/GUIDrawTestSupport.h"
#include "Runtime/IMGUI/Tests/GUITextTestSupport.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"

// Text fields draw their cursor, highlight and underline as white rectangles;
// the rectangles are recorded here before any rounding.

namespace
{
struct DrawnRect
{
    RectT<float> rect;
    Texture* texture;
    ColorRGBA32 color;
    Orvel::Material* material;
    RectT<float> clip;
};
std::vector<DrawnRect>& Drawn()
{
    static std::vector<DrawnRect> drawn;
    return drawn;
}
}

void DrawGUITexture(const RectT<float>& rect, Texture* texture, ColorRGBA32 color, Orvel::Material* material)
{
    Drawn().push_back(DrawnRect{rect, texture, color, material, GUIStyle::GetGUIClipRect()});
}

namespace
{
using guitests::FakeText;

class GUITextFieldTest : public fonttests::FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        Drawn().clear();
        InitGUIState(0);
        state = &GetSpecificGUIState(0);
        InputEvent& event = *state->m_CurrentEvent;
        event.Init(0);
        event.type = InputEvent::kMouseDown; // no repaint projection is loaded
        state->m_ClipState.BeginOnGUI(event);
        state->m_ClipState.Push(event, RectT<float>(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        event.type = InputEvent::kRepaint;
        font = NewFont();
        font->m_LineSpacing = 18.0f;
        font->m_FontSize = 16;
        style.m_Font = font->GetInstanceID();
        content.m_Text = UTF16String("abcdefghij");
    }
    void TearDown() override
    {
        CleanupGUIState(0);
        CleanupGlobalGUIState();
        FontTest::TearDown();
    }
    std::vector<RectT<float> > Rects() const
    {
        std::vector<RectT<float> > rects;
        for (const DrawnRect& d : Drawn())
            rects.push_back(d.rect);
        return rects;
    }
    void Select(int first, int last)
    {
        Drawn().clear();
        style.DrawTextSelection(*state, rect, content, first, last, cursorColor, selectionColor);
    }
    void Underline(int first, int last)
    {
        Drawn().clear();
        style.DrawTextUnderline(*state, rect, content, first, last, &style.m_Normal);
    }

    GUIState* state = nullptr;
    TextRendering::Font* font = nullptr;
    FakeText text;
    GUIStyle style;
    GUIContent content;
    RectT<float> rect = RectT<float>(0, 0, 50, 60);
    ColorRGBAf cursorColor = ColorRGBAf(1, 0, 0, 1);
    ColorRGBAf selectionColor = ColorRGBAf(0, 0, 1, 0.5f);
};

TEST_F(GUITextFieldTest, CursorIsOneUnitWideAndOneLineHigh)
{
    text.cursor[2] = Vector2f(10, 0);
    state->m_OnGUIState.m_Color = ColorRGBAf(0.5f, 1, 1, 1);
    Select(2, 2);
    ASSERT_EQ(1u, Drawn().size());
    EXPECT_EQ(RectT<float>(10, 0, 1, 18), Drawn()[0].rect);
    EXPECT_EQ(builtintex::GetWhiteTexture(), Drawn()[0].texture);
    EXPECT_EQ(GetGUIBlendMaterial(), Drawn()[0].material);
    EXPECT_EQ(ColorRGBA32(128, 0, 0, 255).GetUInt32(), Drawn()[0].color.GetUInt32());

    // At the end of the text, at or beyond the right edge: one unit further left.
    const struct
    {
        int index;
        float x, drawnX;
    } cases[] = {{10, 50, 49}, {10, 60, 59}, {10, 49.5f, 49.5f}, {9, 55, 55}};
    for (const auto& c : cases)
    {
        text.cursor[c.index] = Vector2f(c.x, 0);
        Select(c.index, c.index);
        ASSERT_EQ(1u, Drawn().size());
        EXPECT_EQ(c.drawnX, Drawn()[0].rect.x) << c.index << " " << c.x;
    }
}

TEST_F(GUITextFieldTest, SelectionsCoverBothEnds)
{
    text.cursor[1] = Vector2f(12, 0);
    text.cursor[3] = Vector2f(40, 0);
    Select(1, 3);
    EXPECT_EQ((std::vector<RectT<float> >{RectT<float>(12, 0, 29, 18)}), Rects());
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 128).GetUInt32(), Drawn()[0].color.GetUInt32());
    Select(3, 1);
    EXPECT_EQ((std::vector<RectT<float> >{RectT<float>(12, 0, 29, 18)}), Rects());

    // Over three lines: the rest of the first, the whole middle, the start of the last.
    text.cursor[9] = Vector2f(20, 36);
    Select(1, 9);
    EXPECT_EQ((std::vector<RectT<float> >{RectT<float>(12, 0, 38, 18), RectT<float>(0, 18, 50, 18),
                                          RectT<float>(0, 36, 21, 18)}),
              Rects());
    text.cursor[8] = Vector2f(0, 36); // ends at the line start
    Select(8, 1);
    EXPECT_EQ((std::vector<RectT<float> >{RectT<float>(12, 0, 38, 18), RectT<float>(0, 18, 50, 18)}), Rects());
}

TEST_F(GUITextFieldTest, ClippedTextLinesStartAtTheVisibleEdge)
{
    // The padded area (-8, 4, 56, 52) is cut to the visible area before the offsets are added.
    style.m_TextClipping = 1;
    style.m_Padding.m_Left = 2;
    style.m_Padding.m_Top = 4;
    style.m_Padding.m_Right = 2;
    style.m_Padding.m_Bottom = 4;
    style.m_ContentOffset = Vector2f(3, 1);
    style.m_ClipOffset = Vector2f(-1, 0);
    rect = RectT<float>(-10, 0, 60, 60);
    text.cursor[1] = Vector2f(20, 0);
    text.cursor[9] = Vector2f(15, 18);
    Select(1, 9);
    // Positions are the module's less nothing but the content offset; the line start is 0 + 3 - 1.
    ASSERT_EQ(3u, Drawn().size());
    EXPECT_EQ(RectT<float>(15, 5, 2 + 48 - 15, 18), Drawn()[0].rect);
    EXPECT_EQ(RectT<float>(2, 23, 48, 0), Drawn()[1].rect);
    EXPECT_EQ(RectT<float>(2, 23, 9, 18), Drawn()[2].rect);
    EXPECT_EQ(RectT<float>(2, 5, 48, 52), Drawn()[0].clip);
    EXPECT_EQ(RectT<float>(0, 0, 100, 100), GUIStyle::GetGUIClipRect()); // back to the visible area

    // Entirely outside the visible area: an empty clip, still drawn.
    rect = RectT<float>(200, 0, 60, 60);
    Select(1, 1);
    ASSERT_EQ(1u, Drawn().size());
    EXPECT_EQ(0.0f, Drawn()[0].clip.width);
}

TEST_F(GUITextFieldTest, UnderlinesLieAtTheFootOfTheirLines)
{
    text.cursor[0] = Vector2f(0, 0);
    text.cursor[2] = Vector2f(20, 0);
    const struct
    {
        float lineHeight, thickness, offset;
    } cases[] = {{40, 1.2f, 36.8f}, {10, 1, 8.5f}, {20, 1, 18}, {50, 1.5f, 46}};
    for (const auto& c : cases)
    {
        font->m_LineSpacing = c.lineHeight;
        Underline(2, 0);
        ASSERT_EQ(1u, Drawn().size());
        EXPECT_FLOAT_EQ(0, Drawn()[0].rect.x);
        EXPECT_FLOAT_EQ(c.offset, Drawn()[0].rect.y) << c.lineHeight;
        EXPECT_FLOAT_EQ(21, Drawn()[0].rect.width);
        EXPECT_FLOAT_EQ(c.thickness, Drawn()[0].rect.height) << c.lineHeight;
    }

    // Lines of 12.5 advance by 13.
    font->m_LineSpacing = 12.5f;
    text.cursor[0] = Vector2f(5, 0);
    text.cursor[6] = Vector2f(15, 25);
    style.m_Normal.m_TextColor = ColorRGBAf(0, 1, 0, 1);
    state->m_OnGUIState.m_ContentColor = ColorRGBAf(1, 0.5f, 1, 1);
    Underline(0, 6);
    ASSERT_EQ(3u, Drawn().size());
    const float o = 0.95f * 12.5f - 1.0f;
    EXPECT_EQ(RectT<float>(5, o, 46, 1), Drawn()[0].rect);
    EXPECT_EQ(RectT<float>(0, 13 + o, 51, 1), Drawn()[1].rect);
    EXPECT_EQ(RectT<float>(0, 26 + o, 16, 1), Drawn()[2].rect);
    EXPECT_EQ(ColorRGBA32(0, 128, 0, 255).GetUInt32(), Drawn()[0].color.GetUInt32());
}

TEST_F(GUITextFieldTest, WholeFields)
{
    text.cursor[1] = Vector2f(12, 0);
    text.cursor[3] = Vector2f(40, 0);
    text.textSize = Vector2f(30, 10);

    // Selection with keyboard focus; the rectangle is rounded value by value.
    style.DrawWithTextSelection(*state, RectT<float>(5.5f, 2.4f, 30.5f, 9.49f), content, false, false, false, true,
                                false, 1, 3, cursorColor, selectionColor);
    EXPECT_EQ(RectT<float>(6, 2, 31, 9), text.cursorRect);
    EXPECT_EQ((std::vector<RectT<float> >{RectT<float>(18, 2, 29, 18)}), Rects());

    // Composition: an underline from first to last and a cursor at last, no highlight.
    Drawn().clear();
    style.DrawWithTextSelection(*state, RectT<float>(0, 0, 50, 60), content, false, false, false, true, true, 1, 3,
                                cursorColor, selectionColor);
    const float o = 0.95f * 18 - 1;
    EXPECT_EQ((std::vector<RectT<float> >{RectT<float>(12, o, 29, 1), RectT<float>(40, 0, 1, 18)}), Rects());

    // Without keyboard focus, or disabled: none of them.
    Drawn().clear();
    style.DrawWithTextSelection(*state, RectT<float>(0, 0, 50, 60), content, false, false, false, false, false, 1, 3,
                                cursorColor, selectionColor);
    EXPECT_TRUE(Drawn().empty());
    state->m_OnGUIState.m_Enabled = 0;
    style.DrawCursor(*state, rect, content, 1, cursorColor);
    Underline(1, 3);
    Select(1, 3);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(GUITextFieldTest, ADisabledFieldStillDrawsBackgroundAndText)
{
    Texture2D* background = NewTexture();
    ASSERT_TRUE(background->InitTexture(8, 8, kTexFormatRGBA32, 0));
    style.m_Normal.m_Background = background->GetInstanceID();
    style.m_Focused.m_Background = background->GetInstanceID();
    text.textSize = Vector2f(30, 10);
    state->m_OnGUIState.m_Enabled = 0;

    guitests::DrawDevice drawDevice;
    SetGfxDevice(&drawDevice);
    guitests::CapturingVBO& vbo = static_cast<guitests::CapturingVBO&>(drawDevice.GetDynamicVBO());
    const int requests = text.generatorRequests;
    style.DrawWithTextSelection(*state, RectT<float>(5.5f, 2.4f, 30.5f, 9.49f), content, false, false, false, true,
                                true, 1, 3, cursorColor, selectionColor);
    SetGfxDevice(&device);
    EXPECT_TRUE(Drawn().empty());
    ASSERT_EQ(1u, vbo.chunks.size()); // the background, at the field's own rounding
    EXPECT_EQ(6.0f, vbo.chunks[0][0].x);
    EXPECT_EQ(11.0f, vbo.chunks[0][0].y);
    EXPECT_EQ(37.0f, vbo.chunks[0][3].x);
    EXPECT_EQ(2.0f, vbo.chunks[0][3].y);
    EXPECT_GT(text.generatorRequests, requests); // the text was laid out for drawing
}

TEST_F(GUITextFieldTest, CursorAloneKeepsTheClip)
{
    GUIStyle::SetGUIClipRect(RectT<float>(1, 2, 3, 4));
    text.cursor[4] = Vector2f(7, 18);
    style.m_ContentOffset = Vector2f(1, 2);
    style.m_ClipOffset = Vector2f(5, 5);
    state->m_OnGUIState.m_Color = ColorRGBAf(1, 1, 1, 0.5f);
    style.DrawCursor(*state, rect, content, 4, cursorColor);
    ASSERT_EQ(1u, Drawn().size());
    EXPECT_EQ(RectT<float>(8, 20, 1, 18), Drawn()[0].rect);
    EXPECT_EQ(RectT<float>(1, 2, 3, 4), Drawn()[0].clip);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 128).GetUInt32(), Drawn()[0].color.GetUInt32());
}
}
