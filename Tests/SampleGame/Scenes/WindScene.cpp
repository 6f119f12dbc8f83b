// "Wind": a directional wind zone "Gale" blowing along +z (main 0.8,
// turbulence 0.5, no pulse), a spherical zone "Puff" at (0, 0.75, -2)
// (radius 10, main 0.3) on an inactive game object under "Zones", the
// SpeedTree wind asset "SaplingWind" (strength response 2, direction response
// 1, no gusts, the global sway's curve at 2 in all ten points), and the
// sapling "Sapling", a tree 1 tall at the origin (its bounds centred on
// (0, 0.5, 0)) of the oaks' bark and leaves, whose materials carry
// "_WindQuality" 1. The scene's script (Scripts/Wind/TreeWindProbe.cs (named
// apart from the 2D physics wind probe)) logs the sapling's wind properties
// every frame, turns "Gale" at 3 s and switches "Puff" on at 5 s and off at 7 s.
// The camera at (0, 1.5, -10) looks along +z at the billboards of
// WindBillboards.cpp, over a lit grass meadow under a gradient sky, the sun
// behind its left shoulder.
//
// The sapling's Tree component (class 193) references "SaplingWind" and fills
// the sapling's properties from the wind manager each time it is drawn. The
// trees stand on a layer of their own, which the probe's camera "Wind Probe
// Camera" alone sees: a disabled camera at the scene camera's place drawing
// into a corner of 5 % of the screen a side, so that the probe's render each
// frame draws the trees (and their wind fills) and nothing else, in a few
// pixels and a small shadow map.
// Behind the billboards stand three trees of the same wind, each a trunk and
// a crown of bark and leaves under the sun, whose shader bends the crown
// along the wind's direction by its strength and the sway's phase: they lean
// away from the camera in the calm's wind and to the right in the gale's. The
// shader's shadow caster bends them alike, so that the trees' shadows on the
// meadow sway with them.

#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"
#include "Runtime/Trees/WindZone.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
WindZone& AddWindZone(SampleData::SceneWriter& scene, Orvel::GameObject& go)
{
    return static_cast<WindZone&>(scene.AddComponent(go, ClassTraits_WindZone::kClassID));
}

/// Lambert under the main light over a sky-and-ground ambient, the texture
/// times "_Color"; the vertices above the trunk's foot bend along the wind
/// ("_ST_WindVector": direction and strength), the more the higher, swinging
/// with the sway's phase ("_ST_WindGlobal" x).
const char* const kSwayGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\nuniform vec4 _MainTex_ST;\n"
    "uniform vec4 _ST_WindVector;\nuniform vec4 _ST_WindGlobal;\nuniform float _WindEnabled;\n"
    "out vec3 worldNormal;\nout vec2 uv;\n"
    "void main() { vec4 p = in_POSITION0; float h = max(0.0, p.y - 0.2);\n"
    "  float swing = 0.8 + 0.2 * sin(_ST_WindGlobal.x * 3.0);\n"
    "  p.xyz += _ST_WindVector.xyz * (_ST_WindVector.w * 0.6 * h * h * swing * _WindEnabled);\n"
    "  gl_Position = glstate_matrix_mvp * p; worldNormal = mat3(_Object2World) * in_NORMAL0;\n"
    "  uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\n"
    "uniform vec4 _WorldSpaceLightPos0;\nin vec3 worldNormal;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { vec3 n = normalize(worldNormal); float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));\n"
    "  vec3 ambient = mix(vec3(0.16, 0.14, 0.12), vec3(0.34, 0.38, 0.46), n.y * 0.5 + 0.5);\n"
    "  color = vec4((texture(_MainTex, uv) * _Color).rgb * (_LightColor0.rgb * d + ambient), 1.0); }\n#endif\n";

/// Depth only for the sun's shadow map: the same bend, then the world position
/// pushed away from the light by the shadow map's biases.
const char* const kSwayCasterGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\n"
    "uniform mat4 _Object2World;\nuniform mat4 orvel_MatrixVP;\nuniform vec4 orvel_LightShadowBias;\n"
    "uniform vec4 _WorldSpaceLightPos0;\n"
    "uniform vec4 _ST_WindVector;\nuniform vec4 _ST_WindGlobal;\nuniform float _WindEnabled;\n"
    "void main() { vec4 p = in_POSITION0; float h = max(0.0, p.y - 0.2);\n"
    "  float swing = 0.8 + 0.2 * sin(_ST_WindGlobal.x * 3.0);\n"
    "  p.xyz += _ST_WindVector.xyz * (_ST_WindVector.w * 0.6 * h * h * swing * _WindEnabled);\n"
    "  vec4 world = _Object2World * p; vec3 n = normalize(mat3(_Object2World) * in_NORMAL0);\n"
    "  float slope = sqrt(1.0 - min(1.0, pow(dot(n, _WorldSpaceLightPos0.xyz), 2.0)));\n"
    "  world.xyz -= n * orvel_LightShadowBias.z * slope;\n"
    "  gl_Position = orvel_MatrixVP * world;\n"
    "  gl_Position.z += orvel_LightShadowBias.x * gl_Position.w; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n";

std::string SwayText()
{
    return "Shader \"Wind/Sway\" {\nProperties { _MainTex (\"Base\", 2D) = \"white\" {} "
           "_Color (\"Color\", Color) = (1, 1, 1, 1) _WindQuality (\"Wind Quality\", Float) = 0 }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" }\n"
           "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { GpuProgramIndex 1 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 1 } } }\n}\n}\n";
}

/// A GLSL 4.10 program's blob entry: no keywords, channels, buffers or resources.
std::vector<uint8_t> SwayProgram(const char* glsl)
{
    ShaderTests::BlobWriter program;
    program.Header(6, {}).Code(glsl).U32(0).U32(0).U32(0).U32(0);
    return program.bytes;
}

// The layer of the trees, which the probe's camera draws.
const int kWindTreesLayer = 8;
// The probe camera's viewport, in fractions of the screen from its lower left.
const float kProbeViewport = 0.05f;

// The trees behind the billboards: where each stands and how tall it is.
const struct
{
    const char* name;
    Vector3f place;
    float height;
} kWindTrees[] = {{"Oak West", Vector3f(-8.0f, 0.0f, 9.0f), 7.0f},
                  {"Oak Middle", Vector3f(-5.0f, 0.0f, 13.0f), 6.0f},
                  {"Oak East", Vector3f(8.5f, 0.0f, 9.0f), 7.5f}};

/// A tree of the scene: the tree shape at place, height tall, of bark and
/// leaves, its Tree component on the scene's wind asset.
Orvel::GameObject& AddWindTree(SampleData::SceneWriter& scene, const char* name, const Vector3f& place, float height,
                               Orvel::Material* bark, Orvel::Material* leaves, SpeedTreeWindAsset& wind)
{
    Orvel::GameObject& go = scene.AddGameObject(name, place);
    go.QueryComponentTransform()->SetLocalScale(Vector3f(height, height, height));
    scene.AddMeshRenderer(go, SampleLook::TreeShape(scene), bark);
    MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(PPtr<Orvel::Material>(leaves), 1);
    go.SetLayer(kWindTreesLayer);
    Tree& tree = static_cast<Tree&>(scene.AddComponent(go, ClassTraits_Tree::kClassID));
    PPtr<SpeedTreeWindAsset> asset;
    asset.SetInstanceID(wind.GetInstanceID());
    tree.SetSpeedTreeWindAsset(asset);
    return go;
}

/// The sapling and the oaks, all of the sway shader, which declares "_WindQuality".
void WriteWindTrees(SampleData::SceneWriter& scene, SpeedTreeWindAsset& wind)
{
    Shader* sway = scene.AddShaderWithPrograms(scene.GetName() + "-Wind/Sway", SwayText(),
                                               {SwayProgram(kSwayGLSL), SwayProgram(kSwayCasterGLSL)});
    const int quality = Lumora::FastPropertyName("_WindQuality").index;
    const int mainTex = Lumora::FastPropertyName("_MainTex").index;
    Orvel::Material* bark = scene.AddMaterial("Oak Bark", sway, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    bark->SetTexture(mainTex, SampleLook::Texture(scene, SampleLook::kBark));
    Orvel::Material* leaves = scene.AddMaterial("Oak Leaves", sway, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    leaves->SetTexture(mainTex, SampleLook::Texture(scene, SampleLook::kLeaves));
    for (Orvel::Material* material : {bark, leaves})
        material->SetFloat(quality, 1.0f);
    // The sapling's bounds (the tree shape is 1 tall, round about its foot)
    // keep the centre (0, 0.5, 0) at which the wind zones' falloff and the
    // puff's direction are measured.
    AddWindTree(scene, "Sapling", Vector3f(0.0f, 0.0f, 0.0f), 1.0f, bark, leaves, wind);
    for (const auto& entry : kWindTrees)
        AddWindTree(scene, entry.name, entry.place, entry.height, bark, leaves, wind);
}
} // namespace

// The billboards seen from the camera (WindBillboards.cpp).
void WriteWindBillboards(SampleData::SceneWriter& scene);

void WriteWindScene(SampleData::SceneWriter& scene)
{
    const Vector3f eye(0.0f, 1.5f, -10.0f);
    Camera& camera = scene.AddCamera("Wind Camera", eye, Quaternionf::identity(), ColorRGBAf());
    Camera& probeCamera = scene.AddCamera("Wind Probe Camera", eye, Quaternionf::identity(), ColorRGBAf());
    probeCamera.SetClearFlags(Camera::kDepthOnly);
    probeCamera.SetCullingMask(1u << kWindTreesLayer);
    probeCamera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, kProbeViewport, kProbeViewport));
    probeCamera.SetEnabled(false);
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Wind Sun", 30.0f, 45.0f);
    SampleLook::AddProp(scene, "Meadow", SampleLook::Field(scene, 160.0f, 4.0f, 16),
                        SampleLook::Lit(scene, "Meadow Grass", SampleLook::Texture(scene, SampleLook::kGrass),
                                        ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)),
                        Vector3f(0.0f, 0.0f, 0.0f));

    Orvel::GameObject& zones = scene.AddGameObject("Zones");
    Orvel::GameObject& galeObject = scene.AddGameObject("Gale", Vector3f(0.0f, 0.0f, 0.0f), &zones);
    WindZone& gale = AddWindZone(scene, galeObject);
    gale.SetMode(WindZone::Directional);
    gale.SetWindMain(0.8f);
    gale.SetWindTurbulence(0.5f);
    gale.SetWindPulseMagnitude(0.0f);
    gale.SetWindPulseFrequency(0.0f);
    Orvel::GameObject& puffObject = scene.AddGameObject("Puff", Vector3f(0.0f, 0.75f, -2.0f), &zones);
    WindZone& puff = AddWindZone(scene, puffObject);
    puff.SetMode(WindZone::Spherical);
    puff.SetRadius(10.0f);
    puff.SetWindMain(0.3f);
    scene.SetInactive(puffObject);

    SpeedTreeWindAsset& wind = *static_cast<SpeedTreeWindAsset*>(SampleData::Make(ClassTraits_SpeedTreeWindAsset::kClassID));
    wind.SetName("SaplingWind");
    SpeedTreeWind::SParams& params = wind.GetWind().m_sParams;
    params.m_fStrengthResponse = 2.0f;
    params.m_fDirectionResponse = 1.0f;
    params.m_fGustFrequency = 0.0f;
    for (float& point : params.m_afOscillation[0])
        point = 2.0f;
    scene.AddAsset(wind);

    Orvel::GameObject& probe = scene.AddGameObject("Wind Probe");
    scene.SetScriptReferences(scene.AddScript(probe, "TreeWindProbe"), {&probeCamera});
    scene.AddScript(probe, "TreeCallsProbe");
    WriteWindBillboards(scene);
    WriteWindTrees(scene, wind);
}
