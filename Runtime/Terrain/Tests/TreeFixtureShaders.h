#pragma once

// The tree shaders of the sample game, fixtures, all unlit and drawing both
// faces: the far-tree billboard shader the tree renderer looks up (each quad
// grown from its base along the billboard camera's right and up vectors by
// its second texture coordinate, coloured from the imposter atlas
// "_MainTex", alpha-tested), the imposter shader that draws a tree into the
// atlas in its "_Color", and the text of a tree shader in "_Color" that names
// that imposter shader as its "BillboardShader" dependency.

#include <string>

namespace TreeFixture
{
const char* const kBillboardTreeShaderName = "Hidden/TerrainEngine/BillboardTree";
const char* const kTreeImposterShaderName = "Hidden/Sample/TreeImposter";

const char* const kBillboardTreeGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nin vec4 in_TEXCOORD1;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "uniform vec4 _TreeBillboardCameraRight;\nuniform vec4 _TreeBillboardCameraUp;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  vec3 p = in_POSITION0.xyz + _TreeBillboardCameraRight.xyz * in_TEXCOORD1.x +\n"
    "           _TreeBillboardCameraUp.xyz * in_TEXCOORD1.y;\n"
    "  gl_Position = glstate_matrix_mvp * vec4(p, 1.0);\n"
    "  uv = vec2(in_TEXCOORD0.x, in_TEXCOORD0.y > 0.0 ? 1.0 : 0.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { vec4 c = texture(_MainTex, uv); if (c.a < 0.5) discard; color = vec4(c.rgb, 1.0); }\n"
    "#endif\n";

inline std::string Passes()
{
    return "Pass { Cull Off\n"
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n";
}

inline std::string BillboardTreeShaderText()
{
    return std::string("Shader \"") + kBillboardTreeShaderName +
           "\" {\nProperties { _MainTex (\"Atlas\", 2D) = \"white\" {} }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n" + Passes() + "}\n}\n";
}

/// An unlit shader in "_Color" (the fixtures' kUnlitGLSL) drawing both faces;
/// a non-empty imposter names its "BillboardShader" dependency.
inline std::string UnlitTreeShaderText(const std::string& name, const std::string& imposter = "")
{
    return "Shader \"" + name + "\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n" + Passes() + "}\n" +
           (imposter.empty() ? std::string() : "Dependency \"BillboardShader\" = \"" + imposter + "\"\n") + "}\n";
}
} // namespace TreeFixture
