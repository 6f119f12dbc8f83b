#pragma once

// Metal programs (types 23 and 24) for the sample's fixture shaders, beside
// their GLSL programs in the shader's program blob: the Metal device loads
// these where the OpenGL devices load the GLSL ones. Each function carries the
// stand-in's execution line (Platform/Metal/README.md), and each program's
// values lie in its stage's constant buffer, described by the blob's
// constant-buffer table (bound at index 0).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace SampleMetal
{
/// One Metal program: its source, the vertex components its attributes read
/// (attribute n reads the nth channel given), and its constant buffer.
struct Program
{
    uint32_t type;
    std::string source;
    std::vector<int> attributeChannels;
    uint32_t constantBufferSize;
    std::vector<ShaderTests::BlobWriter::Param> constants;
    /// The 2D textures it samples: texture n at slot n with sampler n.
    std::vector<std::string> textures = {};
};

enum : uint32_t { kVertexType = 23, kFragmentType = 24 };

inline ShaderTests::BlobWriter::Param Matrix(const char* name, uint32_t offset)
{
    return {name, 0, 4, 4, 1, 0, offset};
}
inline ShaderTests::BlobWriter::Param Vector(const char* name, uint32_t offset)
{
    return {name, 0, 1, 4, 0, 0, offset};
}

inline const char* const kMetalHeader = "#include <metal_stdlib>\nusing namespace metal;\n";

/// glstate_matrix_mvp x position.
inline Program UnlitVertex()
{
    return {kVertexType,
            std::string(kMetalHeader) +
                "struct xlatMtlShaderInput { float4 in_POSITION0 [[attribute(0)]]; };\n"
                "struct xlatMtlShaderOutput { float4 gl_Position [[position]]; };\n"
                "struct xlatMtlShaderUniform { float4x4 glstate_matrix_mvp; };\n"
                "// orvel-metal-standin: transform position=0 clip=0\n"
                "vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]],\n"
                "    constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                "{\n"
                "    xlatMtlShaderOutput _mtl_o;\n"
                "    _mtl_o.gl_Position = _mtl_u.glstate_matrix_mvp * _mtl_i.in_POSITION0;\n"
                "    return _mtl_o;\n"
                "}\n",
            {kShaderChannelVertex},
            64,
            {Matrix("glstate_matrix_mvp", 0)}};
}

/// _Color.
inline Program UnlitFragment()
{
    return {kFragmentType,
            std::string(kMetalHeader) +
                "struct xlatMtlShaderOutput { half4 _glesFragData_0 [[color(0)]]; };\n"
                "struct xlatMtlShaderUniform { float4 _Color; };\n"
                "// orvel-metal-standin: constant color=0\n"
                "fragment xlatMtlShaderOutput xlatMtlMain(constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                "{\n"
                "    xlatMtlShaderOutput _mtl_o;\n"
                "    _mtl_o._glesFragData_0 = half4(_mtl_u._Color);\n"
                "    return _mtl_o;\n"
                "}\n",
            {},
            16,
            {Vector("_Color", 0)}};
}

/// The position placed by glstate_matrix_mvp; the normal turned into the world by _Object2World.
inline Program DiffuseVertex()
{
    return {kVertexType,
            std::string(kMetalHeader) +
                "struct xlatMtlShaderInput { float4 in_POSITION0 [[attribute(0)]]; float3 in_NORMAL0 [[attribute(1)]]; };\n"
                "struct xlatMtlShaderOutput { float4 gl_Position [[position]]; float3 worldNormal; };\n"
                "struct xlatMtlShaderUniform { float4x4 glstate_matrix_mvp; float4x4 _Object2World; };\n"
                "// orvel-metal-standin: transform position=0 clip=0 world=64 normal=1\n"
                "vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]],\n"
                "    constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                "{\n"
                "    xlatMtlShaderOutput _mtl_o;\n"
                "    _mtl_o.gl_Position = _mtl_u.glstate_matrix_mvp * _mtl_i.in_POSITION0;\n"
                "    float3x3 world = float3x3(_mtl_u._Object2World[0].xyz, _mtl_u._Object2World[1].xyz,\n"
                "        _mtl_u._Object2World[2].xyz);\n"
                "    _mtl_o.worldNormal = world * _mtl_i.in_NORMAL0;\n"
                "    return _mtl_o;\n"
                "}\n",
            {kShaderChannelVertex, kShaderChannelNormal},
            128,
            {Matrix("glstate_matrix_mvp", 0), Matrix("_Object2World", 64)}};
}

/// _Color x _LightColor0 x max(0, N.L), opaque: the GLSL diffuse formula.
inline Program DiffuseFragment()
{
    return {kFragmentType,
            std::string(kMetalHeader) +
                "struct xlatMtlShaderInput { float3 worldNormal; };\n"
                "struct xlatMtlShaderOutput { half4 _glesFragData_0 [[color(0)]]; };\n"
                "struct xlatMtlShaderUniform { float4 _Color; float4 _LightColor0; float4 _WorldSpaceLightPos0; };\n"
                "// orvel-metal-standin: lambert color=0 light=16 direction=32\n"
                "fragment xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]],\n"
                "    constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                "{\n"
                "    xlatMtlShaderOutput _mtl_o;\n"
                "    float d = max(0.0, dot(normalize(_mtl_i.worldNormal), _mtl_u._WorldSpaceLightPos0.xyz));\n"
                "    _mtl_o._glesFragData_0 = half4(half3(_mtl_u._Color.xyz * _mtl_u._LightColor0.xyz * d), 1.0h);\n"
                "    return _mtl_o;\n"
                "}\n",
            {},
            48,
            {Vector("_Color", 0), Vector("_LightColor0", 16), Vector("_WorldSpaceLightPos0", 32)}};
}

/// The diffuse vertex program that also passes the texture coordinate on.
inline Program TexturedDiffuseVertex()
{
    return {kVertexType,
            std::string(kMetalHeader) +
                "struct xlatMtlShaderInput { float4 in_POSITION0 [[attribute(0)]]; float3 in_NORMAL0 [[attribute(1)]];\n"
                "    float4 in_TEXCOORD0 [[attribute(2)]]; };\n"
                "struct xlatMtlShaderOutput { float4 gl_Position [[position]]; float3 worldNormal; float2 uv; };\n"
                "struct xlatMtlShaderUniform { float4x4 glstate_matrix_mvp; float4x4 _Object2World; };\n"
                "// orvel-metal-standin: transform position=0 clip=0 world=64 normal=1 texcoord=2\n"
                "vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]],\n"
                "    constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
                "{\n"
                "    xlatMtlShaderOutput _mtl_o;\n"
                "    _mtl_o.gl_Position = _mtl_u.glstate_matrix_mvp * _mtl_i.in_POSITION0;\n"
                "    float3x3 world = float3x3(_mtl_u._Object2World[0].xyz, _mtl_u._Object2World[1].xyz,\n"
                "        _mtl_u._Object2World[2].xyz);\n"
                "    _mtl_o.worldNormal = world * _mtl_i.in_NORMAL0;\n"
                "    _mtl_o.uv = _mtl_i.in_TEXCOORD0.xy;\n"
                "    return _mtl_o;\n"
                "}\n",
            {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0},
            128,
            {Matrix("glstate_matrix_mvp", 0), Matrix("_Object2World", 64)}};
}

/// _MainTex x _Color x _LightColor0 x max(0, N.L), opaque: the lit surface's
/// sun term (the stand-in has no ambient or shadow term).
inline Program TexturedDiffuseFragment()
{
    Program program = {kFragmentType,
                       std::string(kMetalHeader) +
                           "struct xlatMtlShaderInput { float3 worldNormal; float2 uv; };\n"
                           "struct xlatMtlShaderOutput { half4 _glesFragData_0 [[color(0)]]; };\n"
                           "struct xlatMtlShaderUniform { float4 _Color; float4 _LightColor0; float4 _WorldSpaceLightPos0; };\n"
                           "// orvel-metal-standin: texturelambert color=0 light=16 direction=32\n"
                           "fragment xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]],\n"
                           "    constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]],\n"
                           "    texture2d<half> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]])\n"
                           "{\n"
                           "    xlatMtlShaderOutput _mtl_o;\n"
                           "    float3 albedo = float3(_MainTex.sample(_mtlsmp__MainTex, _mtl_i.uv).xyz) * _mtl_u._Color.xyz;\n"
                           "    float d = max(0.0, dot(normalize(_mtl_i.worldNormal), _mtl_u._WorldSpaceLightPos0.xyz));\n"
                           "    _mtl_o._glesFragData_0 = half4(half3(albedo * _mtl_u._LightColor0.xyz * d), 1.0h);\n"
                           "    return _mtl_o;\n"
                           "}\n",
                       {},
                       48,
                       {Vector("_Color", 0), Vector("_LightColor0", 16), Vector("_WorldSpaceLightPos0", 32)}};
    program.textures = {"_MainTex"};
    return program;
}

/// The program's blob entry: its attributes bound to vertex-attribute slots
/// (attribute n at component kVertexCompAttrib0 + n), no loose values, and one
/// constant buffer bound at index 0, and its textures.
inline std::vector<uint8_t> Entry(const Program& program)
{
    ShaderTests::BlobWriter entry;
    entry.Header(program.type, {}).Code(program.source);
    uint32_t sourceMask = 0;
    for (int channel : program.attributeChannels)
        sourceMask |= 1u << channel;
    entry.U32(sourceMask).U32((uint32_t)program.attributeChannels.size());
    for (size_t n = 0; n < program.attributeChannels.size(); ++n)
        entry.U32((uint32_t)program.attributeChannels[n]).U32((uint32_t)(kVertexCompAttrib0 + n));
    entry.U32(2).ConstantBuffer("", 0, {}).ConstantBuffer("$Globals", program.constantBufferSize, program.constants);
    entry.U32(1 + (uint32_t)program.textures.size()).Resource("$Globals", 1, 0, 0);
    // A texture's extra word: its sampler's index above its dimension.
    for (size_t n = 0; n < program.textures.size(); ++n)
        entry.Resource(program.textures[n], 0, (uint32_t)n, ((uint32_t)n << 8) | (uint32_t)kTexDim2D);
    return entry.bytes;
}

/// A blob of the GLSL program (entry 0), its legacy twin (entry 1) and the
/// Metal vertex and fragment programs (entries 2 and 3).
inline std::vector<uint8_t> BlobWithMetal(const char* glsl, const char* legacyGlsl, const Program& vertex,
                                          const Program& fragment)
{
    ShaderTests::BlobWriter program, legacy;
    program.Header(6, {}).Code(glsl).U32(0).U32(0).U32(0).U32(0);
    legacy.Header(1, {}).Code(legacyGlsl).U32(0).U32(0).U32(0).U32(0);
    return ShaderTests::MakeShaderBlob({program.bytes, legacy.bytes, Entry(vertex), Entry(fragment)});
}

/// The text with the Metal programs beside the others: sub-programs of entries
/// 0 and 1 in each program block, then entry 2 in the vertex and 3 in the fragment one.
inline std::string WithMetalSubPrograms(const std::string& text)
{
    std::string result = FixtureShaders::WithLegacySubPrograms(text);
    const std::string both = "SubProgram { GpuProgramIndex 0 } SubProgram { GpuProgramIndex 1 }";
    const char* const programs[2][2] = {{"Program \"vp\" { ", " SubProgram { GpuProgramIndex 2 }"},
                                        {"Program \"fp\" { ", " SubProgram { GpuProgramIndex 3 }"}};
    for (const auto& program : programs)
    {
        const std::string open = std::string(program[0]) + both;
        for (size_t at = result.find(open); at != std::string::npos; at = result.find(open, at + open.size()))
            result.insert(at + open.size(), program[1]);
    }
    return result;
}
} // namespace SampleMetal
