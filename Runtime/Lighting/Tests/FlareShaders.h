#pragma once

// "Hidden/Internal-Flare" and "Hidden/Internal-Halo": the shaders the flare
// and halo passes draw with, one pass each of one GLSL 4.10 core program. The
// passes draw camera-space geometry (the view matrix is the identity while
// they draw) with position, colour and first texture coordinate:
// - the flare quads are the vertex colour times the global "_FlareTexture",
//   drawn over everything as premultiplied colour (an element whose colour has
//   alpha 0 adds its light; one of alpha 1 covers what lies below it);
// - the halo fans are the vertex colour times the alpha of the global fall-off
//   texture "_HaloFalloff", added to the frame and depth tested against the scene.
// Like every built-in shader of the player they are data: the player finds
// them by name through the script mapper. Beside them, a projector shader of
// the tests and the sample game ("Flares/Projected"): it multiplies the frame
// by "_ShadowTex" at the "_Projector" coordinates and draws nothing outside
// [0, 1]^2 (or behind the projector).

#include <string>
#include <vector>

#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace FlareShaders
{
const char* const kCameraSpaceVertex =
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_projection;\nout vec4 tint;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_projection * in_POSITION0; tint = in_COLOR0; uv = in_TEXCOORD0.xy; }\n"
    "#endif\n";

/// The whole GLSL program of a pass with that fragment stage.
inline std::string Program(const std::string& fragment)
{
    return std::string("#version 410\n") + kCameraSpaceVertex + "#ifdef FRAGMENT\n" + fragment + "#endif\n";
}

inline std::vector<uint8_t> Blob(const std::string& fragment)
{
    ShaderTests::BlobWriter program;
    program.Header(6, {}).Code(Program(fragment)).U32(0).U32(0).U32(0).U32(0);
    return ShaderTests::MakeShaderBlob({program.bytes});
}

inline std::string Text(const char* name, const char* state)
{
    return std::string("Shader \"") + name +
           "\" {\nSubShader {\nTags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" }\nPass { " + state +
           " Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } "
           "}\n}\nFallback Off\n}\n";
}

inline std::string FlareText()
{
    return Text("Hidden/Internal-Flare", "ZTest Always Cull Off ZWrite Off Blend One OneMinusSrcAlpha");
}

const char* const kFlareFragment = "uniform sampler2D _FlareTexture;\nin vec4 tint;\nin vec2 uv;\nout vec4 color;\n"
                                   "void main() { color = tint * texture(_FlareTexture, uv); }\n";

inline std::string HaloText()
{
    return Text("Hidden/Internal-Halo", "ZTest LEqual Cull Off ZWrite Off Blend One One");
}

const char* const kHaloFragment = "uniform sampler2D _HaloFalloff;\nin vec4 tint;\nin vec2 uv;\nout vec4 color;\n"
                                  "void main() { color = tint * texture(_HaloFalloff, uv).a; }\n";

const char* const kProjectedGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\nuniform mat4 _Projector;\n"
    "out vec4 projected;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; projected = _Projector * in_POSITION0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _ShadowTex;\nin vec4 projected;\nout vec4 color;\n"
    "void main() {\n"
    "  vec2 uv = projected.xy / projected.w;\n"
    "  if (projected.w <= 0.0 || uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) discard;\n"
    "  color = texture(_ShadowTex, uv); }\n#endif\n";

inline std::string ProjectedText()
{
    return "Shader \"Flares/Projected\" {\nProperties { _ShadowTex (\"Cookie\", 2D) = \"white\" {} }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { ZWrite Off ZTest LEqual Blend DstColor Zero "
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}
}
