/*
 * Times the Lumora shader parser on generated text, and the interning of property names against an
 * `std::unordered_map` given the same names. The parse benchmark builds one text before its loop,
 * then parses it and frees both results in every iteration. The two interning benchmarks share a
 * name generator and walk the whole list per iteration, so their item rates compare directly. The
 * parser and the property names depend on global shader tables, so those benchmarks start the
 * shader system before anything else.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

// Lumora parse throughput of a large generated shader text, and interning of
// property names against a standard hash map.

class Shader;

namespace
{
// Called at the start of each benchmark that needs the tables, since a filter can run any one of
// them alone; the calls therefore repeat within one process.
void StartShaderSystem()
{
    Lumora::CommonPropertyNames::StaticInitialize();
    shadertag::Initialize();
    keywords::Initialize();
}

/// A shader of passes sub-shaders, each pass with a vertex and a fragment
/// program of variants sub-programs that list their parameters.
std::string MakeLargeShader(int subShaders, int variants)
{
    std::string text = "Shader \"Bench/Large\" {\nProperties {\n"
                       "_Color (\"Color\", Color) = (1, 1, 1, 1)\n_MainTex (\"Base\", 2D) = \"white\" {}\n}\n";
    for (int s = 0; s < subShaders; ++s)
    {
        // Each sub-shader gets its own LOD, 100 for the first, 101 for the second and so on.
        text += "SubShader {\nTags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" }\nLOD " + std::to_string(100 + s) +
                "\nPass {\nName \"FORWARD\"\nZWrite On ZTest LEqual Cull Back Blend SrcAlpha OneMinusSrcAlpha\n";
        for (const char* stage : {"vp", "fp"})
        {
            text += std::string("Program \"") + stage + "\" {\n";
            // The text grows with sub-shaders times two stages times variants: 8 sub-shaders with
            // 16 variants give 256 sub-programs, and 64 variants give 1024.
            for (int v = 0; v < variants; ++v)
            {
                text += "SubProgram \"opengl \" {\nKeywords { \"DIRECTIONAL\" \"SHADOWS_OFF\" }\nGpuProgramIndex " +
                        std::to_string(v) +
                        "\nBind \"vertex\" Vertex\nBind \"normal\" Normal\nVector 0 [_Color]\nMatrix 4 [orvel_MatrixV]\n"
                        "Vector 8 [_WorldSpaceLightPos0]\nSetTexture 0 [_MainTex] 2D 0\n}\n";
            }
            text += "}\n";
        }
        text += "}\n}\n";
    }
    return text + "Fallback \"Diffuse\"\n}\n";
}

void BM_LumoraParse(benchmark::State& state)
{
    StartShaderSystem();
    const std::string text = MakeLargeShader(8, (int)state.range(0));
    std::vector<PPtr<Shader> > dependencies;
    for (auto _ : state)
    {
        ShaderErrors errors;
        Lumora::ParserShader* parsed = nullptr;
        Lumora::IntShader* runtime =
            ParseShader(text.data(), text.size(), dependencies, false, &parsed, errors, kGfxRendererOpenGL, nullptr);
        // Both results belong to the caller. The runtime shader is released before the check, so
        // the failure path has nothing of it left to free.
        ORVEL_DELETE(runtime, kMemShader);
        if (parsed == nullptr)
        {
            state.SkipWithError("the generated shader did not parse");
            // `SkipWithError` only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        Lumora::DeleteParserRecord(parsed);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

std::vector<std::string> MakeNames(int count)
{
    std::vector<std::string> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.push_back("_BenchProperty" + std::to_string(i));
    return names;
}

// After the first iteration every name is interned: this is the look-up cost.
void BM_FastPropertyNameInit(benchmark::State& state)
{
    StartShaderSystem();
    const std::vector<std::string> names = MakeNames((int)state.range(0));
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            Lumora::FastPropertyName property;
            property.Init(name.c_str());
            benchmark::DoNotOptimize(property.index);
        }
    }
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_UnorderedMapIntern(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames((int)state.range(0));
    std::unordered_map<std::string, int> map;
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            // The id is taken from the size before the insertion, so new names are numbered 0, 1,
            // 2 and on. A name already present keeps its id, which makes every pass after the
            // first a pure look-up.
            auto inserted = map.try_emplace(name, (int)map.size());
            benchmark::DoNotOptimize(inserted.first->second);
        }
    }
    state.SetItemsProcessed((int64_t)state.iterations() * state.range(0));
}
}

BENCHMARK(BM_LumoraParse)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastPropertyNameInit)->Arg(10000);
BENCHMARK(BM_UnorderedMapIntern)->Arg(10000);
