// The main of runtime-started test executables: one environment starts the
// scripting runtime once per process before the tests and stops nothing after.

#include <gtest/gtest.h>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Tests/Support/LeakCheck.h"
#include "Tests/Support/TestProcessState.h"

namespace
{
class ManagedRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartManagedTestRuntime()); }
    // The runtime stays up until the process ends: it starts once per process.
    void TearDown() override {}
};

/// The log reports an exception once and then counts its repeats from the
/// same source in consecutive frames, and the frame stays put between tests:
/// each test starts with none seen, so that what an earlier test (or the
/// same test run before) threw does not silence it.
class FreshExceptionReports : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override { Scripting::ForgetRepeatedExceptions(); }
};
}

int main(int argc, char** argv)
{
    PinTestAudioDevices();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRepeatingLogMessages);
    ::testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshExceptionReports);
    const int result = RUN_ALL_TESTS();
    // Native blocks that only managed objects hold (a coroutine handed to a
    // script, an offset's copy) are freed by their finalizers: they run first.
    if (ManagedRuntimeStarted())
    {
        CollectGarbageThoroughly();
#if ORVEL_ADDRESS_SANITIZER
        // The collector is conservative: a stale word can keep a managed
        // coroutine, and the native one only it holds, through a collection
        // (about one run in twenty of a program that left one to its
        // finalizer). The leak check would name it: collect again while any
        // native coroutine is left, as the coroutine tests do.
        for (int round = 0; round < 10 && Coroutine::GetLiveCount() > 0; ++round)
            CollectGarbageThoroughly();
#endif
    }
    return CheckForLeaks(result);
}
