#pragma once

// The file system as the test programs' environments start and stop it: the
// file system with the local handler installed before the start (the default
// POSIX one unless a higher environment installs its own) and the asynchronous
// read manager.

#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"

inline void StartTestFileSystem()
{
    FileSystem::Start();
    InitializeAsyncReadManager();
}

inline void StopTestFileSystem()
{
    CleanupAsyncReadManager();
    FileSystem::Shutdown();
}
