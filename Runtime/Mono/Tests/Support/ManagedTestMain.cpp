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
    const int result = RUN_ALL_TESTS();
    // Native blocks that only managed objects hold (a coroutine handed to a
    // script, an offset's copy) are freed by their finalizers: they run first.
    if (ManagedRuntimeStarted())
        CollectGarbageThoroughly();
    return CheckForLeaks(result);
}
