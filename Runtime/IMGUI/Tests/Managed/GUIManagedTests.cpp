/*
 * Calls OnGUI on fixture scripts in a started Mono runtime and checks the journal of managed
 * calls, the logged messages, and the native clip and depth counts. The fixture sets up the GUI
 * manager, builds a live script component and sends it one event while a log callback records. The
 * last tests follow the ownership of the shared master event through clean-up and check which
 * displays a script class asks for.
 */
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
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
// The log callback has no parameter for user data, so it stores into a static list, which SetUp
// empties before each test.
std::vector<Logged>& LoggedMessages()
{
    static std::vector<Logged> messages;
    return messages;
}
void Record(const std::string& text, int, const char*, int, int mode, int instanceID, int, CppLogCallback)
{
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
        // The journal is taken and discarded so that entries left by an earlier test cannot enter
        // this one's, which is compared as a whole.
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
        // The component joins its GameObject, then gets its script, and awakes last, so that
        // AwakeFromLoad finds both in place.
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        return *behaviour;
    }
    /// One OnGUI call of the behaviour on display 0 during a mouse down.
    bool CallOnGUI(DizoDadurized& behaviour)
    {
        GUIState& state = GetSpecificGUIState(0);
        state.m_CurrentEvent->type = InputEvent::kMouseDown;
        state.m_CurrentEvent->mousePosition = Vector2f(4, 5);
        ScriptingMethodMono onGUI = {mono_class_get_method_from_name(behaviour.GetClass(), "OnGUI", 0), true};
        EXPECT_FALSE(onGUI.IsNull());
        // Recording spans only the OnGUI call, so messages logged while the behaviour was built do
        // not count.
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
    // Zero clips and zero depth show that begin and end balance, and the mouse reads (4, 5) again
    // once the clips are gone.
    EXPECT_EQ(0, state.m_ClipState.GetCount());
    EXPECT_EQ(0, state.m_OnGUIDepth);
    EXPECT_EQ(Vector2f(4, 5), state.m_CurrentEvent->mousePosition);
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(GUIManagedTest, AnExceptionTheGUIAcceptsIsNotLogged)
{
    DizoDadurized& early = Behaviour("LeavesEarly");
    EXPECT_FALSE(CallOnGUI(early));
    // The exception path writes its own entry in place of the end entry, and the two zero counts
    // below show that the native side is unwound all the same.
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
    // The getter is static, so it is invoked without an object; a managed exception comes back
    // through the last argument.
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
    // The 16 bytes skipped are Mono's object header, two pointers on a 64-bit build. The offset
    // stops working if another field is placed before the pointer.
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
    // The managed master holds the same pointer, so the display must not delete the event itself;
    // a second free would follow.
    EXPECT_FALSE(GetSpecificGUIState(0).m_OwnsCurrentEvent);

    GUIManager::CleanupGUIManager();
    // The managed object outlives its native event, so clean-up has to null the pointer inside it,
    // or a script still holding the object would read freed memory.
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
    // CallOnGUI writes the mouse down straight into the native event that the new master points
    // at, so the script's MouseDown entry shows that both sides share it.
    EXPECT_FALSE(CallOnGUI(Behaviour("ReadsEvent")));
    EXPECT_EQ("begin 0 1;OnGUI MouseDown;end 1;", TakeFixtureJournal(Fixture("Journal")));
}

TEST_F(GUIManagedTest, DisplayTargetsOfScriptClasses)
{
    IMGUIModule module;
    // The result is a mask with bit n for display n: displays 1 and 2 give 2 + 4 = 6, and the next
    // class asks for displays 0, 3, 5 and 7.
    EXPECT_EQ(6, module.QueryGUIDisplayTarget(Fixture("OnDisplaysOneAndTwo")));
    EXPECT_EQ(1 | 8 | 32 | 128, module.QueryGUIDisplayTarget(Fixture("OnFourDisplays")));
    EXPECT_EQ(1, module.QueryGUIDisplayTarget(Fixture("Calm"))); // -1: display 0
    // A query that throws and a null class both fall back to display 0, which is mask 1.
    EXPECT_EQ(1, module.QueryGUIDisplayTarget(Fixture("AskingThrows")));
    EXPECT_EQ(1, module.QueryGUIDisplayTarget(nullptr));
}
}
