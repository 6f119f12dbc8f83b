// The deferred shading and pre-pass loops against the forward loop on the
// recording device: 1,000 opaque draws of four materials lit by 50 point
// lights. Arg 0 runs DoForwardShaderRenderLoop (every object takes its
// additive light passes), 1 DoDeferredRenderLoop, 2 DoPrePassRenderLoop; the
// counter "stateSets" counts the device's state-setting calls of one frame and
// "draws" the renderers' draws.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Benchmarks/CountingRenderer.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/DeferredRenderLoop.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/PrePassRenderLoop.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// DeferredScene builds a complete frame input by hand, with device, shaders, camera, visible
// nodes, draw records and light lists, so no culling runs. The benchmark borrows the camera's
// render loop, points it at that data and sends the same records through the loop its argument
// selects. The device records its calls and the shared renderer counts its draws, and both
// counters come from there. Setup order matters: capabilities come before shader text, and node
// storage is reserved before records take addresses into it. Teardown detaches users before it
// destroys what they use.
const int kObjects = 1000;
const int kLights = 50;
const int kMaterials = 4;

std::string Programs()
{
    return " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";
}

// One sub-shader holds a pass for each light mode the three loops look for, so the same materials
// can serve all of them.
std::string LambertText()
{
    std::string text = "Shader \"Bench/Lambert\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) } SubShader { "
                       "Tags { \"Queue\"=\"Geometry\" }";
    for (const char* mode : { "ForwardBase", "ForwardAdd", "Deferred", "PrePassBase", "PrePassFinal" })
        text += std::string(" Pass { Tags { \"LightMode\"=\"") + mode + "\" }" + Programs() + "}";
    return text + " } }";
}

// Builds a shader of two untagged passes, used for the shading shaders that the graphics settings
// supply to the deferred and pre-pass loops.
std::string TwoPassText(const char* name)
{
    return std::string("Shader \"") + name + "\" { SubShader { Pass {" + Programs() + "} Pass {" + Programs() + "} } }";
}

// Owns everything a frame needs. The base class is constructed before the members, so its start-up
// work is done before the device, factory and shader objects exist.
class DeferredScene : private BenchmarkObjectModelStart
{
public:
    DeferredScene()
    {
        EnsureObjectModelForBenchmarks();
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(256, 256);
        device.MakeBackBuffers();
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        RenderTextureMap::Initialize();
        // These capabilities must be set before the first SetScript below, because shaders are
        // built against them.
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.hasDeferredRenderLoop = true; // else shaders drop their deferred passes
        gGraphicsCaps.hasPrePassRenderLoop = true;
        gGraphicsCaps.maxRenderTextureSize = 4096;
        gGraphicsCaps.npotRenderTextureSupport = 2;
        for (bool& format : gGraphicsCaps.supportsRenderTextureFormat)
            format = true;
        gGraphicsCaps.supportsRenderTextureFormat[8] = false; // the recording device makes 32-bit colour only
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        factory.Install();
        buildSettings = static_cast<BuildSettings*>(Object::Produce(BuildSettings::GetClassIDStatic(), 0,
                                                                    kMemBaseObject, kCreateObjectDefault));
        buildSettings->enableDynamicBatching = true;
        SetBuildSettingsPtr(buildSettings);
        lambert->SetScript(OrvelStr(LambertText().c_str()));
        deferredShader->SetScript(OrvelStr(TwoPassText("Bench/DeferredShading").c_str()));
        prePassShader->SetScript(OrvelStr(TwoPassText("Bench/PrePassLighting").c_str()));
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(GraphicsSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_Shader = deferredShader.get();
        settings->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_Shader = prePassShader.get();
        settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode = 0;
        // The previous settings are remembered before being replaced, so the destructor can put
        // them back.
        savedSettings = GetGraphicsSettingsPtr();
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
        // All materials use one shader and differ only in colour, with red at 0, 0.25, 0.5 and
        // 0.75.
        for (int m = 0; m < kMaterials; ++m)
        {
            materials[m] = Orvel::Material::CreateMaterial(lambert, 0);
            materials[m]->SetColor(Lumora::FastPropertyName("_Color").index, ColorRGBAf(0.25f * (float)m, 0, 0, 1));
        }
        cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentImplementation(ClassTraits_Camera::kClassID));
        target = static_cast<RenderTexture*>(Object::Produce(84, 0, kMemBaseObject, kCreateObjectDefault));
        // Size and depth format are set before Create makes the surface. The size equals the
        // screen size set above.
        target->SetWidth(256);
        target->SetHeight(256);
        target->SetDepthFormat(kDepthFormat24);
        target->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        target->Create();
        camera->SetCurrentTargetTexture(target);
        GetRenderManager().SetCurrentCamera(camera);
        shadowCache = CreateShadowMapCache();

        // Needed for correctness, not just speed: each record keeps the address of its node, and a
        // growing vector would move the nodes and leave those pointers dangling.
        results.nodes.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
        {
            VisibleNode node = {};
            node.renderer = &renderer;
            // Rows of 40 objects, with depth cycling through seven steps. Object 87 sits at (-13,
            // -10, 23).
            const Vector3f center((float)(i % 40) - 20.0f, (float)(i / 40) - 12.0f, 20.0f + (float)(i % 7));
            node.transformInfo.worldMatrix.SetTranslate(center);
            node.transformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            results.nodes.push_back(node);
            RenderObjectData record;
            // Clears every field, so those not assigned below are zero.
            std::memset(&record, 0, sizeof(record));
            // Materials rotate, so neighbouring records never share one: records 0 to 3 use four
            // different materials.
            record.material = materials[i % kMaterials];
            record.shader = lambert.get();
            record.renderQueue = 2000;
            record.subShaderIndex = kActiveSubShader;
            record.lightmapIndices = 0xFFFFFFFFu;
            record.visibleNode = &results.nodes.back();
            record.sortingKey = 0x80008000u;
            // Depth is negated, so a nearer object has the larger value: depth 20 gives -20 and
            // depth 26 gives -26.
            record.sortDistance = -center.z;
            record.distanceAlongView = center.z;
            objects.push_back(record);
        }
        // Every object is lit by every light in the forward loop's per-object lists.
        for (int l = 0; l < kLights; ++l)
        {
            // Kept in lightData, which the destructor uses to delete it. The ActiveLight record
            // below holds only a plain pointer.
            SharedLightData* data = new SharedLightData();
            lightData.push_back(data);
            data->m_Type = kLightPoint;
            data->m_Range = 30.0f;
            data->m_LinearFinalColor = ColorRGBAf(0.1f, 0.1f, 0.1f, 1);
            // Five rows of ten lights, 4 units apart, in one plane in front of the objects. Light
            // 23 sits at (-8, -2, 18).
            const Vector3f position((float)(l % 10) * 4.0f - 20.0f, (float)(l / 10) * 4.0f - 10.0f, 18.0f);
            data->m_WorldMatrix.SetTranslate(position);
            // With translation alone, the inverse matrix is simply the opposite translation.
            data->m_WorldToLocalMatrix.SetTranslate(-position);
            ActiveLight record = {};
            record.lightData = data;
            record.lightType = kLightPoint;
            record.cullingMask = 0xFFFFFFFFu;
            record.isVisible = true;
            record.visibilityFade = 1.0f;
            record.screenRect = RectT<float>(0.3f, 0.3f, 0.2f, 0.2f);
            results.activeLights.lights.push_back(record);
        }
        results.activeLights.numPointLights = kLights;
        for (int i = 0; i < kObjects; ++i)
        {
            // Offsets index one flat light list: object i owns the entries from offset i up to
            // offset i + 1. With 50 lights they run 0, 50, 100 and so on.
            results.perObjectLightOffsets.push_back((uint32_t)results.perObjectLights.size());
            // Intensities fall from 100 for light 0 to 51 for light 49, so each object's list is
            // in descending order.
            for (int l = 0; l < kLights; ++l)
                results.perObjectLights.push_back(CulledLight{ (uint32_t)l, 100.0f - (float)l });
        }
        // The closing offset, 50000, marks the end of the last object's range, so there is one
        // more offset than there are objects.
        results.perObjectLightOffsets.push_back((uint32_t)results.perObjectLights.size());
        results.sceneCullParameters.renderPath = kRenderPathForward;
    }
    ~DeferredScene()
    {
        // The render loop belongs to the camera, so it is cleaned up while the camera still
        // exists.
        CleanupAfterRenderLoop(camera->GetRenderLoop());
        DeferredPrivate::ResetMaterials();
        CleanupPrepassRenderLoop(nullptr);
        // The results are destroyed after this body finishes. Clearing the pointers first keeps
        // them from referring to the light data deleted next.
        for (ActiveLight& light : results.activeLights.lights)
            light.lightData = nullptr;
        for (SharedLightData* data : lightData)
            delete data;
        // The camera and its target are unhooked before either is destroyed, so neither the render
        // manager nor the camera is left with a stale pointer.
        GetRenderManager().SetCurrentCamera(nullptr);
        camera->SetCurrentTargetTexture(nullptr);
        DestroyObjectHighLevel(cameraObject, true);
        DestroySingleObject(target);
        for (Orvel::Material* material : materials)
            DestroySingleObject(material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
        // The earlier settings return to the context before the scene's own object is destroyed.
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, savedSettings);
        DestroySingleObject(settings);
        lambert.Destroy();
        deferredShader.Destroy();
        prePassShader.Destroy();
        DestroyShadowMapCache(shadowCache);
        SetBuildSettingsPtr(nullptr);
        DestroySingleObject(buildSettings);
        GetRenderBufferManager().Cleanup();
        // Done last, so the device is still installed while the objects above are destroyed. The
        // device itself is a member and dies after this body.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    bool Ready() const { return lambert->IsSupported(); }

    /// The device's state-setting calls recorded so far.
    size_t StateSets() const
    {
        size_t count = 0;
        // A call counts when its recorded text begins with the letters Set; other entries are
        // ignored.
        for (const std::string& call : device.calls)
            count += call.compare(0, 3, "Set") == 0 ? 1 : 0;
        return count;
    }

    // Declared first and therefore destroyed last of the members, so it outlives the factory,
    // shader objects and results.
    ShaderTests::ShaderTestDevice device;
    ShaderTests::ProgramFactory factory;
    ShaderTests::ShaderObject lambert, deferredShader, prePassShader;
    Orvel::Material* materials[kMaterials] = {};
    GraphicsSettings* settings = nullptr;
    GraphicsSettings* savedSettings = nullptr;
    BuildSettings* buildSettings = nullptr;
    Orvel::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    ShadowMapCache* shadowCache = nullptr;
    ShadowCullData shadowCullData;
    // Every visible node points to this one renderer, so its draw count is the total over all
    // objects.
    CountingRenderer renderer;
    CullResults results;
    RenderObjectDataContainer objects;
    std::vector<SharedLightData*> lightData;
};

void BM_DeferredLoops_1000Objects50Lights(benchmark::State& state)
{
    DeferredScene scene;
    // Without a supported shader the timings would mean nothing. The early return still runs the
    // scene's destructor.
    if (!scene.Ready())
    {
        state.SkipWithError("the shader did not build");
        return;
    }
    RenderLoop& loop = scene.camera->GetRenderLoop();
    // The loop only borrows these pointers from the scene, and they are reset to null after the
    // timing.
    loop.m_CullResults = &scene.results;
    loop.m_ShadowCache = scene.shadowCache;
    loop.PrepareFrame(false, false);
    loop.m_ShadowCullData = &scene.shadowCullData;
    loop.m_RenderQueueStart = 0;
    // The range has to include the records' queue of 2000, or the objects would fall outside it.
    loop.m_RenderQueueEnd = 2501;
    size_t stateSets = 0;
    scene.renderer.draws = 0;
    // Receives records from the deferred and pre-pass loops. Nothing here draws what ends up in
    // it.
    RenderObjectDataContainer remaining(kMemTempAlloc);
    for (auto _ : state)
    {
        // Emptied each frame so that the count covers one frame and the list does not grow with
        // the iterations.
        scene.device.calls.clear();
        // The same records are reused every frame, so this field is put back to its starting value
        // before a loop sees them.
        for (RenderObjectData& record : scene.objects)
            record.subShaderIndex = kActiveSubShader;
        remaining.clear();
        RenderTexture* depth = nullptr;
        RenderTexture* depthNormals = nullptr;
        bool copied = false;
        switch (state.range(0))
        {
        case 0:
            DoForwardShaderRenderLoop(loop, scene.objects, true, false, scene.results.activeLights, true, 0);
            break;
        case 1:
            DoDeferredRenderLoop(loop, scene.objects, remaining, depth, depthNormals, copied,
                                 scene.results.activeLights);
            break;
        default:
            DoPrePassRenderLoop(loop, scene.objects, remaining, depth, depthNormals, copied,
                                scene.results.activeLights);
            break;
        }
        // Runs before the count is taken, so clean-up belongs to both the timed frame and its
        // state-setting calls.
        CleanupAfterRenderLoop(loop);
        // Overwritten each time, so the counter reports the last frame and not a sum.
        stateSets = scene.StateSets();
    }
    loop.m_CullResults = nullptr;
    loop.m_ShadowCullData = nullptr;
    loop.m_ShadowCache = nullptr;
    state.counters["stateSets"] = (double)stateSets;
    // Draws add up over all timed frames, so they are divided by the iterations: 3000 draws in 3
    // frames give 1000.
    state.counters["draws"] = (double)scene.renderer.draws / (double)state.iterations();
}
BENCHMARK(BM_DeferredLoops_1000Objects50Lights)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}
