#pragma once

// "Hidden/CubeCopy", "Hidden/CubeBlur" and "Hidden/CubeBlend": the shaders the
// reflection probes copy, filter and blend cubemaps with, one pass each of one
// GLSL 4.10 core program. Every pass draws a face quad whose texture
// coordinate is the face direction and samples its cubemaps along it at level
// "_Level":
// - the copy writes "_MainTex";
// - the blur writes a Gaussian over a (2 _Radius + 1)^2 grid of directions
//   around it, spaced by two "_Texel" (one texel of the level written, in face
//   units) times "_Scale";
// - the blend writes lerp("_TexA", "_TexB", "_value").
// Like every built-in shader of the player they are data: the player finds them
// by name through the script mapper.

#include <string>
#include <vector>

#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace CubeShaders
{
const char* const kFaceVertex =
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nuniform mat4 glstate_matrix_mvp;\nout vec3 dir;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; dir = in_TEXCOORD0.xyz; }\n#endif\n";

/// The whole GLSL program of a pass with that fragment stage.
inline std::string Program(const std::string& fragment)
{
    return std::string("#version 410\n") + kFaceVertex + "#ifdef FRAGMENT\n" + fragment + "#endif\n";
}

inline std::vector<uint8_t> Blob(const std::string& fragment)
{
    ShaderTests::BlobWriter program;
    program.Header(6, {}).Code(Program(fragment)).U32(0).U32(0).U32(0).U32(0);
    return ShaderTests::MakeShaderBlob({ program.bytes });
}

inline std::string Text(const char* name, const char* properties)
{
    return std::string("Shader \"") + name + "\" {\nProperties { " + properties +
           " }\nSubShader {\nPass { ZTest Always Cull Off ZWrite Off Program \"vp\" { SubProgram { GpuProgramIndex 0 } "
           "} Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\nFallback Off\n}\n";
}

inline std::string CopyText()
{
    return Text("Hidden/CubeCopy", "_MainTex (\"\", Cube) = \"\" {}");
}

const char* const kCopyFragment = "uniform samplerCube _MainTex;\nuniform float _Level;\nin vec3 dir;\nout vec4 color;\n"
                                  "void main() { color = textureLod(_MainTex, dir, _Level); }\n";

inline std::vector<uint8_t> CopyBlob()
{
    return Blob(kCopyFragment);
}

inline std::string BlurText()
{
    return Text("Hidden/CubeBlur", "_MainTex (\"\", Cube) = \"\" {}");
}

const char* const kBlurFragment =
                "uniform samplerCube _MainTex;\nuniform float _Level;\nuniform float _Texel;\nuniform float _Scale;\n"
                "uniform float _Radius;\nin vec3 dir;\nout vec4 color;\n"
                "void main() {\n"
                "  vec3 n = dir / max(max(abs(dir.x), abs(dir.y)), abs(dir.z));\n"
                "  vec3 a = abs(n);\n"
                "  vec3 t1 = a.x >= 1.0 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);\n"
                "  vec3 t2 = a.y >= 1.0 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);\n"
                "  float spacing = 2.0 * _Texel * _Scale;\n"
                "  int r = int(_Radius + 0.5);\n"
                "  float sigma = max(0.5, 0.5 * _Radius);\n"
                "  vec4 sum = vec4(0.0);\n  float total = 0.0;\n"
                "  for (int i = -r; i <= r; ++i)\n"
                "    for (int j = -r; j <= r; ++j) {\n"
                "      float w = exp(-float(i * i + j * j) / (2.0 * sigma * sigma));\n"
                "      sum += w * textureLod(_MainTex, n + (float(i) * t1 + float(j) * t2) * spacing, _Level);\n"
                "      total += w;\n"
                "    }\n"
                "  color = sum / total; }\n";

inline std::vector<uint8_t> BlurBlob()
{
    return Blob(kBlurFragment);
}

inline std::string BlendText()
{
    return Text("Hidden/CubeBlend", "_TexA (\"\", Cube) = \"\" {} _TexB (\"\", Cube) = \"\" {} _value (\"\", Float) = 0");
}

const char* const kBlendFragment =
                "uniform samplerCube _TexA;\nuniform samplerCube _TexB;\nuniform float _value;\nuniform float _Level;\n"
                "in vec3 dir;\nout vec4 color;\n"
                "void main() { color = mix(textureLod(_TexA, dir, _Level), textureLod(_TexB, dir, _Level), _value); }\n";

inline std::vector<uint8_t> BlendBlob()
{
    return Blob(kBlendFragment);
}
} // namespace CubeShaders
