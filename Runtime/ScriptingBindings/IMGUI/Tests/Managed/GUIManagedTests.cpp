#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/ScriptingBindings/IMGUI/Tests/Managed/GUIRepaintTarget.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"

// One OnGUI call with the scripting runtime started: the managed begin and end
// calls, and the two ways an exception leaves OnGUI.

namespace
{
MonoClass* Fixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_GUI_TEST_SCRIPTS, "GUIFixtures", name);
}

/// Every logged message with its mode and object.
struct Logged
{
    std::string text;
    int mode;
    int instanceID;
};
std::vector<Logged>& LoggedMessages()
{
    static std::vector<Logged> messages;
    return messages;
}
void Record(const std::string& text, int, const char*, int, int mode, int instanceID, int, CppLogCallback)
{
    // The test process has no built-in font, and every text measured or drawn says so.
    if (text.find("Couldn't load default font") == 0)
        return;
    LoggedMessages().push_back(Logged{text, mode, instanceID});
}

class GUIManagedTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        ASSERT_NE(nullptr, Fixture("Journal"));
        GUIManager::InitGUIManager();
        TakeFixtureJournal(Fixture("Journal"));
        LoggedMessages().clear();
    }
    void TearDown() override
    {
        UnregisterLogToConsole(Record);
        GUIManager::CleanupGUIManager();
        ScriptComponentTest::TearDown();
    }
    DizoDadurized& Behaviour(const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(Fixture(className));
        EXPECT_NE(nullptr, script);
        m_Scripts.push_back(script);
        GameObject& go = NewGameObject(className);
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        return *behaviour;
    }
    /// One event of an OnGUI that uses the layout, as the GUI manager runs it:
    /// the event made current through the managed master event, then the call.
    bool RunOnGUI(DizoDadurized& behaviour, int type)
    {
        InputEvent event;
        event.Init(0);
        event.type = type;
        GetSpecificGUIState(0).SetEvent(event);
        ScriptingMethodMono onGUI = {mono_class_get_method_from_name(behaviour.GetClass(), "OnGUI", 0), true};
        EXPECT_FALSE(onGUI.IsNull());
        RegisterLogToConsole(Record);
        const bool used = DizoDadurizedDoGUI(0, behaviour.GetObjectGUIState(), 1, 0, onGUI,
                                             PPtr<DizoDadurized>(&behaviour));
        UnregisterLogToConsole(Record);
        return used;
    }
    /// One OnGUI call of the behaviour on display 0 during a mouse down.
    bool CallOnGUI(DizoDadurized& behaviour)
    {
        GUIState& state = GetSpecificGUIState(0);
        state.m_CurrentEvent->type = InputEvent::kMouseDown;
        state.m_CurrentEvent->mousePosition = Vector2f(4, 5);
        ScriptingMethodMono onGUI = {mono_class_get_method_from_name(behaviour.GetClass(), "OnGUI", 0), true};
        EXPECT_FALSE(onGUI.IsNull());
        RegisterLogToConsole(Record);
        const bool used = DizoDadurizedDoGUI(0, behaviour.GetObjectGUIState(), 1, 0, onGUI,
                                             PPtr<DizoDadurized>(&behaviour));
        UnregisterLogToConsole(Record);
        return used;
    }
};

TEST_F(GUIManagedTest, OnGUIIsBracketedByBeginAndEnd)
{
    DizoDadurized& calm = Behaviour("Calm");
    EXPECT_FALSE(CallOnGUI(calm));
    EXPECT_EQ("begin 0 1;OnGUI;end 1;", TakeFixtureJournal(Fixture("Journal")));
    GUIState& state = GetSpecificGUIState(0);
    EXPECT_EQ(0, state.m_ClipState.GetCount());
    EXPECT_EQ(0, state.m_OnGUIDepth);
    EXPECT_EQ(Vector2f(4, 5), state.m_CurrentEvent->mousePosition);
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(GUIManagedTest, AnExceptionTheGUIAcceptsIsNotLogged)
{
    DizoDadurized& early = Behaviour("LeavesEarly");
    EXPECT_FALSE(CallOnGUI(early));
    EXPECT_EQ("begin 0 1;from exception;", TakeFixtureJournal(Fixture("Journal")));
    EXPECT_TRUE(LoggedMessages().empty());
    GUIState& state = GetSpecificGUIState(0);
    EXPECT_EQ(0, state.m_ClipState.GetCount());
    EXPECT_EQ(0, state.m_OnGUIDepth);
}

TEST_F(GUIManagedTest, OtherExceptionsAreLoggedAgainstTheBehaviour)
{
    DizoDadurized& broken = Behaviour("Throws");
    EXPECT_FALSE(CallOnGUI(broken));
    EXPECT_EQ("begin 0 1;from exception;", TakeFixtureJournal(Fixture("Journal")));
    ASSERT_EQ(1u, LoggedMessages().size());
    EXPECT_NE(std::string::npos, LoggedMessages()[0].text.find("broken GUI"));
    EXPECT_EQ(broken.GetInstanceID(), LoggedMessages()[0].instanceID);
    EXPECT_EQ(0, GetSpecificGUIState(0).m_ClipState.GetCount());
    EXPECT_EQ(0, GetSpecificGUIState(0).m_OnGUIDepth);
}

/// Event.current as scripts see it.
MonoObject* CurrentEvent()
{
    MonoMethod* getter = mono_class_get_method_from_name(TestClass("OrvelEngine", "Event"), "get_current", 0);
    MonoObject* exception = nullptr;
    MonoObject* current = mono_runtime_invoke(getter, nullptr, nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
    return current;
}

/// The native event a managed event holds (its first field).
InputEvent* NativeEventOf(MonoObject* managed)
{
    void* pointer = nullptr;
    std::memcpy(&pointer, reinterpret_cast<char*>(managed) + 16, sizeof(pointer));
    return static_cast<InputEvent*>(pointer);
}

TEST_F(GUIManagedTest, TheMasterEventIsFreedWithTheGUIAndMadeAgainAfterIt)
{
    InputEvent click;
    click.Init(0);
    click.type = InputEvent::kMouseDown;
    GetSpecificGUIState(0).SetEvent(click);
    MonoObject* master = CurrentEvent();
    ASSERT_NE(nullptr, master);
    EXPECT_EQ(GetSpecificGUIState(0).m_CurrentEvent, NativeEventOf(master)) << "the display borrows the master";
    EXPECT_FALSE(GetSpecificGUIState(0).m_OwnsCurrentEvent);

    GUIManager::CleanupGUIManager();
    EXPECT_EQ(nullptr, NativeEventOf(master)) << "its native event is freed with the last display state";
    EXPECT_EQ(nullptr, CurrentEvent());

    // Set up again, as each test of this fixture does: the next event makes a
    // new master, which OnGUI reads.
    GUIManager::InitGUIManager();
    GetSpecificGUIState(0).SetEvent(click);
    MonoObject* again = CurrentEvent();
    ASSERT_NE(nullptr, again);
    EXPECT_NE(master, again);
    EXPECT_EQ(GetSpecificGUIState(0).m_CurrentEvent, NativeEventOf(again));
    EXPECT_FALSE(CallOnGUI(Behaviour("ReadsEvent")));
    EXPECT_EQ("begin 0 1;OnGUI MouseDown;end 1;", TakeFixtureJournal(Fixture("Journal")));
}

/// A static method of a fixture class.
MonoObject* CallFixture(const char* className, const char* method, std::vector<void*> arguments = {})
{
    MonoMethod* found = mono_class_get_method_from_name(Fixture(className), method, (int)arguments.size());
    EXPECT_NE(nullptr, found) << className << "." << method;
    if (found == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments.data(), &exception);
    EXPECT_EQ(nullptr, exception) << className << "." << method;
    return result;
}

std::string FixtureText(const char* className, const char* method)
{
    MonoObject* text = CallFixture(className, method);
    return text != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(text)) : std::string();
}

// The layout event records the entries and places them at its end; every
// later event of the frame gets the same rectangles. The styles' offsets are
// used as given: negative margins and padding move and widen entries, and a
// size that comes out negative is 0, as is a group of negative size.
TEST_F(GUIManagedTest, TheLayoutPassPlacesEveryLaterEventsControls)
{
    GUIRepaintTarget target;
    struct Case
    {
        int sign;
        const char* repaint;
    };
    const Case cases[] = {
        // Box padding 5; entries of margins (2, 3, 4, 6) and height 20, the second 30 wide.
        {1, "0 0 200 70|7 9 185 20|7 39 30 20|clip 0 0 0 0;"},
        // All offsets negative, the entries' padding -100: no height is left.
        {-1, "0 0 200 0|-7 -9 215 0|-7 -19 30 0|clip 0 0 0 0;"},
    };
    for (const Case& c : cases)
    {
        int sign = c.sign;
        CallFixture("LaysOut", "Offsets", {&sign});
        DizoDadurized& laidOut = Behaviour("LaysOut");
        RunOnGUI(laidOut, InputEvent::kLayout);
        RunOnGUI(laidOut, InputEvent::kRepaint);
        RunOnGUI(laidOut, InputEvent::kRepaint);
        EXPECT_EQ(std::string("begin 0 1;end 1;begin 0 1;") + c.repaint + "end 1;begin 0 1;" + c.repaint + "end 1;",
                  TakeFixtureJournal(Fixture("Journal")))
            << c.sign;
        for (const Logged& logged : LoggedMessages())
            ADD_FAILURE() << logged.text;
        LoggedMessages().clear();
        EXPECT_EQ(0, GetSpecificGUIState(0).m_ClipState.GetCount()) << "every group popped";
    }
}

TEST_F(GUIManagedTest, ALayoutThatDoesNotMatchItsEventIsReportedOnce)
{
    GUIRepaintTarget target;
    DizoDadurized& mismatched = Behaviour("Mismatched");
    for (int frame = 0; frame < 3; ++frame)
    {
        RunOnGUI(mismatched, InputEvent::kLayout);
        RunOnGUI(mismatched, InputEvent::kRepaint);
    }
    ASSERT_EQ(1u, LoggedMessages().size());
    EXPECT_EQ(0u, LoggedMessages()[0].text.find("GUI Error: the controls of this event do not match"));
}

TEST_F(GUIManagedTest, OnGUIDrawsInTheBuiltinSkin)
{
    GUIRepaintTarget target;
    DizoDadurized& user = Behaviour("SkinUser");
    RunOnGUI(user, InputEvent::kRepaint);
    EXPECT_EQ("begin 0 1;no skin - none none;end 1;", TakeFixtureJournal(Fixture("Journal")))
        << "without a built-in skin the controls draw in no style";

    std::string name = "Built-in";
    MonoObject* skin = CallFixture("Skins", "Make", {MonoStringNew(name.c_str())});
    ASSERT_NE(nullptr, skin);
    const int skinID = Scripting::GetInstanceIDFromScriptingWrapper(skin);
    GetBuiltinResourceManager().RegisterResource(114, "GameSkin/GameSkin.guiskin", skinID);
    LoggedMessages().clear();
    RunOnGUI(user, InputEvent::kRepaint);
    RunOnGUI(user, InputEvent::kRepaint);
    EXPECT_EQ("begin 0 1;Built-in button box none;end 1;begin 0 1;Built-in button box none;end 1;",
              TakeFixtureJournal(Fixture("Journal")));
    ASSERT_EQ(1u, LoggedMessages().size()) << "an unknown style name is reported once";
    EXPECT_EQ(0u, LoggedMessages()[0].text.find("Unable to find style 'nosuchstyle' in skin 'Built-in'"));
    GetBuiltinResourceManager().RegisterResource(114, "GameSkin/GameSkin.guiskin", 0);
    DestroySingleObject(Object::IDToPointer(skinID));
}

TEST_F(GUIManagedTest, AStylesOffsetsAreItsNativeOnes)
{
    EXPECT_EQ("7 1234 -3 True 96", FixtureText("Skins", "Offsets"));
    MonoObject* offset = CallFixture("Skins", "OffsetOfADroppedStyle");
    ASSERT_NE(nullptr, offset);
    const uint32_t handle = mono_gchandle_new(offset, false);
    CollectGarbageThoroughly();
    MonoMethod* left = mono_class_get_method_from_name(mono_object_get_class(offset), "get_left", 0);
    MonoObject* exception = nullptr;
    MonoObject* value = mono_runtime_invoke(left, mono_gchandle_get_target(handle), nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(11, *static_cast<int*>(mono_object_unbox(value))) << "the offset keeps its style alive";
    mono_gchandle_free(handle);
}

TEST_F(GUIManagedTest, DisplayTargetsOfScriptClasses)
{
    IMGUIModule module;
    EXPECT_EQ(6, module.QueryGUIDisplayTarget(Fixture("OnDisplaysOneAndTwo")));
    EXPECT_EQ(1 | 8 | 32 | 128, module.QueryGUIDisplayTarget(Fixture("OnFourDisplays")));
    EXPECT_EQ(1, module.QueryGUIDisplayTarget(Fixture("Calm"))); // -1: display 0
    EXPECT_EQ(1, module.QueryGUIDisplayTarget(Fixture("AskingThrows")));
    EXPECT_EQ(1, module.QueryGUIDisplayTarget(nullptr));
}
}
