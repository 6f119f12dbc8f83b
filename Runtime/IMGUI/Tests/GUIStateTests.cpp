/*
 * Drives GUIState through OnGUI passes and checks the fields they leave behind. A pass sets the
 * event type, opens an ObjectGUIState with BeginOnGUI, asks for control IDs by hint and closes
 * with EndOnGUI; the object keeps its list, so several passes on one object show what carries
 * over. New IDs come from a counter in the eternal state, which the displays share. Further tests
 * move keyboard state and pushed states in and out of a display's state and fill the display index
 * stack. The last test has no fixture, because it needs the display table to start empty.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/NamedKeyControlList.h"
#include "Runtime/IMGUI/Tests/GUITestSupport.h"

namespace
{
// The hints differ from each other, so a request in a pass can match the list entry of just one
// control.
enum
{
    kHintA = 100,
    kHintB = 200,
    kHintC = 300,
    kHintD = 400,
    kHintE = 500
};

/// One OnGUI pass of the object with the event type: the IDs for the hints.
std::vector<int> Pass(GUIState& state, ObjectGUIState& object, InputEvent::Type type, std::vector<int> hints,
                      int focusType = 0)
{
    // The type is set before BeginOnGUI so that the opening of the pass and its ID requests run
    // under the same event.
    state.m_CurrentEvent->type = type;
    state.BeginOnGUI(object);
    std::vector<int> ids;
    for (int hint : hints)
        ids.push_back(state.GetControlID(hint, focusType));
    state.EndOnGUI();
    return ids;
}

// A request is matched to the list by its hint, searching onward from the last match, not by its
// position in the call sequence. If layout gives A, B, C the IDs n, n+1, n+2, a later pass that
// asks for A and C must get n and n+2.
TEST_F(GUIStateTest, ControlIDsMatchHintsAcrossPasses)
{
    ObjectGUIState object;
    const std::vector<int> layout = Pass(*state, object, InputEvent::kLayout, {kHintA, kHintB, kHintC});
    // On an empty list each request appends an entry, and the counter moves by one for each, so
    // the three IDs are consecutive.
    EXPECT_EQ(layout[0] + 1, layout[1]);
    EXPECT_EQ(layout[1] + 1, layout[2]);

    // B skipped in the event pass: A and C keep their IDs.
    const std::vector<int> event = Pass(*state, object, InputEvent::kMouseDown, {kHintA, kHintC});
    EXPECT_EQ(layout[0], event[0]);
    EXPECT_EQ(layout[2], event[1]);

    // One more control at the end: only it is new.
    const int before = object.Count();
    const std::vector<int> more = Pass(*state, object, InputEvent::kRepaint, {kHintA, kHintB, kHintC, kHintD});
    // D's request comes last, after A, B and C have matched, so the first three IDs repeat and the
    // list grows by exactly one entry.
    EXPECT_EQ(std::vector<int>(layout.begin(), layout.end()), std::vector<int>(more.begin(), more.begin() + 3));
    EXPECT_EQ(before + 1, object.Count());
    EXPECT_GT(more[3], layout[2]);

    // A new hint between known ones gets a new ID; the following ones keep theirs.
    const std::vector<int> between = Pass(*state, object, InputEvent::kRepaint, {kHintA, kHintE, kHintB, kHintC});
    EXPECT_EQ(layout[0], between[0]);
    // The counter does not go back, so E's ID must lie above D's, which was the highest handed out
    // on this object so far.
    EXPECT_GT(between[1], more[3]);
    // The search went past B and C when E was appended, so they are found again
    // only in the next pass; what matters is that an unchanged sequence is stable.
    const std::vector<int> again = Pass(*state, object, InputEvent::kRepaint, {kHintA, kHintE, kHintB, kHintC});
    const std::vector<int> third = Pass(*state, object, InputEvent::kRepaint, {kHintA, kHintE, kHintB, kHintC});
    // The second and third runs of the A, E, B, C sequence are compared, not the first, because
    // the first one still changes the list.
    EXPECT_EQ(again, third);
}

// A used event must leave no trace: the entry count, the shared ID counter and the search position
// all have to be the same as before the requests.
TEST_F(GUIStateTest, UsedEventsGetMinusOneAndLeaveTheListAlone)
{
    ObjectGUIState object;
    Pass(*state, object, InputEvent::kLayout, {kHintA, kHintB});
    const int count = object.Count();
    const int next = state->m_EternalGUIState->m_NextControlID;
    event().type = InputEvent::kUsed;
    state->BeginOnGUI(object);
    EXPECT_EQ(-1, state->GetControlID(kHintA, 1));
    // D is not in the list, so in another kind of event this request would append an entry. The
    // overload that takes a rectangle must hold back as well.
    EXPECT_EQ(-1, state->GetControlID(kHintD, 1, RectT<float>(1, 2, 3, 4)));
    state->EndOnGUI();
    EXPECT_EQ(count, object.Count());
    EXPECT_EQ(next, state->m_EternalGUIState->m_NextControlID);
    // Neither request moved the search on, although A is in the list and could have matched.
    EXPECT_EQ(0, object.GetSearchIndex());
}

// With no object open there is no list to match against, so asking twice for the same hint gives
// two different IDs: first, then first + 1, then first + 2 for the other hint.
TEST_F(GUIStateTest, OutsideOnGUIIDsComeFromTheEternalCounter)
{
    const int first = state->GetControlID(kHintA, 0);
    EXPECT_EQ(first + 1, state->GetControlID(kHintA, 0));
    EXPECT_EQ(first + 2, state->GetControlID(kHintB, 1, RectT<float>()));
}

TEST_F(GUIStateTest, FocusTypesThatTakeKeyboardFocus)
{
    // Focus types 0 and 2 do not take the keyboard; the other values tried do, the out-of-range -1
    // included.
    const struct
    {
        int focusType;
        bool keyboard;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, true}, {5, true}, {-1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.keyboard, IDList::ShouldBeKeyboardControl(c.focusType)) << c.focusType;

    ObjectGUIState object;
    const std::vector<int> keyboard = Pass(*state, object, InputEvent::kLayout, {kHintA}, 1);
    // A is asked for again as a passive control on the same object, yet the ID it got in the first
    // pass must stay focusable. B is new in this pass and has been passive from the start.
    const std::vector<int> passive = Pass(*state, object, InputEvent::kLayout, {kHintA, kHintB}, 0);
    EXPECT_TRUE(object.CanHaveKeyboardFocus(keyboard[0]));
    EXPECT_FALSE(object.CanHaveKeyboardFocus(passive[1]));
    // An ID that is not in the list counts as not focusable.
    EXPECT_FALSE(object.CanHaveKeyboardFocus(12345));
}

// Both controls pass the same rectangle in both passes, so a difference in what is stored can come
// only from the event type or the focus type.
TEST_F(GUIStateTest, RectanglesAreStoredOnlyForKeyboardControlsOutsideLayout)
{
    ObjectGUIState object;
    const RectT<float> rect(1, 2, 3, 4);
    event().type = InputEvent::kLayout;
    state->BeginOnGUI(object);
    const int id = state->GetControlID(kHintA, 1, rect);
    const int plain = state->GetControlID(kHintB, 0, rect);
    state->EndOnGUI();
    RectT<float> out;
    // The layout pass creates the entry but leaves it without a rectangle, so the lookup reports
    // failure.
    EXPECT_FALSE(object.GetRectOfControl(id, out));

    event().type = InputEvent::kRepaint;
    state->BeginOnGUI(object);
    EXPECT_EQ(id, state->GetControlID(kHintA, 1, rect));
    EXPECT_EQ(plain, state->GetControlID(kHintB, 0, rect));
    state->EndOnGUI();
    // This is an assertion that stops the test, since out holds nothing worth comparing when the
    // lookup fails.
    ASSERT_TRUE(object.GetRectOfControl(id, out));
    EXPECT_EQ(rect, out);
    EXPECT_FALSE(object.GetRectOfControl(plain, out));
}

// A key-down pass notes the neighbours of the focused control while the IDs are requested. With B
// focused among A, B, C, D, it records A as first and previous, C as next and D as last.
TEST_F(GUIStateTest, KeyDownPassRecordsTheTabOrder)
{
    ObjectGUIState object;
    const std::vector<int> ids = Pass(*state, object, InputEvent::kLayout, {kHintA, kHintB, kHintC, kHintD}, 1);
    // The focus must be in place before the key-down pass, because previous and next are worked
    // out relative to it.
    state->m_MultiFrameGUIState.m_KeyboardControl = ids[1];
    Pass(*state, object, InputEvent::kKeyDown, {kHintA, kHintB, kHintC, kHintD}, 1);
    EXPECT_EQ(ids[0], object.m_FirstKeyControl);
    EXPECT_EQ(ids[0], object.m_PreviousKeyControl);
    EXPECT_EQ(ids[2], object.m_NextKeyControl);
    EXPECT_EQ(ids[3], object.m_LastKeyControl);
    EXPECT_TRUE(object.m_HasKeyboardControl);
    EXPECT_EQ(3, object.m_TabSearchState);

    std::vector<IDList*> lists{&object};
    state->CycleKeyboardFocus(lists, true);
    EXPECT_EQ(ids[2], state->m_MultiFrameGUIState.m_KeyboardControl);
    // The focus is now on C, so the neighbours are recorded afresh before cycling backwards; the
    // previous control is then B.
    Pass(*state, object, InputEvent::kKeyDown, {kHintA, kHintB, kHintC, kHintD}, 1);
    state->CycleKeyboardFocus(lists, false);
    EXPECT_EQ(ids[1], state->m_MultiFrameGUIState.m_KeyboardControl);
}

TEST_F(GUIStateTest, PendingNameGoesToTheNextFocusableRequest)
{
    ObjectGUIState object;
    event().type = InputEvent::kLayout;
    state->BeginOnGUI(object);
    state->m_OnGUIState.SetNameOfNextKeyboardControl("field");
    state->GetControlID(kHintA, 2); // passive: the name stays pending
    ASSERT_NE(nullptr, state->m_OnGUIState.m_NameOfNextKeyboardControl);
    // A name that no control carries yet gives 0, which differs from the -1 found further down for
    // a control named during a used event.
    EXPECT_EQ(0, state->GetIDOfNamedControl("field"));
    // Focus type 0 takes the pending name although ShouldBeKeyboardControl says no to it, so
    // naming and keyboard focus follow different rules. Type 2 above was passed over.
    const int id = state->GetControlID(kHintB, 0);
    EXPECT_EQ(nullptr, state->m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ(id, state->GetIDOfNamedControl("field"));
    // No window was begun in this pass, and the entry carries -1 as its window.
    EXPECT_EQ(-1, state->m_MultiFrameGUIState.GetControlNamed("field")->windowID);

    // Also named when the ID is -1 (a used event).
    event().type = InputEvent::kUsed;
    state->m_OnGUIState.SetNameOfNextKeyboardControl("other");
    EXPECT_EQ(-1, state->GetControlID(kHintC, 1));
    // The name is stored with the ID as handed out, so the lookup gives -1 and not the 0 of an
    // unknown name.
    EXPECT_EQ(-1, state->GetIDOfNamedControl("other"));
    state->EndOnGUI();
}

TEST_F(GUIStateTest, BeginOnGUIResetsThePerCallStateButKeepsTheKeyboardFlag)
{
    ObjectGUIState object;
    // Each field is set to something other than its reset value, so that a field BeginOnGUI forgot
    // would show up below.
    state->m_OnGUIState.m_Depth = 7;
    state->m_OnGUIState.m_Enabled = 0;
    state->m_OnGUIState.m_Changed = 1;
    state->m_OnGUIState.m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    state->m_OnGUIState.m_ShowKeyboardControl = 0;
    state->BeginOnGUI(object);
    EXPECT_EQ(1, state->m_OnGUIState.m_Depth);
    EXPECT_EQ(1, state->m_OnGUIState.m_Enabled);
    EXPECT_EQ(0, state->m_OnGUIState.m_Changed);
    EXPECT_EQ(1.0f, state->m_OnGUIState.m_Color.r);
    EXPECT_EQ(0, state->m_OnGUIState.m_ShowKeyboardControl);
    // m_OnGUIDepth goes up with BeginOnGUI and back down with EndOnGUI; it is separate from the
    // m_Depth that was reset above.
    EXPECT_EQ(1, state->m_OnGUIDepth);
    EXPECT_EQ(&object, state->m_ObjectGUIState);
    // The tooltip is set inside the pass to show that EndOnGUI drops it and does not carry it into
    // the next one.
    state->m_OnGUIState.SetMouseTooltip(UTF16String("tip"));
    state->EndOnGUI();
    EXPECT_EQ(nullptr, state->m_OnGUIState.m_MouseTooltip);
    EXPECT_EQ(nullptr, state->m_ObjectGUIState);
    EXPECT_EQ(0, state->m_OnGUIDepth);
}

// GetGUIState follows the top of the stack and falls back to display 0 when the stack is empty,
// which gStackPtr marks with -1.
TEST_F(GUIStateTest, DisplayIndexStack)
{
    InitGUIState(3);
    EXPECT_EQ(0, GetGUIStateCurrentDisplayIndex());
    EXPECT_EQ(state, &GetGUIState());
    GUIStatePushDisplayIndex(3);
    EXPECT_EQ(3, GetGUIStateCurrentDisplayIndex());
    EXPECT_EQ(&GetSpecificGUIState(3), &GetGUIState());
    // Each display has its own GUIState, but they point to the same eternal state, so control IDs
    // run on across displays.
    EXPECT_EQ(state->m_EternalGUIState, GetGUIState().m_EternalGUIState);
    EXPECT_EQ(3, GUIStatePopDisplayIndex());
    EXPECT_EQ(0, GUIStatePopDisplayIndex()); // empty: nothing popped
    EXPECT_EQ(-1, gStackPtr);

    LogCapture log;
    // The modulo keeps the pushed indices inside the display table even if the stack is deeper
    // than the table is long.
    for (int i = 0; i < kGUIDisplayIndexStackSize; ++i)
        GUIStatePushDisplayIndex(i % kMaxGUIDisplays);
    EXPECT_TRUE(log.Messages().empty());
    GUIStatePushDisplayIndex(5); // full: logged and ignored
    EXPECT_EQ(1u, log.Messages().size());
    EXPECT_EQ(kGUIDisplayIndexStackSize - 1, gStackPtr);
    // The rejected push of 5 leaves the top as it was, which is the index pushed last in the loop.
    EXPECT_EQ((kGUIDisplayIndexStackSize - 1) % kMaxGUIDisplays, GetGUIStateCurrentDisplayIndex());
    CleanupGUIState(3);
}

TEST_F(GUIStateTest, IsUserActive)
{
    for (int type = 0; type <= 16; ++type)
    {
        const bool expected = type == 0 || type == 3 || type == 4 || type == 6 || type == 14 || type == 16;
        EXPECT_EQ(expected, IsUserActive(type)) << type;
    }
}

// Loading hands the keyboard part to the state and saving takes it back. The window record and the
// name list change hands as pointers, so after the save the state must hold null for both;
// otherwise two holders would refer to the same record.
TEST_F(GUIStateTest, KeyboardStateLoadsAndSavesTheLastingPart)
{
    GUIKeyboardState keyboard;
    keyboard.m_KeyboardControl = 42;
    keyboard.m_ShowKeyboardControl = 0;
    // Made as the GUI makes its records, under the GUI's label.
    keyboard.m_Windows = new (ORVEL_MALLOC_ALIGNED(kMemEditorGui, sizeof(IMGUI::GUIWindowState), 16))
        IMGUI::GUIWindowState();
    // The address is kept to prove that the same record travels there and back, not a copy of it.
    IMGUI::GUIWindowState* windows = keyboard.m_Windows;
    keyboard.LoadIntoGUIState(*state);
    EXPECT_EQ(42, state->m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_EQ(0, state->m_OnGUIState.m_ShowKeyboardControl);
    EXPECT_EQ(windows, state->m_MultiFrameGUIState.m_Windows);

    state->m_MultiFrameGUIState.m_KeyboardControl = 7;
    // The name list comes into being while the state is loaded, so the save has to carry back
    // something the keyboard object did not have before.
    state->m_MultiFrameGUIState.AddNamedControl("n", 7, nullptr);
    keyboard.SaveFromGUIState(*state);
    EXPECT_EQ(7, keyboard.m_KeyboardControl);
    EXPECT_EQ(windows, keyboard.m_Windows);
    EXPECT_NE(nullptr, keyboard.m_NamedKeyControlList);
    EXPECT_EQ(nullptr, state->m_MultiFrameGUIState.m_Windows);
    EXPECT_EQ(nullptr, state->m_MultiFrameGUIState.m_NamedKeyControlList);
    keyboard.Reset();
    EXPECT_EQ(0, keyboard.m_KeyboardControl);
    EXPECT_EQ(nullptr, keyboard.m_Windows);
    EXPECT_EQ(nullptr, keyboard.m_NamedKeyControlList);
}

TEST_F(GUIStateTest, PushedStatesTakeEverythingAndGiveItBack)
{
    state->m_MultiFrameGUIState.m_KeyboardControl = 9;
    state->m_MultiFrameGUIState.AddNamedControl("n", 9, nullptr);
    state->m_OnGUIState.m_Depth = 4;
    state->m_OnGUIState.SetNameOfNextKeyboardControl("pending");
    event().type = InputEvent::kMouseDown;
    event().mousePosition = Vector2f(3, 4);

    // Pushing moves the name list and the pending name out of the display's state, copies the
    // event into m_BackupEvent and goes on sharing the eternal state.
    GUIState* pushed = GUIState::GetPushState(0);
    EXPECT_EQ(9, pushed->m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_NE(nullptr, pushed->m_MultiFrameGUIState.m_NamedKeyControlList);
    EXPECT_EQ(nullptr, state->m_MultiFrameGUIState.m_NamedKeyControlList);
    EXPECT_STREQ("pending", pushed->m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ(nullptr, state->m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ(InputEvent::kMouseDown, pushed->m_BackupEvent.type);
    EXPECT_EQ(state->m_EternalGUIState, pushed->m_EternalGUIState);

    event().type = InputEvent::kRepaint; // the display's event changes meanwhile
    // The pushed state is deleted here, so from now on the checks may look only at the display's
    // own state.
    GUIState::PopAndDelete(pushed);
    EXPECT_EQ(9, state->m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_EQ(9, state->GetIDOfNamedControl("n"));
    EXPECT_EQ(4, state->m_OnGUIState.m_Depth);
    EXPECT_STREQ("pending", state->m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ(InputEvent::kMouseDown, event().type); // the saved event is back
    EXPECT_EQ(Vector2f(3, 4), event().mousePosition);
}

TEST(NamedKeyControlListTest, AControlHasOneName)
{
    IMGUI::NamedKeyControlList list;
    list.AddNamedControl("b", 5, -1);
    list.AddNamedControl("a", 5, 2);
    // Control 5 was first called "b"; naming it "a" removes the older entry, so a lookup by the
    // old name finds nothing.
    EXPECT_EQ(nullptr, list.GetControlNamed("b"));
    EXPECT_EQ("a", list.GetNameOfControl(5));
    EXPECT_EQ(2, list.GetControlNamed("a")->windowID);
    EXPECT_EQ("", list.GetNameOfControl(6));
}
}

// A caller that asks for a display's state before the GUI manager made it gets
// a state of that display (it crashed on the empty table entry), and the
// manager's own start-up keeps that state rather than making a second one.
TEST(GUIStateBeforeTheManager, AStateAskedForFirstIsMadeAndKept)
{
    // The test means something only if no state exists for these displays yet, so it stops at once
    // when an earlier test left one behind.
    ASSERT_EQ(nullptr, gGUIState[0]);
    ASSERT_EQ(nullptr, gGUIState[2]);
    GUIState& first = GetGUIState(); // display 0: the stack is empty
    EXPECT_EQ(&first, gGUIState[0]);
    EXPECT_EQ(0, first.m_DisplayIndex);
    ASSERT_NE(nullptr, first.m_CurrentEvent);
    EXPECT_EQ(&GetEternalGUIState(), first.m_EternalGUIState);
    EXPECT_EQ(&first, &GetSpecificGUIState(-4)) << "an index outside the table is display 0's";

    GUIState& second = GetSpecificGUIState(2);
    EXPECT_EQ(2, second.m_DisplayIndex);
    // The state made on demand comes with its own event, already marked with the display it
    // belongs to.
    EXPECT_EQ(2, second.m_CurrentEvent->displayIndex);
    InitGUIState(2);
    EXPECT_EQ(&second, gGUIState[2]) << "the manager's start-up keeps the state";
    EXPECT_EQ(&second, &GetSpecificGUIState(2));

    // The displays are cleaned up before the global part they share, and their table entries must
    // be null again, as this test demanded at its start.
    CleanupGUIState(2);
    CleanupGUIState(0);
    CleanupGlobalGUIState();
    EXPECT_EQ(nullptr, gGUIState[0]);
    EXPECT_EQ(nullptr, gGUIState[2]);
}
