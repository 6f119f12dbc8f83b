// Draw-once renderers: adding and clearing 10,000 mesh intermediate renderers
// per frame through their pool and list, against making and deleting the same
// renderers with the general allocator.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

namespace
{
const int kRendererCount = 10000;

const AABB& Box()
{
    static const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    return box;
}

void BM_IntermediateRenderers_PooledAddAndClear(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    IntermediateRenderers list;
    Matrix4x4f matrix = Matrix4x4f::identity;
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererCount; ++i)
        {
            matrix.m_Data[12] = (float)i;
            MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
            renderer->Initialize(matrix, nullptr, Box(), PPtr<Orvel::Material>(), 0, kShadowCastingOn, true, 0);
            list.Add(renderer);
        }
        list.Clear(0);
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_IntermediateRenderers_PooledAddAndClear)->Unit(benchmark::kMillisecond);

/// The same renderers made with the global new and delete and kept in a plain vector.
void BM_IntermediateRenderers_NewDeleteBaseline(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    std::vector<MeshIntermediateRenderer*> list;
    list.reserve(kRendererCount);
    Matrix4x4f matrix = Matrix4x4f::identity;
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererCount; ++i)
        {
            matrix.m_Data[12] = (float)i;
            MeshIntermediateRenderer* renderer = ::new MeshIntermediateRenderer();
            renderer->Initialize(matrix, nullptr, Box(), PPtr<Orvel::Material>(), 0, kShadowCastingOn, true, 0);
            list.push_back(renderer);
        }
        for (MeshIntermediateRenderer* renderer : list)
            ::delete renderer;
        list.clear();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_IntermediateRenderers_NewDeleteBaseline)->Unit(benchmark::kMillisecond);
}
