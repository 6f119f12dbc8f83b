#pragma once

// The detail shaders of the sample game, fixtures: unlit, the atlas times the
// vertex colour, alpha-tested at "_Cutoff". The scene's grass is waving; the
// billboard and vertex-lit ones only complete the set the detail renderer
// looks up (billboard vertices are drawn as stored, not turned to the camera).

#include <string>

namespace DetailFixture
{
const char* const kWavingDetailShaderName = "Hidden/TerrainEngine/Details/WavingDoublePass";
const char* const kBillboardDetailShaderName = "Hidden/TerrainEngine/Details/BillboardWavingDoublePass";
const char* const kVertexLitDetailShaderName = "Hidden/TerrainEngine/Details/Vertexlit";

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

inline std::string DetailShaderText(const char* name)
{
    return std::string("Shader \"") + name +
           "\" {\n"
           "Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Cutoff (\"Cutoff\", Float) = 0.5 }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Cull Off\n"
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}

inline std::string WavingDetailShaderText()
{
    return DetailShaderText(kWavingDetailShaderName);
}
} // namespace DetailFixture
