/*
 * Drives the managed application calls from native code and compares what they return with the
 * native state they change. Tests go through Invoke, Call or Flag into the managed class Calls,
 * whose methods reach the player's services, the input manager, the build settings or the
 * authorization manager. Those are shared by the whole process, so the fixture saves or resets
 * them before each test and puts them back afterwards. Log output is checked with a LogRecorder,
 * and calls that end the process run in death tests.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/ScriptingBindings/Application/ApplicationServices.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/PlayerPlatformServices.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/UserAuthorizationManager.h"

// Declared outside the unnamed namespace, since inside it this would name a different function.
// The tests call it directly and look for its address among the registered callbacks.
void LogCallbackImplementation(const std::string& condition, const std::string& stackTrace, LogType type, bool isMainThread);

namespace
{
MonoString* Text(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

class ApplicationBindingTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // Saved by value before the install below overwrites the table.
        m_PreviousServices = gApplicationServices;
        InstallPlayerApplicationServices();
        m_PreviousInput = GetManagerPtrFromContext(ManagerContext::kInputManager);
        m_PreviousBuild = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
        input = static_cast<InputManager*>(Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetInputManagerPtr(input);
        // The authorization state and the queued screenshot outlive a test, so both are cleared
        // here and again in TearDown.
        GetUserAuthorizationManager().Reset();
        ClearQueuedScreenshot();
    }
    void TearDown() override
    {
        // The previous managers go back into the context before the test's own are destroyed, so
        // the context never points at a destroyed object.
        SetManagerPtrInContext(ManagerContext::kInputManager, m_PreviousInput);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_PreviousBuild);
        DestroySingleObject(input);
        if (m_Build != nullptr)
            DestroySingleObject(m_Build);
        // A test that stops early may leave the callback registered, and later log lines would
        // then still go to its scripts.
        GlobalCallbacks::Get().logMessage.Unregister(&LogCallbackImplementation);
        GetUserAuthorizationManager().Reset();
        ClearQueuedScreenshot();
        gApplicationServices = m_PreviousServices;
        ScriptComponentTest::TearDown();
    }

    BuildSettings& Build(const std::vector<std::string>& scenes)
    {
        // Call this once per test: m_Build remembers a single object, and that is the one TearDown
        // destroys.
        BuildSettings* settings = static_cast<BuildSettings*>(Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->SetScenes(scenes);
        SetBuildSettingsPtr(settings);
        m_Build = settings;
        return *settings;
    }

    // Arguments follow Mono's convention: a value type is passed as the address of a variable,
    // which must live through the call, and a string or object as the object pointer itself.
    MonoObject* Invoke(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStatic("ApplicationCalls", "Calls", method, arguments);
    }
    std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStaticString("ApplicationCalls", "Calls", method, arguments);
    }
    bool Flag(const char* method, std::vector<void*> arguments = {})
    {
        // Unboxing gives a pointer into the managed box, so the value is copied out at once.
        return *static_cast<bool*>(mono_object_unbox(Invoke(method, arguments)));
    }
    int LogCallbackEntries()
    {
        const auto& list = GlobalCallbacks::Get().logMessage;
        int count = 0;
        // Each comparison adds 0 or 1, so a callback registered twice counts as 2 and not merely
        // as present.
        for (uint32_t i = 0; i < list.GetNumRegistered(); ++i)
            count += list.m_Callbacks[i] == &LogCallbackImplementation;
        return count;
    }

    InputManager* input = nullptr;

private:
    ApplicationServices m_PreviousServices = {};
    Object* m_PreviousInput = nullptr;
    Object* m_PreviousBuild = nullptr;
    BuildSettings* m_Build = nullptr;
};
}

TEST_F(ApplicationBindingTest, QuitAndCancelQuitSetTheQuitFlag)
{
    Invoke("QuitThenCancel");
    EXPECT_FALSE(input->ShouldQuit()) << "a quit cancelled in the same frame leaves the player running";
    Invoke("Quit");
    EXPECT_TRUE(input->ShouldQuit());
}

TEST_F(ApplicationBindingTest, StreamingAnswersFollowTheBuildsSceneList)
{
    Build({"Assets/Scenes/Main.scene"});
    // With one scene the only valid index is 0; -1 and 1 test the values just outside the range on
    // either side.
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(Invoke("LevelCount"))));
    int minusOne = -1, zero = 0, one = 1;
    EXPECT_EQ("0 False", Call("Streaming", {&minusOne}));
    EXPECT_EQ("100 True", Call("Streaming", {&zero}));
    EXPECT_EQ("0 False", Call("Streaming", {&one})) << "the index equal to the level count";
    EXPECT_TRUE(Flag("CanLoad", {Text("MAIN")})) << "a bare name in another case";
    // Leaves out the leading "Assets/" and the extension, and ignores case like the bare name.
    EXPECT_TRUE(Flag("CanLoad", {Text("scenes/main")})) << "the short path";
    EXPECT_FALSE(Flag("CanLoad", {Text("Other")}));
}

TEST_F(ApplicationBindingTest, CommandLineValues)
{
    const char* argv[] = {"player", "-first", "-level", "3", "-last"};
    // The argument array is local to this test, so the earlier arguments are kept and set again at
    // the end.
    const int previousArgc = GetArgc();
    const char* const* previousArgv = GetArgv();
    SetupArgv(5, argv);
    // Names are asked for without their dash. "-level" is followed by "3" and yields it; "-first"
    // is followed by "-level", which counts as an option and not as a value.
    EXPECT_EQ("True [3]", Call("ValueFor", {Text("level")}));
    EXPECT_EQ("True []", Call("ValueFor", {Text("first")})) << "followed by another option";
    EXPECT_EQ("True []", Call("ValueFor", {Text("last")})) << "given last";
    EXPECT_EQ("False []", Call("ValueFor", {Text("absent")}));
    SetupArgv(previousArgc, previousArgv);
}

TEST_F(ApplicationBindingTest, FixedAnswersOfTheDesktopPlayer)
{
    // Pins twelve answers in one string, so their order must match the order in which the managed
    // method joins them.
    EXPECT_EQ("False False False 1 2 42 0 100 [] 0 False 1.0.0", Call("Fixed"));
}

TEST_F(ApplicationBindingTest, ActionsQueueLogAndHandOverWithoutRunningAnything)
{
    int forty = 40, minusThree = -3;
    std::string path;
    int factor = -1;
    Invoke("Screenshot", {Text("s.png"), &forty});
    ASSERT_TRUE(GetQueuedScreenshot(path, factor));
    EXPECT_EQ(PathToAbsolutePath("s.png"), path);
    // The factor is limited at both ends: 40 becomes 16 here, and -3 becomes 0 below.
    EXPECT_EQ(16, factor);
    Invoke("Screenshot", {Text("t.png"), &minusThree});
    ASSERT_TRUE(GetQueuedScreenshot(path, factor));
    EXPECT_EQ(0, factor) << "the later request replaces the pending one";
    EXPECT_EQ(PathToAbsolutePath("t.png"), path);

    // The URL text only reaches the platform's opener, quoting and all.
    static std::vector<std::string> opened;
    // Static, so that the lambda can use it without a capture. It therefore survives a repeated
    // run and has to be emptied first.
    opened.clear();
    SetURLOpener([](const std::string& url) { opened.push_back(url); });
    Invoke("Open", {Text("https://example.org/a b;$(touch x)")});
    SetURLOpener(nullptr);
    EXPECT_EQ(std::vector<std::string>{"https://example.org/a b;$(touch x)"}, opened);
    EXPECT_EQ("https://example.org/a b;$(touch x)", GetLastOpenedURL());

    LogRecorder log;
    Invoke("External", {Text("x")});
    int three = 3, one = 1;
    // Neither of these two kinds ends the process, and together they log a single entry. The kinds
    // that do crash are in the death test below.
    Invoke("Crash", {&three});
    Invoke("Crash", {&one});
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ("External Call: x", log.entries()[0].text);
    EXPECT_EQ(LogTypeFromMode(log.entries()[0].mode), kLogTypeLog) << "a plain log message";
    EXPECT_EQ("Intentionally caused fatal error", log.entries()[1].text);
    EXPECT_EQ(0x8011, log.entries()[1].mode);

    // Null and destroyed objects are ignored without an exception.
    GameObject& go = NewGameObject("Gone");
    // The wrapper is made while the object still exists, so that afterwards it stands for a
    // destroyed one, which is a different case from null.
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&go);
    DestroyObjectHighLevel(&go);
    Invoke("Keep", {nullptr});
    Invoke("Keep", {wrapper});
}

/// In a death test's child, before the crash: console lines go to standard
/// error, which the death test reads, and the signal's default action is
/// back (the scripting runtime handles it otherwise), so the process dies of
/// the very signal the call raises.
void ReportCrashAs(int signal)
{
    SetLogEntryHandler([](LogType, const char* format, va_list args) {
        std::vfprintf(stderr, format, args);
        return false;
    });
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

TEST_F(ApplicationBindingTest, ForcedCrashesEndTheProcess)
{
    // This style runs the test binary again for each child instead of continuing in a forked copy,
    // which matters because a fork carries over only the calling thread. The statements in the
    // braces run in the child, so the changed handlers do not reach the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int zero = 0, two = 2;
    EXPECT_EXIT(
        {
            ReportCrashAs(SIGSEGV);
            Invoke("Crash", {&zero});
        },
        testing::KilledBySignal(SIGSEGV), "Forcing a crash -- Intentionally Dereferencing NULL pointer");
    EXPECT_EXIT(
        {
            ReportCrashAs(SIGABRT);
            Invoke("Crash", {&two});
        },
        testing::KilledBySignal(SIGABRT), "");
}

TEST_F(ApplicationBindingTest, LogCallbackRegistrationAndDelivery)
{
    bool yes = true, no = false;
    Invoke("SetDefined", {&no});
    EXPECT_EQ(0, LogCallbackEntries()) << "removing when none is registered changes nothing";
    Invoke("SetDefined", {&yes});
    // The second registration must not add another entry, or each log line would reach the scripts
    // twice.
    Invoke("SetDefined", {&yes});
    EXPECT_EQ(1, LogCallbackEntries());

    Invoke("Listen", {&no});
    // Takes the whole path from the log through the registered callback to the script. In the
    // received text the log type follows the bar.
    DebugStringToFile("to the scripts", 0, "", 0, 0x4);
    EXPECT_EQ("to the scripts|3 main:True", Call("ReceivedLines"));

    // A thread the runtime does not know: nothing is invoked there.
    Invoke("Listen", {&yes});
    std::thread other([] { LogCallbackImplementation("from elsewhere", "", kLogTypeLog, false); });
    // Joined before reading, so an empty result means that the callback was refused and not that
    // it is still to come.
    other.join();
    EXPECT_EQ(" main:True", Call("ReceivedLines"));
    // Called on the main thread with the flag false, so the "main:False" below comes from the
    // parameter and not from a look at the current thread.
    LogCallbackImplementation("threaded", "trace", kLogTypeWarning, false);
    EXPECT_EQ("threaded|2 main:False", Call("ReceivedLines")) << "the main-thread flag reaches the script";
    Invoke("StopListening");
    EXPECT_EQ(0, LogCallbackEntries());
}

TEST_F(ApplicationBindingTest, UserAuthorizationRequests)
{
    int three = 3, one = 1, four = 4;
    // After the reset in SetUp modes 1 and 2 are already granted, so a request for 1 is finished
    // at once, while 4 has to wait for a reply.
    EXPECT_TRUE(Flag("Has", {&three}));
    MonoObject* done = Invoke("Request", {&one});
    AsyncOperation* doneOperation = ScriptingObjectWithIntPtrField<AsyncOperation>(done).GetPtr();
    ASSERT_NE(nullptr, doneOperation);
    EXPECT_TRUE(doneOperation->IsDone());

    MonoObject* pending = Invoke("Request", {&four});
    AsyncOperation* pendingOperation = ScriptingObjectWithIntPtrField<AsyncOperation>(pending).GetPtr();
    ASSERT_NE(nullptr, pendingOperation);
    EXPECT_FALSE(pendingOperation->IsDone());
    EXPECT_EQ(4, *static_cast<int*>(mono_object_unbox(Invoke("Pending"))));
    {
        LogRecorder log;
        // A request made while another is pending logs an error but still returns an operation,
        // already done, so a script waiting on it does not hang. The pending request stays as it
        // was and is settled by the reply below.
        MonoObject* second = Invoke("Request", {&one});
        EXPECT_EQ(std::vector<std::string>{"A RequestUserAuthorization is already pending."}, log.texts());
        AsyncOperation* secondOperation = ScriptingObjectWithIntPtrField<AsyncOperation>(second).GetPtr();
        EXPECT_TRUE(secondOperation->IsDone());
        InvokeInstance(second, "InternalDestroy");
    }
    EXPECT_FALSE(Flag("Has", {&four}));
    bool granted = true;
    Invoke("Reply", {&granted});
    EXPECT_EQ(0, *static_cast<int*>(mono_object_unbox(Invoke("Pending"))));
    EXPECT_TRUE(pendingOperation->IsDone());
    EXPECT_TRUE(Flag("Has", {&four}));
    // Each wrapper holds its operation's reference and lets it go itself, so
    // that its finalizer, maybe in a later test, releases nothing twice.
    InvokeInstance(done, "InternalDestroy");
    InvokeInstance(pending, "InternalDestroy");
}

TEST_F(ApplicationBindingTest, InvokeCallbacksGoesOnAfterAThrowingListener)
{
    LogRecorder log;
    // The second listener throws, yet the third still runs with the same argument 7; the exception
    // ends up in one log entry.
    EXPECT_EQ("first 7;third 7;", Call("InvokeThree")) << "a null target invokes nothing";
    // An assertion, because the lines below index the first entry.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_NE(std::string::npos, log.entries()[0].text.find("Error Invoking OrvelEvent")) << log.entries()[0].text;
    EXPECT_NE(std::string::npos, log.entries()[0].text.find("listener failed")) << log.entries()[0].text;
}
