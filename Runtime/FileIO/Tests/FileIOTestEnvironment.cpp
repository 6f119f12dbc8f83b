// The test environment of the file system's own tests: the file system with
// its default local handler (the POSIX one) and the asynchronous read manager,
// started before the first test and stopped after the last. The shell's local
// handler is tested with the shell (OSXFileSystemTests); the programs of the
// areas above get the shell's environment instead (FileSystemTestSupport).

#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Tests/Support/TestEnvironment.h"

namespace
{
void StartFileSystem()
{
    FileSystem::Start();
    InitializeAsyncReadManager();
}

void StopFileSystem()
{
    CleanupAsyncReadManager();
    FileSystem::Shutdown();
}

const bool gRegistered = testenvironment::Register(&StartFileSystem, &StopFileSystem);
} // namespace
