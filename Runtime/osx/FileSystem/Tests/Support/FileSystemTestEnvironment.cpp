// Linked into the test programs of the shell and the player: the test
// environment starts the file system with the shell's local handler (as the
// player runs) and the asynchronous read manager, and stops both after the
// last test (the caching manager's index threads joined first).

#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/Tests/Support/TestFileSystem.h"
#include "Runtime/osx/FileSystem/LocalFileSystemOSX.h"
#include "Tests/Support/TestEnvironment.h"

namespace
{
void StartFileSystem()
{
    InstallLocalFileSystemOSX();
    StartTestFileSystem();
}

void StopFileSystem()
{
    // The caching manager lives until the process ends; its caches' index
    // threads are joined before the file system they read goes.
    StopCachingManagerThreads();
    StopTestFileSystem();
}

const bool gRegistered = testenvironment::Register(&StartFileSystem, &StopFileSystem);
} // namespace
