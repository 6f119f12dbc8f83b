#include <benchmark/benchmark.h>

#include "Runtime/Core/Allocator/MemoryManager.h"

// Entry of the networking benchmark program: the memory manager starts on the
// main thread before any benchmark runs, as in the player.
int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
