// Linked into the test programs of the areas that have the file system: the
// test environment starts it, with the shell's local handler (as the player
// runs), and the asynchronous read manager, and stops both after the last test.

#include "Runtime/Files/IO/AsyncReadManager.h"
#include "Runtime/Files/IO/FileSystem/FileSystem.h"
#include "Runtime/osx/FileSystem/LocalFileSystemOSX.h"
#include "Tests/Support/TestEnvironment.h"

namespace
{
void StartFileSystem()
{
    InstallLocalFileSystemOSX();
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
