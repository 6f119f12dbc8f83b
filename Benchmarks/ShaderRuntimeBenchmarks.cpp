// The common path of applying a pass (a cached variant per stage, one state
// block search, four device calls on the recording device) against a
// hand-written loop making the same four device calls; and a variant match
// answered by the cache against first-time scoring over 64 variants.

#include <benchmark/benchmark.h>

#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace
{
/// A device whose state calls do nothing, so that the shader runtime's own work is measured.
class QuietDevice : public ShaderTests::ShaderTestDevice
{
public:
    QuietDevice() : ShaderTests::ShaderTestDevice(kGfxRendererOpenGLCore, false) {}
    // The overrides pass their arguments to `DoNotOptimize` so that the work of producing them is
    // kept although nothing uses them.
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

// The smallest shader with both stages: one sub-shader, one pass, and a single sub-program without
// keywords per stage. The benchmark's fixed indices of 0 rely on this shape.
const char* const kShader =
    "Shader \"Bench/Pass\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { "
    "SubProgram { \"f\" } } } } }";

void BM_ApplyPassCommonPath(benchmark::State& state)
{
    ShaderTests::EnsureShaderSystem();
    QuietDevice device;
    ShaderTests::ProgramFactory factory;
    // The factory is installed before the shader is parsed and, as a local declared earlier,
    // outlives every use of the shader below.
    factory.Install();
    std::vector<PPtr<Shader> > dependencies;
    ShaderErrors errors;
    Lumora::ParserShader* parsed = nullptr;
    Lumora::IntShader* shader = ParseShader(kShader, strlen(kShader), dependencies, false, &parsed, errors,
                                            kGfxRendererNull, nullptr);
    // Only the runtime shader is measured, so the parser's record is released at once, before the
    // check, and the early return leaves none behind.
    Lumora::DeleteParserRecord(parsed);
    if (shader == nullptr)
    {
        state.SkipWithError("the shader did not build");
        return;
    }
    Lumora::Pass* pass = shader->GetSubShaders()[0]->GetPass(0);
    ShaderPassContext context;
    // Pass, context and arguments are the same each time, so after the first iteration the
    // variants chosen earlier can be reused.
    for (auto _ : state)
        benchmark::DoNotOptimize(pass->ApplyPass(0, nullptr, context, nullptr, 0));
    ORVEL_DELETE(shader, kMemShader);
}
BENCHMARK(BM_ApplyPassCommonPath);

void BM_ApplyPassHandWrittenDeviceCalls(benchmark::State& state)
{
    QuietDevice device;
    GfxDevice* gfx = &device;
    benchmark::DoNotOptimize(gfx); // keeps the calls virtual, as ApplyPass makes them
    // Zeroed descriptions are enough, as `QuietDevice` does not look inside them.
    DeviceBlendState blend = {};
    DeviceDepthState depth = {};
    DeviceRasterState raster = {};
    DeviceStencilState stencil = {};
    for (auto _ : state)
    {
        gfx->SetBlendState(&blend);
        gfx->SetDepthState(&depth);
        gfx->SetRasterState(&raster);
        gfx->SetStencilState(&stencil, 0);
    }
}
BENCHMARK(BM_ApplyPassHandWrittenDeviceCalls);

// Builds 64 variants with two keywords each, every pair different. The caller owns the result and
// gives it up with `Release`.
Lumora::Program* MakeProgramWith64Variants()
{
    Lumora::Program* program = ORVEL_NEW(Lumora::Program, kMemShader)(64, kShaderVertex);
    for (int i = 0; i < 64; ++i)
    {
        dynamic_array<uint8_t> code;
        Lumora::SubProgram* sub = ORVEL_NEW(Lumora::SubProgram, kMemShader)(2, code, nullptr);
        ShaderKeywordSet keywords;
        // The remainder picks one of 40 to 45 and the quotient one of 50 to 60. Variant 33 gets 40
        // + 3 = 43 and 50 + 5 = 55, the very pair that both match benchmarks ask for, so an exact
        // match exists.
        keywords.Enable(40 + (i % 6));
        keywords.Enable(50 + (i / 6));
        sub->SetKeywords(keywords);
        program->AddSubProgram(sub);
    }
    return program;
}

void BM_MatchVariantCacheHit(benchmark::State& state)
{
    ShaderTests::EnsureShaderSystem();
    QuietDevice device;
    ShaderTests::ProgramFactory factory;
    factory.Install();
    Lumora::Program* program = MakeProgramWith64Variants();
    ShaderKeywordSet wanted;
    wanted.Enable(43);
    wanted.Enable(55);
    ShaderKeywordSet used;
    int result;
    // An untimed first match, so that the loop repeats a request already answered and does not
    // time its scoring.
    program->GetMatchingSubProgram(nullptr, nullptr, wanted, used, result);
    for (auto _ : state)
        benchmark::DoNotOptimize(program->GetMatchingSubProgram(nullptr, nullptr, wanted, used, result));
    program->Release();
}
BENCHMARK(BM_MatchVariantCacheHit);

void BM_MatchVariantFirstScoring(benchmark::State& state)
{
    QuietDevice device;
    Lumora::Program* program = MakeProgramWith64Variants();
    // The keyword sets are copied into one contiguous array because the scoring function takes a
    // pointer and a count.
    std::vector<ShaderKeywordSet> candidates;
    for (int i = 0; i < program->GetSubProgramCount(); ++i)
        candidates.push_back(program->GetKeywordSet(i));
    ShaderKeywordSet wanted;
    wanted.Enable(43);
    wanted.Enable(55);
    // Calls the scoring function directly instead of going through the program, so no earlier
    // answer is reused and each iteration scores the candidates again.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Lumora::FindBestMatchingShaderKeywordSet(wanted, candidates.data(), candidates.size(), nullptr, 0));
    program->Release();
}
BENCHMARK(BM_MatchVariantFirstScoring);
}
