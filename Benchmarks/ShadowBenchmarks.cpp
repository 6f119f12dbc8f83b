// Shadow caster culling: 100,000 nodes culled for four shadowed lights (two
// directional, a spot and a point light) on one worker against all workers.

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ShadowCulling.h"

namespace
{
const int kCasterNodes = 100000;

int AllShadowWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? (int)cores - 1 : 1;
}

class CasterRenderer : public BaseRenderer
{
public:
    CasterRenderer() : BaseRenderer(kRendererMesh) { m_CastShadows = 1; }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
};

SharedLightData* NewLight(LightType type, const Vector3f& position, const Vector3f& direction)
{
    SharedLightData* light = ORVEL_NEW(SharedLightData, kMemVertexData)();
    light->m_Type = type;
    light->m_CullingMask = ~0u;
    light->m_Range = 30.0f;
    light->m_CotanHalfSpotAngle = 1.0f;
    light->m_WorldMatrix.SetIdentity();
    for (int r = 0; r < 3; ++r)
    {
        light->m_WorldMatrix.Get(r, 2) = direction[r];
        light->m_WorldMatrix.Get(r, 3) = position[r];
    }
    InvertMatrix4x4_Full(light->m_WorldMatrix.GetPtr(), light->m_WorldToLocalMatrix.GetPtr());
    return light;
}
}

void BM_Shadow_CullCastersFourLights(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
    CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    {
        Orvel::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        Camera& camera = *static_cast<Camera*>(go.QueryComponentImplementation(ClassTraits_Camera::kClassID));
        CasterRenderer renderer;
        std::vector<SceneNode> nodes((size_t)kCasterNodes);
        std::vector<AABB> bounds((size_t)kCasterNodes);
        for (int i = 0; i < kCasterNodes; ++i)
        {
            nodes[(size_t)i].renderer = &renderer;
            bounds[(size_t)i] = AABB(Vector3f((float)(i % 100) - 50.0f, (float)((i / 100) % 10), (float)(i / 1000)),
                                     Vector3f(0.4f, 0.4f, 0.4f));
        }
        SharedLightData* lights[4] = { NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0)),
                                       NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.6f, -0.8f, 0)),
                                       NewLight(kLightSpot, Vector3f(0, 10, 20), Vector3f(0, -1, 0)),
                                       NewLight(kLightPoint, Vector3f(5, 2, 40), Vector3f(0, 0, 1)) };
        for (auto _ : state)
        {
            CullResults results;
            results.sceneCullParameters.cullingMask = ~0u;
            results.sceneCullParameters.renderPath = 1;
            results.sceneCullParameters.renderers[kDynamicRenderers].nodes = nodes.data();
            results.sceneCullParameters.renderers[kDynamicRenderers].bounds = bounds.data();
            results.sceneCullParameters.renderers[kDynamicRenderers].rendererCount = kCasterNodes;
            results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
            SetupShadowCullData(camera, Vector3f(0, 0, 0), ShaderReplaceData(), results.sceneCullParameters,
                                *results.shadowCullData);
            results.activeLights.lights.resize_initialized(4);
            results.shadowedLights.reserve(4);
            for (int i = 0; i < 4; ++i)
            {
                lights[i]->AddRef(); // the active lights release theirs
                results.activeLights.lights[(size_t)i].lightData = lights[i];
                results.activeLights.lights[(size_t)i].lightIndex = i - 2;
                AppendShadowedLight(results.shadowedLights).activeLightIndex = i;
            }
            results.activeLights.localLightSpheres.push_back(Vector4f(0, 10, 20, 30));
            results.activeLights.localLightSpheres.push_back(Vector4f(5, 2, 40, 30));
            CullDirectionalShadowCasters(2, results.sceneCullParameters, results);
            CullLocalLightShadowCasters(2, 4, true, results);
            SyncFenceCullResults(results);
            benchmark::DoNotOptimize(results.shadowedLights[0].visibleCasters.visible[kDynamicRenderers].size);
        }
        for (SharedLightData* light : lights)
            light->Release();
        DestroyObjectHighLevel(&go, true);
    }
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kCasterNodes * 4);
}
BENCHMARK(BM_Shadow_CullCastersFourLights)->Arg(1)->Arg(AllShadowWorkers())->Unit(benchmark::kMicrosecond);
