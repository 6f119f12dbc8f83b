// "Shadows": a sun with soft shadows over a ground with three casters, a box,
// a ball and a thin wall, in a row across the camera's view; the sun shines
// from the left and above, so each caster throws its shadow to its right. The
// scene's script (Scripts/Shadows/ShadowsProbe.cs) picks the quality level
// that has soft shadows, logs where the shadows and the lit ground beside them
// fall in the picture, and takes a second picture with the shadow distance set
// to 0, which shows none.
//
// Behind the row, on the right, a far wall stands in front of a point light
// that casts shadows, with a small post under it: the scene's occlusion data
// (its scene settings' tome, written in the occlusion kit's own format) holds
// the far wall as an occluder. Seen from the camera the light's whole range
// lies behind the wall, so a cull with occlusion culling drops the light (no
// light, no shadow map for it) and the post; the script counts the visible
// local lights and the shadow casters of a render with the camera's occlusion
// culling on and off.

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Umbra/Tests/TomeWriter.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/OcclusionPortal.h"
#include "Runtime/Rendering/SceneSettings.h"
#include "Runtime/Rendering/UmbraModule.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kClearColor(0.25f, 0.3f, 0.4f, 1.0f);
const ColorRGBAf kGroundColor(0.8f, 0.8f, 0.8f, 1.0f);
const ColorRGBAf kBoxColor(0.8f, 0.35f, 0.25f, 1.0f);
const ColorRGBAf kBallColor(0.3f, 0.6f, 0.85f, 1.0f);
const ColorRGBAf kWallColor(0.85f, 0.75f, 0.3f, 1.0f);
// The sun's shadows darken to 1 - strength of the sun's light; the ambient
// term keeps the unlit sides of the casters from going black.
const float kShadowStrength = 0.8f;
const float kAmbient = 0.15f;
const float kCameraHeight = 7.0f;
const float kCameraDistance = 9.0f;
// The far wall (x 2..6, y -0.5..3.2, z 5.85..6.15, sunk into the ground) and
// the lamp behind it, whose range box (x 2.8..5.2, y -0.4..2, z 6.3..8.7) the
// wall covers from the camera at (0, 7, -9).
const Vector3f kFarWallCentre(4.0f, 1.35f, 6.0f);
const Vector3f kFarWallSize(4.0f, 3.7f, 0.3f);
const Vector3f kLampPosition(4.0f, 0.8f, 7.5f);
const float kLampRange = 1.2f;
const ColorRGBAf kFarWallColor(0.55f, 0.6f, 0.65f, 1.0f);

std::vector<uint8_t> Program(const std::string& code, const std::vector<std::string>& keywords = {})
{
    ShaderTests::BlobWriter program;
    program.Header(6, keywords).Code(code).U32(0).U32(0).U32(0).U32(0);
    return program.bytes;
}

/// The lit surface: Lambert diffuse of "_Color" under the main directional
/// light plus a constant ambient; shadowTerm, when given, scales the light by
/// the shadow map's answer (1 lit, 0 shadowed), faded by the light's strength.
std::string ReceiverGLSL(const char* shadowUniforms, const char* shadowTerm)
{
    return std::string("#version 410\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
                       "uniform mat4 _Object2World;\nout vec3 worldNormal;\nout vec4 worldPos;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                       "  worldNormal = mat3(_Object2World) * in_NORMAL0; worldPos = _Object2World * in_POSITION0; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n") +
           shadowUniforms +
           "in vec3 worldNormal;\nin vec4 worldPos;\nout vec4 color;\n"
           "void main() { float d = max(0.0, dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz));\n"
           "  float shadow = 1.0;\n" +
           shadowTerm + "  color = vec4(_Color.rgb * (_LightColor0.rgb * d * shadow + vec3(" +
           std::to_string(kAmbient) + ")), 1.0); }\n#endif\n";
}

const char* const kShadowUniforms = "uniform mat4 _World2Shadow;\nuniform vec4 _LightShadowData;\n"
                                    "uniform sampler2DShadow _ShadowMapTexture;\n";
// One comparison (the device filters the 2 x 2 texels around it).
const char* const kHardTerm = "  vec4 s = _World2Shadow * worldPos; vec3 p = s.xyz / s.w;\n"
                              "  shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, p));\n";
// Soft: the mean of 5 x 5 filtered comparisons a texel apart.
const char* const kSoftTerm =
    "  vec4 s = _World2Shadow * worldPos; vec3 p = s.xyz / s.w;\n"
    "  vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0)); float sum = 0.0;\n"
    "  for (int y = -2; y <= 2; ++y) for (int x = -2; x <= 2; ++x)\n"
    "    sum += texture(_ShadowMapTexture, vec3(p.xy + vec2(x, y) * texel, p.z));\n"
    "  shadow = mix(_LightShadowData.x, 1.0, sum / 25.0);\n";

/// Depth only, pushed away from the light by the bias the shadow map drawing
/// sets: its depth term, and inwards along the normal by its normal term (a
/// texel's size times the light's normal bias) where the surface turns from the light.
const char* const kCasterGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 _Object2World;\n"
    "uniform mat4 orvel_MatrixVP;\nuniform vec4 orvel_LightShadowBias;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "void main() { vec4 world = _Object2World * in_POSITION0; vec3 n = normalize(mat3(_Object2World) * in_NORMAL0);\n"
    "  float slope = sqrt(1.0 - min(1.0, pow(dot(n, _WorldSpaceLightPos0.xyz), 2.0)));\n"
    "  world.xyz -= n * orvel_LightShadowBias.z * slope;\n"
    "  gl_Position = orvel_MatrixVP * world;\n"
    "  gl_Position.z += orvel_LightShadowBias.x * gl_Position.w; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n";

/// "Shadows/Lit": a ForwardBase pass without shadows, with the sun's shadow map
/// (the device compares) and with its soft variant; and a caster pass.
std::string ShaderText()
{
    const std::string variants = "SubProgram { Keywords { \"SHADOWS_OFF\" } GpuProgramIndex 0 } "
                                 "SubProgram { Keywords { \"SHADOWS_SCREEN\" \"SHADOWS_NATIVE\" } GpuProgramIndex 1 } "
                                 "SubProgram { Keywords { \"SHADOWS_SCREEN\" \"SHADOWS_NATIVE\" \"SHADOWS_SOFT\" } "
                                 "GpuProgramIndex 2 }";
    return "Shader \"Shadows/Lit\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { " + variants + " } Program \"fp\" { " +
           variants + " } }\n"
           "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { GpuProgramIndex 3 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 3 } } }\n}\n}\n";
}

std::vector<std::vector<uint8_t> > ShaderPrograms()
{
    return { Program(ReceiverGLSL("", ""), { "SHADOWS_OFF" }),
             Program(ReceiverGLSL(kShadowUniforms, kHardTerm), { "SHADOWS_SCREEN", "SHADOWS_NATIVE" }),
             Program(ReceiverGLSL(kShadowUniforms, kSoftTerm), { "SHADOWS_SCREEN", "SHADOWS_NATIVE", "SHADOWS_SOFT" }),
             Program(kCasterGLSL) };
}

Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * 0.5f * 3.14159265f / 180.0f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

/// The scene's occlusion data: one static object, the far wall's renderer, which
/// is also the tome's one occluder. The scene settings keep the tome the
/// occlusion module loads from the bytes, and write it back from there.
void AddOcclusionData(SampleData::SceneWriter& scene, Renderer& farWall)
{
    // The module the player starts with its modules; the generator starts it
    // for this scene's settings (it stays for the generator's life).
    if (GetIUmbra() == nullptr)
        InitializeUmbraModule();
    const Vector3f min = kFarWallCentre - kFarWallSize * 0.5f;
    const Vector3f max = kFarWallCentre + kFarWallSize * 0.5f;
    Umbra::TestTome tome;
    tome.objects = { { 0, { min.x, min.y, min.z }, { max.x, max.y, max.z }, 0 } };
    tome.occluders = { { { min.x, min.y, min.z }, { max.x, max.y, max.z } } };
    const std::vector<uint8_t> bytes = Umbra::WriteTestTome(tome);
    SceneSettings& settings = static_cast<SceneSettings&>(*SampleData::Make(ClassTraits_SceneSettings::kClassID));
    dynamic_array<PPtr<Renderer> > renderers(kMemTempAlloc);
    renderers.push_back(PPtr<Renderer>(&farWall));
    settings.SetUmbraTome(renderers, dynamic_array<PPtr<OcclusionPortal> >(kMemTempAlloc), bytes.data(), bytes.size());
    scene.AddLevelManager(settings);
}
}

void WriteShadowsScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("Shadows Camera", Vector3f(0.0f, kCameraHeight, -kCameraDistance),
                    SampleData::LookDownAtOrigin(kCameraHeight, kCameraDistance), kClearColor);

    // The sun: turned 90 degrees about y to shine towards +x, then 45 degrees
    // down: it comes from the left and above.
    Light& sun = scene.AddSun("Shadows Sun", 0.0f);
    sun.GetGameObject().QueryComponentTransform()->SetRotation(AxisAngle(Vector3f(0, 1, 0), 90.0f) *
                                                               AxisAngle(Vector3f(1, 0, 0), 45.0f));
    sun.SetShadowType(kShadowSoft);
    sun.UnshareLightData();
    sun.GetWritableLightData().m_Shadows.m_Strength = kShadowStrength;

    Shader* lit = scene.AddShaderWithPrograms("Shadows-Lit", ShaderText(), ShaderPrograms());
    Orvel::GameObject& ground = scene.AddGameObject("Shadows Ground");
    scene.AddMeshRenderer(ground, scene.Ground(30.0f), scene.AddMaterial("Shadows Ground", lit, kGroundColor));

    Orvel::GameObject& box = scene.AddGameObject("Shadows Box", Vector3f(-4.0f, 0.6f, 0.0f));
    box.QueryComponentTransform()->SetLocalScale(Vector3f(1.2f, 1.2f, 1.2f));
    scene.AddMeshRenderer(box, scene.Cube(), scene.AddMaterial("Shadows Box", lit, kBoxColor));

    Orvel::GameObject& ball = scene.AddGameObject("Shadows Ball", Vector3f(-0.5f, 0.8f, 0.0f));
    ball.QueryComponentTransform()->SetLocalScale(Vector3f(1.2f, 1.2f, 1.2f));
    scene.AddMeshRenderer(ball, scene.Sphere(), scene.AddMaterial("Shadows Ball", lit, kBallColor));

    // Thin across the light, so its shadow is as wide as the wall and as long as its height.
    Orvel::GameObject& wall = scene.AddGameObject("Shadows Wall", Vector3f(3.0f, 0.9f, 0.0f));
    wall.QueryComponentTransform()->SetLocalScale(Vector3f(0.1f, 1.8f, 2.0f));
    scene.AddMeshRenderer(wall, scene.Cube(), scene.AddMaterial("Shadows Wall", lit, kWallColor));

    // Behind the row: the far wall, the lamp behind it and a post under the lamp.
    Orvel::GameObject& farWall = scene.AddGameObject("Shadows Far Wall", kFarWallCentre);
    farWall.QueryComponentTransform()->SetLocalScale(kFarWallSize);
    scene.AddMeshRenderer(farWall, scene.Cube(), scene.AddMaterial("Shadows Far Wall", lit, kFarWallColor));
    Orvel::GameObject& post = scene.AddGameObject("Shadows Lamp Post", Vector3f(kLampPosition.x, 0.3f, kLampPosition.z));
    post.QueryComponentTransform()->SetLocalScale(Vector3f(0.4f, 0.6f, 0.4f));
    scene.AddMeshRenderer(post, scene.Cube(), scene.AddMaterial("Shadows Lamp Post", lit, kBoxColor));
    Orvel::GameObject& lampObject = scene.AddGameObject("Shadows Lamp", kLampPosition);
    Light& lamp = static_cast<Light&>(scene.AddComponent(lampObject, ClassTraits_Light::kClassID));
    lamp.SetType(kLightPoint);
    lamp.SetColor(ColorRGBAf(1.0f, 0.85f, 0.6f, 1.0f));
    lamp.SetIntensity(1.0f);
    lamp.SetShadowType(kShadowHard);
    lamp.UnshareLightData();
    lamp.GetWritableLightData().m_Range = kLampRange;
    AddOcclusionData(scene, *farWall.QueryComponent<MeshRenderer>());

    Orvel::GameObject& probe = scene.AddGameObject("Shadows Probe");
    scene.AddScript(probe, "ShadowsProbe");
}
