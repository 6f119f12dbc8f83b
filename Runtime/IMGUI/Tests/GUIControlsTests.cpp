/*
 * Sends single events to buttons, toggles and labels and checks the return value, the event's type
 * afterwards and the shared GUI state. That state links the calls: a press stores the control as
 * hot, later events are judged against the hot and the keyboard control, and a click raises the
 * changed flag. Send opens a clip pass for an event, after which the control is called with the
 * same state. The later tests cover the Tab order over the lists of control IDs that passes leave
 * behind, and named controls, whose focus can also move between windows.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/NamedKeyControlList.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace
{
using IMGUI::GUIButton;
using IMGUI::GUILabel;
using IMGUI::GUIToggle;

// kButton is the ID that the tests hand to their button or toggle. kOther stands for some other
// control that holds the mouse; no control is drawn with it.
const int kButton = 5;
const int kOther = 99;

/// Display 0's state with a visible area of (0, 0, 100, 100) and a device to draw on.
class GUIControlsTest : public texturetests::TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        InitGUIState(0);
        state = &GetSpecificGUIState(0);
        state->m_CurrentEvent->Init(0);
    }
    void TearDown() override
    {
        // The display's state goes before the global state, and both before the base fixture takes
        // down what they were set up on.
        CleanupGUIState(0);
        CleanupGlobalGUIState();
        TextureObjectTest::TearDown();
    }
    /// Makes the event current: its type, its mouse position and character,
    /// rewritten into the visible area.
    InputEvent& Send(InputEvent::Type type, Vector2f mouse, uint16_t character = 0)
    {
        InputEvent& event = *state->m_CurrentEvent;
        // The clip calls below see a mouse press whatever type was asked for; the real type is put
        // in once the clip is in place. Pushing under the real type would make repaint cases
        // depend on a screen and a projection.
        event.type = InputEvent::kMouseDown; // no repaint projection is loaded
        event.mousePosition = mouse;
        event.delta = Vector2f(0, 0);
        event.character = character;
        state->m_ClipState.BeginOnGUI(event);
        state->m_ClipState.Push(event, RectT<float>(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        event.type = type;
        return event;
    }
    // A reference, so tests can both preset the hot control and read it; 0 means that no control
    // is hot.
    int& Hot() { return state->m_EternalGUIState->m_HotControl; }
    bool Button(const RectT<float>& rect = RectT<float>(0, 0, 50, 20))
    {
        return GUIButton(*state, rect, content, style, kButton);
    }

    GUIState* state = nullptr;
    GUIContent content;
    GUIStyle style;
};

TEST_F(GUIControlsTest, EventTypesAsTheGUISeesThem)
{
    // A disabled GUI still lets repaint, layout and used events through and turns the other types
    // listed here into kIgnore. While enabled, being outside the visible area stops presses and
    // drag-and-drop events but not mouse drags or keys.
    const struct
    {
        int type;
        bool enabled, inside;
        int expected;
    } cases[] = {
        {InputEvent::kMouseDown, true, true, InputEvent::kMouseDown},
        {InputEvent::kMouseDown, true, false, InputEvent::kIgnore},
        {InputEvent::kDragPerform, true, false, InputEvent::kIgnore},
        {InputEvent::kDragExited, true, false, InputEvent::kIgnore},
        {InputEvent::kMouseDrag, true, false, InputEvent::kMouseDrag}, // not a filtered mouse type
        {InputEvent::kKeyDown, true, false, InputEvent::kKeyDown},
        {InputEvent::kRepaint, false, true, InputEvent::kRepaint},
        {InputEvent::kLayout, false, true, InputEvent::kLayout},
        {InputEvent::kUsed, false, true, InputEvent::kUsed},
        {InputEvent::kMouseDown, false, true, InputEvent::kIgnore},
        {InputEvent::kDragUpdated, false, true, InputEvent::kIgnore},
        {InputEvent::kKeyDown, false, true, InputEvent::kIgnore},
    };
    for (const auto& c : cases)
    {
        // The visible area ends at x 100, so a mouse at 150 is outside it.
        InputEvent& event = Send((InputEvent::Type)c.type, c.inside ? Vector2f(10, 10) : Vector2f(150, 10));
        state->m_OnGUIState.m_Enabled = c.enabled;
        EXPECT_EQ(c.expected, IMGUI::GetEventType(*state, event)) << c.type << " " << c.enabled << " " << c.inside;
        EXPECT_EQ(c.expected, IMGUI::GetEventTypeForControl(*state, event, kButton)) << "no hot control";
    }
}

TEST_F(GUIControlsTest, WhileAnotherControlIsHot)
{
    Hot() = kOther;
    // The hot control gets its drag and key-up events even outside the visible area, while another
    // control loses key-down there. A press inside still reaches a control that is not hot.
    // kDragPerform passes outside as well, although it is ignored there when no control is hot.
    const struct
    {
        int type;
        bool inside;
        int control;
        int expected;
    } cases[] = {
        {InputEvent::kMouseDown, true, kButton, InputEvent::kMouseDown},
        {InputEvent::kMouseDown, false, kButton, InputEvent::kIgnore},
        {InputEvent::kMouseDrag, false, kOther, InputEvent::kMouseDrag},
        {InputEvent::kKeyDown, false, kButton, InputEvent::kIgnore},
        {InputEvent::kKeyUp, false, kOther, InputEvent::kKeyUp},
        {InputEvent::kRepaint, false, kButton, InputEvent::kRepaint},
        {InputEvent::kDragPerform, false, kButton, InputEvent::kDragPerform}, // other types pass
    };
    for (const auto& c : cases)
    {
        InputEvent& event = Send((InputEvent::Type)c.type, c.inside ? Vector2f(10, 10) : Vector2f(150, 10));
        EXPECT_EQ(c.expected, IMGUI::GetEventTypeForControl(*state, event, c.control)) << c.type;
    }
    // The keyboard control gets key events outside too.
    state->m_MultiFrameGUIState.m_KeyboardControl = kButton;
    // A scroll wheel event outside the visible area reaches kButton because it holds the keyboard
    // focus, although kOther is still hot.
    InputEvent& key = Send(InputEvent::kScrollWheel, Vector2f(150, 10));
    EXPECT_EQ(InputEvent::kScrollWheel, IMGUI::GetEventTypeForControl(*state, key, kButton));
    // Disabled: mouse and key events are ignored even for the hot control.
    state->m_OnGUIState.m_Enabled = 0;
    // kOther is still the hot control, so this shows that the disabled state is decided before
    // hotness is looked at.
    InputEvent& up = Send(InputEvent::kMouseUp, Vector2f(1, 1));
    EXPECT_EQ(InputEvent::kIgnore, IMGUI::GetEventTypeForControl(*state, up, kOther));
}

TEST_F(GUIControlsTest, ButtonFiresOnlyWhenPressedAndReleasedInside)
{
    // Press inside, drag out, release outside: no click, but the release is used.
    Send(InputEvent::kMouseDown, Vector2f(10, 10));
    EXPECT_FALSE(Button());
    EXPECT_EQ(InputEvent::kUsed, state->m_CurrentEvent->type);
    // The press makes the button hot. This is what lets it take the drag and the release that
    // follow, even with the mouse far outside its rectangle.
    EXPECT_EQ(kButton, Hot());
    Send(InputEvent::kMouseDrag, Vector2f(80, 80));
    EXPECT_FALSE(Button());
    EXPECT_EQ(InputEvent::kUsed, state->m_CurrentEvent->type);
    Send(InputEvent::kMouseUp, Vector2f(80, 80));
    EXPECT_FALSE(Button());
    EXPECT_EQ(InputEvent::kUsed, state->m_CurrentEvent->type);
    // Any release by the hot button gives the mouse back, click or not; otherwise later events
    // would stay tied to it.
    EXPECT_EQ(0, Hot());
    EXPECT_EQ(0, state->m_OnGUIState.m_Changed);

    // Press outside, release inside: nothing.
    Send(InputEvent::kMouseDown, Vector2f(80, 80));
    EXPECT_FALSE(Button());
    // A press that misses the button stays unused, so controls drawn after it can still take it.
    EXPECT_EQ(InputEvent::kMouseDown, state->m_CurrentEvent->type);
    Send(InputEvent::kMouseUp, Vector2f(10, 10));
    // The release is inside, but the button is not hot because the press missed it, so there is no
    // click and the event stays unused.
    EXPECT_FALSE(Button());
    EXPECT_EQ(InputEvent::kMouseUp, state->m_CurrentEvent->type);

    // Press and release inside (the right edge is outside).
    Send(InputEvent::kMouseDown, Vector2f(0, 0));
    EXPECT_FALSE(Button());
    // The rectangle covers x from 0 up to but not including 50, so a release at exactly 50 misses
    // while 49.5 below hits. The missed release ended the first press, hence the second press in
    // between.
    Send(InputEvent::kMouseUp, Vector2f(50, 5));
    EXPECT_FALSE(Button());
    Send(InputEvent::kMouseDown, Vector2f(0, 0));
    Button();
    Send(InputEvent::kMouseUp, Vector2f(49.5f, 19.5f));
    EXPECT_TRUE(Button());
    EXPECT_EQ(1, state->m_OnGUIState.m_Changed);
}

TEST_F(GUIControlsTest, SpaceClicksTheFocusedButton)
{
    // The mouse is away from the button on purpose: for a key, the focus decides and not the
    // position.
    Send(InputEvent::kKeyDown, Vector2f(80, 80), 32);
    EXPECT_FALSE(Button()); // not focused
    state->m_MultiFrameGUIState.m_KeyboardControl = kButton;
    // The first call left the event unused, so the same key press can be offered again once the
    // button has the focus.
    EXPECT_TRUE(Button());
    EXPECT_EQ(InputEvent::kUsed, state->m_CurrentEvent->type);
    EXPECT_EQ(1, state->m_OnGUIState.m_Changed);
    // The flag stays up until it is cleared, so it is reset here to show that the next key does
    // not raise it.
    state->m_OnGUIState.m_Changed = 0;
    Send(InputEvent::kKeyDown, Vector2f(80, 80), 'a');
    EXPECT_FALSE(Button());
    EXPECT_EQ(InputEvent::kKeyDown, state->m_CurrentEvent->type);
    EXPECT_EQ(0, state->m_OnGUIState.m_Changed);
}

TEST_F(GUIControlsTest, AButtonReachedWhileAnotherControlIsHot)
{
    Hot() = kOther;
    Send(InputEvent::kMouseDown, Vector2f(10, 10));
    EXPECT_FALSE(Button());
    // The press takes the hot state over from kOther.
    EXPECT_EQ(kButton, Hot()); // inside the visible area the press reaches it

    Hot() = kOther;
    // The button spans x from 120 to 170 and so contains the mouse at 150, but the visible area
    // ends at 100. The press is filtered out before the button's rectangle matters.
    Send(InputEvent::kMouseDown, Vector2f(150, 10)); // inside the button, outside the visible area
    EXPECT_FALSE(Button(RectT<float>(120, 0, 50, 20)));
    EXPECT_EQ(kOther, Hot());
    EXPECT_EQ(InputEvent::kMouseDown, state->m_CurrentEvent->type);
}

TEST_F(GUIControlsTest, ADisabledButtonNeverFires)
{
    // With the focus set and a space as the character below, the key-down case would click if the
    // GUI were enabled.
    state->m_MultiFrameGUIState.m_KeyboardControl = kButton;
    // Starting hot as well as not hot shows that a disabled button neither takes the mouse nor
    // lets go of it; even a release leaves the hot control as it was.
    for (int hot : {0, kButton})
    {
        for (InputEvent::Type type : {InputEvent::kMouseDown, InputEvent::kMouseUp, InputEvent::kMouseDrag,
                                      InputEvent::kKeyDown, InputEvent::kDragPerform})
        {
            Hot() = hot;
            Send(type, Vector2f(10, 10), 32);
            state->m_OnGUIState.m_Enabled = 0;
            EXPECT_FALSE(Button()) << type;
            // The filter changes what the control sees, not the event itself, so the type stays as
            // sent and the event is not marked used.
            EXPECT_EQ(type, (int)state->m_CurrentEvent->type) << type;
            EXPECT_EQ(hot, Hot());
        }
    }
    EXPECT_EQ(0, state->m_OnGUIState.m_Changed);
}

TEST_F(GUIControlsTest, ToggleFlipsItsValueWhenClicked)
{
    for (bool value : {false, true})
    {
        state->m_OnGUIState.m_Changed = 0;
        Send(InputEvent::kMouseDown, Vector2f(10, 10));
        // The toggle keeps no value of its own. It returns the value passed in until the click
        // completes on release, then the opposite, and the caller has to store the result.
        EXPECT_EQ(value, GUIToggle(*state, RectT<float>(0, 0, 50, 20), value, content, style, kButton));
        Send(InputEvent::kMouseUp, Vector2f(10, 10));
        EXPECT_EQ(!value, GUIToggle(*state, RectT<float>(0, 0, 50, 20), value, content, style, kButton));
        EXPECT_EQ(1, state->m_OnGUIState.m_Changed);
    }
    Send(InputEvent::kRepaint, Vector2f(10, 10));
    EXPECT_TRUE(GUIToggle(*state, RectT<float>(0, 0, 50, 20), true, content, style, kButton));
}

TEST_F(GUIControlsTest, ControlsWithoutAnIDAskWithTheirHints)
{
    ObjectGUIState object;
    // The IDs are asked for between BeginOnGUI and EndOnGUI, which tie the pass to this object;
    // its entries can then be read back in call order.
    Send(InputEvent::kLayout, Vector2f(10, 10));
    state->BeginOnGUI(object);
    GUIButton(*state, RectT<float>(0, 0, 50, 20), content, style);
    GUIToggle(*state, RectT<float>(0, 0, 50, 20), false, content, style);
    state->EndOnGUI();
    ASSERT_EQ(2, object.Count());
    EXPECT_EQ(2001146706, object.GetEntry(0).hint);
    // The constant is above the largest int, so the cast makes it the negative number that the
    // entry holds.
    EXPECT_EQ((int)0x95a3a774, object.GetEntry(1).hint);
    EXPECT_FALSE(object.GetEntry(0).isKeyboard);
    EXPECT_FALSE(object.GetEntry(1).isKeyboard);
}

TEST_F(GUIControlsTest, LabelTooltipOnlyUnderTheMouseInTheVisibleArea)
{
    // Without a tooltip text in the content, the cases below could not tell a hit from a miss.
    content.m_Tooltip = UTF16String("tip");
    const struct
    {
        RectT<float> rect;
        Vector2f mouse;
        bool set;
    } cases[] = {
        {RectT<float>(0, 0, 50, 20), Vector2f(10, 10), true},
        {RectT<float>(0, 0, 50, 20), Vector2f(50, 10), false},  // right edge
        {RectT<float>(80, 0, 50, 20), Vector2f(110, 10), false}, // on the label, outside the visible area
    };
    for (const auto& c : cases)
    {
        // Drops the tooltip of the previous case; the first case sets one, and it would otherwise
        // make the second look like a hit.
        state->m_OnGUIState.EndOnGUI();
        Send(InputEvent::kRepaint, c.mouse);
        // In the last case the label spans x from 80 to 130, so the mouse at 110 is on it but
        // beyond the visible end at 100.
        GUILabel(*state, c.rect, content, style);
        EXPECT_EQ(c.set, state->m_OnGUIState.m_MouseTooltip != nullptr) << c.mouse.x;
    }
    // Only on repaint.
    state->m_OnGUIState.EndOnGUI();
    Send(InputEvent::kMouseDown, Vector2f(10, 10));
    GUILabel(*state, RectT<float>(0, 0, 50, 20), content, style);
    EXPECT_EQ(nullptr, state->m_OnGUIState.m_MouseTooltip);
}

TEST_F(GUIControlsTest, NullManagedContentIsEmpty)
{
    // Filled first, so the zeros below prove that the conversion clears old values instead of
    // leaving them in place.
    GUIContent filled;
    filled.m_Text = UTF16String("text");
    filled.m_Tooltip = UTF16String("tip");
    filled.m_Image = 12;
    LogCapture log;
    MonoGUIContentToNative(nullptr, filled);
    EXPECT_EQ(0, filled.m_Text.length);
    EXPECT_EQ(0, filled.m_Tooltip.length);
    EXPECT_EQ(0, filled.m_Image);
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ(1, log.Count("GUIContent is null. Use GUIContent.none."));
    EXPECT_EQ(kLogTypeWarning, LogTypeFromMode(log.Messages()[0].second));
    // Both calls return the same object, so a caller may use the result just until the next
    // conversion.
    EXPECT_EQ(&MonoGUIContentToTempNative(nullptr), &MonoGUIContentToTempNative(nullptr));
}

// Keyboard focus and named controls.

/// One key-down pass of an object with keyboard-focusable controls: their IDs.
std::vector<int> KeyPass(GUIState& state, ObjectGUIState& object, int count)
{
    // Sets the type directly, without Send, since key events need no mouse position here. Each
    // control gets its own hint, 700, 701 and so on, and repeated passes ask in the same order, so
    // the IDs from the first pass stay valid for comparison.
    state.m_CurrentEvent->type = InputEvent::kKeyDown;
    state.BeginOnGUI(object);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(state.GetControlID(700 + i, 1));
    state.EndOnGUI();
    return ids;
}

TEST_F(GUIControlsTest, TabOrderWithinAndAcrossScripts)
{
    ObjectGUIState first, second;
    std::vector<IDList*> lists{&first, &second};
    // A reference, so the changes that CycleKeyboardFocus makes can be read here directly.
    // GetNextKeyboardControlID merely returns the ID and leaves the focus alone.
    int& focus = state->m_MultiFrameGUIState.m_KeyboardControl;
    // No focus: forward the first control of the first script, backward the last of the last.
    const std::vector<int> a = KeyPass(*state, first, 3);
    const std::vector<int> b = KeyPass(*state, second, 2);
    EXPECT_EQ(a[0], state->GetNextKeyboardControlID(lists, true));
    EXPECT_EQ(b[1], state->GetNextKeyboardControlID(lists, false));

    // Focus on the middle control: tab gives the next, shift-tab the previous.
    focus = a[1];
    // The passes run again after the focus has moved, so the lists are filled with the new focus
    // in place before the order is asked for.
    KeyPass(*state, first, 3);
    KeyPass(*state, second, 2);
    EXPECT_EQ(a[2], state->GetNextKeyboardControlID(lists, true));
    EXPECT_EQ(a[0], state->GetNextKeyboardControlID(lists, false));

    // Focus on the first script's last control: tab moves to the second script.
    focus = a[2];
    KeyPass(*state, first, 3);
    KeyPass(*state, second, 2);
    state->CycleKeyboardFocus(lists, true);
    EXPECT_EQ(b[0], focus);

    // Within one script focus wraps around.
    std::vector<IDList*> one{&first};
    // With a single list there is no other script to go to: forward from a[2] comes back to a[0],
    // and backward from there to a[2].
    focus = a[2];
    KeyPass(*state, first, 3);
    state->CycleKeyboardFocus(one, true);
    EXPECT_EQ(a[0], focus);
    KeyPass(*state, first, 3);
    state->CycleKeyboardFocus(one, false);
    EXPECT_EQ(a[2], focus);
}

TEST_F(GUIControlsTest, NamesOfFocusedControls)
{
    MultiFrameGUIState& lasting = state->m_MultiFrameGUIState;
    EXPECT_EQ("", state->GetNameOfFocusedControl()); // no list yet
    lasting.AddNamedControl("ok", 10, nullptr);
    // Control 10 is renamed, which removes "ok" and frees that name for the controls below.
    lasting.AddNamedControl("go", 10, nullptr); // a control has one name
    EXPECT_EQ(nullptr, lasting.GetControlNamed("ok"));
    lasting.AddNamedControl("ok", 11, nullptr);
    lasting.AddNamedControl("ok", 12, nullptr); // the name moves
    EXPECT_EQ(12, state->GetIDOfNamedControl("ok"));

    lasting.m_KeyboardControl = 10;
    EXPECT_EQ("go", state->GetNameOfFocusedControl());
    lasting.m_KeyboardControl = 11;
    // "ok" has moved from 11 to 12, so 11 has no name left and the result is empty.
    EXPECT_EQ("", state->GetNameOfFocusedControl());

    state->FocusKeyboardControl("ok");
    EXPECT_EQ(12, lasting.m_KeyboardControl);
    state->FocusKeyboardControl("nothing");
    // An unknown name does not keep the old focus; it clears it to 0.
    EXPECT_EQ(0, lasting.m_KeyboardControl);

    lasting.ClearNamedControls();
    EXPECT_EQ(0, state->GetIDOfNamedControl("go"));
}

TEST_F(GUIControlsTest, FocusingANameGivenInAWindowFocusesTheWindow)
{
    Send(InputEvent::kLayout, Vector2f(0, 0));
    GUIContent title;
    IMGUI::DoWindow(*state, 3, RectT<float>(0, 0, 10, 10), nullptr, title, nullptr, nullptr, false, false);
    IMGUI::DoWindow(*state, 4, RectT<float>(0, 0, 10, 10), nullptr, title, nullptr, nullptr, false, false);
    IMGUI::GUIWindowState& windows = *state->m_MultiFrameGUIState.m_Windows;

    // A name given while window 4's function runs remembers the window.
    ObjectGUIState object;
    // Set by hand in place of running window 4's function. It must be in place when the ID is
    // asked for, because that is when the pending name is stored together with the current window.
    windows.m_CurrentWindow = windows.GetWindow(4);
    state->BeginOnGUI(object);
    state->m_OnGUIState.SetNameOfNextKeyboardControl("field");
    const int id = state->GetControlID(1, 1);
    state->EndOnGUI();
    windows.m_CurrentWindow = nullptr;
    EXPECT_EQ(4, state->m_MultiFrameGUIState.GetControlNamed("field")->windowID);

    // Focus starts on the other window, so the change to 4 below can come just from the name
    // lookup.
    windows.m_FocusedWindow = 3;
    state->FocusKeyboardControl("field");
    EXPECT_EQ(id, state->m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_EQ(4, windows.m_FocusedWindow);
    EXPECT_EQ(4, IMGUI::GetFocusedWindow(*state)->m_ID);
    state->FocusKeyboardControl("unknown");
    // An unknown name takes the focus away from the window as well, not just from the control.
    EXPECT_EQ(-1, windows.m_FocusedWindow);
}
}
