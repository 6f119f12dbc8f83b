// The "Canvas" scene's immediate-mode GUI script calls
// (Scripts/Canvas/CanvasIMGUICalls.cs): one object whose script asks the
// event, GUI utility, GUI settings and style calls once and draws a label and
// a button from OnGUI; and the built-in GUI shaders those draw with.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
// "Internal-GUITextureClip.shader": a GUI texture times the vertex colour,
// cut to the GUI clip rectangle through the clip texture and its matrix.
const char* const kGUIClipGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform mat4 glstate_matrix_modelview0;\nuniform mat4 _GUIClipTextureMatrix;\n"
    "uniform vec4 _MainTex_ST;\n"
    "out vec4 vertexColor;\nout vec2 uv;\nout vec2 clipUV;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vertexColor = in_COLOR0;\n"
    "  uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
    "  clipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\nuniform sampler2D _GUIClipTexture;\n"
    "in vec4 vertexColor;\nin vec2 uv;\nin vec2 clipUV;\nout vec4 color;\n"
    "void main() { color = texture(_MainTex, uv) * vertexColor; color.a *= texture(_GUIClipTexture, clipUV).a; }\n"
    "#endif\n";

// "Internal-GUITextureClipText.shader": glyph coverage (an alpha texture)
// times the vertex colour and _Color, cut to the GUI clip rectangle.
const char* const kGUIClipTextGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform mat4 glstate_matrix_modelview0;\nuniform mat4 _GUIClipTextureMatrix;\n"
    "out vec4 vertexColor;\nout vec2 uv;\nout vec2 clipUV;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vertexColor = in_COLOR0; uv = in_TEXCOORD0.xy;\n"
    "  clipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\nuniform sampler2D _GUIClipTexture;\nuniform vec4 _Color;\n"
    "in vec4 vertexColor;\nin vec2 uv;\nin vec2 clipUV;\nout vec4 color;\n"
    "void main() { color = vertexColor * _Color;\n"
    "  color.a *= texture(_MainTex, uv).a * texture(_GUIClipTexture, clipUV).a; }\n"
    "#endif\n";

std::string GUIClipShaderText(const char* name, const char* properties)
{
    return std::string("Shader \"Hidden/") + name + "\" {\nProperties { " + properties +
           " }\nSubShader {\n"
           "Pass { Cull Off Lighting Off ZWrite Off ZTest Always Blend SrcAlpha OneMinusSrcAlpha\n"
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}
}

void WriteCanvasIMGUICalls(SampleData::SceneWriter& scene)
{
    scene.AddScript(scene.AddGameObject("Canvas IMGUI Calls"), "CanvasIMGUICalls");
}

/// The immediate-mode GUI's two clipping shaders (path IDs 9000 and 9001) in
/// the built-in resource file.
void AddGUIClipShaderResources(SampleData::DataFile& resources)
{
    Shader* clip = SampleData::MakeShaderWithLegacyTwin(
        "Internal-GUITextureClip", GUIClipShaderText("Internal-GUITextureClip", "_MainTex (\"Texture\", 2D) = \"white\" {}"),
        kGUIClipGLSL);
    SampleData::AddShaderWithLegacyTwin(resources, 9000, *clip, kGUIClipGLSL);
    Shader* text = SampleData::MakeShaderWithLegacyTwin(
        "Internal-GUITextureClipText",
        GUIClipShaderText("Internal-GUITextureClipText",
                          "_MainTex (\"Font Texture\", 2D) = \"white\" {} _Color (\"Text Color\", Color) = (1, 1, 1, 1)"),
        kGUIClipTextGLSL);
    SampleData::AddShaderWithLegacyTwin(resources, 9001, *text, kGUIClipTextGLSL);
}
