/*
 * Checks which state of a GUIStyle is chosen, where its image and text are placed and what reaches
 * the vertex buffer. The fixture sets up display 0 with a mouse-down event and a visible area of
 * 100 x 100, and DrawOn runs a draw on a capturing device so that the produced vertices can be
 * read. Where text matters, a test registers a FixedMetricsText as the global text module and has
 * to unregister it before it returns. The layout and colour tests call static or free functions
 * and need no fixture.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/legacy-gui/Tests/GUIDrawTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace
{
using guitests::CapturingVBO;
using guitests::DrawDevice;

/// A text module whose texts all measure 30 x 10.
class FixedMetricsText : public TextRendering::ITextRendering
{
public:
    FixedMetricsText() { generator.m_Bounds = Rectf(0, 0, 30, 10); }
    // The arguments checked here are the same for each request, so the tests need not repeat them;
    // wrap width and anchor vary and are recorded instead. The returned generator is a member,
    // which lets a test compare its address.
    TextRenderingPrivate::TextMeshGenerator* TMGenGet(const UTF16String&, TextRenderingPrivate::Font*, int anchor,
                                                      int alignment, float wrapWidth, float tabSize, float lineSpacing,
                                                      bool, bool pixelCorrect, ColorRGBA32, float, int, int) override
    {
        ++calls;
        lastWrapWidth = wrapWidth;
        lastAnchor = anchor;
        EXPECT_EQ(3, alignment);
        EXPECT_EQ(16.0f, tabSize);
        EXPECT_EQ(1.0f, lineSpacing);
        EXPECT_TRUE(pixelCorrect);
        return &generator;
    }
    // This and the stubs below answer with neutral values, since the tests in this file do not
    // look at cursors or character counts.
    Vector2f TMGenGetCursorPosition(TextRenderingPrivate::TextMeshGenerator*, const RectT<float>&, int) override
    {
        return Vector2f();
    }
    int TMGenGetCursorIndexAtPosition(TextRenderingPrivate::TextMeshGenerator*, const RectT<float>&,
                                      const Vector2f&) override
    {
        return 0;
    }
    void TMGenFlush() override {}
    int FontGetNumCharactersThatFitWithinWidth(TextRenderingPrivate::Font*, const UTF16String&, float, int,
                                               unsigned int) override
    {
        return 0;
    }

    TextRenderingPrivate::TextMeshGenerator generator;
    int calls = 0;
    float lastWrapWidth = -1.0f;
    int lastAnchor = -1;
};

class GUIStyleTest : public texturetests::TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        InitGUIState(0);
        state = &GetSpecificGUIState(0);
        // The event is given its type before the clip state is begun with it.
        state->m_CurrentEvent->type = InputEvent::kMouseDown;
        state->m_ClipState.BeginOnGUI(*state->m_CurrentEvent);
        // This rectangle is the visible area that the culling and clipping tests measure against.
        state->m_ClipState.Push(*state->m_CurrentEvent, RectT<float>(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0),
                                false);
        for (Texture2D*& texture : textures)
            texture = NewFilledTexture(8, 8, kTexFormatRGBA32, 0);
    }
    void TearDown() override
    {
        CleanupGUIState(0);
        CleanupGlobalGUIState();
        TextureObjectTest::TearDown();
    }
    // Styles and contents name their textures by instance ID, so the tests hand out IDs instead of
    // pointers.
    int Background(int index) { return textures[index]->GetInstanceID(); }
    /// Draws on the capturing device; returns its buffer.
    template<class Draw>
    CapturingVBO& DrawOn(Draw draw)
    {
        // The capturing device is current only while the draw runs. The chunks are cleared first,
        // so the count covers this draw alone, and a test should read one result before it starts
        // the next draw.
        SetGfxDevice(&drawDevice);
        CapturingVBO& vbo = static_cast<CapturingVBO&>(drawDevice.GetDynamicVBO());
        vbo.chunks.clear();
        draw();
        SetGfxDevice(&device);
        return vbo;
    }

    GUIState* state = nullptr;
    Texture2D* textures[4] = {};
    DrawDevice drawDevice;
};

TEST(GUIStyleColorTest, ChannelsAreClampedAndRounded)
{
    // Values outside 0 to 1 are clamped, and the rest is scaled by 255 and rounded: 0.5 gives
    // 127.5 and so 128, 0.2 gives 51.
    const ColorRGBA32 c = GUIColorToRGBA32(ColorRGBAf(1.2f, -0.3f, 0.5f, 0.2f));
    EXPECT_EQ(255, c.r);
    EXPECT_EQ(0, c.g);
    EXPECT_EQ(128, c.b);
    EXPECT_EQ(51, c.a);
}

// The four flags are hover, active, on and focus, in that order. A state is chosen only if it has
// a background, so the test adds backgrounds one at a time and watches the choice move away from
// normal.
TEST_F(GUIStyleTest, StateChoice)
{
    GUIStyle style;
    style.m_Normal.m_Background = Background(0);
    style.m_Focused.m_Background = 0;
    const GUIStyleState* normal = &style.m_Normal;

    // Hover without a hover background draws normal.
    EXPECT_EQ(normal, style.GetGUIStyleState(*state, true, false, false, false));
    // Focus without a focused background, but with a hover one: hover, even with the mouse elsewhere.
    style.m_Hover.m_Background = Background(1);
    EXPECT_EQ(&style.m_Hover, style.GetGUIStyleState(*state, false, false, false, true));
    style.m_Focused.m_Background = Background(2);
    // Now that the focused state has a background of its own, the detour over hover is no longer
    // taken.
    EXPECT_EQ(&style.m_Focused, style.GetGUIStyleState(*state, false, false, false, true));
    // Active needs hover too.
    style.m_Active.m_Background = Background(3);
    EXPECT_EQ(&style.m_Hover, style.GetGUIStyleState(*state, true, false, false, false));
    EXPECT_EQ(&style.m_Active, style.GetGUIStyleState(*state, true, true, false, false));
    // The active flag without hover falls all the way back to normal, although the active state
    // has a background by now.
    EXPECT_EQ(normal, style.GetGUIStyleState(*state, false, true, false, false));

    // On without any on backgrounds: normal; with on-normal: on-normal.
    EXPECT_EQ(normal, style.GetGUIStyleState(*state, true, true, true, true));
    style.m_OnNormal.m_Background = Background(1);
    // Hover is set, but there is no on-hover background yet, so on-normal stands in for it.
    EXPECT_EQ(&style.m_OnNormal, style.GetGUIStyleState(*state, true, false, true, false));
    style.m_OnHover.m_Background = Background(2);
    EXPECT_EQ(&style.m_OnHover, style.GetGUIStyleState(*state, true, false, true, false));

    // Disabled: off draws normal, on draws on-normal (or normal without one).
    state->m_OnGUIState.m_Enabled = 0;
    EXPECT_EQ(normal, style.GetGUIStyleState(*state, true, true, false, true));
    EXPECT_EQ(&style.m_OnNormal, style.GetGUIStyleState(*state, true, true, true, true));
    // Without on-normal the fallback is normal, even though on-hover still has a background.
    style.m_OnNormal.m_Background = 0;
    EXPECT_EQ(normal, style.GetGUIStyleState(*state, true, true, true, true));
}

TEST_F(GUIStyleTest, DrawSnapsToPixelsAndHalvesAlphaWhenDisabled)
{
    GUIStyle style;
    style.m_Normal.m_Background = Background(0);
    GUIContent content;
    CapturingVBO& vbo = DrawOn([&] {
        style.Draw(*state, RectT<float>(3.5f, 7.49f, 12.6f, 5.2f), content, false, false, false, false);
    });
    ASSERT_EQ(1u, vbo.chunks.size());
    const std::vector<GUIVertex>& quad = vbo.chunks[0];
    // The edges are rounded, not the size: left 3.5 gives 4, right 3.5 + 12.6 = 16.1 gives 16, top
    // 7.49 gives 7 and bottom 12.69 gives 13. Rounding the width on its own would put the right
    // edge at 17. Vertex 0 is the bottom left corner and vertex 3 the top right.
    EXPECT_EQ(4.0f, quad[0].x);
    EXPECT_EQ(13.0f, quad[0].y);
    EXPECT_EQ(16.0f, quad[3].x);
    EXPECT_EQ(7.0f, quad[3].y);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255).GetUInt32(), quad[0].color);

    state->m_OnGUIState.m_Enabled = 0;
    // The overflow widens the drawn background beyond the element's rectangle, so the left edge
    // lands at 10 - 2 = 8.
    style.m_Overflow.m_Left = 2;
    CapturingVBO& disabled =
        DrawOn([&] { style.Draw(*state, RectT<float>(10, 10, 10, 10), content, false, false, false, false); });
    ASSERT_EQ(1u, disabled.chunks.size());
    // Half of 255 is 127.5, which rounds to 128.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 128).GetUInt32(), disabled.chunks[0][0].color);
    EXPECT_EQ(8.0f, disabled.chunks[0][0].x);
}

TEST_F(GUIStyleTest, CulledElementsStillSetTheirTooltip)
{
    GUIStyle style;
    style.m_Normal.m_Background = Background(0);
    GUIContent content;
    content.m_Tooltip = UTF16String("tip");
    state->m_EternalGUIState->m_HotControl = 42;
    // The element starts at 150, below the visible 100, so no vertices come out, but the tooltip
    // step still has to run.
    CapturingVBO& vbo = DrawOn([&] { style.Draw(*state, RectT<float>(0, 150, 10, 10), content, 42, false); });
    EXPECT_TRUE(vbo.chunks.empty());
    ASSERT_NE(nullptr, state->m_OnGUIState.m_MouseTooltip);
    EXPECT_EQ(3, state->m_OnGUIState.m_MouseTooltip->length);

    // Above the top edge too; right of it is still drawn (no horizontal test).
    CapturingVBO& above = DrawOn([&] { style.Draw(*state, RectT<float>(0, -20, 10, 10), content, 1, false); });
    EXPECT_TRUE(above.chunks.empty());
    CapturingVBO& right = DrawOn([&] { style.Draw(*state, RectT<float>(500, 10, 10, 10), content, 1, false); });
    // The element lies far beyond the right edge, but its vertical span of 10 to 20 is visible,
    // and that is what decides.
    EXPECT_EQ(1u, right.chunks.size());
}

TEST_F(GUIStyleTest, MouseOverAControlMarksTheMouseUsed)
{
    GUIStyle style;
    GUIContent content;
    state->m_CurrentEvent->mousePosition = Vector2f(5, 5);
    state->m_MouseUsed = 0;
    // The style has no background and the content is empty, so the mark comes from the mouse being
    // over the rectangle and not from anything drawn.
    style.Draw(*state, RectT<float>(0, 0, 10, 10), content, 7, false);
    EXPECT_EQ(1, state->m_MouseUsed);
    // The flag is cleared by hand so that the second draw shows whether it sets the flag itself.
    state->m_MouseUsed = 0;
    style.Draw(*state, RectT<float>(10, 0, 10, 10), content, 7, false); // left edge inclusive, right exclusive
    EXPECT_EQ(0, state->m_MouseUsed);
}

TEST(GUIStyleLayoutTest, ContentPlacement)
{
    const RectT<float> r(0, 0, 100, 50);
    // Alignments 0 to 8 walk a 3 x 3 grid row by row: 4 is the centre with (100 - 30) / 2 = 35 and
    // (50 - 10) / 2 = 20, and 8 is the bottom right with 70 and 40. Values outside the grid are
    // placed at the top left.
    const struct
    {
        int alignment;
        float x, y;
    } cases[] = {{0, 0, 0}, {4, 35, 20}, {8, 70, 40}, {9, 0, 0}, {-1, 0, 0}, {2, 70, 0}};
    for (const auto& c : cases)
    {
        RectT<float> image, text;
        float width = 0, height = 0;
        GUIStyle::CalcContentRects(r, Vector2f(0, 0), Vector2f(30, 10), image, text, width, height, 3, c.alignment,
                                   Vector2f(0, 0));
        EXPECT_EQ(RectT<float>(c.x, c.y, 30, 10), text) << c.alignment;
        EXPECT_EQ(0.0f, image.width);
    }

    // Image left of the text: one unit apart, centred vertically.
    RectT<float> image, text;
    float width = 0, height = 0;
    GUIStyle::CalcContentRects(r, Vector2f(8, 8), Vector2f(30, 10), image, text, width, height, 0, 0, Vector2f(2, 3));
    // The offset moves the content to (2, 3), and centring against the text's height of 10 adds
    // (10 - 8) / 2 = 1, so the image's y is 4.
    EXPECT_EQ(RectT<float>(2, 4, 8, 8), image);
    // The text starts after the offset, the image and the gap: 2 + 8 + 1 = 11.
    EXPECT_EQ(RectT<float>(11, 3, 30, 10), text);
    // The reported width is 8 + 30 = 38; the gap is not counted in it.
    EXPECT_EQ(38.0f, width);
    EXPECT_EQ(10.0f, height);

    // An image too big is scaled down to fit beside the text; above the text likewise.
    GUIStyle::CalcContentRects(RectT<float>(0, 0, 50, 20), Vector2f(40, 40), Vector2f(30, 10), image, text, width,
                               height, 0, 0, Vector2f(0, 0));
    // The text leaves 50 - 30 = 20 of the width, so the square image shrinks to 20 x 20.
    EXPECT_EQ(RectT<float>(0, 0, 20, 20), image);
    GUIStyle::CalcContentRects(RectT<float>(0, 0, 50, 30), Vector2f(40, 40), Vector2f(30, 10), image, text, width,
                               height, 1, 0, Vector2f(0, 0));
    // Above the text the height is what runs short, 30 - 10 = 20. The image is centred over the
    // text's width, which gives (30 - 20) / 2 = 5.
    EXPECT_EQ(RectT<float>(5, 0, 20, 20), image);
    EXPECT_EQ(RectT<float>(0, 20, 30, 10), text);
}

TEST_F(GUIStyleTest, ClippedContentOutsideTheVisibleAreaIsNotDrawn)
{
    // Text 30 wide above an 8 x 8 image, in a padded area 20 wide: clipping applies.
    FixedMetricsText text;
    TextRendering::SetITextRendering(&text);
    GUIStyle style;
    // Clipping comes into play because the text's 30 do not fit into the 20 of the area.
    style.m_TextClipping = 1;
    style.m_ImagePosition = 1;
    GUIContent content;
    content.m_Text = UTF16String("wide");
    content.m_Image = Background(1);
    CapturingVBO& inside =
        DrawOn([&] { style.DrawContent(*state, RectT<float>(10, 10, 20, 30), content, &style.m_Normal); });
    EXPECT_EQ(1u, inside.chunks.size());
    EXPECT_EQ(RectT<float>(0, 0, 100, 100), GUIStyle::GetGUIClipRect()); // restored after the clipped draw

    // The area now starts at 10 + 200 = 210, well past the visible 100.
    style.m_ContentOffset = Vector2f(200, 0); // the padded area moves out of sight
    CapturingVBO& outside =
        DrawOn([&] { style.DrawContent(*state, RectT<float>(10, 10, 20, 30), content, &style.m_Normal); });
    EXPECT_TRUE(outside.chunks.empty());

    style.m_TextClipping = 0; // overflowing content is drawn where it lands
    CapturingVBO& overflow =
        DrawOn([&] { style.DrawContent(*state, RectT<float>(10, 10, 20, 30), content, &style.m_Normal); });
    EXPECT_EQ(1u, overflow.chunks.size());
    // The module is a local object, so the global pointer must be cleared before the test returns.
    // The checks above do not stop the test when they fail, so this line is still reached.
    TextRendering::SetITextRendering(nullptr);
}

TEST_F(GUIStyleTest, GeneratorsComeFromTheTextModule)
{
    GUIStyle style;
    GUIContent content;
    content.m_Text = UTF16String("hello");
    EXPECT_EQ(nullptr, style.GetGenerator(RectT<float>(0, 0, 100, 20), content));

    FixedMetricsText text;
    TextRendering::SetITextRendering(&text);
    style.m_Alignment = 4;
    style.m_Padding.m_Left = 5;
    EXPECT_EQ(&text.generator, style.GetGenerator(RectT<float>(0, 0, 100, 20), content));
    // Without word wrap the module gets a wrap width of 0 instead of the rectangle's width.
    EXPECT_EQ(0.0f, text.lastWrapWidth);
    EXPECT_EQ(4, text.lastAnchor);

    // Word wrap: the padded width less the image placed to its left; none for an image-only style.
    style.m_WordWrap = true;
    content.m_Image = Background(0); // 8 x 8
    style.GetGenerator(RectT<float>(0, 0, 100, 20), content);
    // The wrap width is 100 - 5 of padding - 8 of image = 87.
    EXPECT_EQ(87.0f, text.lastWrapWidth);
    style.m_ImagePosition = 1;
    style.GetGenerator(RectT<float>(0, 0, 100, 20), content);
    // An image above the text takes nothing from the width, so just the padding comes off: 100 - 5
    // = 95.
    EXPECT_EQ(95.0f, text.lastWrapWidth);
    style.m_ImagePosition = 2;
    EXPECT_EQ(nullptr, style.GetGenerator(RectT<float>(0, 0, 100, 20), content));
    TextRendering::SetITextRendering(nullptr);
}
}
