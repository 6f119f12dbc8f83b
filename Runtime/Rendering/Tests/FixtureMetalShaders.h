#pragma once

// Metal twins of the unlit and diffuse fixture programs, for the Metal device:
// a vertex sub-program (type 23) and a fragment sub-program (type 24) each, with
// their values in one constant buffer and the stand-in's execution lines, so
// that the stand-in draws what the GLSL programs draw.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Rendering/Tests/FixtureGeometry.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace FixtureShaders
{
struct MetalTwin
{
    std::vector<uint8_t> vertex;
    std::vector<uint8_t> fragment;
};

/// One Metal program record: its source, the vertex bindings (source channel,
/// target component) and the constant buffer "$Globals" of the given size.
inline std::vector<uint8_t> MetalProgramRecord(uint32_t type, const std::string& source,
                                               const std::vector<std::pair<uint32_t, uint32_t>>& bindings, uint32_t size,
                                               const std::vector<ShaderTests::BlobWriter::Param>& params)
{
    ShaderTests::BlobWriter record;
    record.Header(type, {}).Code(source);
    uint32_t mask = 0;
    for (const auto& binding : bindings)
        mask |= 1u << binding.first;
    record.U32(mask).U32((uint32_t)bindings.size());
    for (const auto& binding : bindings)
        record.U32(binding.first).U32(binding.second);
    // The first constant buffer holds the loose values (none); the second is the program's.
    record.U32(2).ConstantBuffer("", 0, {}).ConstantBuffer("$Globals", size, params);
    record.U32(0);
    return record.bytes;
}

inline std::string MetalSource(const std::string& stage, const std::string& execution)
{
    return "#include <metal_stdlib>\nusing namespace metal;\n"
           "struct xlatMtlShaderInput { float4 position [[attribute(0)]]; float3 normal [[attribute(1)]]; };\n"
           "struct xlatMtlShaderOutput { float4 position [[position]]; float3 worldNormal; };\n"
           "struct xlatMtlShaderUniform { float4x4 values[2]; };\n"
           "// orvel-metal-standin: " + execution + "\n" +
           stage + " xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput in [[stage_in]], "
           "constant xlatMtlShaderUniform& u [[buffer(0)]])\n{ xlatMtlShaderOutput out; return out; }\n";
}

/// The Metal twin of a fixture GLSL program; empty records for programs without one.
inline MetalTwin MetalTwinOf(const char* glsl)
{
    typedef ShaderTests::BlobWriter::Param Param;
    const Param mvp = {"glstate_matrix_mvp", 0, 4, 4, 1, 0, 0};
    const Param color = {"_Color", 0, 1, 4, 0, 0, 0};
    MetalTwin twin;
    if (glsl == kUnlitGLSL)
    {
        twin.vertex = MetalProgramRecord(23, MetalSource("vertex", "transform position=0 clip=0"), {{0, 12}}, 64, {mvp});
        twin.fragment = MetalProgramRecord(24, MetalSource("fragment", "constant color=0"), {}, 16, {color});
    }
    else if (glsl == kDiffuseGLSL)
    {
        const Param world = {"_Object2World", 0, 4, 4, 1, 0, 64};
        const Param light = {"_LightColor0", 0, 1, 4, 0, 0, 16};
        const Param direction = {"_WorldSpaceLightPos0", 0, 1, 4, 0, 0, 32};
        twin.vertex = MetalProgramRecord(23, MetalSource("vertex", "transform position=0 clip=0 world=64 normal=1"),
                                         {{0, 12}, {1, 13}}, 128, {mvp, world});
        twin.fragment = MetalProgramRecord(24, MetalSource("fragment", "lambert color=0 light=16 direction=32"), {}, 48,
                                           {color, light, direction});
    }
    return twin;
}

/// The text with the Metal sub-programs (blob entries 2 and 3) in front of the
/// vertex and fragment programs' others.
inline std::string WithMetalSubPrograms(std::string text)
{
    const char* const programs[2][2] = {{"Program \"vp\" { ", "SubProgram { GpuProgramIndex 2 } "},
                                        {"Program \"fp\" { ", "SubProgram { GpuProgramIndex 3 } "}};
    for (const auto& program : programs)
    {
        const std::string open = program[0];
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + open.size()))
            text.insert(at + open.size(), program[1]);
    }
    return text;
}
} // namespace FixtureShaders
