// "LOD": a LOD group of three levels at the origin, each one lit box of its
// own shape and look standing on a grass field at y -0.9, under a gradient
// sky and a sun: LOD 0 a tall pillar of red paint, LOD 1 a wooden crate, LOD
// 2 a wide slab of yellow paint. The group's size is 2 and its levels end at
// relative heights 0.5, 0.25 and 0.1; the probe script on the camera
// (Scripts/LOD/LODProbe.cs) moves the camera along -z and logs which levels
// the camera drew at each place. check_lod.py holds the same shapes.

#include <vector>

#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// Where the levels stand: each box's base on the field.
const float kGround = -0.9f;

struct Level
{
    const char* name;
    Vector3f scale;
    ColorRGBAf color;
    bool crate;
    float screenRelativeHeight;
};

const Level kLevels[3] = {
    { "Pillar", Vector3f(0.6f, 1.8f, 0.6f), ColorRGBAf(0.9f, 0.3f, 0.2f, 1.0f), false, 0.5f },
    { "Cube", Vector3f(1.2f, 1.2f, 1.2f), kWhite, true, 0.25f },
    { "Slab", Vector3f(1.8f, 0.6f, 0.6f), ColorRGBAf(0.9f, 0.8f, 0.2f, 1.0f), false, 0.1f },
};
const float kGroupSize = 2.0f;
// Where the camera starts; the probe moves it.
const float kStartDistance = 2.5f;
} // namespace

void WriteLODScene(SampleData::SceneWriter& scene)
{
    Camera& view = scene.AddCamera("LOD Camera", Vector3f(0.0f, 0.0f, -kStartDistance), Quaternionf::identity(),
                                   ColorRGBAf());
    view.SetFar(500.0f);
    Orvel::GameObject& camera = view.GetGameObject();
    scene.AddScript(camera, "LODProbe");
    SampleLook::AddSky(scene, view);
    // From behind the camera's left: the boxes' fronts lit, their shadows cast behind them.
    SampleLook::AddSun(scene, "LOD Sun", 30.0f, 50.0f);
    SampleLook::AddProp(scene, "LOD Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
                        SampleLook::Lit(scene, "LOD Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
                        Vector3f(0.0f, kGround, 150.0f));

    Orvel::GameObject& root = scene.AddGameObject("LOD Group");
    std::vector<LODGroup::LOD> lods(3);
    for (int i = 0; i < 3; ++i)
    {
        const Level& level = kLevels[i];
        Orvel::GameObject& go =
            scene.AddGameObject(level.name, Vector3f(0.0f, kGround + level.scale.y * 0.5f, 0.0f), &root);
        go.QueryComponentTransform()->SetLocalScale(level.scale);
        scene.AddMeshRenderer(go, SampleLook::Box(scene),
                              level.crate ? SampleLook::Lit(scene, level.name,
                                                            SampleLook::Texture(scene, SampleLook::kPlanks), kWhite)
                                          : SampleLook::Painted(scene, level.name, level.color));
        LODGroup::LODRenderer renderer;
        renderer.renderer = PPtr<Renderer>(go.QueryComponent<MeshRenderer>());
        lods[(size_t)i].screenRelativeHeight = level.screenRelativeHeight;
        lods[(size_t)i].renderers.push_back(renderer);
    }
    LODGroup& group = static_cast<LODGroup&>(scene.AddComponent(root, ClassTraits_LODGroup::kClassID));
    group.SetSize(kGroupSize);
    group.SetLODArray(lods);
}
