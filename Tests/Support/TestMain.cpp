#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Tests/Support/LeakCheck.h"
#include "Tests/Support/TestProcessState.h"
#include "Tests/Support/TestEnvironment.h"

namespace
{
// Sets up the engine's process-wide services once, on the main thread: the
// memory manager, then whatever the test-support libraries linked in register
// (the file system and the asynchronous reads, for the areas that have them).
class EngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        MemoryManager::StaticInitialize();
        testenvironment::StartAll();
    }
    void TearDown() override
    {
        testenvironment::StopAll();
    }
};
}

int main(int argc, char** argv)
{
    PinTestAudioDevices();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRepeatingLogMessages);
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
    return CheckForLeaks(RUN_ALL_TESTS());
}
