// The light manager's list walk: GetLights over 1,000 listed lights (a quarter
// of them spot lights, every other one on the asked layer) against the same
// filter as a hand-written loop over a plain vector of the lights. And the
// local-light culling: CullLocalLights plus the wait for its fence over 1,000
// and 4,096 local lights spread in front of a camera, with all job threads
// against none (one block); time per light is the items rate.

#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
struct ListedLights
{
    std::vector<Light*> lights;

    explicit ListedLights(int count, bool spread = false)
    {
        EnsureObjectModelForBenchmarks();
        LightManager::InitializeClass();
        for (int i = 0; i < count; ++i)
        {
            Light* light = static_cast<Light*>(
                Object::Produce(ClassTraits_Light::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            light->Reset();
            light->UnshareLightData();
            light->GetWritableLightData().m_Type = i % 4 == 0 ? kLightSpot : kLightPoint;
            light->GetWritableLightData().m_CullingMask = i % 2 == 0 ? 1u << 3 : 1u << 4;
            if (spread)
            {
                // A grid in front of the camera (looking down -z), some outside the view.
                Matrix4x4f& matrix = light->GetWritableLightData().m_WorldMatrix;
                matrix.SetIdentity();
                matrix.m_Data[12] = (float)(i % 64) - 32.0f;
                matrix.m_Data[13] = (float)((i / 64) % 64) - 32.0f;
                matrix.m_Data[14] = -20.0f - (float)(i % 7);
                light->GetWritableLightData().m_Range = 2.0f;
                light->GetWritableLightData().Precalc();
            }
            GetLightManager().AddLight(light);
            lights.push_back(light);
        }
    }
    ~ListedLights()
    {
        for (Light* light : lights)
        {
            GetLightManager().RemoveLight(light);
            DestroySingleObject(light);
        }
    }
};

void BM_LightManagerGetLights(benchmark::State& state)
{
    ListedLights listed((int)state.range(0));
    for (auto _ : state)
    {
        LightManager::Lights result = GetLightManager().GetLights(kLightSpot, 3);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LightManagerGetLights)->Arg(1000);

void BM_VectorLoopGetLights(benchmark::State& state)
{
    ListedLights listed((int)state.range(0));
    for (auto _ : state)
    {
        std::vector<Light*> result;
        for (Light* light : listed.lights)
        {
            const SharedLightData& data = light->GetLightData();
            if (data.m_Type == kLightSpot && (data.m_CullingMask & (1u << 3)) != 0)
                result.push_back(light);
        }
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorLoopGetLights)->Arg(1000);

/// CullLocalLights and its wait over range(0) spread lights; range(1) 1 takes all job threads, 0 none.
void BM_CullLocalLights(benchmark::State& state)
{
    const bool hadQueue = JobQueueCreated();
    if (hadQueue)
        DestroyJobQueue();
    if (state.range(1) != 0)
        CreateJobQueue("Orvel Job System", "Worker Thread");
    else
        CreateJobQueueWithWorkerCountForTests(0);
    {
        ListedLights listed((int)state.range(0), true);
        ShadowCullData cullData;
        cullData.viewDir = Vector3f(0.0f, 0.0f, -1.0f);
        cullData.worldToClip.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
        cullData.shadowDistance = 50.0f;
        SceneCullingParameters planes;
        planes.cullingPlanes[0] = Plane(Vector3f(1.0f, 0.0f, 0.0f), 20.0f);
        planes.cullingPlanes[1] = Plane(Vector3f(-1.0f, 0.0f, 0.0f), 20.0f);
        planes.cullingPlanes[2] = Plane(Vector3f(0.0f, 1.0f, 0.0f), 20.0f);
        planes.cullingPlanes[3] = Plane(Vector3f(0.0f, -1.0f, 0.0f), 20.0f);
        planes.cullingPlaneCount = 4;
        dynamic_array<Light*> directional, local;
        dynamic_array<Vector4f> spheres;
        dynamic_array<int> shadowFlags;
        FindActiveLights(directional, local, spheres, shadowFlags, cullData);
        const int count = (int)local.size();
        std::vector<int> visibleStorage(count), offscreenStorage(count);
        dynamic_array<float> fades;
        fades.resize_initialized(count, 0.0f);
        dynamic_array<LightScreenInfo> infos;
        infos.resize_initialized(count, LightScreenInfo());
        for (auto _ : state)
        {
            IndexList visible(visibleStorage.data(), 0, count), offscreen(offscreenStorage.data(), 0, count);
            JobFence fence;
            CullLocalLights(fence, JobFence(), planes, spheres, shadowFlags, visible, offscreen, fades, infos, local,
                            cullData);
            if (!fence.IsEmpty())
                CompleteFenceInternal(fence);
            benchmark::DoNotOptimize(visible.size);
        }
        state.SetItemsProcessed(state.iterations() * count);
        state.counters["workers"] = (double)GetJobQueueThreadCount();
    }
    DestroyJobQueue();
    if (hadQueue)
        CreateJobQueue("Orvel Job System", "Worker Thread");
}
BENCHMARK(BM_CullLocalLights)->Args({1000, 1})->Args({1000, 0})->Args({4096, 1})->Args({4096, 0})->UseRealTime();
}
