#pragma once

// The sprite shader of tests and the sample game: one pass of one GLSL 4.10
// core program that multiplies the texture sample by the vertex colour (the
// sprite renderer's tint), alpha blended in the transparent queue, with
// fully transparent fragments discarded.

#include <string>

namespace SpriteFixtures
{
const char* const kSpriteFixtureGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "out vec4 vertexColor;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vertexColor = in_COLOR0; uv = in_TEXCOORD0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "in vec4 vertexColor;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = texture(_MainTex, uv) * vertexColor; if (color.a < 0.001) discard; }\n"
    "#endif\n";

inline std::string SpriteFixtureShaderText(const std::string& name)
{
    return "Shader \"" + name + "\" {\n"
           "Properties { _MainTex (\"Sprite Texture\", 2D) = \"white\" {} }\n"
           "SubShader { Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" }\n"
           "Pass { Cull Off Lighting Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}
}
