#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryManager.h"

namespace
{
// Sets up the engine's process-wide services once, on the main thread.
class EngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { MemoryManager::StaticInitialize(); }
};
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
    return RUN_ALL_TESTS();
}
