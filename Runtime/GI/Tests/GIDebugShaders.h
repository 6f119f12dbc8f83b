#pragma once
// The GI debug overlay's shaders, the project's own: Lumora texts of one pass
// whose GLSL 4.10 program (both stages) is the blob's one entry. The overlays
// find them by name; tests and the sample game's data carry them.

#include <string>

namespace GIDebugShaders
{
inline std::string OnePassText(const std::string& name, const std::string& properties)
{
    return "Shader \"" + name + "\" {\nProperties { " + properties +
           " }\nSubShader {\nPass { Cull Off ZTest Always ZWrite Off "
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}

/// "Hidden/GIDebug/TextureUV": the texture, decoded as RGBM of range
/// _Decode_HDR.x when that is positive, optionally made linear.
inline std::string TextureUVText()
{
    return OnePassText("Hidden/GIDebug/TextureUV",
                       "_MainTex (\"Texture\", 2D) = \"white\" {} _StaticUV1 (\"Static UVs\", Float) = 0 "
                       "_Decode_HDR (\"Decode\", Vector) = (-1, 1, 0, 0) _ConvertToLinearSpace (\"Linear\", Float) = 0");
}
// The program with the colour decode of an RGBM texel t (both stages).
#define GI_DEBUG_TEXTURE_UV_GLSL(decode)                                                                              \
    "#version 410\n"                                                                                                 \
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\nuniform mat4 glstate_matrix_mvp;\nout vec2 uv;\n"     \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }\n#endif\n"                    \
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform vec4 _Decode_HDR;\nuniform float _ConvertToLinearSpace;\n"    \
    "in vec2 uv;\nout vec4 color;\n"                                                                                  \
    "void main() { vec4 t = texture(_MainTex, uv);\n"                                                                \
    "  vec3 c = _Decode_HDR.x > 0.0 ? " decode " : t.rgb;\n"                                                          \
    "  if (_ConvertToLinearSpace > 0.5) c = pow(max(c, vec3(0.0)), vec3(2.2));\n"                                     \
    "  color = vec4(c, 1.0); }\n#endif\n"
const char* const kTextureUVGLSL = GI_DEBUG_TEXTURE_UV_GLSL("t.rgb * t.a * _Decode_HDR.x");
/// The same on the legacy OpenGL device, which decodes RGBM textures when it
/// uploads them, into half their range (opaque): there twice the texel is
/// the colour (the source its legacy twin is made from).
const char* const kTextureUVLegacySourceGLSL = GI_DEBUG_TEXTURE_UV_GLSL("2.0 * t.rgb");
#undef GI_DEBUG_TEXTURE_UV_GLSL

/// "Unlit/Color": _Color.
inline std::string ColorText()
{
    return OnePassText("Unlit/Color", "_Color (\"Color\", Color) = (1, 1, 1, 1)");
}
const char* const kColorGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";

/// "Hidden/GIDebug/VertexColors": the mesh's vertex colours.
inline std::string VertexColorsText()
{
    return OnePassText("Hidden/GIDebug/VertexColors", "");
}
const char* const kVertexColorsGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_COLOR0;\nuniform mat4 glstate_matrix_mvp;\nout vec4 tint;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; tint = in_COLOR0; }\n#endif\n"
    "#ifdef FRAGMENT\nin vec4 tint;\nout vec4 color;\nvoid main() { color = tint; }\n#endif\n";

/// "Hidden/GIDebug/UV1sAsPositions": the static (_StaticUV1) or realtime
/// lightmap UVs, placed by their scale and offset, as positions, in _Color.
inline std::string UVsAsPositionsText()
{
    return OnePassText("Hidden/GIDebug/UV1sAsPositions",
                       "_Color (\"Color\", Color) = (1, 1, 1, 1) _StaticUV1 (\"Static UVs\", Float) = 0");
}
const char* const kUVsAsPositionsGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec2 in_TEXCOORD1;\nin vec2 in_TEXCOORD2;\nuniform mat4 glstate_matrix_mvp;\nuniform float _StaticUV1;\n"
    "uniform vec4 orvel_LightmapST;\nuniform vec4 orvel_DynamicLightmapST;\n"
    "void main() { vec2 uv = _StaticUV1 > 0.5 ? in_TEXCOORD1 * orvel_LightmapST.xy + orvel_LightmapST.zw\n"
    "                                          : in_TEXCOORD2 * orvel_DynamicLightmapST.xy + orvel_DynamicLightmapST.zw;\n"
    "  gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";
} // namespace GIDebugShaders
