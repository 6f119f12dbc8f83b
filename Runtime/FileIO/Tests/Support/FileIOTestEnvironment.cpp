// The test environment of the programs that link the file system but not the
// files above it (the file system's own tests among them): the file system
// with its default local handler (the POSIX one) and the asynchronous read
// manager, started before the first test and stopped after the last. The
// files' programs get theirs (FilesEnvironmentTestSupport), the shell's and
// the player's the shell's handler (FileSystemTestSupport).

#include "Runtime/FileIO/Tests/Support/TestFileSystem.h"
#include "Tests/Support/TestEnvironment.h"

namespace
{
const bool gRegistered = testenvironment::Register(&StartTestFileSystem, &StopTestFileSystem);
} // namespace
