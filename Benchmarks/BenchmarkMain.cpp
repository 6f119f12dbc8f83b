#include <benchmark/benchmark.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/FileIO/AsyncReadManager.h"

// Entry of the benchmark program: the memory manager and the asynchronous read
// thread start on the main thread before any benchmark runs, as in the player.
int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    InitializeAsyncReadManager();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupAsyncReadManager();
    return 0;
}
