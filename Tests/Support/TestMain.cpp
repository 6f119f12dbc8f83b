#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem/FileSystem.h"
#include "Tests/Support/LeakCheck.h"

namespace
{
// Sets up the engine's process-wide services once, on the main thread.
class EngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        MemoryManager::StaticInitialize();
        FileSystem::Start();
        InitializeAsyncReadManager();
    }
    void TearDown() override
    {
        CleanupAsyncReadManager();
        FileSystem::Shutdown();
    }
};
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
    return CheckForLeaks(RUN_ALL_TESTS());
}
