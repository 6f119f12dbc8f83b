#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
int gRegistrations = 0;

void CountRegistration(const char*, const void*)
{
    ++gRegistrations;
}

MonoDomain* RefuseDomain(const char*, const char*)
{
    return nullptr;
}

void RegisterOneCall()
{
    scripting_add_internal_call("OrvelEngine.TestProbe::GetNativeValue", nullptr);
}
}

// The root domain cannot be created: start-up stops there, with the paths and
// the signal handlers in place and no internal call registered.
TEST(ScriptingRuntimeStartFailure, ReturnsFalseAndRegistersNothing)
{
    SetInternalCallObserver(&CountRegistration);
    GetScriptingStartupHooks().registerInternalCalls = &RegisterOneCall;
    SetRootDomainCreator(&RefuseDomain);
    const std::vector<std::string> paths = {ORVEL_MANAGED_FIXTURE_DIR "/Managed"};
    EXPECT_FALSE(InitializeMonoFromMain(paths, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr));
    EXPECT_EQ(0, gRegistrations);
    ASSERT_NE(nullptr, MonoPathContainer::GetMonoPaths());
    EXPECT_EQ(paths, *MonoPathContainer::GetMonoPaths());
    struct sigaction current;
    std::memset(&current, 0, sizeof(current));
    sigaction(SIGBUS, nullptr, &current);
    EXPECT_EQ(&HandleSignal, current.sa_sigaction);
    SetInternalCallObserver(nullptr);
}
