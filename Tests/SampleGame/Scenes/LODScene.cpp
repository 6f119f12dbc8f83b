// "LOD": a LOD group of three levels at the origin, each one unlit box of its
// own shape and colour: LOD 0 a tall pillar, LOD 1 a cube, LOD 2 a wide slab.
// The group's size is 2 and its levels end at relative heights 0.5, 0.25 and
// 0.1; the probe script on the camera (Scripts/LOD/LODProbe.cs) moves the
// camera along -z and logs which levels the camera drew at each place.
// check_lod.py holds the same colours and shapes.

#include <vector>

#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kClearColor(0.1f, 0.1f, 0.12f, 1.0f);

struct Level
{
    const char* name;
    Vector3f scale;
    ColorRGBAf color;
    float screenRelativeHeight;
};

const Level kLevels[3] = {
    { "Pillar", Vector3f(0.6f, 1.8f, 0.6f), ColorRGBAf(0.9f, 0.3f, 0.2f, 1.0f), 0.5f },
    { "Cube", Vector3f(1.2f, 1.2f, 1.2f), ColorRGBAf(0.9f, 0.8f, 0.2f, 1.0f), 0.25f },
    { "Slab", Vector3f(1.8f, 0.6f, 0.6f), ColorRGBAf(0.2f, 0.5f, 0.9f, 1.0f), 0.1f },
};
const float kGroupSize = 2.0f;
// Where the camera starts; the probe moves it.
const float kStartDistance = 2.5f;
} // namespace

void WriteLODScene(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& camera = scene.AddCamera("LOD Camera", Vector3f(0.0f, 0.0f, -kStartDistance),
                                                Quaternionf::identity(), kClearColor)
                                    .GetGameObject();
    scene.AddScript(camera, "LODProbe");

    Orvel::GameObject& root = scene.AddGameObject("LOD Group");
    std::vector<LODGroup::LOD> lods(3);
    for (int i = 0; i < 3; ++i)
    {
        const Level& level = kLevels[i];
        Orvel::GameObject& go = scene.AddGameObject(level.name, Vector3f(0.0f, 0.0f, 0.0f), &root);
        go.QueryComponentTransform()->SetLocalScale(level.scale);
        scene.AddMeshRenderer(go, scene.Cube(), scene.AddMaterial(level.name, scene.UnlitShader(), level.color));
        LODGroup::LODRenderer renderer;
        renderer.renderer = PPtr<Renderer>(go.QueryComponent<MeshRenderer>());
        lods[(size_t)i].screenRelativeHeight = level.screenRelativeHeight;
        lods[(size_t)i].renderers.push_back(renderer);
    }
    LODGroup& group = static_cast<LODGroup&>(scene.AddComponent(root, ClassTraits_LODGroup::kClassID));
    group.SetSize(kGroupSize);
    group.SetLODArray(lods);
}
