// Linked into the test programs of the areas that have the file system: the
// test environment starts it, with the shell's local handler (as the player
// runs), and the asynchronous read manager, and stops both after the last test
// (the caching manager's index threads joined first).

#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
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
    // The caching manager lives until the process ends; its caches' index
    // threads are joined before the file system they read goes.
    StopCachingManagerThreads();
    CleanupAsyncReadManager();
    FileSystem::Shutdown();
}

const bool gRegistered = testenvironment::Register(&StartFileSystem, &StopFileSystem);
} // namespace
