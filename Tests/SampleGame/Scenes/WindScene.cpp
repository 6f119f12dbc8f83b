// "Wind": a directional wind zone "Gale" blowing along +z (main 0.8,
// turbulence 0.5, no pulse), a spherical zone "Puff" at (0, 0.75, -2)
// (radius 10, main 0.3) on an inactive game object under "Zones", the
// SpeedTree wind asset "SaplingWind" (strength response 2, direction response
// 1, no gusts, the global sway's curve at 2 in all ten points), and the unit
// cube "Sapling" at (0, 0.5, 0) whose material carries "_WindQuality" 1. The
// scene's script (Scripts/Wind/TreeWindProbe.cs (named apart from the 2D physics wind probe)) logs the cube's wind properties
// every frame, turns "Gale" at 3 s and switches "Puff" on at 5 s and off at 7 s.
// The camera at (0, 1.5, -10) looks along +z at the billboards of
// WindBillboards.cpp, over a lit grass meadow under a gradient sky, the sun
// behind its left shoulder.
//
// The cube's Tree component (class 193) references "SaplingWind" and fills the
// cube's properties from the wind manager each time the cube is drawn.
// Behind the billboards stand three trees of the same wind, each a trunk and
// a crown of bark and leaves under the sun, whose shader bends the crown
// along the wind's direction by its strength and the sway's phase: they lean
// away from the camera in the calm's wind and to the right in the gale's.

#include <string>

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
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

std::string SwayText()
{
    return "Shader \"Wind/Sway\" {\nProperties { _MainTex (\"Base\", 2D) = \"white\" {} "
           "_Color (\"Color\", Color) = (1, 1, 1, 1) _WindQuality (\"Wind Quality\", Float) = 0 }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}

// The trees behind the billboards: where each stands and how tall it is.
const struct
{
    const char* name;
    Vector3f place;
    float height;
} kWindTrees[] = {{"Oak West", Vector3f(-8.0f, 0.0f, 9.0f), 7.0f},
                  {"Oak Middle", Vector3f(-5.0f, 0.0f, 13.0f), 6.0f},
                  {"Oak East", Vector3f(8.5f, 0.0f, 9.0f), 7.5f}};

void WriteWindTrees(SampleData::SceneWriter& scene, SpeedTreeWindAsset& wind)
{
    Shader* sway = scene.AddOwnShader("Wind/Sway", SwayText(), kSwayGLSL);
    const int quality = Lumora::FastPropertyName("_WindQuality").index;
    const int mainTex = Lumora::FastPropertyName("_MainTex").index;
    Orvel::Material* bark = scene.AddMaterial("Oak Bark", sway, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    bark->SetTexture(mainTex, SampleLook::Texture(scene, SampleLook::kBark));
    Orvel::Material* leaves = scene.AddMaterial("Oak Leaves", sway, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    leaves->SetTexture(mainTex, SampleLook::Texture(scene, SampleLook::kLeaves));
    for (Orvel::Material* material : {bark, leaves})
        material->SetFloat(quality, 1.0f);
    for (const auto& entry : kWindTrees)
    {
        Orvel::GameObject& go = scene.AddGameObject(entry.name, entry.place);
        go.QueryComponentTransform()->SetLocalScale(Vector3f(entry.height, entry.height, entry.height));
        scene.AddMeshRenderer(go, SampleLook::TreeShape(scene), bark);
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(2);
        renderer.SetMaterial(PPtr<Orvel::Material>(leaves), 1);
        Tree& tree = static_cast<Tree&>(scene.AddComponent(go, ClassTraits_Tree::kClassID));
        PPtr<SpeedTreeWindAsset> asset;
        asset.SetInstanceID(wind.GetInstanceID());
        tree.SetSpeedTreeWindAsset(asset);
    }
}
} // namespace

// The billboards seen from the camera (WindBillboards.cpp).
void WriteWindBillboards(SampleData::SceneWriter& scene);

void WriteWindScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Wind Camera", Vector3f(0.0f, 1.5f, -10.0f), Quaternionf::identity(), ColorRGBAf());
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

    Orvel::GameObject& sapling = scene.AddGameObject("Sapling", Vector3f(0.0f, 0.5f, 0.0f));
    // The bark's shader declares "_WindQuality": a material keeps only the properties its shader declares.
    std::string barkShader = FixtureShaders::DiffuseShaderText("Wind/Bark");
    barkShader.insert(barkShader.find("_Color"), "_WindQuality (\"Wind Quality\", Float) = 0 ");
    Shader* barkShaderAsset = scene.AddOwnShader("Wind/Bark", barkShader, FixtureShaders::kDiffuseGLSL);
    Orvel::Material* bark = scene.AddMaterial("Sapling Bark", barkShaderAsset, ColorRGBAf(0.45f, 0.3f, 0.15f, 1.0f));
    bark->SetFloat(Lumora::FastPropertyName("_WindQuality").index, 1.0f);
    scene.AddMeshRenderer(sapling, scene.Cube(), bark);
    Tree& tree = static_cast<Tree&>(scene.AddComponent(sapling, ClassTraits_Tree::kClassID));
    PPtr<SpeedTreeWindAsset> saplingWind;
    saplingWind.SetInstanceID(wind.GetInstanceID());
    tree.SetSpeedTreeWindAsset(saplingWind);

    Orvel::GameObject& probe = scene.AddGameObject("Wind Probe");
    scene.AddScript(probe, "TreeWindProbe");
    scene.AddScript(probe, "TreeCallsProbe");
    WriteWindBillboards(scene);
    WriteWindTrees(scene, wind);
}
