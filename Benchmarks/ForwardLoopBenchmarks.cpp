// The whole forward render loop and command buffers on the recording device:
// 10,000 draws of four materials through DoForwardShaderRenderLoop (sorted,
// dynamically batched, state set once per material) against a naive loop that applies the
// material's pass and the matrix for every draw, with the device calls of an
// iteration as the counter "deviceCalls"; and a command buffer of 10,000
// commands recorded once and executed every frame against recording it again
// before every execution.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Benchmarks/CountingRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace
{
const int kDraws = 10000;
const int kMaterials = 4;

// One subshader with a single ForwardBase pass, so pass 0 of subshader 0, which the naive loop
// applies directly, is the only pass there is.
const char* const kShader =
    "Shader \"Bench/Forward\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) } SubShader { Tags { "
    "\"Queue\"=\"Geometry\" } Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { \"v\" } } "
    "Program \"fp\" { SubProgram { \"f\" } } } } }";

/// A camera, a shader with four materials and 10,000 visible draws on the recording device.
class ForwardScene : private BenchmarkObjectModelStart
{
public:
    // The private base is constructed before the members, so what it starts is already in place
    // when the device, factory and shader members are built. The body then installs the device and
    // factory before it gives the shader its script.
    ForwardScene()
    {
        EnsureObjectModelForBenchmarks();
        // The benchmark function builds a new scene on each call, so a screen manager left by an
        // earlier call is reused.
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        factory.Install();
        buildSettings = static_cast<BuildSettings*>(Object::Produce(BuildSettings::GetClassIDStatic(), 0,
                                                                    kMemBaseObject, kCreateObjectDefault));
        buildSettings->enableDynamicBatching = true;
        SetBuildSettingsPtr(buildSettings);
        shader->SetScript(OrvelStr(kShader));
        for (int m = 0; m < kMaterials; ++m)
        {
            // The materials differ only in the red part of _Color: 0, 0.25, 0.5 and 0.75.
            materials[m] = Orvel::Material::CreateMaterial(shader, 0);
            materials[m]->SetColor(Lumora::FastPropertyName("_Color").index, ColorRGBAf(0.25f * (float)m, 0, 0, 1));
        }
        cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentImplementation(ClassTraits_Camera::kClassID));
        results.sceneCullParameters.renderPath = kRenderPathForward;
        // The reserve is required, not just faster: each record below keeps a pointer to
        // results.nodes.back(), and a reallocation during the loop would leave the earlier
        // pointers dangling. Raise it together with the number of nodes pushed.
        results.nodes.reserve(kDraws);
        for (int i = 0; i < kDraws; ++i)
        {
            VisibleNode node = {};
            node.renderer = &renderer;
            // A 100 by 100 grid facing the camera, with seven depths from 20 to 26. Draw 250 has
            // column 50, row 2 and 250 % 7 = 5, so its centre is (0, -48, 25).
            const Vector3f center((float)(i % 100) - 50.0f, (float)(i / 100) - 50.0f, 20.0f + (float)(i % 7));
            node.transformInfo.worldMatrix.SetTranslate(center);
            node.transformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            results.nodes.push_back(node);
            results.perObjectLightOffsets.push_back(0);
            RenderObjectData record;
            // Fields not assigned below start as zero bytes instead of whatever was on the stack.
            std::memset(&record, 0, sizeof(record));
            // Materials rotate, so neighbouring records never share one. In this order the naive
            // loop meets a different material on every draw, while sorting can gather them into
            // four groups of 2500.
            record.material = materials[i % kMaterials];
            record.shader = shader.get();
            record.renderQueue = 2000;
            record.subShaderIndex = kActiveSubShader;
            record.lightmapIndices = 0xFFFFFFFFu;
            record.visibleNode = &results.nodes.back();
            record.sortingKey = 0x80008000u;
            // The negated square of the depth: -400 at depth 20 and -676 at depth 26, so nearer
            // draws have the larger value. The sorting key above is equal for all draws and does
            // not separate them.
            record.sortDistance = -center.z * center.z;
            objects.push_back(record);
        }
        // One closing offset after the per-node ones makes kDraws + 1 entries. All are zero, so
        // the span between an object's offset and the next is empty and no draw has per-object
        // lights.
        results.perObjectLightOffsets.push_back(0);
    }
    ~ForwardScene()
    {
        // Users go before what they use: the camera object and the materials first, then the
        // cached passes, and only then the shader. The build settings pointer is cleared before
        // its object is destroyed, and the device is uninstalled before the member itself is
        // destroyed.
        DestroyObjectHighLevel(cameraObject, true);
        for (Orvel::Material* material : materials)
            DestroySingleObject(material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
        shader.Destroy();
        SetBuildSettingsPtr(nullptr);
        DestroySingleObject(buildSettings);
        SetGfxDevice(nullptr);
    }
    bool Ready() const { return shader->IsSupported(); }

    ShaderTests::ShaderTestDevice device;
    ShaderTests::ProgramFactory factory;
    ShaderTests::ShaderObject shader;
    Orvel::Material* materials[kMaterials] = {};
    BuildSettings* buildSettings = nullptr;
    Orvel::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    CountingRenderer renderer;
    CullResults results;
    RenderObjectDataContainer objects;
};

// 0: DoForwardShaderRenderLoop over the 10,000 draws; 1: the naive loop.
void BM_ForwardLoop_10000Draws(benchmark::State& state)
{
    ForwardScene scene;
    if (!scene.Ready())
    {
        state.SkipWithError("the shader did not build");
        return;
    }
    RenderLoop& loop = scene.camera->GetRenderLoop();
    // The loop borrows the scene's cull results instead of running a cull. The pointer must be set
    // before the loop runs and is taken back after timing, while the results still exist.
    loop.m_CullResults = &scene.results;
    loop.PrepareFrame(false, false);
    // The records' queue, 2000, lies between these bounds, so the range leaves none of them out.
    loop.m_RenderQueueStart = 0;
    loop.m_RenderQueueEnd = 2501;
    ShaderPassContext context;
    Shader* shader = scene.shader.get();
    Lumora::Pass* pass = shader->GetParsedShader()->GetSubShaders()[0]->GetPass(0);
    size_t calls = 0;
    for (auto _ : state)
    {
        // Clearing the log keeps it from growing over the run and makes its size the call count of
        // one iteration. Both variants pay for it inside the timed region.
        scene.device.calls.clear();
        if (state.range(0) == 0)
        {
            // The index is put back before every run, so each iteration starts from the same value
            // whatever the previous one left in the records.
            for (RenderObjectData& record : scene.objects)
                record.subShaderIndex = kActiveSubShader;
            DoForwardShaderRenderLoop(loop, scene.objects, true, false, scene.results.activeLights, false, 0);
        }
        else
        {
            for (const RenderObjectData& record : scene.objects)
            {
                // The pass is applied anew for every draw, even when the state would not change;
                // this is the cost the sorted loop is measured against. A null result skips the
                // draw, though the matrix has been set by then.
                const ChannelAssigns* channels = record.material->SetPassFast(pass, context, shader, 0, false);
                const TransformInfo& transform = record.visibleNode->transformInfo;
                SetupObjectMatrix(transform.worldMatrix, (int)transform.transformType);
                if (channels != nullptr)
                    scene.renderer.Render(0, *channels);
            }
        }
        calls = scene.device.calls.size();
    }
    loop.m_CullResults = nullptr;
    state.counters["deviceCalls"] = (double)calls;
    // The renderer's draw count runs on over all iterations and is divided here, whereas
    // deviceCalls is the size of the last iteration's log.
    state.counters["draws"] = (double)scene.renderer.draws / (double)state.iterations();
}
BENCHMARK(BM_ForwardLoop_10000Draws)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Appends kDraws commands, alternating floats and vectors. Because i & 3 picks the name and i & 1
// the type, a name keeps one type: i = 6 sets _BenchC to the float 6, and i = 7 sets _BenchD to
// the vector (7, 0, 0, 1).
void RecordCommands(RenderingCommandBuffer& buffer)
{
    // Function-local statics are built on the first call, so the names are looked up once and
    // re-recording does not time string lookups. It also puts them after the property name setup
    // that the benchmark does first.
    static const Lumora::FastPropertyName names[4] = { Lumora::FastPropertyName("_BenchA"),
                                                       Lumora::FastPropertyName("_BenchB"),
                                                       Lumora::FastPropertyName("_BenchC"),
                                                       Lumora::FastPropertyName("_BenchD") };
    for (int i = 0; i < kDraws; ++i)
    {
        if ((i & 1) == 0)
            buffer.AddSetGlobalFloat(names[i & 3], (float)i);
        else
            buffer.AddSetGlobalVector(names[i & 3], Vector4f((float)i, 0, 0, 1));
    }
}

// A buffer of 10,000 global-value commands: 0 recorded once and executed each
// frame, 1 cleared and recorded again before each execution.
void BM_CommandBuffer_10000Commands(benchmark::State& state)
{
    Lumora::CommonPropertyNames::StaticInitialize();
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    {
        RenderingCommandBuffer* buffer = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
        ShaderPassContext context;
        // Recorded before timing starts, so the first variant measures execution alone.
        RecordCommands(*buffer);
        for (auto _ : state)
        {
            if (state.range(0) == 1)
            {
                // Without the clear, every iteration would add another 10,000 commands and the
                // work would grow with the iteration count.
                buffer->ClearCommands();
                RecordCommands(*buffer);
            }
            buffer->ExecuteCommandBuffer(context);
            // Keeps the recording device's log from growing with every executed frame.
            device.calls.clear();
        }
        state.counters["bytes"] = (double)buffer->GetSizeInBytes();
        // The buffer is given up with Release, not delete, and while the device is still
        // installed.
        buffer->Release();
    }
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_CommandBuffer_10000Commands)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}
