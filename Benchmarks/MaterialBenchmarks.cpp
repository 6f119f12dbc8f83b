// Material pass setup: a setup that hits the pass cache (one key search, one
// keyword compare, the replay of a recorded list) against the apply path
// (program match, state block search, parameter setup) on a device whose
// state calls do nothing. And a property write on a built material (one value
// and two flags) against rebuilding the whole runtime sheet.

#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace
{
/// A device that records display lists which replay nothing, and whose state calls do nothing.
class BenchRecordingDevice : public ShaderTests::ShaderTestDevice
{
public:
    BenchRecordingDevice() : ShaderTests::ShaderTestDevice(kGfxRendererOpenGLCore, false) {}

    struct EmptyList : GfxDisplayList
    {
        void Call(const ShaderPropertySheet& properties) override { benchmark::DoNotOptimize(&properties); }
    };

    bool BeginRecording() override { return true; }
    bool EndRecording(GfxDisplayList** outDisplayList, const ShaderPropertySheet&) override
    {
        *outDisplayList = ORVEL_NEW(EmptyList, kMemGfxThread)();
        return true;
    }
    void AddSetPassStat() override {}
    void SetBlendState(const DeviceBlendState* state) override { benchmark::DoNotOptimize(state); }
    void SetDepthState(const DeviceDepthState* state) override { benchmark::DoNotOptimize(state); }
    void SetRasterState(const DeviceRasterState* state) override { benchmark::DoNotOptimize(state); }
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        benchmark::DoNotOptimize(state);
        benchmark::DoNotOptimize(ref);
    }
    void SetShadersMainThread(Lumora::SubProgram** programs, const ShaderPropertySheet*,
                              const ShaderPropertySheet*) override
    {
        benchmark::DoNotOptimize(programs);
    }
};

const char* const kShader =
    "Shader \"Bench/Material\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) _Gloss (\"G\", Float) = 0.5 "
    "_Cutoff (\"A\", Float) = 0.5 _MainTex (\"T\", 2D) = \"white\" {} _BumpMap (\"B\", 2D) = \"bump\" {} "
    "_Emission (\"E\", Color) = (0, 0, 0, 1) } SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } "
    "Program \"fp\" { SubProgram { \"f\" } } } } }";

/// The shader system, a device, a parsed shader and a material of it for one benchmark.
class MaterialScene : private BenchmarkObjectModelStart
{
public:
    MaterialScene()
    {
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        factory.Install();
        shader->SetScript(OrvelStr(kShader));
        material = Orvel::Material::CreateMaterial(shader, 0);
    }
    ~MaterialScene()
    {
        DestroySingleObject(material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
    }
    bool Ready() const { return shader->IsSupported(); }

    BenchRecordingDevice device;
    ShaderTests::ProgramFactory factory;
    ShaderTests::ShaderObject shader;
    Orvel::Material* material = nullptr;
};

void RunSetPass(benchmark::State& state, bool useCache)
{
    MaterialScene scene;
    if (!scene.Ready())
    {
        state.SkipWithError("the shader did not build");
        return;
    }
    ShaderPassContext context;
    Shader* shader = scene.shader.get();
    Lumora::Pass* pass = shader->GetParsedShader()->GetSubShaders()[0]->GetPass(0);
    scene.material->SetPassFast(pass, context, shader, 0, useCache);
    size_t iteration = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.material->SetPassFast(pass, context, shader, 0, useCache));
        // The test device logs some calls by name; keep that log short.
        if ((++iteration & 4095) == 0)
            scene.device.calls.clear();
    }
}

void BM_SetPassFastCacheHit(benchmark::State& state)
{
    RunSetPass(state, true);
}
BENCHMARK(BM_SetPassFastCacheHit);

void BM_SetPassFastApplyPath(benchmark::State& state)
{
    RunSetPass(state, false);
}
BENCHMARK(BM_SetPassFastApplyPath);

void BM_MaterialSetFloatOnBuiltMaterial(benchmark::State& state)
{
    MaterialScene scene;
    const int gloss = Lumora::GetFastPropertyIndexByName("_Gloss");
    float value = 0.0f;
    for (auto _ : state)
    {
        scene.material->SetFloat(gloss, value);
        value += 1.0f;
    }
    benchmark::DoNotOptimize(scene.material->GetFloat(gloss));
}
BENCHMARK(BM_MaterialSetFloatOnBuiltMaterial);

void BM_MaterialBuildProperties(benchmark::State& state)
{
    MaterialScene scene;
    for (auto _ : state)
        scene.material->BuildProperties();
    benchmark::DoNotOptimize(scene.material->GetSharedMaterialDataIfExists());
}
BENCHMARK(BM_MaterialBuildProperties);
}
