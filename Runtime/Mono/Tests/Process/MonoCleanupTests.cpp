#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <mono/metadata/appdomain.h>

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Types/ScriptingBackend.h"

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
}

// Start-up and shut-down, once in this process. The installed internal-call
// registration runs once, after the root domain exists, and is all that is
// registered: the runtime registers no call of its own.
TEST(ScriptingRuntimeCleanup, ShutsDownAndRestoresTheDefaultHandlers)
{
    const std::vector<std::string> paths = {ORVEL_MANAGED_FIXTURE_DIR "/Managed"};
    GetScriptingStartupHooks().registerInternalCalls = &RegisterOneCall;
    SetInternalCallObserver(&Record);
    ASSERT_TRUE(InitializeMonoFromMain(paths, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr));
    SetInternalCallObserver(nullptr);
    EXPECT_EQ(1, gRegistrarRuns);
    EXPECT_EQ(std::vector<std::string>{"OrvelEngine.TestProbe::GetNativeValue"}, gRegistered);
    ASSERT_NE(nullptr, MonoPathContainer::GetMonoPaths());

    CleanupMono();

    EXPECT_EQ(nullptr, MonoPathContainer::GetMonoPaths());
    struct sigaction current;
    std::memset(&current, 0, sizeof(current));
    sigaction(SIGSEGV, nullptr, &current);
    EXPECT_EQ(SIG_DFL, current.sa_handler);
    sigaction(SIGABRT, nullptr, &current);
    EXPECT_EQ(SIG_DFL, current.sa_handler);
}
