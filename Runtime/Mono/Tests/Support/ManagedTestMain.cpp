// The main of runtime-started test executables: one environment starts the
// scripting runtime once per process before the tests and stops nothing after.

#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Tests/Support/LeakCheck.h"

namespace
{
class ManagedRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartManagedTestRuntime()); }
    // The runtime stays up until the process ends: it starts once per process.
    void TearDown() override {}
};
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment);
    return CheckForLeaks(RUN_ALL_TESTS());
}
