// Stored shaders hand their Metal programs' source to the Metal device as it
// is: the first byte picks the program type (23 vertex, 24 fragment), the rest
// is the source. Properties: no crash; a program is either unsupported or has
// its "xlatMtlMain" function (of whatever kind: a pipeline refuses the wrong one).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/GfxDevice/Tests/MetalResourceTestDevice.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    static MetalStandInScope* scope = new MetalStandInScope();
    (void)scope;
    if (size < 1)
        return 0;
    MTLAutoreleasePool pool;
    const int type = (data[0] & 1) != 0 ? kMetalFragmentProgramType : kMetalVertexProgramType;
    dynamic_array<uint8_t> code(kMemTempAlloc);
    code.assign(data + 1, data + size);
    GpuProgram* program = CreateMetalShaderLumora(type, code);
    const GpuProgramMetal* metal = static_cast<const GpuProgramMetal*>(program);
    if (metal->IsSupported())
    {
        const MTLFunction* function = metal->GetFunction();
        if (function == nullptr || function->name() != "xlatMtlMain")
            std::abort();
    }
    ORVEL_DELETE(program, kMemGfxDevice);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const struct
    {
        const char* name;
        int type;
        std::string source;
    } seeds[] = {
        {"vertex", 0, "// orvel-metal-standin: transform position=0 clip=0 world=64 normal=1\n"
                      "vertex float4 xlatMtlMain(uint v [[vertex_id]]) { return float4(0); }\n"},
        {"fragment", 1, "// orvel-metal-standin: lambert color=0 light=16 direction=32\n"
                        "fragment float4 xlatMtlMain() { return float4(1); }\n"},
        {"wrong-kind", 1, "vertex float4 xlatMtlMain() { return float4(0); }\n"},
        {"other-name", 0, "vertex float4 vmain() { return float4(0); }\n"},
        {"not-ascii", 0, "vertex float4 xlatMtlMain() { \xC3\xA9 }\n"},
        {"empty", 1, ""},
        {"no-functions", 0, "int x = 1;\n"},
        {"malformed-line", 1, "// orvel-metal-standin: lambert color=\nfragment float4 xlatMtlMain() {}\n"},
        {"twice", 0, "vertex float4 xlatMtlMain() {}\nvertex float4 xlatMtlMain() {}\n"},
        {"embedded-zero", 0, std::string("vertex float4 xlatMtlMain() {}\n\0vertex", 38)},
    };
    for (const auto& seed : seeds)
    {
        std::string bytes(1, (char)seed.type);
        bytes += seed.source;
        FuzzEntrySupport::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
    }
}
