#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
int gRegistrarRuns = 0;
std::vector<std::string> gRegistered;

void RegisterOneCall()
{
    ++gRegistrarRuns;
    scripting_add_internal_call("OrvelEngine.TestProbe::GetNativeValue", nullptr);
}

void Record(const char* name, const void*)
{
    gRegistered.push_back(name);
}

/// Starts the runtime, checks what was registered, shuts it down and checks
/// the handlers; the problems found, one a line (empty: none).
std::string StartAndShutDown()
{
    std::string problems;
    const std::vector<std::string> paths = {ORVEL_MANAGED_FIXTURE_DIR "/Managed"};
    GetScriptingStartupHooks().registerInternalCalls = &RegisterOneCall;
    SetInternalCallObserver(&Record);
    if (!InitializeMonoFromMain(paths, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr))
        return "the runtime did not start\n";
    SetInternalCallObserver(nullptr);
    if (gRegistrarRuns != 1)
        problems += "the registration ran " + std::to_string(gRegistrarRuns) + " times\n";
    if (gRegistered != std::vector<std::string>{"OrvelEngine.TestProbe::GetNativeValue"})
        problems += "other calls were registered\n";
    if (MonoPathContainer::GetMonoPaths() == nullptr)
        problems += "no runtime paths while running\n";

    CleanupMono();

    if (MonoPathContainer::GetMonoPaths() != nullptr)
        problems += "the runtime paths stay after the shut-down\n";
    struct sigaction current;
    std::memset(&current, 0, sizeof(current));
    sigaction(SIGSEGV, nullptr, &current);
    if (current.sa_handler != SIG_DFL)
        problems += "SIGSEGV is not back to its default handler\n";
    sigaction(SIGABRT, nullptr, &current);
    if (current.sa_handler != SIG_DFL)
        problems += "SIGABRT is not back to its default handler\n";
    return problems;
}
}

// Start-up and shut-down, once in a process of their own (the runtime starts
// once per process, so a second run of this test needs another process). The
// installed internal-call registration runs once, after the root domain
// exists, and is all that is registered: the runtime registers no call of its own.
TEST(ScriptingRuntimeCleanup, ShutsDownAndRestoresTheDefaultHandlers)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string problems = StartAndShutDown();
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
