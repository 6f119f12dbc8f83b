// Skybox geometry: building the 5040-vertex sphere once (three subdivisions and
// two horizon refinements) against copying the same 141,120 bytes with memcpy.
// Informational: the build runs once per device buffer lifetime.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Lighting/SkyboxGenerator.h"

namespace
{
void BM_Skybox_BuildSphere(benchmark::State& state)
{
    for (auto _ : state)
    {
        dynamic_array<SkyboxSphereVertex> vertices;
        SkyboxGenerator::BuildSphereVertices(vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)SkyboxGenerator::kSphereVertexCount *
                            (int64_t)sizeof(SkyboxSphereVertex));
}
BENCHMARK(BM_Skybox_BuildSphere);

void BM_Skybox_MemcpyBaseline(benchmark::State& state)
{
    const size_t bytes = (size_t)SkyboxGenerator::kSphereVertexCount * sizeof(SkyboxSphereVertex);
    std::vector<unsigned char> source(bytes, 1), destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_Skybox_MemcpyBaseline);
} // namespace
