// The light manager's list walk: GetLights over 1,000 listed lights (a quarter
// of them spot lights, every other one on the asked layer) against the same
// filter as a hand-written loop over a plain vector of the lights.

#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
struct ListedLights
{
    std::vector<Light*> lights;

    explicit ListedLights(int count)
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
}
