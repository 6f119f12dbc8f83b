// The check of the class library's image at the player's start: every header,
// table cell and method body of the installed mscorlib.dll, as the player
// checks it before the scripting runtime reads it (mapped where it lies).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Mono/AssemblyImageCheck.h"

namespace
{
/// The class library mapped read-only for the process's life.
struct MappedClassLibrary
{
    MappedClassLibrary()
    {
        const int descriptor = open(ORVEL_SYSTEM_MSCORLIB, O_RDONLY | O_CLOEXEC);
        struct stat status;
        if (descriptor < 0 || fstat(descriptor, &status) != 0)
            return;
        void* mapped = mmap(nullptr, (size_t)status.st_size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        close(descriptor);
        if (mapped == MAP_FAILED)
            return;
        data = static_cast<const uint8_t*>(mapped);
        size = (size_t)status.st_size;
    }

    const uint8_t* data = nullptr;
    size_t size = 0;
};

void BM_CheckClassLibraryImage(benchmark::State& state)
{
    static const MappedClassLibrary library;
    if (library.data == nullptr)
    {
        state.SkipWithError("no class library at " ORVEL_SYSTEM_MSCORLIB);
        return;
    }
    for (auto _ : state)
    {
        const std::string damage = CheckAssemblyImage(library.data, library.size);
        if (!damage.empty())
        {
            state.SkipWithError(damage.c_str());
            break;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)library.size);
}
BENCHMARK(BM_CheckClassLibraryImage)->Unit(benchmark::kMillisecond)->UseRealTime();
}
