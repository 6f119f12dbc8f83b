// TerrainData.GetHeights of the whole 513 x 513 heightmap called from the
// managed side (the internal call, its argument tests, the conversion of the
// samples and the new float[,]) against its floor, a bare internal call
// invoked the same way that makes the same float[513, 513] and copies the
// same 1,052,676 bytes of floats into it (ArrayCopyAnchors.Calls.
// BareFloatGridCopy): the ratio is what the call costs beyond the array it
// must make. memcpy of the bytes shows what the new array itself costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Side of both the heightmap and the managed grids: 513 * 513 = 263,169 samples of 4 bytes.
const int kHeightsSide = 513;

// Made on first use and kept for the life of the process, so the script benchmark and
// BareHeightsSource work from the same heights. The first call must come after main's setup
// callback has registered the terrain classes.
TerrainData* HeightsAsset()
{
    static TerrainData* data = nullptr;
    if (data == nullptr)
    {
        data = static_cast<TerrainData*>(Object::Produce(ClassTraits_TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Heightmap& heightmap = data->GetHeightmap();
        // The resolution is set before the heights, so that the full 513 x 513 block written from
        // (0, 0) fits.
        heightmap.SetResolution(kHeightsSide);
        // A fixed seed gives the same heights on every run, which keeps timings comparable.
        std::mt19937 random(3);
        std::vector<float> heights((size_t)kHeightsSide * kHeightsSide);
        // The remainder runs from 0 to 32766, so heights cover 0 to 1 with both ends included; a
        // remainder of 16383 gives 0.5.
        for (float& h : heights)
            h = (float)(random() % 32767) / 32766.0f;
        heightmap.SetHeights(0, 0, kHeightsSide, kHeightsSide, heights.data(), true);
    }
    return data;
}

void BM_ScriptTerrainGetHeights513(benchmark::State& state)
{
    // Fetching the wrapper also builds the asset on first use, which keeps that work out of the
    // timed loop.
    MonoObject* self = Scripting::ScriptingWrapperFor(HeightsAsset());
    MonoMethod* call = mono_class_get_method_from_name(TestClass("OrvelEngine", "TerrainData"), "GetHeights", 4);
    if (self == nullptr || call == nullptr)
    {
        state.SkipWithError("no managed TerrainData.GetHeights");
        return;
    }
    int x = 0, y = 0, w = kHeightsSide, h = kHeightsSide;
    void* arguments[] = {&x, &y, &w, &h};
    for (auto _ : state)
    {
        // Cleared for each pass, because the invoke reports a managed exception through this
        // pointer. After SkipWithError the loop must be left at once, hence the return.
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(call, self, arguments, &exception);
        if (exception != nullptr || result == nullptr)
        {
            state.SkipWithError("GetHeights raised");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    // The iteration count is 64-bit and comes first, so the whole product is computed in 64 bits.
    state.SetBytesProcessed(state.iterations() * (int64_t)kHeightsSide * kHeightsSide * 4);
}
BENCHMARK(BM_ScriptTerrainGetHeights513)->Unit(benchmark::kMillisecond);

void BM_MemcpyHeights513(benchmark::State& state)
{
    // Both buffers are allocated and written before timing starts, so the loop measures neither
    // allocation nor first access to the memory.
    std::vector<float> from((size_t)kHeightsSide * kHeightsSide, 0.5f), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(float));
        // Together with ClobberMemory this stops the compiler from dropping a copy whose result is
        // never read.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)from.size() * 4);
}
BENCHMARK(BM_MemcpyHeights513)->Unit(benchmark::kMillisecond);

/// The floor's source: the asset's heights as GetHeights answers them.
const std::vector<float>& BareHeightsSource()
{
    // An empty vector means not filled yet. Callers get a reference to this static, so nothing is
    // copied on later calls.
    static std::vector<float> heights;
    if (heights.empty())
    {
        heights.resize((size_t)kHeightsSide * kHeightsSide);
        HeightsAsset()->GetHeightmap().GetHeights(0, 0, kHeightsSide, kHeightsSide, heights.data());
    }
    return heights;
}

// The two unnamed parameters are x and y, kept so that the four arguments match those of
// GetHeights. The source holds rows of 513 samples, so this is meant for the whole grid only.
MonoArray* BareFloatGridCopy(int, int, int width, int height)
{
    // Resolved on the first call only, so later calls pay just for the array and the copy.
    static MonoClass* gridClass = mono_array_class_get(mono_get_single_class(), 2);
    // Rows come first: the managed array is indexed [y, x], so height is the outer length.
    uintptr_t lengths[2] = {(uintptr_t)height, (uintptr_t)width};
    MonoArray* array = mono_array_new_full(mono_domain_get(), gridClass, lengths, nullptr);
    // Elements of a rectangular array lie in one contiguous block, so a single copy from element 0
    // fills every row.
    std::memcpy(mono_array_addr_with_size(array, sizeof(float), 0), BareHeightsSource().data(),
                (size_t)width * height * sizeof(float));
    return array;
}

void BM_BareInternalCallHeights513(benchmark::State& state)
{
    // Called for its side effect: without it, the first timed call would also build the asset and
    // read its heights.
    BareHeightsSource();
    MonoMethod* call = mono_class_get_method_from_name(TestClass("ArrayCopyAnchors", "Calls"), "BareFloatGridCopy", 4);
    if (call == nullptr)
    {
        state.SkipWithError("no bare call");
        return;
    }
    int x = 0, y = 0, w = kHeightsSide, h = kHeightsSide;
    void* arguments[] = {&x, &y, &w, &h};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(call, nullptr, arguments, &exception);
        if (exception != nullptr || result == nullptr)
        {
            state.SkipWithError("the bare call raised");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kHeightsSide * kHeightsSide * 4);
}
BENCHMARK(BM_BareInternalCallHeights513)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // The object model is set up before the terrain classes are added to it. The internal call
    // must be registered before a benchmark invokes the managed method, which Mono binds by this
    // Namespace.Class::Method name.
    return RunManagedBenchmarks(argc, argv, [] {
        EnsurePhysicsObjectModelForBenchmarks();
        EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_Terrain, ClassTraits_TerrainData::kClassID);
        mono_add_internal_call("ArrayCopyAnchors.Calls::BareFloatGridCopy", reinterpret_cast<const void*>(&BareFloatGridCopy));
    });
}
