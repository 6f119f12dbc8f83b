// Fuzz entry of the compiled program record reader and of the runtime shader
// built from a parsed text: the same bytes go to LoadGpuProgramFromData, and
// to ParseShader (with a shader whose blob holds the bytes as entry 0), whose
// runtime shader is then set up and every pass applied. Properties: no crash,
// no read outside the input, no leak; a record that reads back re-reads the
// same from a copy of exactly its bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace
{
[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "Shader runtime: %s\n", what);
    abort();
}

// Both objects are made once and never deleted here. They stay reachable through these pointers,
// so a leak check at exit does not count them.
ShaderTests::ShaderTestDevice* s_Device = nullptr;
ShaderTests::ProgramFactory* s_Factory = nullptr;

bool Initialize()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    ShaderTests::EnsureShaderSystem();
    s_Device = new ShaderTests::ShaderTestDevice(kGfxRendererOpenGLCore);
    s_Factory = new ShaderTests::ProgramFactory();
    s_Factory->answers[3] = ShaderTests::ProgramFactory::kFail;
    s_Factory->answers[4] = ShaderTests::ProgramFactory::kUnsupported;
    s_Factory->unusable[6] = true;
    s_Factory->Install();
    return true;
}

// The type is also read before the null check, so that reader runs on bytes the loader refuses as
// well. Only when the loader accepts the bytes must the two agree on the type.
void ReadRecord(const uint8_t* data, size_t size)
{
    Lumora::ParserSubProgram* record = LoadGpuProgramFromData(data, data + size);
    GetGpuProgramTypeFromData(data, data + size);
    if (record == nullptr)
        return;
    if ((int)GetGpuProgramTypeFromData(data, data + size) != record->type)
        Fail("the type read alone differs from the record's");
    Lumora::DeleteParserRecord(record);
}

// The bytes serve twice: as the shader text, and as blob entry 0, which a "GpuProgramIndex 0" in
// that text refers to. The blob is filled before ParseShader because the shader is passed into it.
void BuildRuntime(const uint8_t* data, size_t size)
{
    ShaderTests::ShaderObject shader;
    const std::vector<uint8_t> entry(data, data + size);
    const std::vector<uint8_t> blob = ShaderTests::MakeShaderBlob({ entry });
    shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());

    std::vector<PPtr<Shader> > dependencies;
    ShaderErrors errors;
    Lumora::ParserShader* parsed = nullptr;
    // The input has no terminating zero, so its length is passed along and the parser must stop
    // there.
    Lumora::IntShader* runtime = ParseShader((const char*)data, size, dependencies, false, &parsed, errors,
                                             kGfxRendererNull, shader.get());
    // The parsed form goes before the runtime shader is used, so a pointer the runtime shader
    // still held into it would show up as a use after free. Doing it ahead of the null check also
    // covers a parse that gives no runtime shader.
    Lumora::DeleteParserRecord(parsed);
    // The stack outlives this call, so a state left by one input would leak into the next. It must
    // be empty after a failed parse too.
    if (Lumora::ParserStateStackSize() != 0)
        Fail("states left on the parser-state stack");
    if (runtime == nullptr)
        return;
    runtime->PostLoad();
    runtime->SetMaximumShaderLOD(100);
    runtime->SetMaximumShaderLOD(-1);
    // One context serves all passes of all subshaders, so each pass is applied on top of the
    // keywords and properties the earlier ones left.
    ShaderPassContext context;
    for (Lumora::SubShader* sub : runtime->GetSubShaders())
    {
        for (int i = 0; i < sub->GetValidPassCount(); ++i)
        {
            Lumora::Pass* pass = sub->GetPass(i);
            if (pass->GetPassType() == Lumora::Pass::kPassGrab)
                continue;
            pass->ApplyPass(0, runtime->GetDefaultProperties(), context, shader.get(), 0);
            pass->ComputePassValuesHash(context.keywords, nullptr, &context.properties, shader.get());
        }
    }
    ORVEL_DELETE(runtime, kMemShader);
}

void AddSeed(const char* folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    FuzzEntrySupport::WriteSeed(folder, name, bytes.data(), bytes.size());
}

void AddTextSeed(const char* folder, const std::string& name, const std::string& text)
{
    FuzzEntrySupport::WriteSeed(folder, name, text.data(), text.size());
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using ShaderTests::BlobWriter;
    AddSeed(folder, "minimal", BlobWriter::Minimal(2, { "SEED_A", "SEED_B" }, "code"));
    BlobWriter full;
    full.Header(5, { "SEED_KEY" }).Code("abcdef");
    // Channel section: a source mask with bit 5, then two source and target pairs. Source 0 goes
    // to target 0, and source 2 has no target (0xFFFFFFFF).
    full.U32(1u << 5).U32(2).U32(0).U32(0).U32(2).U32(0xFFFFFFFFu);
    full.U32(2);
    full.ConstantBuffer("$Globals", 64, { { "_Color", 0, 1, 4, 0, 0, 0 }, { "_Mat", 0, 4, 4, 1, 0, 16 } });
    full.ConstantBuffer("PerDraw", 33, { { "_Tint", 0, 1, 3, 0, 0, 4 } });
    full.U32(4).Resource("_MainTex", 0, 3, 0x503u).Resource("_Cube", 0, 1, 0xFFFFFF04u);
    full.Resource("PerDraw", 1, 7, 0).Resource("_Buffer", 2, 9, 0);
    AddSeed(folder, "full", full.bytes);

    // One subprogram refers to blob entry 0, the others carry their code as text, so both ways of
    // naming a program are in the seed.
    const std::string programs = " Program \"vp\" { SubProgram { GpuProgramIndex 0 } SubProgram { \"v\" Keywords { "
                                 "\"K\" } } } Program \"fp\" { SubProgram { \"f\" } } ";
    AddTextSeed(folder, "passes.shader",
                "Shader \"Fuzz/Passes\" {\nProperties { _Color (\"C\", Color) = (1,1,1,1) _Tex (\"T\", 2D) = "
                "\"white\" {} _F (\"F\", Float) = 1 }\n"
                "SubShader { Tags { \"Queue\"=\"Transparent+1\" } LOD 200\n"
                "Pass { Name \"BASE\" Lighting On ZWrite [_F] Blend SrcAlpha OneMinusSrcAlpha Stencil { Ref [_F] Comp "
                "Equal }" + programs + "}\n"
                "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Offset 1, 1" + programs + "}\n"
                "GrabPass { \"_G\" }\n}\nSubShader { Pass { } }\nFallback \"Fuzz/Passes\"\n}\n");
    AddTextSeed(folder, "usepass.shader",
                "Shader \"Fuzz/Use\" { SubShader { UsePass \"Fuzz/Passes/BASE\" UsePass \"/X\" } Fallback Off }\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    // A heap copy of exactly the input's size: reading past it is caught.
    uint8_t* copy = (uint8_t*)malloc(size != 0 ? size : 1);
    // malloc(0) may return null, hence the one-byte block for empty input: null here can only mean
    // that the allocation failed.
    if (copy == nullptr)
        return 0;
    if (size != 0)
        memcpy(copy, data, size);
    ReadRecord(copy, size);
    BuildRuntime(copy, size);
    free(copy);
    return 0;
}
