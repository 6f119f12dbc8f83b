// The GUI style and style state calls as scripts make them, with the
// scripting runtime started: defaults and fields, the state and offset
// pointers with their index checks, the null-reference rule, the draw and
// measure calls with the text module recording what reaches it (and the
// real text module over a DejaVu font), and the argument records' layout.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/ScriptingBindings/IMGUI/GUIStyleBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"

namespace
{
using namespace fonttests;

/// A text module that records the texts, anchors and colours it is asked to
/// lay out and the cursor indices it is asked about; every text is 30 x 10.
class RecordingText : public TextRendering::ITextRendering
{
public:
    RecordingText() { generator.m_Bounds = Rectf(0, 0, 30, 10); }
    TextRenderingPrivate::TextMeshGenerator* TMGenGet(const UTF16String& text, TextRenderingPrivate::Font*, int anchor,
                                                      int, float, float, float, bool, bool, ColorRGBA32 color, float,
                                                      int, int) override
    {
        texts.push_back(std::string(text.text, text.text + text.length));
        anchors.push_back(anchor);
        colours.push_back(color.GetUInt32());
        return &generator;
    }
    Vector2f TMGenGetCursorPosition(TextRenderingPrivate::TextMeshGenerator*, const RectT<float>& rect,
                                    int index) override
    {
        cursorRects.push_back(rect);
        cursorIndices.push_back(index);
        return Vector2f(rect.x + index, rect.y);
    }
    int TMGenGetCursorIndexAtPosition(TextRenderingPrivate::TextMeshGenerator*, const RectT<float>&,
                                      const Vector2f& position) override
    {
        return (int)position.x;
    }
    void TMGenFlush() override {}
    int FontGetNumCharactersThatFitWithinWidth(TextRenderingPrivate::Font*, const UTF16String&, float width, int,
                                               unsigned int) override
    {
        return (int)width;
    }

    TextRenderingPrivate::TextMeshGenerator generator;
    std::vector<std::string> texts;
    std::vector<int> anchors;
    std::vector<uint32_t> colours;
    std::vector<RectT<float> > cursorRects;
    std::vector<int> cursorIndices;
};

MonoObject* Call(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStatic("IMGUICalls", "Styles", method, arguments);
}
std::string Text(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("IMGUICalls", "Styles", method, arguments);
}
GUIStyle& NativeStyle(MonoObject* style) { return *ScriptingObjectWithIntPtrField<GUIStyle>(style).GetPtr(); }
GUIStyleState& NativeState(MonoObject* state)
{
    return *ScriptingObjectWithIntPtrField<GUIStyleState>(state).GetPtr();
}

/// Display 0's GUI state during a repaint, its clip stack showing (0, 0, 100,
/// 100), with textures and fonts on a recording device.
class GUIStyleCallTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        GUIManager::InitGUIManager();
        GetGUIEventManager().ClearEvents();
        state = &GetSpecificGUIState(0);
        InputEvent& event = *state->m_CurrentEvent;
        event.type = InputEvent::kMouseDown;
        state->m_ClipState.BeginOnGUI(event);
        state->m_ClipState.Push(event, RectT<float>(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        event.type = InputEvent::kRepaint;
    }
    void TearDown() override
    {
        TextRendering::SetITextRendering(nullptr);
        GUIStyle::SetDefaultFont(nullptr);
        GUIManager::CleanupGUIManager();
        TextMeshGenerator::Flush();
        FontTest::TearDown();
    }
    static uint32_t Opaque(float r, float g, float b) { return GUIColorToRGBA32(ColorRGBAf(r, g, b, 1)).GetUInt32(); }

    GUIState* state = nullptr;
};

TEST_F(GUIStyleCallTest, NewStylesHaveTheDefaultsAndCopiesAreIndependent)
{
    EXPECT_EQ("True True False False | [] True UpperLeft Overflow ImageLeft 0 0 0 Normal 0,0 | 0,0,0,1 0,0,0,1 "
              "0,0,0,1 0,0,0,1 0,0,0,1 0,0,0,1 0,0,0,1 0,0,0,1",
              Text("Defaults"));
    EXPECT_EQ("box TextOnly LowerRight True Clip 1.5,-2 30 12 False True 17 Italic False | copy 3 LowerRight "
              "0.25,0.5,0.75,1",
              Text("Fields"));
}

TEST_F(GUIStyleCallTest, FontsAndBackgroundsAreStoredAsReferences)
{
    MonoObject* style = Call("NewStyle");
    Font* font = NewDynamicFont(16);
    EXPECT_EQ("True True True", Text("Fonts", {style, Scripting::ScriptingWrapperFor(font)}));
    EXPECT_EQ(0, NativeStyle(style).m_Font);

    MonoObject* styleState = Call("NewState");
    Texture2D* texture = NewTexture();
    EXPECT_EQ("True True True", Text("Backgrounds", {styleState, Scripting::ScriptingWrapperFor(texture)}));
    EXPECT_EQ(0, NativeState(styleState).m_Background);
}

TEST_F(GUIStyleCallTest, StatesAndOffsetsAreCopiedWhole)
{
    MonoObject* style = Call("NewStyle");
    MonoObject* source = Call("NewState");
    NativeState(source).m_Background = 4242;
    NativeState(source).m_TextColor = ColorRGBAf(0.5f, 0.25f, 1, 0.75f);
    Call("AssignHover", {style, source});
    EXPECT_EQ(4242, NativeStyle(style).m_Hover.m_Background);
    EXPECT_EQ(0.25f, NativeStyle(style).m_Hover.m_TextColor.g);
    EXPECT_EQ(0.75f, NativeStyle(style).m_Hover.m_TextColor.a);
    EXPECT_EQ(0, NativeStyle(style).m_Normal.m_Background);

    RectOffset offset;
    offset.m_Left = 1;
    offset.m_Right = 2;
    offset.m_Top = 3;
    offset.m_Bottom = -4;
    void* pointer = &offset;
    for (int index = 0; index < 4; ++index)
    {
        Call("AssignOffset", {style, &index, &pointer});
        RectOffset* offsets[] = {&NativeStyle(style).m_Border, &NativeStyle(style).m_Margin,
                                 &NativeStyle(style).m_Padding, &NativeStyle(style).m_Overflow};
        EXPECT_EQ(0, std::memcmp(&offset, offsets[index], sizeof(RectOffset))) << index;
        void* inside = *static_cast<void**>(mono_object_unbox(Call("OffsetPtr", {style, &index})));
        EXPECT_EQ(static_cast<void*>(offsets[index]), inside) << index;
    }
}

// Indices -1 and 8 of the states and -1 and 4 of the offsets raise, and touch nothing.
TEST_F(GUIStyleCallTest, IndicesOutOfRangeRaiseAndTouchNothing)
{
    EXPECT_EQ("8 ArgumentOutOfRangeException | 0,0,0,1 0,0,0,1", Text("BadIndices"));
}

// Every call on a null or disposed style or state raises before anything is
// read through a pointer; copying a disposed style raises; Cleanup twice is harmless.
TEST_F(GUIStyleCallTest, NullAndDisposedObjectsRaiseGetRef)
{
    EXPECT_EQ(" | 106 NullReferenceException: GetRef ok", Text("CallsWithoutGetRef"));
}

TEST_F(GUIStyleCallTest, NullContentsDrawAndMeasureAsEmptyContent)
{
    RecordingText text;
    TextRendering::SetITextRendering(&text);
    MonoObject* style = Call("NewStyle");
    LogCapture log;
    // An empty text of 30 x 10 from the text module; the cursor at the rectangle's corner.
    EXPECT_EQ("True 10 1 0", Text("NullContent", {style}));
    EXPECT_EQ(8, log.Count("GUIContent is null. Use GUIContent.none."));
    for (const std::string& laidOut : text.texts)
        EXPECT_EQ("", laidOut);
}

// The prefix label has a content of its own: drawn after another control's
// content, both texts reach the text module.
TEST_F(GUIStyleCallTest, PrefixLabelsKeepTheirOwnText)
{
    RecordingText text;
    TextRendering::SetITextRendering(&text);
    MonoObject* style = Call("NewStyle");
    Call("ControlThenPrefixLabel", {style});
    EXPECT_EQ((std::vector<std::string>{"Field", "Label"}), text.texts);
}

// The flags record: the style pointer, the rectangle (an element below the
// visible area is not drawn) and the four flags choose the state whose text
// colour reaches the text module.
TEST_F(GUIStyleCallTest, DrawArgumentsChooseTheState)
{
    RecordingText text;
    TextRendering::SetITextRendering(&text);
    MonoObject* style = Call("NewStyle");
    GUIStyle& native = NativeStyle(style);
    native.m_Alignment = 5;
    Texture2D* background = NewTexture();
    GUIStyleState* states[] = {&native.m_Normal,   &native.m_Hover,   &native.m_Active,   &native.m_Focused,
                               &native.m_OnNormal, &native.m_OnHover, &native.m_OnActive, &native.m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        states[i]->m_Background = background->GetInstanceID();
        states[i]->m_TextColor = ColorRGBAf(i / 8.0f, 0, 0, 1);
    }
    struct Case
    {
        float y;
        bool hover, active, on, focus;
        int state; // -1: not drawn
    };
    const Case cases[] = {
        {10, false, false, false, false, 0}, {10, true, false, false, false, 1}, {10, true, true, false, false, 2},
        {10, false, false, false, true, 3},  {10, false, false, true, false, 4}, {10, true, false, true, false, 5},
        {10, true, true, true, false, 6},    {10, false, false, true, true, 7},  {150, true, false, false, false, -1},
    };
    for (const Case& c : cases)
    {
        text.colours.clear();
        float y = c.y;
        bool hover = c.hover, active = c.active, on = c.on, focus = c.focus;
        Call("DrawWithFlags", {style, &y, &hover, &active, &on, &focus});
        if (c.state < 0)
        {
            EXPECT_TRUE(text.colours.empty()) << y;
            continue;
        }
        ASSERT_EQ(1u, text.colours.size()) << c.state;
        EXPECT_EQ(Opaque(c.state / 8.0f, 0, 0), text.colours[0]) << c.state;
    }
    EXPECT_EQ(5, text.anchors.back());
}

// The text-selection record: the rectangle and the two positions reach the
// cursor look-ups; the composition flag adds the cursor at the last position.
TEST_F(GUIStyleCallTest, TextSelectionArgumentsReachTheCursorLookUps)
{
    RecordingText text;
    TextRendering::SetITextRendering(&text);
    MonoObject* style = Call("NewStyle");
    int first = 5, last = 2;
    bool composition = false;
    Call("DrawTextField", {style, &first, &last, &composition});
    EXPECT_EQ((std::vector<int>{2, 5}), text.cursorIndices);
    ASSERT_FALSE(text.cursorRects.empty());
    EXPECT_EQ(RectT<float>(4, 6, 80, 20), text.cursorRects[0]);
    text.cursorIndices.clear();
    composition = true;
    Call("DrawTextField", {style, &first, &last, &composition});
    EXPECT_EQ((std::vector<int>{2, 5, 2}), text.cursorIndices);
    EXPECT_EQ("selection", text.texts.back());
}

TEST_F(GUIStyleCallTest, ArgumentRecordsHaveTheNativeLayout)
{
    EXPECT_EQ("40 0 8 24 28 32 36 | 84 0 8 24 28 32 48 64 68 72 76 80", Text("RecordOffsets"));
    // Each field written at its byte offset reads back as that field.
    unsigned char bytes[84] = {};
    GUIStyle* target = reinterpret_cast<GUIStyle*>(0x1234);
    const float rect[4] = {1, 2, 3, 4};
    const int32_t flags[5] = {1, 0, 1, 0, 1};
    const float colours[8] = {1, 0.5f, 0.25f, 1, 0, 0, 1, 0.5f};
    const int32_t positions[2] = {3, 9};
    std::memcpy(bytes, &target, 8);
    std::memcpy(bytes + 8, rect, 16);
    std::memcpy(bytes + 24, flags, 16);
    MonoInternal_DrawArguments draw;
    std::memcpy(&draw, bytes, sizeof(draw));
    EXPECT_EQ(target, draw.target);
    EXPECT_EQ(Rectf(1, 2, 3, 4), draw.position);
    EXPECT_EQ(1, draw.isHover);
    EXPECT_EQ(0, draw.isActive);
    EXPECT_EQ(1, draw.on);
    EXPECT_EQ(0, draw.hasKeyboardFocus);
    std::memcpy(bytes + 24, positions, 8);
    std::memcpy(bytes + 32, colours, 32);
    std::memcpy(bytes + 64, flags, 20);
    MonoInternal_DrawWithTextSelectionArguments selection;
    std::memcpy(&selection, bytes, sizeof(selection));
    EXPECT_EQ(target, selection.target);
    EXPECT_EQ(3, selection.firstPos);
    EXPECT_EQ(9, selection.lastPos);
    EXPECT_EQ(0.25f, selection.cursorColor.b);
    EXPECT_EQ(0.5f, selection.selectionColor.a);
    EXPECT_EQ(1, selection.drawSelectionAsComposition);
    EXPECT_EQ(0, selection.hasKeyboardFocus);
}

TEST_F(GUIStyleCallTest, LineHeightsFitsAndTheCursorFlash)
{
    RecordingText text;
    TextRendering::SetITextRendering(&text);
    MonoObject* style = Call("NewStyle");
    Font* font = NewDynamicFont(16);
    font->m_LineSpacing = 18;
    NativeStyle(style).m_Font = font->GetInstanceID();
    NativeStyle(style).m_Padding.m_Left = 3;
    NativeStyle(style).m_Padding.m_Right = 2;
    // The line spacing, the width less the horizontal padding, no flash yet.
    EXPECT_EQ("18 35 0", Text("LineHeightAndFit", {style}));
    Text("SetDefaultFont", {Scripting::ScriptingWrapperFor(font)});
    EXPECT_EQ(font, GUIStyle::GetDefaultFont());
}

// The real text module over a DejaVu font: the padding adds to the size.
TEST_F(GUIStyleCallTest, PaddingAddsToTheMeasuredSize)
{
    TextRenderingPrivate::TextRenderingModule module;
    TextRendering::SetITextRendering(&module);
    MonoObject* style = Call("NewStyle");
    Font* font = NewDynamicFont(16);
    EXPECT_EQ("True 4 2", Text("PaddingGrowsTheSize", {style, Scripting::ScriptingWrapperFor(font)}));
}

TEST_F(GUIStyleCallTest, LabelButtonAndToggleDrawWithTheirStyles)
{
    RecordingText text;
    TextRendering::SetITextRendering(&text);
    MonoObject* style = Call("NewStyle");
    EXPECT_EQ("False True", InvokeStaticString("IMGUICalls", "Controls", "LabelButtonToggle", {style}));
    EXPECT_EQ((std::vector<std::string>{"label", "button", "toggle"}), text.texts);
}

TEST_F(GUIStyleCallTest, WindowsTakeTheirStyleWithoutAFunctionOrSkin)
{
    MonoObject* style = Call("NewStyle");
    EXPECT_EQ("10 20 100 50", InvokeStaticString("IMGUICalls", "Controls", "WindowWithoutFunctionOrSkin", {style}));
    const IMGUI::GUIWindowState* windows = state->m_MultiFrameGUIState.m_Windows;
    ASSERT_NE(nullptr, windows);
    ASSERT_EQ(1u, windows->m_WindowList.size());
    EXPECT_EQ(3, windows->m_WindowList[0]->m_ID);
}
}
