#pragma once

// The waving detail shader of the sample game, a fixture: unlit, the atlas
// times the vertex colour, alpha-tested at "_Cutoff".

#include <string>

namespace DetailFixture
{
const char* const kWavingDetailShaderName = "Hidden/TerrainEngine/Details/WavingDoublePass";

const char* const kWavingDetailGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "out vec4 vertexColor;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vertexColor = in_COLOR0; uv = in_TEXCOORD0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\nuniform float _Cutoff;\n"
    "in vec4 vertexColor;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { vec4 c = texture(_MainTex, uv) * vertexColor; if (c.a < _Cutoff) discard; color = vec4(c.rgb, 1.0); }\n"
    "#endif\n";

inline std::string WavingDetailShaderText()
{
    return std::string("Shader \"") + kWavingDetailShaderName +
           "\" {\n"
           "Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Cutoff (\"Cutoff\", Float) = 0.5 }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Cull Off\n"
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}
} // namespace DetailFixture
