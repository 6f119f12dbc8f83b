#pragma once

// The billboard shader of the render tests and the sample game: each vertex
// stands at its position plus the camera's billboard tangent times
// (x - 0.5) x width x width scale plus up times (y x height + bottom) x
// height scale, under the object matrix, drawn in _Color on both faces.

#include <string>

namespace billboardtests
{
inline const char* const kBillboardGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\nin vec4 in_TEXCOORD1;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform vec4 orvel_BillboardTangent;\nuniform vec4 orvel_BillboardSize;\n"
    "void main() {\n"
    "  vec3 across = orvel_BillboardTangent.xyz * ((in_TEXCOORD0.x - 0.5) * orvel_BillboardSize.x * in_TEXCOORD1.x);\n"
    "  vec3 up = vec3(0.0, 1.0, 0.0) * ((in_TEXCOORD0.y * orvel_BillboardSize.y + orvel_BillboardSize.z) * in_TEXCOORD1.y);\n"
    "  gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xyz + across + up, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = vec4(_Color.rgb, 1.0); }\n#endif\n";

/// A one-pass shader text with a _Color, both faces drawn (the tangent may point either way).
inline std::string BillboardShaderText(const std::string& name)
{
    return "Shader \"" + name + "\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Cull Off Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}
}
