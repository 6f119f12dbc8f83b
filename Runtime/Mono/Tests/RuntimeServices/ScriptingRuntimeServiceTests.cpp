/*
 * Checks the services around managed code: turning exceptions into text, file and line, counting
 * repeated ones, recognising platform assemblies, finding plug-ins and the class library, and
 * installing signal handlers. Much of this rests on process-wide state such as the Mono paths,
 * startup hooks and callback lists, so several tests save it, change it and put it back, in a
 * fixture or by hand. Log and console captures are opened before the calls they watch. Tests that
 * need a thrown exception get it from CaughtException(), which runs managed code and so needs an
 * attached thread.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <dlfcn.h>
#include <unistd.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScopedMonoManager.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// Restores the Mono paths the runtime started with.
class MonoPathsTest : public ::testing::Test
{
protected:
    // Takes a copy of the list, not the pointer, because the test replaces the contents behind it.
    void SetUp() override { m_Saved = *MonoPathContainer::GetMonoPaths(); }
    void TearDown() override { MonoPathContainer::SetMonoPaths(m_Saved); }
    std::vector<std::string> m_Saved;
};

// Sets a static field of the managed helper class, so the setting lasts beyond the calling test
// until it is set back.
void SetHelpersThrow(bool value)
{
    MonoClass* klass = TestClass("OrvelEngine", "StackTraceUtility");
    MonoClassField* field = mono_class_get_field_from_name(klass, "ThrowFromHelpers");
    mono_bool flag = value;
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), field, &flag);
}

// Throws anew on each call, so two calls give two different exception objects.
MonoObject* CaughtException()
{
    MonoObject* exception = nullptr;
    InvokeStatic("OrvelEngine", "TestProbe", "ThrowIt", {}, &exception);
    return exception;
}
}

TEST(ExceptionToLineAndPath, FindsTheFirstUsableFrame)
{
    struct Case
    {
        const char* trace;
        bool result;
        const char* path;
        int line;
    };
    // A relative path wins over drive paths that come before it, as in the second case; with drive
    // paths alone the first one is taken. The result is true in just these two cases. It is false
    // both for a hit in the first frame and for no hit, so callers must look at path and line to
    // tell those apart. Backslashes become slashes, and a line number too large for an int is held
    // at INT_MAX.
    const Case cases[] = {
        {"Enemy.Hit () (at Scripts/Game/Enemy.cs:88)\nB () (at Scripts/B.cs:1)", false, "Scripts/Game/Enemy.cs", 88},
        {"A (at D:\\w\\Util.cs:41)\nB (at E:\\x\\Core.cs:3)\nC (at Scripts/Z.cs:19)", true, "Scripts/Z.cs", 19},
        {"A (at D:\\w\\Util.cs:41)\nB (at E:\\x\\Core.cs:3)", true, "D:/w/Util.cs", 41},
        {"A (at Scripts\\Win\\Path.cs:7)", false, "Scripts/Win/Path.cs", 7},
        {"A (at Scripts/Big.cs:99999999999999999999)", false, "Scripts/Big.cs", INT_MAX},
        {"no frames here", false, "unchanged", -5},
    };
    for (const Case& c : cases)
    {
        // Values that no trace here yields, so an untouched output can be told from a written one.
        int line = -5;
        std::string path = "unchanged";
        EXPECT_EQ(c.result, ExceptionToLineAndPath(c.trace, line, path)) << c.trace;
        EXPECT_EQ(c.path, path) << c.trace;
        EXPECT_EQ(c.line, line) << c.trace;
    }
}

TEST(ExceptionToLineAndPath, ChangesNothingWithoutAFileSystem)
{
    FileSystem::Shutdown();
    int line = -5;
    std::string path = "unchanged";
    const bool result = ExceptionToLineAndPath("A (at Scripts/X.cs:3)", line, path);
    FileSystem::Start();
    EXPECT_FALSE(result);
    EXPECT_EQ("unchanged", path);
    EXPECT_EQ(-5, line);
}

TEST(ScriptingStackTraces, InfoComesFromTheEngineHelper)
{
    StackTraceInfo info;
    scripting_stack_trace_info_for(CaughtException(), info);
    EXPECT_EQ("InvalidOperationException: thrown on purpose", info.condition);
    EXPECT_NE(std::string::npos, info.stackTrace.find("ThrowIt"));
    EXPECT_EQ(info.stackTrace, info.strippedStackTrace);
    EXPECT_EQ(0, info.errorNum);
    // The fixture scripts' symbol file places them in the current (project)
    // folder: the frame and the report name the file relative to it.
    EXPECT_EQ("Assets/Scripts/Probes.cs", info.file);
    // The line is only required to be positive and is then used to build the expected frame text,
    // so edits to the fixture script do not break the test.
    EXPECT_GT(info.line, 0);
    EXPECT_NE(std::string::npos,
              info.stackTrace.find("ThrowIt () (at Assets/Scripts/Probes.cs:" + std::to_string(info.line) + ")"))
        << info.stackTrace;
    EXPECT_NE(std::string::npos, SimpleGetExceptionString(CaughtException()).find("thrown on purpose"));
    EXPECT_EQ("", SimpleGetExceptionString(nullptr));
}

TEST(ScriptingStackTraces, ThrowingHelpersLeaveTheirResultsAlone)
{
    // Thrown before the helpers are switched to failing, so that only the two conversions below
    // meet the failure.
    MonoObject* exception = CaughtException();
    SetHelpersThrow(true);
    StackTraceInfo info;
    info.condition = "kept";
    std::string result = "kept";
    LogCapture log;
    ConsoleCapture console;
    scripting_stack_trace_info_for(exception, info);
    PostprocessStacktrace("trace", result);
    // Switched back before the checks, since other tests use the same helpers.
    SetHelpersThrow(false);
    EXPECT_EQ("kept", info.condition);
    EXPECT_EQ(1, log.Count("Couldn't extract exception string from exception (another exception of class "
                           "'FormatException' was thrown while processing the stack trace)"));
    EXPECT_EQ("kept", result);
    // This failure goes to the console, whereas the failed extraction above goes to the log.
    EXPECT_TRUE(console.Contains("Failed to postprocess stacktrace\n"));
}

// The same exception from one source frame after frame (the time manager's
// frame count stays put here, which counts as consecutive) is reported once,
// then counted: one line per hundred repeats, and the rest when it changes.
TEST(ScriptingExceptions, OneFaultRepeatedIsLoggedOnceThenCounted)
{
    MonoObject* exception = CaughtException();
    ASSERT_NE(nullptr, exception);
    LogCapture log;
    // Call 1 writes the report, call 101 is repeat 100 and call 201 is repeat 200. The last 49
    // calls write nothing yet.
    for (int i = 0; i < 250; ++i)
        Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, "Repeated hook: ");
    // The report and two count lines, which name it too.
    EXPECT_EQ(3, log.Count("Repeated hook: InvalidOperationException: thrown on purpose"));
    EXPECT_EQ(1, log.Count("The previous message was repeated 100 more times: Repeated hook: "));
    EXPECT_EQ(1, log.Count("The previous message was repeated 200 more times: Repeated hook: "));

    // Another exception from the same source: the remaining repeats, then it.
    MonoException* other = mono_exception_from_name_msg(mono_get_corlib(), "System", "ArgumentException", "another");
    Scripting::LogException(other, 0, "Repeated hook: ");
    // The number counts from the first report and not from the last count line: 250 calls less the
    // reported one make 249.
    EXPECT_EQ(1, log.Count("The previous message was repeated 249 more times: Repeated hook: InvalidOperation"));
    EXPECT_EQ(1, log.Count("Repeated hook: ArgumentException"));
    // Another source is another fault.
    Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, "Other hook: ");
    EXPECT_EQ(1, log.Count("Other hook: "));
}

TEST_F(MonoPathsTest, PathsAndPlatformAssemblies)
{
    const testsupport::TemporaryFolder made("orvel-monopaths");
    const std::string root = made.Path();
    // Stops here on an empty root, which would otherwise send the shell command below to the top
    // of the file system.
    ASSERT_FALSE(root.empty());
    const std::string a = root + "/a";
    const std::string b = root + "/b";
    ASSERT_EQ(0, system(("mkdir -p " + a + "/sub " + b + " && ln -s " + a + " " + root + "/link").c_str()));
    MonoPathContainer::SetMonoPaths({a, b});

    struct Case
    {
        std::string image;
        bool platform;
    };
    // The folder of the image must itself be one of the Mono paths. A symbolic link to such a
    // folder counts, a folder below it does not.
    const Case cases[] = {
        {a + "/Game.dll", true},
        {root + "/link/Game.dll", true},
        {b + "/Other.dll", true},
        {a + "/sub/Game.dll", false},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        EXPECT_EQ(c.platform, isPlatformCodeCallback(c.image.c_str())) << c.image;
        const std::string expected = std::string(c.platform ? "Platform assembly: " : "Non platform assembly: ") +
                                     c.image + " (this message is harmless)\n";
        // Compares the whole console text, so a second line or a missing line break would fail as
        // well.
        EXPECT_EQ(expected, console.Text());
    }
    ConsoleCapture quiet;
    // This check takes a folder where the callback takes an image file, and it prints nothing
    // whatever the answer.
    EXPECT_TRUE(IsPlatformPath(root + "/link"));
    EXPECT_FALSE(IsPlatformPath(root + "/missing"));
    EXPECT_EQ("", quiet.Text());
}

TEST(ScriptingRuntimeHelpers, DebugFileNames)
{
    EXPECT_EQ("Assembly-CSharp.pdb", PdbFile("Assembly-CSharp.dll"));
    // Both endings go, .mdb and then .dll. MdbFile works the other way and appends to the full
    // name.
    EXPECT_EQ("X.pdb", PdbFile("X.dll.mdb"));
    EXPECT_EQ("NoExtension.pdb", PdbFile("NoExtension"));
    EXPECT_EQ("X.dll.mdb", MdbFile("X.dll"));
}

TEST(ScriptingRuntimeHelpers, FallbackLoader)
{
    SetNativeLibsDir("/nonexistent-orvel-plugins"); // no trailing slash
    char* error = nullptr;
    {
        ConsoleCapture console;
        // An absolute path is turned down silently, and so is a missing library when the caller
        // gives no error slot. Only the third call, a bare name with a slot, prints the path that
        // was tried.
        EXPECT_EQ(nullptr, mono_fallback_dlopen("/absolute/libThing.so", 0, &error, nullptr));
        EXPECT_EQ("", console.Text());
        EXPECT_EQ(nullptr, mono_fallback_dlopen("libMissing.so", 0, nullptr, nullptr));
        EXPECT_EQ("", console.Text());
        EXPECT_EQ(nullptr, mono_fallback_dlopen("libMissing.so", 0, &error, nullptr));
        EXPECT_EQ("Fallback handler could not load library /nonexistent-orvel-plugins/libMissing.so\n",
                  console.Text());
    }
    // A null name gives a handle for the program itself, whose lookups also cover the libraries
    // loaded with it; that is how malloc is found.
    void* self = dlopen(nullptr, RTLD_NOW);
    ConsoleCapture console;
    EXPECT_EQ(nullptr, mono_fallback_lookup_symbol(self, "no_such_symbol_orvel", &error, nullptr));
    EXPECT_EQ("Fallback handler could not load symbol no_such_symbol_orvel\n", console.Text());
    EXPECT_NE(nullptr, mono_fallback_lookup_symbol(self, "malloc", &error, nullptr));
    // A plug-in not in the bundle resolves to its own name, for the runtime's own search.
    char* resolved = FindAndLoadOrvelPluginMonoWrapper("anything");
    EXPECT_STREQ("anything", resolved);
    // The returned name is heap memory that belongs to the caller, even when it merely repeats the
    // argument.
    free(resolved);
}

namespace
{
// Ignores the name and returns a literal, so the pointer stays valid after the call.
const char* ResolveInBundle(const char*)
{
    return "/Game.app/Contents/Plugins/Thing.bundle";
}

const char* ResolveToNothing(const char*)
{
    return "";
}

std::string BundlePluginFolder()
{
    return "/Game.app/Contents/Frameworks/MonoEmbedRuntime/osx";
}

// Restores the hooks the environment started with.
class ScriptingStartupHooksTest : public ::testing::Test
{
protected:
    // The getter returns a reference to the shared hooks. Saving copies the structure, and
    // assigning through the same reference restores it.
    void SetUp() override { m_Saved = GetScriptingStartupHooks(); }
    void TearDown() override { GetScriptingStartupHooks() = m_Saved; }
    ScriptingStartupHooks m_Saved;
};
}

TEST_F(ScriptingStartupHooksTest, ThePluginSearchAsksThePlayersLoaderElseTakesTheName)
{
    struct Case
    {
        const char* (*loader)(const char*);
        const char* expected; // null: the runtime is told nothing was found
    };
    // Without a loader the name comes back as it is. With one its answer is used, and an empty
    // answer becomes null, not an empty string.
    const Case cases[] = {
        {nullptr, "Thing"},
        {&ResolveInBundle, "/Game.app/Contents/Plugins/Thing.bundle"},
        {&ResolveToNothing, nullptr},
    };
    for (const Case& c : cases)
    {
        GetScriptingStartupHooks().findAndLoadPlugin = c.loader;
        char* resolved = FindAndLoadOrvelPluginMonoWrapper("Thing");
        if (c.expected == nullptr)
            EXPECT_EQ(nullptr, resolved);
        else
            EXPECT_STREQ(c.expected, resolved);
        // Also right for the case with a null result, as free accepts null.
        free(resolved);
    }
}

TEST_F(ScriptingStartupHooksTest, AMonoManagerHandsTheFallbackLoaderThePlayersPluginFolder)
{
    // Copied into a string because the managers created below replace the folder. A null pointer
    // is kept as an empty string.
    const std::string before = gNativeLibsDir != nullptr ? gNativeLibsDir : "";
    GetScriptingStartupHooks().nativeLibsPath = nullptr;
    {
        // The hook is set before the manager is constructed, as construction is what passes the
        // folder on. The inner scope ends this manager before the next one begins.
        ScopedMonoManager manager(TestAssemblyNames(), ManagedFixtureDataFolder());
        EXPECT_STREQ("", gNativeLibsDir);
    }
    GetScriptingStartupHooks().nativeLibsPath = &BundlePluginFolder;
    {
        ScopedMonoManager manager(TestAssemblyNames(), ManagedFixtureDataFolder());
        // One side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(BundlePluginFolder(), gNativeLibsDir);
    }
    SetNativeLibsDir(before);
}

TEST(ScriptingRuntimeHelpers, UnloadDomainCallbacksStopAt64)
{
    CallbackArray<GlobalCallbacks::unloadDomainCallback>& list = GlobalCallbacks::Get().unloadDomain;
    // Copies the whole list, so that the callbacks registered by the running program can be put
    // back after the test has filled it.
    const CallbackArray<GlobalCallbacks::unloadDomainCallback> saved = list;
    list.Clear();
    LogCapture log;
    // One more than the list holds: 64 are accepted, and the 65th leaves the count alone and logs
    // the message once.
    for (int i = 0; i < 65; ++i)
        RegisterUnloadDomainCallback([] {});
    EXPECT_EQ(64u, list.m_NumRegistered);
    EXPECT_EQ(1, log.Count("Callback registration failed. Increase kMaxCallback."));
    list = saved;

    // Registers a callback first, so that the count of 0 afterwards comes from the clearing.
    GlobalCallbacks::Get().logMessage.Register([](const std::string&, const std::string&, LogType, bool) {});
    ClearLogCallback();
    EXPECT_EQ(0u, GlobalCallbacks::Get().logMessage.m_NumRegistered);
}

TEST(ScriptingThreads, UnattachedThreadsRunNoManagedCode)
{
    MonoObject* exception = CaughtException();
    MonoObject* object = scripting_object_new(TestClass("Fixtures", "WithConstructor"));
    std::string text = "unset";
    // A non-null marker: the refused call must still reset the exception slot to null.
    MonoObject* thrown = reinterpret_cast<MonoObject*>(1);
    LogCapture log;
    std::thread other([&] {
        text = SimpleGetExceptionString(exception);
        scripting_object_invoke_default_constructor(object, &thrown);
    });
    // Joining first makes the other thread's writes to text and thrown visible to the checks.
    other.join();
    EXPECT_EQ("", text);
    EXPECT_EQ(nullptr, thrown);
    EXPECT_EQ(0, *reinterpret_cast<int*>(reinterpret_cast<char*>(object) + 16)); // the constructor did not run
    // One message for each of the two refused calls.
    EXPECT_EQ(2, log.Count("Thread is not attached to scripting runtime"));
}

TEST(ScriptingRuntimeHelpers, MonoPathsJoinInOrder)
{
    EXPECT_EQ("a:b", MonoAssembliesPath({"a", "b"}));
    EXPECT_EQ("/x/Managed", MonoAssembliesPath({"/x/Managed"}));
    // The runtime's assembly directory is the first Mono path.
    EXPECT_EQ(ManagedFixtureManagedFolder(), mono_assembly_getrootdir());
}

TEST(ScriptingRuntimeHelpers, AFolderWithTheSearchPathSeparatorIsGivenThroughADescriptor)
{
    EXPECT_EQ("/x/Managed", SearchPathEntryFor("/x/Managed"));
    // ':' would split the folder in two entries of the runtime's search path.
    {
        const testsupport::TemporaryFolder folder("orvel-a:b");
        ASSERT_FALSE(folder.Path().empty());
        // Reading this file through the returned entry proves that the entry leads to the same
        // folder, although its text differs.
        std::ofstream(folder / "marker") << "x";
        const std::string entry = SearchPathEntryFor(folder.Path().c_str());
        EXPECT_EQ(std::string::npos, entry.find(':'));
        EXPECT_TRUE(std::ifstream(entry + "/marker").good()) << entry;
    }
    // A folder that cannot be opened is passed on as it is.
    EXPECT_EQ("/no/such:folder", SearchPathEntryFor("/no/such:folder"));
}

TEST(ScriptingRuntimeHelpers, TheClassLibraryIsLookedForBesideTheAssembliesFirst)
{
    EXPECT_EQ(ManagedFixtureManagedFolder() + "/mscorlib.dll", ClassLibraryPath(ManagedFixtureManagedFolder()));
    // When the folder has no class library of its own, the path below mono/4.5 is returned without
    // requiring that it exists.
    EXPECT_EQ("/no/such/Managed/mono/4.5/mscorlib.dll", ClassLibraryPath("/no/such/Managed"));
}

TEST(ScriptingRuntimeHelpers, ASignalThatCannotBeHandledIsReportedAndTheOthersInstalled)
{
    struct sigaction saved;
    sigaction(SIGUSR2, nullptr, &saved);
    // SIGKILL can't be given a handler, so its installation fails. It comes first, so finding
    // SIGUSR2 installed shows that the loop went on after the failure.
    const int signals[] = {SIGKILL, SIGUSR2};
    ConsoleCapture console;
    SetupSignalHandlersFor(signals, 2);
    EXPECT_EQ(std::string("Error setting signal handler for signal ") + std::to_string(SIGKILL) + "\n", console.Text());
    struct sigaction installed;
    sigaction(SIGUSR2, nullptr, &installed);
    EXPECT_EQ(&HandleSignal, installed.sa_sigaction);
    // This flag makes the system call the three-argument handler stored in sa_sigaction.
    EXPECT_TRUE(installed.sa_flags & SA_SIGINFO);
    // Handlers belong to the whole process, so the earlier one is put back for the tests that
    // follow.
    sigaction(SIGUSR2, &saved, nullptr);
}
