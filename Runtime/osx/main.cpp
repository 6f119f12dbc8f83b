#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem/FileSystem.h"

#include <cstdio>
#include <string>

namespace
{
// The logging options: "logfile" makes a file the console, "cleanedLogFile"
// opens the cleaned log.
void ApplyLoggingOptions()
{
    if (HasARGV(kArgLogFile))
        LogOutputToSpecificFile(GetFirstValueForARGV(kArgLogFile).c_str());
    if (HasARGV(kArgCleanedLogFile))
    {
        const std::string path = GetFirstValueForARGV(kArgCleanedLogFile);
        if (FILE* file = std::fopen(path.c_str(), "w"))
            InitializeCleanedLogFile(file);
        else
            printf_console("Could not open the cleaned log file '%s'.\n", path.c_str());
    }
}
}

int main(int argc, char** argv)
{
    // The memory manager, then the file system and the read thread, then the
    // registered initialisers.
    MemoryManager::StaticInitialize();
    SetupArgv(argc, argv);
    FileSystem::Start();
    ApplyLoggingOptions();
    InitializeAsyncReadManager();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();

    OrvelStr overview;
    PrintShortMemoryStats(overview, kMemDefault);
    printf_console("%s", overview.c_str());

    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    CleanupAsyncReadManager();
    FileSystem::Shutdown();
    return 0;
}
