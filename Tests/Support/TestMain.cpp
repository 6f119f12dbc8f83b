#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Tests/Support/LeakCheck.h"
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
    // A test program run outside ctest does not open the developer's sound
    // card or microphone either: the audio kit's null output and no record
    // drivers, unless the caller chose (ctest sets the same,
    // cmake/TestAudioEnvironment.cmake).
    setenv("ORVEL_AUDIO_OUTPUT", "nosound", 0);
    setenv("ORVEL_AUDIO_INPUT", "none", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
    return CheckForLeaks(RUN_ALL_TESTS());
}
