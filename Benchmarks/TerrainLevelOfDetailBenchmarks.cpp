// The patch quadtree's two level-of-detail passes on a 4097 x 4097 terrain
// (eight levels, 87,381 patches) with four neighbours, against a hand-written
// loop running the same distance test over every patch of every level: what
// the descent saves by never visiting the patches under a drawn one. Compare
// the pair as a ratio.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

// The terrain module's classes: the benchmark program installs no module table.
void RegisterModuleClasses_Terrain();

namespace
{
struct TerrainLodBench
{
    TerrainData* data = nullptr;
    TerrainRenderer* centre = nullptr;
    TerrainRenderer* neighbours[4] = {};
    Camera* camera = nullptr;
    float distanceScale = 0.0f;
};

TerrainLodBench& LodBench()
{
    static TerrainLodBench* bench = nullptr;
    if (bench != nullptr)
        return *bench;
    EnsureObjectModelForBenchmarks();
    EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_Terrain, TerrainData::GetClassIDStatic());
    bench = new TerrainLodBench();
    bench->data = static_cast<TerrainData*>(
        Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    bench->data->Reset();
    bench->data->GetHeightmap().SetResolution(4097);
    bench->data->GetHeightmap().SetSize(Vector3f(4096.0f, 600.0f, 4096.0f));
    bench->centre = new TerrainRenderer(0, bench->data, Vector3f(0, 0, 0));
    const Vector3f offsets[4] = {Vector3f(-4096, 0, 0), Vector3f(0, 0, 4096), Vector3f(4096, 0, 0),
                                 Vector3f(0, 0, -4096)};
    for (int i = 0; i < 4; ++i)
        bench->neighbours[i] = new TerrainRenderer(0, bench->data, offsets[i]);
    bench->centre->SetNeighbors(bench->neighbours[0], bench->neighbours[1], bench->neighbours[2], bench->neighbours[3]);
    // Errors of a rolling landscape: up to 4 m, larger on coarser levels.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (TerrainRenderer* r : {bench->centre, bench->neighbours[0], bench->neighbours[1], bench->neighbours[2],
                               bench->neighbours[3]})
        for (int i = 0; i < r->GetNodeCount(); ++i)
        {
            QuadTreeNode& node = r->GetNodeAt(i);
            node.maxHeightError = (0.5f + unit(random)) * (float)(1 << node.level) * 0.25f;
        }
    // A 1280 x 720 screen: the pixel error is measured on it.
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
    if (GetHeadlessScreenManagerPtr() != nullptr)
        GetHeadlessScreenManagerPtr()->SetSize(1280, 720);
    Orvel::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    go.QueryComponentTransform()->SetPosition(Vector3f(1500.0f, 80.0f, 1200.0f));
    bench->camera = static_cast<Camera*>(go.QueryComponentImplementation(ClassTraits_Camera::kClassID));
    bench->centre->RenderStep1(bench->camera, 0, 5.0f, 1000.0f);
    bench->distanceScale = bench->centre->GetDistanceScale();
    return *bench;
}

void BM_TerrainLodPasses(benchmark::State& state)
{
    TerrainLodBench& bench = LodBench();
    for (auto _ : state)
    {
        bench.centre->RenderStep1(bench.camera, 0, 5.0f, 1000.0f);
        bench.centre->RenderStep2();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bench.centre->GetNodeCount());
}
BENCHMARK(BM_TerrainLodPasses)->Unit(benchmark::kMicrosecond);

/// The same distance test on every patch of every level, in array order.
void BM_TerrainLodPassesHandWrittenEveryNode(benchmark::State& state)
{
    TerrainLodBench& bench = LodBench();
    const Vector3f eye(1500.0f, 80.0f, 1200.0f);
    const float scale = bench.distanceScale;
    std::vector<AABB> bounds;
    std::vector<float> errors;
    for (int i = 0; i < bench.centre->GetNodeCount(); ++i)
    {
        bounds.push_back(bench.centre->GetNodeAt(i).bounds);
        errors.push_back(bench.centre->GetNodeAt(i).maxHeightError);
    }
    std::vector<int> modes(bounds.size(), 0);
    for (auto _ : state)
    {
        for (size_t i = 0; i < bounds.size(); ++i)
        {
            const float d2 = CalculateSqrDistance(eye, bounds[i]);
            const float reach = scale * errors[i];
            modes[i] = d2 > reach * reach ? 2 : 1;
        }
        benchmark::DoNotOptimize(modes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)bounds.size());
}
BENCHMARK(BM_TerrainLodPassesHandWrittenEveryNode)->Unit(benchmark::kMicrosecond);
}
