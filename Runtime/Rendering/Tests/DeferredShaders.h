#pragma once

// The built-in shaders of the deferred paths ("Hidden/Internal-DeferredShading",
// "Hidden/Internal-PrePassLighting") and the "Test/Lambert" fixture whose
// forward, deferred and pre-pass passes share one lighting model: Lambert
// diffuse of _Color under the main directional light and point lights, without
// attenuation or ambient. Like every shader of this player they are data that
// the test side writes; GLSL 4.10 core programs in a blob.
//
// The low-dynamic-range light buffers hold exp2(-light): each light multiplies
// exp2(-its term) in (blend DstColor Zero, from "_SrcBlend"/"_DstBlend"), and
// the final passes decode -log2. Light passes rebuild the world position from
// "_CameraDepthTexture" along the view ray: the quad's normal channel (its
// camera-space corner, z forward) or the light mesh's own view position.

#include <string>
#include <vector>

#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace DeferredShaders
{
inline std::vector<uint8_t> Program(const std::string& code, const std::vector<std::string>& keywords = {})
{
    ShaderTests::BlobWriter program;
    program.Header(6, keywords).Code(code).U32(0).U32(0).U32(0).U32(0);
    return program.bytes;
}

inline std::string Pass(const std::string& state, int program)
{
    const std::string index = std::to_string(program);
    return "Pass { " + state + " Program \"vp\" { SubProgram { GpuProgramIndex " + index +
           " } } Program \"fp\" { SubProgram { GpuProgramIndex " + index + " } } }\n";
}

/// A pass whose programs have a default (directional) variant and a "POINT" one.
inline std::string LightPass(const std::string& state, int directional, int point)
{
    const auto variants = [&]() {
        return "SubProgram { GpuProgramIndex " + std::to_string(directional) +
               " } SubProgram { Keywords { \"POINT\" } GpuProgramIndex " + std::to_string(point) + " }";
    };
    return "Pass { " + state + " Program \"vp\" { " + variants() + " } Program \"fp\" { " + variants() + " } }\n";
}

const char* const kObjectVertex =
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\nout vec3 worldNormal;\nout vec3 worldPos;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldNormal = mat3(_Object2World) * in_NORMAL0;\n"
    "  worldPos = (_Object2World * in_POSITION0).xyz; }\n#endif\n";

/// The fixture's programs: 0 forward base, 1 forward add, 2 deferred G-buffer, 3 pre-pass base, 4 pre-pass final.
inline std::vector<std::vector<uint8_t> > LambertPrograms()
{
    const std::string head = std::string("#version 410\n") + kObjectVertex + "#ifdef FRAGMENT\nuniform vec4 _Color;\n"
                             "in vec3 worldNormal;\nin vec3 worldPos;\n";
    return {
        Program(head + "uniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\nout vec4 color;\n"
                       "void main() { float d = max(0.0, dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz));\n"
                       "  color = vec4(_Color.rgb * _LightColor0.rgb * d, 1.0); }\n#endif\n"),
        Program(head + "uniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\nout vec4 color;\n"
                       "void main() { vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);\n"
                       "  float d = max(0.0, dot(normalize(worldNormal), l));\n"
                       "  color = vec4(_Color.rgb * _LightColor0.rgb * d, 1.0); }\n#endif\n"),
        Program(head + "layout(location = 0) out vec4 gbuffer0;\nlayout(location = 1) out vec4 gbuffer1;\n"
                       "layout(location = 2) out vec4 gbuffer2;\nlayout(location = 3) out vec4 gbuffer3;\n"
                       "void main() { gbuffer0 = vec4(_Color.rgb, 1.0); gbuffer1 = vec4(0.0);\n"
                       "  gbuffer2 = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0); gbuffer3 = vec4(1.0); }\n#endif\n"),
        Program(head + "out vec4 color;\n"
                       "void main() { color = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0); }\n#endif\n"),
        Program(head + "uniform sampler2D _LightBuffer;\nuniform vec4 _ScreenParams;\nout vec4 color;\n"
                       "void main() { vec3 light = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;\n"
                       "  color = vec4(_Color.rgb * -log2(max(light, vec3(1e-6))), 1.0); }\n#endif\n"),
    };
}

inline std::string LambertText()
{
    return "Shader \"Test/Lambert\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n" +
           Pass("Tags { \"LightMode\"=\"ForwardBase\" }", 0) +
           Pass("Tags { \"LightMode\"=\"ForwardAdd\" } Blend One One ZWrite Off", 1) +
           Pass("Tags { \"LightMode\"=\"Deferred\" }", 2) + Pass("Tags { \"LightMode\"=\"PrePassBase\" }", 3) +
           Pass("Tags { \"LightMode\"=\"PrePassFinal\" } ZWrite Off ZTest LEqual", 4) + "}\n}\n";
}

/// One light's term from the depth and normal buffers: the albedo from gbuffer0
/// when albedoName is given, else white.
inline std::string LightCode(bool point, const char* normalsName, const char* albedoName)
{
    std::string code = "#version 410\n";
    if (point)
        code += "#define POINT 1\n";
    code +=
        "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
        "uniform mat4 _Object2World;\nuniform mat4 _WorldToCamera;\nuniform float _LightAsQuad;\nout vec3 ray;\n"
        "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
        "  vec3 view = (_WorldToCamera * (_Object2World * in_POSITION0)).xyz;\n"
        "  ray = mix(view, in_NORMAL0, _LightAsQuad); }\n#endif\n"
        "#ifdef FRAGMENT\nuniform sampler2D _CameraDepthTexture;\nuniform sampler2D ";
    code += normalsName;
    code += ";\n";
    if (albedoName != nullptr)
        code += std::string("uniform sampler2D ") + albedoName + ";\n";
    code += "uniform vec4 _ZBufferParams;\nuniform mat4 _CameraToWorld;\nuniform vec4 _LightPos;\n"
            "uniform vec4 _LightDir;\nuniform vec4 _LightColor;\nin vec3 ray;\nout vec4 color;\n"
            "void main() {\n"
            "  vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraDepthTexture, 0));\n"
            "  float depth = texture(_CameraDepthTexture, uv).r;\n"
            "  vec3 view = ray * (1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w) / ray.z);\n"
            "  vec3 world = (_CameraToWorld * vec4(view, 1.0)).xyz;\n"
            "  vec3 n = normalize(texture(";
    code += normalsName;
    code += ", uv).xyz * 2.0 - 1.0);\n"
            "#ifdef POINT\n  vec3 l = normalize(_LightPos.xyz - world);\n#else\n  vec3 l = -_LightDir.xyz;\n#endif\n"
            "  vec3 albedo = ";
    code += albedoName != nullptr ? std::string("texture(") + albedoName + ", uv).rgb" : std::string("vec3(1.0)");
    code += ";\n  vec3 term = albedo * _LightColor.rgb * max(0.0, dot(n, l));\n"
            "  color = vec4(exp2(-term), 1.0); }\n#endif\n";
    return code;
}

const char* const kLightState = "ZWrite Off Blend [_SrcBlend] [_DstBlend]";

/// "Hidden/Internal-DeferredShading": pass 0 one light, pass 1 the final pass over the pixels the
/// G-buffer pass drew (light-buffer alpha 1; the background keeps alpha 0 and the camera's clear).
inline std::vector<std::vector<uint8_t> > DeferredShadingPrograms()
{
    return {
        Program(LightCode(false, "_CameraGBufferTexture2", "_CameraGBufferTexture0")),
        Program(LightCode(true, "_CameraGBufferTexture2", "_CameraGBufferTexture0"), { "POINT" }),
        Program("#version 410\n#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
                "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                "#ifdef FRAGMENT\nuniform sampler2D _LightBuffer;\nout vec4 color;\n"
                "void main() { vec4 light = texture(_LightBuffer, gl_FragCoord.xy / vec2(textureSize(_LightBuffer, 0)));\n"
                "  if (light.a < 0.5) discard;\n"
                "  color = vec4(-log2(max(light.rgb, vec3(1e-6))), 1.0); }\n#endif\n"),
    };
}

inline std::string DeferredShadingText()
{
    return "Shader \"Hidden/Internal-DeferredShading\" {\nSubShader {\n" + LightPass(kLightState, 0, 1) +
           Pass("ZWrite Off ZTest Always Cull Off", 2) +
           "}\nFallback Off\n}\n";
}

/// "Hidden/BlitCopy": _MainTex as it is.
const char* const kBlitCopyGLSL =
    "#version 410\n#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0.xy; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = texture(_MainTex, uv); }\n#endif\n";

inline std::vector<std::vector<uint8_t> > BlitCopyPrograms()
{
    return { Program(kBlitCopyGLSL) };
}

inline std::string BlitCopyText()
{
    return "Shader \"Hidden/BlitCopy\" {\nProperties { _MainTex (\"\", 2D) = \"white\" {} }\nSubShader {\n" +
           Pass("ZTest Always Cull Off ZWrite Off", 0) + "}\nFallback Off\n}\n";
}

/// "Hidden/Internal-PrePassLighting": pass 0 for a low-dynamic-range light buffer, pass 1 the same for HDR.
inline std::vector<std::vector<uint8_t> > PrePassLightingPrograms()
{
    return {
        Program(LightCode(false, "_CameraNormalsTexture", nullptr)),
        Program(LightCode(true, "_CameraNormalsTexture", nullptr), { "POINT" }),
    };
}

inline std::string PrePassLightingText()
{
    return "Shader \"Hidden/Internal-PrePassLighting\" {\nSubShader {\n" + LightPass(kLightState, 0, 1) +
           LightPass(kLightState, 0, 1) + "}\nFallback Off\n}\n";
}
}
