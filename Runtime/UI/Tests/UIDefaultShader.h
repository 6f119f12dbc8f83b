#pragma once

// "UI/Default" for tests that draw canvases: one pass of one GLSL 4.10 core
// program that multiplies the texture sample (plus _TextureSampleAdd) by the
// vertex colour, and with _UseClipRect set keeps only the fragments inside
// _ClipRect (canvas units). The depth test is orvel_GUIZTestMode, which the
// canvas manager sets before it draws. The shader is not in the built-in
// resources: the player finds it by name through the script mapper, as a
// game's always-included shader.

#include <string>
#include <vector>

#include "Runtime/Rendering/Tests/FixtureShaders.h"

namespace UITests
{
const char* const kUIDefaultGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "out vec4 vertexColor;\nout vec2 uv;\nout vec2 canvasPosition;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vertexColor = in_COLOR0;\n"
    "  uv = in_TEXCOORD0.xy; canvasPosition = in_POSITION0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\nuniform vec4 _TextureSampleAdd;\nuniform float _UseClipRect;\nuniform vec4 _ClipRect;\n"
    "in vec4 vertexColor;\nin vec2 uv;\nin vec2 canvasPosition;\nout vec4 color;\n"
    "void main() { color = (texture(_MainTex, uv) + _TextureSampleAdd) * vertexColor;\n"
    "  if (_UseClipRect > 0.5) { vec2 inside = step(_ClipRect.xy, canvasPosition) * step(canvasPosition, _ClipRect.zw);\n"
    "    color.a *= inside.x * inside.y; }\n"
    "  if (color.a < 0.001) discard; }\n"
    "#endif\n";

inline std::string UIDefaultShaderText()
{
    return "Shader \"UI/Default\" {\n"
           "Properties { _MainTex (\"Sprite Texture\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" }\n"
           "Pass { Cull Off Lighting Off ZWrite Off ZTest [orvel_GUIZTestMode] Blend SrcAlpha OneMinusSrcAlpha\n"
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}

/// The program blob of the shader: its one GLSL program.
inline std::vector<uint8_t> UIDefaultShaderBlob()
{
    return FixtureShaders::GLSLBlob(kUIDefaultGLSL);
}
}
