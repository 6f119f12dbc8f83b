#pragma once

// The built-in "Hidden/Internal-PrePassCollectShadows" shader: its Lumora text
// and GLSL 4.10 core programs, and the registration that makes it the player's
// built-in resource "Internal-PrePassCollectShadows.shader" (the name the
// script mapper finds it by). Like every shader of this player it is data that
// the test-side writers store; the player only reads it.
//
// Pass 0 turns a directional light's cascaded shadow map into a screen-space
// shadow mask. Per pixel it reads the camera depth texture, rebuilds the view
// position from the interpolated far-plane corner ray (normal channel, z
// forward), picks a cascade (by view depth between "_LightSplitsNear" and
// "_LightSplitsFar", or under SHADOWS_SPLIT_SPHERES by the split spheres),
// compares against "_ShadowMapTexture" and writes the light's shadow term
// (strength and distance fade from "_LightShadowData") into every channel.
// Variants: SHADOWS_NATIVE compares in the sampler; the sub-shader tagged
// "ShadowmapFilter"="PCF_5x5" averages 5 x 5 taps.

#include <string>
#include <vector>

#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace CollectShadowsShader
{
const char* const kName = "Hidden/Internal-PrePassCollectShadows";
const char* const kResourceName = "Internal-PrePassCollectShadows.shader";

/// The program of one variant: native comparison and split spheres on or off, one tap or 5 x 5.
inline std::string ProgramCode(bool native, bool splitSpheres, bool pcf5x5)
{
    std::string code = "#version 410\n";
    if (native)
        code += "#define SHADOWS_NATIVE 1\n";
    if (splitSpheres)
        code += "#define SHADOWS_SPLIT_SPHERES 1\n";
    if (pcf5x5)
        code += "#define PCF_5X5 1\n";
    code +=
        "#ifdef VERTEX\n"
        "in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_TEXCOORD0;\n"
        "uniform mat4 glstate_matrix_mvp;\n"
        "out vec2 uv;\nout vec3 ray;\n"
        "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0.xy; ray = in_NORMAL0; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "uniform sampler2D _CameraDepthTexture;\n"
        "#ifdef SHADOWS_NATIVE\nuniform sampler2DShadow _ShadowMapTexture;\n"
        "#else\nuniform sampler2D _ShadowMapTexture;\n#endif\n"
        "uniform vec4 _ZBufferParams;\nuniform mat4 _CameraToWorld;\n"
        "uniform mat4 _World2Shadow;\nuniform mat4 _World2Shadow1;\nuniform mat4 _World2Shadow2;\n"
        "uniform mat4 _World2Shadow3;\n"
        "uniform vec4 _LightSplitsNear;\nuniform vec4 _LightSplitsFar;\n"
        "uniform vec4 orvel_ShadowSplitSpheres0;\nuniform vec4 orvel_ShadowSplitSpheres1;\n"
        "uniform vec4 orvel_ShadowSplitSpheres2;\nuniform vec4 orvel_ShadowSplitSpheres3;\n"
        "uniform vec4 orvel_ShadowSplitSqRadii;\nuniform vec4 _LightShadowData;\n"
        "in vec2 uv;\nin vec3 ray;\nout vec4 color;\n"
        // One weight per cascade, at most one of them 1.
        "vec4 CascadeWeights(vec3 world, float viewZ) {\n"
        "#ifdef SHADOWS_SPLIT_SPHERES\n"
        "  vec3 d0 = world - orvel_ShadowSplitSpheres0.xyz; vec3 d1 = world - orvel_ShadowSplitSpheres1.xyz;\n"
        "  vec3 d2 = world - orvel_ShadowSplitSpheres2.xyz; vec3 d3 = world - orvel_ShadowSplitSpheres3.xyz;\n"
        "  vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)),\n"
        "                              orvel_ShadowSplitSqRadii));\n"
        "  inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);\n"
        "  inside.zw = clamp(inside.zw - inside.xx, 0.0, 1.0); inside.w = clamp(inside.w - inside.y, 0.0, 1.0);\n"
        "  return inside;\n"
        "#else\n"
        "  return vec4(greaterThanEqual(vec4(viewZ), _LightSplitsNear)) * vec4(lessThan(vec4(viewZ), _LightSplitsFar));\n"
        "#endif\n"
        "}\n"
        // 1 where the point is lit, 0 where a caster is nearer the light.
        "float Tap(vec3 p, vec2 offset) {\n"
        "#ifdef SHADOWS_NATIVE\n"
        "  return texture(_ShadowMapTexture, vec3(p.xy + offset, p.z));\n"
        "#else\n"
        "  return p.z > texture(_ShadowMapTexture, p.xy + offset).r ? 0.0 : 1.0;\n"
        "#endif\n"
        "}\n"
        "float Lit(vec3 p) {\n"
        "#ifdef PCF_5X5\n"
        "  vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0)); float sum = 0.0;\n"
        "  for (int y = -2; y <= 2; ++y) for (int x = -2; x <= 2; ++x) sum += Tap(p, vec2(x, y) * texel);\n"
        "  return sum / 25.0;\n"
        "#else\n"
        "  return Tap(p, vec2(0.0));\n"
        "#endif\n"
        "}\n"
        "void main() {\n"
        "  float depth = texture(_CameraDepthTexture, uv).r;\n"
        "  vec3 view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"
        "  vec4 world = _CameraToWorld * vec4(view, 1.0);\n"
        "  vec4 w = CascadeWeights(world.xyz, view.z);\n"
        "  float lit = 1.0;\n"
        "  if (dot(w, vec4(1.0)) > 0.5) {\n"
        "    vec4 s = (_World2Shadow * world) * w.x + (_World2Shadow1 * world) * w.y +\n"
        "             (_World2Shadow2 * world) * w.z + (_World2Shadow3 * world) * w.w;\n"
        "    lit = Lit(s.xyz / s.w);\n"
        "  }\n"
        "  lit = max(lit, _LightShadowData.x);\n"
        "  float fade = clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);\n"
        "  color = vec4(clamp(lit + fade, 0.0, 1.0));\n"
        "}\n"
        "#endif\n";
    return code;
}

/// The shader text: a hard sub-shader first, then the "PCF_5x5" one; programs 0-3 and 4-7 of the blob.
inline std::string ShaderText()
{
    const auto variants = [](int first) {
        const std::string a = std::to_string(first), b = std::to_string(first + 1), c = std::to_string(first + 2),
                          d = std::to_string(first + 3);
        return "SubProgram { GpuProgramIndex " + a + " } "
               "SubProgram { Keywords { \"SHADOWS_NATIVE\" } GpuProgramIndex " + b + " } "
               "SubProgram { Keywords { \"SHADOWS_SPLIT_SPHERES\" } GpuProgramIndex " + c + " } "
               "SubProgram { Keywords { \"SHADOWS_NATIVE\" \"SHADOWS_SPLIT_SPHERES\" } GpuProgramIndex " + d + " }";
    };
    const auto subShader = [&](const char* filter, int first) {
        return std::string("SubShader { Tags { \"ShadowmapFilter\"=\"") + filter +
               "\" }\nPass { ZWrite Off ZTest Always Cull Off\nProgram \"vp\" { " + variants(first) +
               " }\nProgram \"fp\" { " + variants(first) + " } }\n}\n";
    };
    return std::string("Shader \"") + kName + "\" {\n"
           "Properties { _ShadowMapTexture (\"\", any) = \"\" {} }\n" +
           subShader("HardShadows", 0) + subShader("PCF_5x5", 4) + "Fallback Off\n}\n";
}

/// The program blob: the eight variants in the order ShaderText names them.
inline std::vector<uint8_t> ProgramBlob()
{
    std::vector<std::vector<uint8_t> > programs;
    for (int pcf = 0; pcf < 2; ++pcf)
    {
        for (int variant = 0; variant < 4; ++variant)
        {
            const bool native = (variant & 1) != 0, spheres = (variant & 2) != 0;
            std::vector<std::string> keywords;
            if (native)
                keywords.push_back("SHADOWS_NATIVE");
            if (spheres)
                keywords.push_back("SHADOWS_SPLIT_SPHERES");
            ShaderTests::BlobWriter program;
            program.Header(6, keywords).Code(ProgramCode(native, spheres, pcf != 0)).U32(0).U32(0).U32(0).U32(0);
            programs.push_back(program.bytes);
        }
    }
    return ShaderTests::MakeShaderBlob(programs);
}

/// Fills shader with the collect shader and makes it the built-in resource the script mapper finds by name.
inline void Install(Shader& shader)
{
    const std::vector<uint8_t> blob = ProgramBlob();
    shader.GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
    shader.SetScript(OrvelStr(ShaderText().c_str()));
    GetBuiltinResourceManager().RegisterResource(ClassTraits_Shader::kClassID, kResourceName, shader.GetInstanceID());
    GetScriptMapper().AddBuiltinShader(kName, PPtr<Shader>(&shader));
}
}
