#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Tests/Support/LeakCheck.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestProcessState.h"
#include "Tests/Support/TestEnvironment.h"

#include <cstdlib>
#include <string>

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

// The folders the children of a test (a death test's, which dies before its
// destructors run) made under the temporary root and left, removed when the
// test ends.
class RemoveChildrensFolders : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo&) override { testsupport::RemoveFoldersOfChildren(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { testsupport::RemoveFoldersOfChildren(); }
};
}

int main(int argc, char** argv)
{
    // A death test's child runs this program again: the variable then names its parent, which cleans up.
    if (std::getenv(testsupport::kTestProgramVariable) == nullptr)
        setenv(testsupport::kTestProgramVariable, std::to_string((long)getpid()).c_str(), 1);
    PinTestAudioDevices();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRepeatingLogMessages);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RemoveChildrensFolders);
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
    return CheckForLeaks(RUN_ALL_TESTS());
}
