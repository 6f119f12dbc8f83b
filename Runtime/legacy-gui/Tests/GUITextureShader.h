#pragma once

// A stand-in for the built-in "Internal-GUITexture.shader" for tests and the
// sample game: one pass of one GLSL 4.10 core program that draws the texture
// (with its "_MainTex" scale and offset) times the vertex colour times 2, so
// that the GUI's default tint of 0.5 leaves the texture as it is, blended over
// what is drawn with its alpha, both faces, no depth test or writes.

#include <string>
#include <vector>

#include "Runtime/Rendering/Tests/FixtureShaders.h"

namespace GUITextureTests
{
const char* const kGUITextureGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform vec4 _MainTex_ST;\n"
    "out vec4 vertexColor;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vertexColor = in_COLOR0;\n"
    "  uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "in vec4 vertexColor;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = 2.0 * texture(_MainTex, uv) * vertexColor; }\n"
    "#endif\n";

inline std::string GUITextureShaderText()
{
    return "Shader \"Hidden/Internal-GUITexture\" {\n"
           "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
           "SubShader {\n"
           "Pass { Cull Off Lighting Off ZWrite Off ZTest Always Blend SrcAlpha OneMinusSrcAlpha\n"
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}

/// The program blob of the shader: its one GLSL program.
inline std::vector<uint8_t> GUITextureShaderBlob()
{
    return FixtureShaders::GLSLBlob(kGUITextureGLSL);
}
}
