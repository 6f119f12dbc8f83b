#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Mono/MonoRuntime.h"

namespace
{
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
    const std::vector<std::string> paths = {ORVEL_MANAGED_FIXTURE_DIR "/Managed"};
    if (!InitializeMonoFromMain(paths, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr))
        return;
    FaultInNativeCode(nullptr);
}
}

// A fault in native code with the runtime running reaches the engine's
// handler, which prints the native stack and aborts.
TEST(ScriptingRuntimeCrashDeathTest, NativeFaultPrintsTheStackAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAndFault(), KilledByTheHandlersAbort,
                "Receiving unhandled NULL exception\n(.|\n)*Obtained [0-9]+ stack frames\\.\n#0  (.|\n)* in ");
}

namespace
{
void StartAndFaultWhileLoading()
{
    dup2(2, 1);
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
}
