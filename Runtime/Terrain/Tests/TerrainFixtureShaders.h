#pragma once

// Unlit terrain shaders for render tests and the sample game: the first splat
// pass (four layers weighted by the channels of "_Control"), the additive pass
// of further layers and the base-map "Diffuse". One GLSL 4.10 program per
// pass (both stages), blob entry 0.

#include <string>

namespace TerrainFixtureShaders
{
/// The splat pass program: each layer's texture with its tiling, weighted by the control map.
const char* const kSplatGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "uniform vec4 _Splat0_ST;\nuniform vec4 _Splat1_ST;\nuniform vec4 _Splat2_ST;\nuniform vec4 _Splat3_ST;\n"
    "out vec2 controlUV;\nout vec2 uv0;\nout vec2 uv1;\nout vec2 uv2;\nout vec2 uv3;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
    "  controlUV = in_TEXCOORD0.xy;\n"
    "  uv0 = in_TEXCOORD0.xy * _Splat0_ST.xy + _Splat0_ST.zw;\n"
    "  uv1 = in_TEXCOORD0.xy * _Splat1_ST.xy + _Splat1_ST.zw;\n"
    "  uv2 = in_TEXCOORD0.xy * _Splat2_ST.xy + _Splat2_ST.zw;\n"
    "  uv3 = in_TEXCOORD0.xy * _Splat3_ST.xy + _Splat3_ST.zw;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _Control;\nuniform sampler2D _Splat0;\nuniform sampler2D _Splat1;\n"
    "uniform sampler2D _Splat2;\nuniform sampler2D _Splat3;\n"
    "in vec2 controlUV;\nin vec2 uv0;\nin vec2 uv1;\nin vec2 uv2;\nin vec2 uv3;\nout vec4 color;\n"
    "void main() {\n"
    "  vec4 w = texture(_Control, controlUV);\n"
    "  vec3 c = w.r * texture(_Splat0, uv0).rgb + w.g * texture(_Splat1, uv1).rgb +\n"
    "           w.b * texture(_Splat2, uv2).rgb + w.a * texture(_Splat3, uv3).rgb;\n"
    "  color = vec4(c, 1.0);\n"
    "}\n"
    "#endif\n";

/// The base-map program: "_MainTex" as it is.
const char* const kBaseMapGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform vec4 _MainTex_ST;\n"
    "out vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = vec4(texture(_MainTex, uv).rgb, 1.0); }\n"
    "#endif\n";

inline std::string SplatProperties()
{
    return "_Control (\"Control\", 2D) = \"red\" {} _MainTex (\"Base Map\", 2D) = \"white\" {} "
           "_Splat0 (\"Layer 0\", 2D) = \"white\" {} _Splat1 (\"Layer 1\", 2D) = \"white\" {} "
           "_Splat2 (\"Layer 2\", 2D) = \"white\" {} _Splat3 (\"Layer 3\", 2D) = \"white\" {}";
}

inline std::string Programs()
{
    return "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } }";
}

/// "Nature/Terrain/Diffuse": the first pass, drawn over the depth it writes.
inline std::string FirstPassText()
{
    return "Shader \"Nature/Terrain/Diffuse\" {\nProperties { " + SplatProperties() +
           " }\nSubShader { Tags { \"Queue\"=\"Geometry-100\" \"RenderType\"=\"Opaque\" }\n"
           "Pass { " + Programs() + " }\n}\n}\n";
}

/// "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass": further layers added on top.
inline std::string AddPassText()
{
    return "Shader \"Hidden/TerrainEngine/Splatmap/Diffuse-AddPass\" {\nProperties { " + SplatProperties() +
           " }\nSubShader { Tags { \"Queue\"=\"Geometry-99\" \"IgnoreProjector\"=\"True\" }\n"
           "Pass { ZWrite Off ZTest LEqual Blend One One " + Programs() + " }\n}\n}\n";
}

/// "Diffuse": the base map at a distance.
inline std::string BaseMapText()
{
    return "Shader \"Diffuse\" {\nProperties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" }\n"
           "Pass { " + Programs() + " }\n}\n}\n";
}
}
