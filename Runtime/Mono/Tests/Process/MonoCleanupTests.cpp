#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <mono/metadata/appdomain.h>

#include "Runtime/Mono/MonoRuntime.h"

// Start-up and shut-down, once in this process.
TEST(ScriptingRuntimeCleanup, ShutsDownAndRestoresTheDefaultHandlers)
{
    const std::vector<std::string> paths = {ORVEL_MANAGED_FIXTURE_DIR "/Managed"};
    ASSERT_TRUE(InitializeMonoFromMain(paths, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr));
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
