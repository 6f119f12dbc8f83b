// Shadow caster culling: 100,000 nodes culled for four shadowed lights (two
// directional, a spot and a point light) on one worker against all workers.
// Shadow map preparation of four lights: the main thread's time when the
// preparation runs as a job against waiting for the same work. Drawing 10,000
// caster parts of 1, 10 or 100 materials: sorted, with the pass set up once per
// key, against applying the pass for every part (device calls as "deviceCalls").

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
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Times three stages of shadow rendering on made-up scenes: culling casters for four lights,
// turning a light's caster list into a prepared header, and drawing the prepared parts into a map.
// The culling benchmark builds its own node arrays, while the other two share ShadowScene, which
// writes full caster lists by hand so that no culling has to run first. Culling and preparation
// schedule jobs, so the job queue is created before the scene. Whatever a job writes may be read
// or released only after its fence has completed.
const int kCasterNodes = 100000;

// Leaves one core to the main thread, so 8 cores give 7 workers. hardware_concurrency may return 0
// when the count is unknown; that case and a single core both give 1, never an empty pool.
int AllShadowWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? (int)cores - 1 : 1;
}

// One instance stands behind all 100,000 nodes, so nodes differ only in the separate bounds array.
// It has no materials and its Render is empty, because the culling benchmark ends before anything
// is drawn. The constructor turns shadow casting on to make it a caster.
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

// Builds light data directly, without a Light component. Position goes into column 3 of the world
// matrix and direction into column 2. The caller owns the returned reference and must Release it,
// apart from any reference it adds for an active light.
SharedLightData* NewLight(LightType type, const Vector3f& position, const Vector3f& direction)
{
    SharedLightData* light = ORVEL_NEW(SharedLightData, kMemVertexData)();
    light->m_Type = type;
    light->m_CullingMask = ~0u;
    light->m_Range = 30.0f;
    // The cotangent of half the spot angle: 1 means a half angle of 45 degrees, a cone of 90
    // degrees in all. The other light types get the value too.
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

// The argument is the worker count. An iteration covers the setup of the results, the scheduling
// of both culling passes and the wait for them, so the time is that of the complete cull and not
// just of starting it.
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
            // Lays the nodes out as a grid of 100 by 10 by 100, one unit apart: x runs from -50 to
            // 49, y from 0 to 9 and z from 0 to 99. Node 12345 lands at x = 45 - 50 = -5, y = 123
            // % 10 = 3, z = 12. An extent of 0.4 leaves gaps between neighbours.
            bounds[(size_t)i] = AABB(Vector3f((float)(i % 100) - 50.0f, (float)((i / 100) % 10), (float)(i / 1000)),
                                     Vector3f(0.4f, 0.4f, 0.4f));
        }
        // The order matters: the directional lights take indices 0 and 1, the local ones 2 and 3.
        // The culling calls below pass 2 as the boundary between the two groups, so a light added
        // here means changing those numbers as well.
        SharedLightData* lights[4] = { NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0)),
                                       NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.6f, -0.8f, 0)),
                                       NewLight(kLightSpot, Vector3f(0, 10, 20), Vector3f(0, -1, 0)),
                                       NewLight(kLightPoint, Vector3f(5, 2, 40), Vector3f(0, 0, 1)) };
        for (auto _ : state)
        {
            // Built anew in every iteration because culling fills it. Its construction and
            // destruction are therefore part of the measured time.
            CullResults results;
            results.sceneCullParameters.cullingMask = ~0u;
            results.sceneCullParameters.renderPath = 1;
            results.sceneCullParameters.renderers[kDynamicRenderers].nodes = nodes.data();
            results.sceneCullParameters.renderers[kDynamicRenderers].bounds = bounds.data();
            results.sceneCullParameters.renderers[kDynamicRenderers].rendererCount = kCasterNodes;
            results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
            // Takes the scene parameters, so the masks and node arrays above are filled in before
            // this call.
            SetupShadowCullData(camera, Vector3f(0, 0, 0), ShaderReplaceData(), results.sceneCullParameters,
                                *results.shadowCullData);
            results.activeLights.lights.resize_initialized(4);
            results.shadowedLights.reserve(4);
            // The extra reference taken per light in each iteration balances the one given up when
            // results is destroyed. Without it the first iteration would use up the reference held
            // by the lights array, and the next would work on freed data.
            for (int i = 0; i < 4; ++i)
            {
                lights[i]->AddRef(); // the active lights release theirs
                results.activeLights.lights[(size_t)i].lightData = lights[i];
                // Gives the spot light 0 and the point light 1, which are their positions in
                // localLightSpheres below. The directional lights get -2 and -1 and have no
                // sphere.
                results.activeLights.lights[(size_t)i].lightIndex = i - 2;
                AppendShadowedLight(results.shadowedLights).activeLightIndex = i;
            }
            // Each sphere repeats a light's position in x, y, z and its range in w. They must
            // agree with the NewLight calls above and with the range of 30 set there.
            results.activeLights.localLightSpheres.push_back(Vector4f(0, 10, 20, 30));
            results.activeLights.localLightSpheres.push_back(Vector4f(5, 2, 40, 30));
            CullDirectionalShadowCasters(2, results.sceneCullParameters, results);
            CullLocalLightShadowCasters(2, 4, true, results);
            // Waits for the culling jobs. Without it the loop would time little more than the
            // scheduling, and results would go out of scope while jobs could still be writing to
            // it.
            SyncFenceCullResults(results);
            benchmark::DoNotOptimize(results.shadowedLights[0].visibleCasters.visible[kDynamicRenderers].size);
        }
        // Gives back the references from NewLight; those of the active lights went with each
        // iteration's results.
        for (SharedLightData* light : lights)
            light->Release();
        DestroyObjectHighLevel(&go, true);
    }
    DestroyJobQueue();
    // An item is one node tested for one light, so an iteration counts 100,000 * 4 = 400,000
    // items.
    state.SetItemsProcessed(state.iterations() * kCasterNodes * 4);
}
BENCHMARK(BM_Shadow_CullCastersFourLights)->Arg(1)->Arg(AllShadowWorkers())->Unit(benchmark::kMicrosecond);

namespace
{
const int kParts = 10000;

/// A renderer of one material that counts its draws.
class PartRenderer : public BaseRenderer
{
public:
    // The scene writes m_TransformInfo itself and UpdateTransformInfo does nothing, so both dirty
    // flags are cleared to mark those hand-written values as current.
    PartRenderer() : BaseRenderer(kRendererMesh)
    {
        m_CastShadows = 1;
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    // The counter is never reset and runs on over all iterations, which is why the drawing
    // benchmark divides the total by the iteration count.
    void Render(int, const ChannelAssigns&) override { ++draws; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(material); }
    void UpdateTransformInfo() override {}
    Orvel::Material* material = nullptr;
    int draws = 0;
};

// One pass tagged as ShadowCaster is all that the shadow path looks for. _Color exists so that
// each material can carry a value of its own.
const char* const kCasterShader =
    "Shader \"Bench/Caster\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) } SubShader { "
    "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { \"v\" } } "
    "Program \"fp\" { SubProgram { \"f\" } } } } }";

/// A camera, shadowed lights whose caster lists hold every one of 10,000 renderers, and the materials
/// they draw with, on the recording device.
class ShadowScene
{
public:
    // Builds everything up to the point where culling would have finished. The steps depend on
    // each other: the device, shader system and program factory come before the shader, the shader
    // before the materials, and the node arrays before the cull data and caster lists.
    // materialCount must be at least 1, as it is used as a divisor.
    explicit ShadowScene(int materialCount)
    {
        EnsureObjectModelForBenchmarks();
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        factory.Install();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The capabilities are global to the process. The copy lets the destructor put them back,
        // so the values forced below don't leak into benchmarks that run later.
        savedCaps = caps;
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.maxRenderTextureSize = 8192;
        caps.maxCubeMapSize = 8192;
        caps.videoMemoryMB = 1024.0f;
        caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
        caps.supportsRenderTextureFormat[14] = true;
        caps.hasNativeShadowMap = false;
        // Set only after the factory is installed and the capabilities are forced, so that the
        // shader is built against both. Ready tells whether that worked.
        shader->SetScript(OrvelStr(kCasterShader));
        materials.resize((size_t)materialCount);
        for (int m = 0; m < materialCount; ++m)
        {
            materials[(size_t)m] = Orvel::Material::CreateMaterial(shader, 0);
            // Gives each material a different red value, for example 0.3 for material 3 of 10, so
            // the materials differ in their properties and not just in identity.
            materials[(size_t)m]->SetColor(Lumora::FastPropertyName("_Color").index,
                                           ColorRGBAf((float)m / (float)materialCount, 0, 0, 1));
        }
        cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentImplementation(ClassTraits_Camera::kClassID));
        // The vectors get their final size before the loop because the nodes store addresses of
        // elements of renderers. Growing that vector later would leave those pointers dangling.
        renderers.resize((size_t)kParts);
        nodes.resize((size_t)kParts);
        bounds.resize((size_t)kParts);
        for (int i = 0; i < kParts; ++i)
        {
            PartRenderer& renderer = renderers[(size_t)i];
            // Deals the materials out in turn: with 10 of them, parts 0 to 9 use materials 0 to 9
            // and part 10 starts again at 0. In node order the material thus changes at every
            // part, which gives sorting something to gain. With one material there is nothing to
            // regroup.
            renderer.material = materials[(size_t)(i % materialCount)];
            const Vector3f center((float)(i % 100) - 50.0f, (float)((i / 100) % 10), 5.0f + (float)(i / 1000));
            renderer.m_TransformInfo.worldMatrix.SetTranslate(center);
            renderer.m_TransformInfo.worldAABB = AABB(center, Vector3f(0.4f, 0.4f, 0.4f));
            nodes[(size_t)i].renderer = &renderer;
            bounds[(size_t)i] = renderer.m_TransformInfo.worldAABB;
        }
        results.sceneCullParameters.cullingMask = ~0u;
        results.sceneCullParameters.renderPath = 1;
        results.sceneCullParameters.renderers[kDynamicRenderers] = { bounds.data(), nodes.data(), (uint64_t)kParts };
        results.shadowCullData = ORVEL_NEW(ShadowCullData, kMemTempAlloc)();
        SetupShadowCullData(*camera, Vector3f(0, 0, 0), ShaderReplaceData(), results.sceneCullParameters,
                            *results.shadowCullData);
        lights[0] = NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
        lights[1] = NewLight(kLightSpot, Vector3f(0, 10, 10), Vector3f(0, -1, 0));
        lights[2] = NewLight(kLightSpot, Vector3f(20, 10, 10), Vector3f(0, -1, 0));
        lights[3] = NewLight(kLightPoint, Vector3f(0, 2, 8), Vector3f(0, 0, 1));
        results.activeLights.lights.resize_initialized(4);
        results.shadowedLights.reserve(4);
        for (int i = 0; i < 4; ++i)
        {
            lights[i]->m_Shadows.m_Type = kShadowHard;
            lights[i]->m_Shadows.m_Resolution = 1;
            lights[i]->AddRef(); // the active lights release theirs
            ActiveLight& active = results.activeLights.lights[(size_t)i];
            active.lightData = lights[i];
            active.screenRect = RectT<float>(0, 0, 1, 1);
            ShadowedLight& shadowed = AppendShadowedLight(results.shadowedLights);
            shadowed.activeLightIndex = i;
            // Sets up the index lists from the renderer lists, so it needs the renderer count
            // stored above and must run before the indices are written.
            CreateCullingOutput(results.sceneCullParameters.renderers, shadowed.visibleCasters);
            IndexList& casters = shadowed.visibleCasters.visible[kDynamicRenderers];
            // Writes the result culling would give if every renderer were visible: index n at
            // place n, with the size set to match. All four lights thus prepare the same 10,000
            // casters.
            for (int n = 0; n < kParts; ++n)
                casters.indices[n] = n;
            casters.size = kParts;
        }
        // The pointers are taken in a second loop, once all shadowed lights are appended, so that
        // no later append can move the elements they point to.
        for (int i = 0; i < 4; ++i)
            results.activeLights.lights[(size_t)i].shadowedLight = &results.shadowedLights[(size_t)i];
    }
    // Takes the scene down while the device is still installed: pooled render buffers first, then
    // the objects, with the materials going before the shader they use. The Release calls drop
    // only the references from NewLight; the active lights keep theirs until the results member is
    // destroyed, after this body has run.
    ~ShadowScene()
    {
        GetRenderBufferManager().Cleanup();
        for (SharedLightData* light : lights)
            light->Release();
        DestroyObjectHighLevel(cameraObject, true);
        for (Orvel::Material* material : materials)
            DestroySingleObject(material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
        shader.Destroy();
        GetGraphicsCaps() = savedCaps;
        SetGfxDevice(nullptr);
    }
    bool Ready() const { return shader->IsSupported(); }
    /// A prepared header of light i, its preparation finished.
    ShadowMapJobHeader* Prepared(int i)
    {
        // May return null, which the caller must check. Otherwise the caller owns the header and
        // must Release it. An empty fence means there is no job to wait for; after a completed one
        // the header's casters and parts can be read.
        ShadowMapJobHeader* header = PrepareShadowMaps(results, results.activeLights.lights[(size_t)i], receivers);
        if (header != nullptr && !header->jobFence.IsEmpty())
            CompleteFenceInternal(header->jobFence);
        return header;
    }
    int Draws() const
    {
        int total = 0;
        for (const PartRenderer& renderer : renderers)
            total += renderer.draws;
        return total;
    }

    // Declared first and so destroyed last of the members, after everything that was created on
    // it.
    ShaderTests::ShaderTestDevice device;
    ShaderTests::ProgramFactory factory;
    ShaderTests::ShaderObject shader;
    GraphicsCaps savedCaps;
    std::vector<Orvel::Material*> materials;
    Orvel::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    std::vector<PartRenderer> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    SharedLightData* lights[4] = {};
    // Declared after the renderers, nodes and bounds it points into, so it is destroyed before
    // them.
    CullResults results;
    // Encloses the whole caster grid, which spans x -50 to 49, y 0 to 9 and z 5 to 14 before
    // extents.
    MinMaxAABB receivers{ Vector3f(-60, -1, 0), Vector3f(60, 12, 20) };
};
}

// 0: PrepareShadowMaps for four lights (the preparation runs as jobs; main-thread time);
// 1: the same, waiting for each preparation before going on (the work inline).
void BM_Shadow_PrepareShadowMapsFourLights(benchmark::State& state)
{
    CreateJobQueueWithWorkerCountForTests((unsigned)AllShadowWorkers());
    {
        ShadowScene scene(10);
        if (!scene.Ready())
        {
            state.SkipWithError("the shader did not build");
            DestroyJobQueue();
            return;
        }
        ShadowMapJobHeader* headers[4] = {};
        for (auto _ : state)
        {
            for (int i = 0; i < 4; ++i)
            {
                // With argument 0 the four preparations are only started here and may overlap, so
                // the timed part is the main thread's share. With argument 1 each one is completed
                // before the next begins.
                headers[i] = PrepareShadowMaps(scene.results, scene.results.activeLights.lights[(size_t)i],
                                               scene.receivers);
                if (state.range(0) == 1 && headers[i] != nullptr && !headers[i]->jobFence.IsEmpty())
                    CompleteFenceInternal(headers[i]->jobFence);
            }
            // The clock stops before the remaining waits; otherwise argument 0 would be charged
            // for the job time it is meant to leave out. For argument 1 the work is already done
            // by now.
            state.PauseTiming();
            for (ShadowMapJobHeader*& header : headers)
            {
                if (header == nullptr)
                    continue;
                // Must come before casterParts is read and the header released, because the job
                // may still be filling it.
                if (!header->jobFence.IsEmpty())
                    CompleteFenceInternal(header->jobFence);
                benchmark::DoNotOptimize(header->casterParts.size());
                header->Release();
                header = nullptr;
            }
            state.ResumeTiming();
        }
    }
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kParts * 4);
}
BENCHMARK(BM_Shadow_PrepareShadowMapsFourLights)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 10,000 caster parts of state.range(0) materials into a spot light's map: 0 through RenderShadowMaps
// (sorted, pass set up once per key), 1 applying the caster pass for every part.
void BM_Shadow_RenderCasters10000Parts(benchmark::State& state)
{
    CreateJobQueueWithWorkerCountForTests((unsigned)AllShadowWorkers());
    {
        ShadowScene scene((int)state.range(0));
        if (!scene.Ready())
        {
            state.SkipWithError("the shader did not build");
            DestroyJobQueue();
            return;
        }
        ShaderPassContext context;
        size_t calls = 0;
        size_t parts = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            // Light 1 is the first spot light. Its preparation is finished with the clock stopped,
            // so only drawing is timed.
            ShadowMapJobHeader* header = scene.Prepared(1);
            if (header == nullptr)
            {
                state.SkipWithError("no shadow map header");
                break;
            }
            parts = header->casterParts.size();
            // Forgets the calls recorded so far, so the count taken after drawing covers this
            // iteration alone.
            scene.device.calls.clear();
            state.ResumeTiming();
            if (state.range(1) == 0)
            {
                RenderTexture* map = RenderShadowMaps(header, context);
                // Both branches stop the clock as their first step after drawing, and the shared
                // tail starts it again. A new branch has to keep that pairing.
                state.PauseTiming();
                if (map != nullptr)
                    GetRenderBufferManager().ReleaseTempBuffer(map);
            }
            else
            {
                // The baseline walks the casters in list order and never compares a part with the
                // one before. Each caster owns the half-open range partsBegin to partsEnd in the
                // flat casterParts array. The pass is looked up and applied and the matrix set for
                // every part, even when the material hasn't changed.
                for (const ShadowCasterData& caster : header->casters)
                {
                    // The cast holds because ShadowScene puts nothing but PartRenderer objects
                    // into its nodes.
                    PartRenderer& renderer = *static_cast<PartRenderer*>(header->nodes.GetNode(caster.nodeIndex).renderer);
                    for (uint64_t p = caster.partsBegin; p < caster.partsEnd; ++p)
                    {
                        const ShadowCasterPartData& part = header->casterParts[p];
                        int passIndex = 0;
                        Lumora::Pass* pass = part.shader->GetShadowCasterPassToUse(part.subShaderIndex, passIndex);
                        const ChannelAssigns* channels =
                            pass->ApplyPass(part.materialData->m_StateKeyHash, &part.materialData->m_Properties,
                                            context, part.shader, part.subShaderIndex);
                        SetupObjectMatrix(renderer.m_TransformInfo.worldMatrix, 0);
                        if (channels != nullptr)
                            renderer.Render(part.subsetIndex, *channels);
                    }
                }
                state.PauseTiming();
                // This path doesn't go through RenderShadowMaps, so it clears the header's nodes
                // itself before releasing the header.
                header->nodes.Cleanup();
            }
            calls = scene.device.calls.size();
            header->Release();
            state.ResumeTiming();
        }
        // deviceCalls and parts are those of the last iteration, while draws is an average over
        // all of them. Comparing draws with parts shows whether every part was drawn.
        state.counters["deviceCalls"] = (double)calls;
        state.counters["parts"] = (double)parts;
        state.counters["draws"] = (double)scene.Draws() / (double)state.iterations();
    }
    DestroyJobQueue();
}
// The first number is the material count, the second the mode: { 10, 1 } draws 10 materials and
// applies the pass for every part.
BENCHMARK(BM_Shadow_RenderCasters10000Parts)
    ->Args({ 1, 0 })
    ->Args({ 1, 1 })
    ->Args({ 10, 0 })
    ->Args({ 10, 1 })
    ->Args({ 100, 0 })
    ->Args({ 100, 1 })
    ->Unit(benchmark::kMicrosecond);
