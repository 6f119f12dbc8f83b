// "Wind": a directional wind zone "Gale" blowing along +z (main 0.8,
// turbulence 0.5, no pulse), a spherical zone "Puff" at (0, 0.75, -2)
// (radius 10, main 0.3) on an inactive game object under "Zones", the
// SpeedTree wind asset "SaplingWind" (strength response 2, direction response
// 1, no gusts, the global sway's curve at 2 in all ten points), and the unit
// cube "Sapling" at (0, 0.5, 0) whose material carries "_WindQuality" 1. The
// scene's script (Scripts/Wind/TreeWindProbe.cs (named apart from the 2D physics wind probe)) logs the cube's wind properties
// every frame, turns "Gale" at 3 s and switches "Puff" on at 5 s and off at 7 s.
// The camera at (0, 1.5, -10) looks along +z at the billboards of
// WindBillboards.cpp.
//
// The cube's Tree component (class 193) references "SaplingWind" and fills the
// cube's properties from the wind manager each time the cube is drawn.

#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Names/FastPropertyName.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"
#include "Runtime/Trees/WindZone.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
WindZone& AddWindZone(SampleData::SceneWriter& scene, Orvel::GameObject& go)
{
    return static_cast<WindZone&>(scene.AddComponent(go, ClassTraits_WindZone::kClassID));
}
}

// The billboards seen from the camera (WindBillboards.cpp).
void WriteWindBillboards(SampleData::SceneWriter& scene);

void WriteWindScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("Wind Camera", Vector3f(0.0f, 1.5f, -10.0f), Quaternionf::identity(), ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    scene.AddSun("Wind Sun", 50.0f);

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
}
