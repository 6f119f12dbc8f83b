// The immediate-mode GUI calls as scripts make them, with the scripting
// runtime started: the registration order, the event's fields, copies and
// disposal, the null-reference rule over every instance call, the event queue
// and the types an event has on its display's GUI state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/ScriptingBindings/IMGUI/Tests/IMGUICalls/IMGUICallTestSupport.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"

void RegisterModuleICalls_IMGUI();

namespace
{
std::string EventCall(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("IMGUICalls", "Calls", method, arguments);
}

typedef GUIStateCallTest EventCallTest;

TEST(IMGUICallRegistration, RegistersEveryCallOnceInTheTablesOrder)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> names = registrationtests::RecordRegistration(&RegisterModuleICalls_IMGUI);
    // 32 Event, 35 GUI, 3 GUILayoutUtility, 1 GUISettings, 7 GUIStyleState, 53 GUIStyle, 21 GUIUtility and
    // 14 GUIClip calls.
    ASSERT_EQ(166u, names.size());
    EXPECT_EQ("OrvelEngine.Event::Init", names[0]);
    EXPECT_EQ("OrvelEngine.Event::InitPtr", names[3]);
    EXPECT_EQ("OrvelEngine.Event::get_rawType", names[4]);
    EXPECT_EQ("OrvelEngine.Event::get_keyCode", names[24]);
    EXPECT_EQ("OrvelEngine.Event::GetEventCount", names[31]);
    EXPECT_EQ("OrvelEngine.GUI::INTERNAL_get_color", names[32]);
    EXPECT_EQ("OrvelEngine.GUI::INTERNAL_CALL_DoLabel", names[47]);
    EXPECT_EQ("OrvelEngine.GUI::INTERNAL_CALL_DoModalWindow", names[58]);
    EXPECT_EQ("OrvelEngine.GUI::Internal_EndWindows", names[66]);
    EXPECT_EQ("OrvelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect", names[67]);
    EXPECT_EQ("OrvelEngine.GUILayoutUtility::INTERNAL_CALL_GetWindowsBounds", names[69]);
    EXPECT_EQ("OrvelEngine.GUISettings::Internal_GetCursorFlashSpeed", names[70]);
    EXPECT_EQ("OrvelEngine.GUIStyleState::Init", names[71]);
    EXPECT_EQ("OrvelEngine.GUIStyleState::INTERNAL_set_textColor", names[77]);
    EXPECT_EQ("OrvelEngine.GUIStyle::Init", names[78]);
    EXPECT_EQ("OrvelEngine.GUIStyle::get_name", names[81]);
    EXPECT_EQ("OrvelEngine.GUIStyle::AssignRectOffset", names[86]);
    EXPECT_EQ("OrvelEngine.GUIStyle::Internal_GetLineHeight", names[107]);
    EXPECT_EQ("OrvelEngine.GUIStyle::Internal_Draw", names[117]);
    EXPECT_EQ("OrvelEngine.GUIStyle::SetDefaultFont", names[123]);
    EXPECT_EQ("OrvelEngine.GUIStyle::Internal_CalcMinMaxWidth", names[130]);
    EXPECT_EQ("OrvelEngine.GUIUtility::Internal_GetPixelsPerPoint", names[131]);
    EXPECT_EQ("OrvelEngine.GUIUtility::set_textFieldInput", names[151]);
    EXPECT_EQ("OrvelEngine.GUIClip::INTERNAL_CALL_Push", names[152]);
    EXPECT_EQ("OrvelEngine.GUIClip::Internal_GetAbsoluteMousePosition", names[165]);
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(names[i])) << names[i];
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(names[j], names[i]);
    }
}

// A new event is empty ("" for its command name); the key code keeps its low
// 16 bits; a null command name reads back as ""; Use marks the event used.
TEST_F(EventCallTest, FieldsRoundTripThroughTheNativeEvent)
{
    EXPECT_EQ("Ignore 1 0 [] True | 9029 3,4 -1,2.5 2 Shift, Alt True 0.5 3 q Copy 2 KeyDown True [] Used",
              EventCall("Fields"));
}

// Every named key code has its managed name; a code without a name reads as its number.
TEST_F(EventCallTest, KeyCodesHaveTheirNames)
{
    EXPECT_EQ("479 Backspace Alpha0 At LeftBracket Z Delete World0 World95 Keypad0 KeypadEquals Insert PageDown F15 "
              "Numlock LeftCommand Undo Mouse0 Mouse6 JoystickButton0 JoystickButton19 Joystick1Button0 "
              "Joystick1Button19 Joystick11Button19 570",
              EventCall("KeyCodes"));
}

TEST_F(EventCallTest, CopiesAreIndependentAndCopyingADisposedEventRaises)
{
    EXPECT_EQ("Paste 1 Cut 4 | NullReferenceException: GetRef | NullReferenceException: GetRef", EventCall("Copy"));
}

TEST_F(EventCallTest, CleanupIsHarmlessTwiceAndWithoutANativeEvent)
{
    EXPECT_EQ("ok ok", EventCall("CleanupTwice"));
    EXPECT_EQ("1048576", EventCall("LongCommandName"));
}

// Each collection ends while the runtime's finalizer thread frees the events
// the one before found.
TEST_F(EventCallTest, EventsLeftToTheCollectorAreFreedWhileScriptsAllocate)
{
    EXPECT_EQ("104857600", EventCall("FinalizedWhileAllocating"));
}

TEST_F(EventCallTest, EveryInstanceCallOnANullOrDisposedEventRaisesGetRef)
{
    EXPECT_EQ("", EventCall("CallsWithoutGetRef"));
    EXPECT_EQ(26, *static_cast<int*>(mono_object_unbox(InvokeStatic("IMGUICalls", "Calls", "CallCount"))));
}

TEST_F(EventCallTest, PopEventMovesTheOldestQueuedEventAndLeavesTheEventAloneWhenEmpty)
{
    EXPECT_EQ("0 False 7 Ignore", EventCall("Pop"));

    InputEvent queued;
    queued.type = InputEvent::kMouseDown;
    queued.button = 1;
    queued.SetCommandString("X");
    GetGUIEventManager().QueueEvent(queued);
    MonoObject* target = InvokeStatic("IMGUICalls", "Calls", "NewEvent");
    const uint32_t pin = mono_gchandle_new(target, true);
    EXPECT_EQ("1 True 0 MouseDown 1 X", EventCall("PopInto", {target}));
    InvokeStatic("IMGUICalls", "Calls", "Dispose", {target});
    mono_gchandle_free(pin);
}

// type filters through the event's own display state; rawType keeps the stored type.
TEST_F(EventCallTest, TypeIsFilteredByTheEventsDisplayState)
{
    GUIState& display1 = GetSpecificGUIState(1);
    const int enabled = display1.m_OnGUIState.m_Enabled;
    display1.m_OnGUIState.m_Enabled = 0;
    int display = 1, control = 3;
    EXPECT_EQ("Ignore MouseDown Ignore", EventCall("Types", {&display, &control}));
    display1.m_OnGUIState.m_Enabled = enabled;
    display1.m_ClipState.m_Enabled = 1;
    EXPECT_EQ("MouseDown MouseDown MouseDown", EventCall("Types", {&display, &control}));
}

// Setting an event on a display makes the managed master event current and
// copies the event into it.
TEST_F(EventCallTest, SetEventCopiesIntoTheManagedMasterEvent)
{
    InputEvent event;
    event.type = InputEvent::kMouseUp;
    event.button = 2;
    event.displayIndex = 0;
    GUIState& state = GetSpecificGUIState(0);
    state.SetEvent(event);
    EXPECT_EQ("2 0 MouseUp", InvokeStaticString("IMGUICalls", "Current", "Describe"));
    EXPECT_EQ(2, state.m_CurrentEvent->button);
}

TEST_F(EventCallTest, LayoutAndSettingsCalls)
{
    EXPECT_EQ("2 0 0", EventCall("Layout"));
}
}
