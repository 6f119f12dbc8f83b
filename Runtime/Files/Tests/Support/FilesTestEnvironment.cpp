// The test environment of the programs that link the files but not the shell:
// the file system with its default local handler and the asynchronous read
// manager, started before the first test; after the last the caching
// manager's index threads are joined before the file system they read stops.

#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/Tests/Support/TestFileSystem.h"
#include "Tests/Support/TestEnvironment.h"

namespace
{
void StopFileSystem()
{
    StopCachingManagerThreads();
    StopTestFileSystem();
}

const bool gRegistered = testenvironment::Register(&StartTestFileSystem, &StopFileSystem);
} // namespace
