#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
const char* const kCrashingChildMark = "orvel-crashing-runtime-";

/// In the dying child, before the runtime starts. The runtime's own report of
/// a crash attaches gdb to the process, through a command file it writes to
/// "/tmp/mono-gdb-commands.<pid>" whatever TMPDIR says and never removes: the
/// report is turned off (what the engine's handler prints is what the tests
/// check). And the child leaves its process id in a marked file, which the
/// test program reads and removes, so that it can look for that command file.
void PrepareToCrash()
{
    const char* options = std::getenv("MONO_DEBUG");
    const std::string debug = options != nullptr && options[0] != '\0' ? std::string(options) + ",no-gdb-backtrace"
                                                                         : std::string("no-gdb-backtrace");
    setenv("MONO_DEBUG", debug.c_str(), 1);
    std::string path;
    const int mark = testsupport::MakeTemporaryFile(kCrashingChildMark + std::to_string((long)getpid()), path);
    if (mark >= 0)
        close(mark);
}

/// In the test program: the process id of the child of this program that
/// crashed (from its mark), 0 when none left one.
long CrashedChild()
{
    const std::string childOfThisProgram = testsupport::ChildMark((long)getpid());
    long child = 0;
    if (DIR* folder = opendir(testsupport::TemporaryRoot().c_str()))
    {
        while (dirent* entry = readdir(folder))
        {
            const char* name = entry->d_name;
            if (std::strncmp(name, kCrashingChildMark, std::strlen(kCrashingChildMark)) == 0 &&
                std::strstr(name, childOfThisProgram.c_str()) != nullptr)
                child = std::strtol(name + std::strlen(kCrashingChildMark), nullptr, 10);
        }
        closedir(folder);
    }
    return child;
}

/// The runtime's gdb command files that a crashed process left (removed, so
/// that a failed check leaves nothing either).
std::string CommandFilesLeftBy(long process)
{
    std::string left;
    for (const std::string& folder : {std::string("/tmp"), testsupport::TemporaryRoot()})
    {
        const std::string path = folder + "/mono-gdb-commands." + std::to_string(process);
        if (unlink(path.c_str()) == 0)
            left += (left.empty() ? "" : " ") + path;
    }
    return left;
}

/// Checks, after a death test, that its child left no command file, and removes its mark.
void ExpectNoCommandFileOfTheCrash()
{
    const long child = CrashedChild();
    ASSERT_NE(0, child) << "the dying child left no mark";
    EXPECT_EQ("", CommandFilesLeftBy(child));
    testsupport::RemoveFoldersOfChildren();
}

/// Killed by the abort the engine's handler ends with. Under the sanitizers
/// the runtime's own crash report, which that abort starts inside the
/// sanitizer's signal handling, now and then faults, and the child dies of
/// that second fault instead: there the printed report is what is checked.
bool KilledByTheHandlersAbort(int status)
{
    if (!WIFSIGNALED(status))
        return false;
    const int signal = WTERMSIG(status);
    const bool sanitized = ORVEL_THREAD_SANITIZER || ORVEL_ADDRESS_SANITIZER;
    return signal == SIGABRT || (sanitized && signal == SIGSEGV);
}

__attribute__((noinline)) void FaultInNativeCode(volatile int* address)
{
    *address = 1;
}

void StartAndFault()
{
    // The console is standard output; the death test reads standard error.
    dup2(2, 1);
    PrepareToCrash();
    const std::vector<std::string> paths = {ORVEL_MANAGED_FIXTURE_DIR "/Managed"};
    if (!InitializeMonoFromMain(paths, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr))
        return;
    FaultInNativeCode(nullptr);
}
}

// A fault in native code with the runtime running reaches the engine's
// handler, which prints the native stack and aborts. Neither crash leaves a
// file behind.
TEST(ScriptingRuntimeCrashDeathTest, NativeFaultPrintsTheStackAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAndFault(), KilledByTheHandlersAbort,
                "Receiving unhandled NULL exception\n(.|\n)*Obtained [0-9]+ stack frames\\.\n#0  (.|\n)* in ");
    ExpectNoCommandFileOfTheCrash();
}

namespace
{
void StartAndFaultWhileLoading()
{
    dup2(2, 1);
    PrepareToCrash();
    const std::vector<std::string> paths = {ORVEL_MANAGED_FIXTURE_DIR "/Managed"};
    if (!InitializeMonoFromMain(paths, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr))
        return;
    AssemblyBeingLoaded outer("/data/Managed/OrvelEngine.dll");
    {
        AssemblyBeingLoaded inner("/data/Managed/Other.dll");
    }
    FaultInNativeCode(nullptr);
}
}

// A crash while the runtime reads an assembly names that assembly (the
// innermost one still being loaded), so the report points at the damaged file.
TEST(ScriptingRuntimeCrashDeathTest, AFaultWhileLoadingAnAssemblyNamesIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAndFaultWhileLoading(), KilledByTheHandlersAbort,
                "Receiving unhandled NULL exception\nThe crash happened while the scripting runtime was loading the "
                "assembly /data/Managed/OrvelEngine.dll\n");
    EXPECT_EQ(nullptr, AssemblyBeingLoaded::Current());
    ExpectNoCommandFileOfTheCrash();
}
