#pragma once

// "GUI/Text Shader", the built-in "Font.shader" the default font's material
// draws with: the vertex colour times _Color, its alpha times the glyph
// texture's coverage (an alpha texture), blended over what is drawn, both
// faces, no depth writes. One pass of a GLSL 4.10 core program and its legacy
// GLSL 1.20 twin.

#include <string>

namespace SampleData
{
const char* const kFontGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "out vec4 vertexColor;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vertexColor = in_COLOR0; uv = in_TEXCOORD0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\nuniform vec4 _Color;\n"
    "in vec4 vertexColor;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = vertexColor * _Color; color.a *= texture(_MainTex, uv).a;\n"
    "  if (color.a < 0.001) discard; }\n"
    "#endif\n";

/// The same for the legacy device (GLSL 1.20, program type 1).
const char* const kFontLegacyGLSL =
    "#version 120\n"
    "#ifdef VERTEX\n"
    "varying vec4 vertexColor;\nvarying vec2 uv;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vertexColor = gl_Color; uv = gl_MultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\nuniform vec4 _Color;\nvarying vec4 vertexColor;\nvarying vec2 uv;\n"
    "void main() { vec4 color = vertexColor * _Color; color.a *= texture2D(_MainTex, uv).a;\n"
    "  if (color.a < 0.001) discard;\n  gl_FragColor = color; }\n"
    "#endif\n";

inline std::string FontShaderText()
{
    return "Shader \"GUI/Text Shader\" {\n"
           "Properties { _MainTex (\"Font Texture\", 2D) = \"white\" {} _Color (\"Text Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
           "Pass { Cull Off Lighting Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}
}
