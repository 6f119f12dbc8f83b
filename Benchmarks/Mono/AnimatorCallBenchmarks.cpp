// Animator.StringToHash of a 16-character ASCII managed string through the
// function its internal call is registered with, against zlib's crc32 of the
// same 16 bytes called directly: the ratio is the cost of reading the managed
// characters (and of the call's outer frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <zlib.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
const char kSixteenCharacters[] = "LeftFootPosition";
// The 17th byte is the terminating zero.
static_assert(sizeof(kSixteenCharacters) == 17, "16 characters");

typedef int (*StringToHashFunction)(MonoString*);
// Filled in while main registers the bindings; stays null if the name never comes up.
StringToHashFunction gStringToHash = nullptr;

void KeepStringToHash(const char* name, const void* function)
{
    // The observer sees the registrations one by one and keeps just this one. The const_cast is
    // there because reinterpret_cast can't remove const.
    if (std::strcmp(name, "OrvelEngine.Animator::StringToHash") == 0)
        gStringToHash = reinterpret_cast<StringToHashFunction>(const_cast<void*>(function));
}

void BM_AnimatorStringToHashInternalCall16(benchmark::State& state)
{
    if (gStringToHash == nullptr)
    {
        state.SkipWithError("StringToHash is not registered");
        return;
    }
    // Made once before the loop, so creating the managed string isn't part of the time.
    MonoString* name = mono_string_new(mono_domain_get(), kSixteenCharacters);
    int hash = 0;
    for (auto _ : state)
    {
        hash = gStringToHash(name);
        benchmark::DoNotOptimize(hash);
    }
    // Goes through uint32_t so that a hash with the top bit set prints as a positive number, as
    // zlib's does: -1 becomes 4294967295. Equal counters show that both sides hashed the same
    // bytes.
    state.counters["hash"] = (double)(uint32_t)hash;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimatorStringToHashInternalCall16);

void BM_ZlibCrc32Of16Bytes(benchmark::State& state)
{
    std::string bytes(kSixteenCharacters);
    uLong hash = 0;
    for (auto _ : state)
    {
        // Keeps the compiler from treating the input as a known constant.
        benchmark::DoNotOptimize(bytes.data());
        hash = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), (uInt)bytes.size());
        benchmark::DoNotOptimize(hash);
    }
    state.counters["hash"] = (double)hash;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZlibCrc32Of16Bytes);
}

int main(int argc, char** argv)
{
    // The runtime comes first, because the bindings and the managed string depend on it; on
    // failure no benchmark runs.
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        return 1;
    }
    if (ScriptingManager* scripting = GetScriptingManagerPtr())
        scripting->RebuildClassIDToScriptingClass();
    // Installed only around the export, which has to come before the benchmarks run, since they
    // call the pointer it captures.
    SetInternalCallObserver(&KeepStringToHash);
    ExportAnimatorBindings();
    SetInternalCallObserver(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
