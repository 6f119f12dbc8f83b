// Loading a native plug-in by a name already resolved (a name-map hit plus the
// loader's open of a library already in the process) against a bare
// open/close pair of the same library.

#include <benchmark/benchmark.h>

#include "Runtime/Player/NativePlugins.h"

#include <dlfcn.h>
#include <string>
#include <zlib.h>

namespace
{
/// A library every benchmark run has loaded: zlib, found through one of its functions.
const std::string& LoadedLibraryPath()
{
    static const std::string path = [] {
        Dl_info info;
        return dladdr(reinterpret_cast<void*>(&zlibVersion), &info) != 0 && info.dli_fname != nullptr
                   ? std::string(info.dli_fname)
                   : std::string();
    }();
    return path;
}

std::string ResolveToLoadedLibrary(const char*)
{
    return LoadedLibraryPath();
}

void BM_FindAndLoadOrvelPluginKnownName(benchmark::State& state)
{
    SetPluginExecutableResolverForTesting(&ResolveToLoadedLibrary);
    FindAndLoadOrvelPlugin("KnownPlugin"); // resolved and registered once
    for (auto _ : state)
        benchmark::DoNotOptimize(FindAndLoadOrvelPlugin("KnownPlugin"));
    UnloadAllPlugins();
    SetPluginExecutableResolverForTesting(nullptr);
}
BENCHMARK(BM_FindAndLoadOrvelPluginKnownName);

void BM_BareOpenClosePair(benchmark::State& state)
{
    const std::string& path = LoadedLibraryPath();
    for (auto _ : state)
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW);
        benchmark::DoNotOptimize(handle);
        dlclose(handle);
    }
}
BENCHMARK(BM_BareOpenClosePair);
}
