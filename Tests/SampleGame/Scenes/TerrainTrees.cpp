// The trees of "Terrain": a tree prefab "Hill Tree" kept in the scene's shared
// assets (a cone over a trunk, 8 tall and 4 across, with a mesh filter and a
// mesh renderer drawing the unlit magenta material "Hill Tree Bark", whose
// shader names the always-included imposter shader as its billboard shader,
// and an upright capsule collider 6 tall and 2 across standing on its base,
// which the terrain collider gives each of the prototype's trees),
// one tree prototype of it on the hill and four instances: two on the near
// slope within 45 of the camera, left of the centre line, drawn as meshes, and
// two on the hill's left and right flanks more than 100 away, drawn as
// imposter billboards (billboard distance 50, cross-fade 5). The scene's tree
// script (Scripts/Terrain/TerrainTreeProbe.cs) logs where each tree stands.

#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Rendering/Tests/FixtureGeometry.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TreeFixtureShaders.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kHillTreeMagenta(200.0f / 255.0f, 40.0f / 255.0f, 160.0f / 255.0f, 1.0f);

/// The normalised places of the trees: two near the camera, two far on the hill's flanks.
const float kHillTreePlaces[4][2] = {{0.45f, 0.09f}, {0.4f, 0.1f}, {0.2f, 0.45f}, {0.8f, 0.45f}};

void AddHillTreeQuad(FixtureShaders::Geometry& g, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                     const Vector3f& d, const Vector3f& normal)
{
    const uint32_t first = (uint32_t)g.positions.size();
    for (const Vector3f& p : {a, b, c, d})
    {
        g.positions.push_back(p);
        g.normals.push_back(normal);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        g.indices.push_back(first + i);
}

/// A cone of radius 2 from y 1 up to y 8 over a square trunk 1 wide from the ground to y 1.5.
void FillHillTree(Mesh& mesh)
{
    FixtureShaders::Geometry g;
    const float t = 0.5f;
    const float trunkTop = 1.5f;
    AddHillTreeQuad(g, Vector3f(-t, 0, -t), Vector3f(t, 0, -t), Vector3f(t, trunkTop, -t), Vector3f(-t, trunkTop, -t),
                    Vector3f(0, 0, -1));
    AddHillTreeQuad(g, Vector3f(t, 0, -t), Vector3f(t, 0, t), Vector3f(t, trunkTop, t), Vector3f(t, trunkTop, -t),
                    Vector3f(1, 0, 0));
    AddHillTreeQuad(g, Vector3f(t, 0, t), Vector3f(-t, 0, t), Vector3f(-t, trunkTop, t), Vector3f(t, trunkTop, t),
                    Vector3f(0, 0, 1));
    AddHillTreeQuad(g, Vector3f(-t, 0, t), Vector3f(-t, 0, -t), Vector3f(-t, trunkTop, -t), Vector3f(-t, trunkTop, t),
                    Vector3f(-1, 0, 0));
    const int segments = 16;
    const float radius = 2.0f;
    const float base = 1.0f;
    const float apex = 8.0f;
    const uint32_t apexIndex = (uint32_t)g.positions.size();
    g.positions.push_back(Vector3f(0, apex, 0));
    g.normals.push_back(Vector3f(0, 1, 0));
    for (int s = 0; s < segments; ++s)
    {
        const float angle = 6.2831853f * (float)s / (float)segments;
        const Vector3f rim(radius * std::cos(angle), base, radius * std::sin(angle));
        g.positions.push_back(rim);
        g.normals.push_back(Normalize(Vector3f(rim.x, radius * radius / (apex - base), rim.z)));
    }
    for (int s = 0; s < segments; ++s)
    {
        g.indices.push_back(apexIndex);
        g.indices.push_back(apexIndex + 1 + (uint32_t)((s + 1) % segments));
        g.indices.push_back(apexIndex + 1 + (uint32_t)s);
    }
    FixtureShaders::FillMesh(mesh, g.positions, g.normals, g.indices);
}

/// The prefab: a root game object with a transform, a mesh filter, a mesh
/// renderer and a capsule collider, each an asset of the shared assets (never part of the scene).
Orvel::GameObject& AddHillTreePrefab(SampleData::SceneWriter& scene)
{
    Mesh* mesh = SampleData::MakeMesh("Hill Tree", &FillHillTree);
    scene.AddAsset(*mesh);
    Shader* tree = scene.AddOwnShader("Sample/Tree", TreeFixture::UnlitTreeShaderText("Sample/Tree", TreeFixture::kTreeImposterShaderName),
                                      FixtureShaders::kUnlitGLSL);
    Orvel::Material* bark = scene.AddMaterial("Hill Tree Bark", tree, kHillTreeMagenta);

    Orvel::GameObject& prefab = *static_cast<Orvel::GameObject*>(SampleData::Make(ClassTraits_GameObject::kClassID));
    prefab.SetName("Hill Tree");
    AddComponentUnchecked(prefab, ClassTraits_Transform::kClassID, nullptr, nullptr);
    MeshFilter& filter =
        *static_cast<MeshFilter*>(AddComponentUnchecked(prefab, ClassTraits_MeshFilter::kClassID, nullptr, nullptr));
    filter.SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(
        AddComponentUnchecked(prefab, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(bark), 0);
    CapsuleCollider& trunk = *static_cast<CapsuleCollider*>(
        AddComponentUnchecked(prefab, ClassTraits_CapsuleCollider::kClassID, nullptr, nullptr));
    trunk.SetRadius(1.0f);
    trunk.SetHeight(6.0f);
    trunk.SetDirection(1);
    trunk.SetCenter(Vector3f(0.0f, 3.0f, 0.0f));
    // Stored active: the terrain collider skips the colliders of inactive prefabs.
    prefab.Activate();
    scene.AddAsset(prefab);
    for (int c = 0; c < prefab.GetComponentCount(); ++c)
        scene.AddAsset(prefab.GetComponentAtIndex(c));
    return prefab;
}
} // namespace

void WriteTerrainTrees(SampleData::SceneWriter& scene, TerrainData& hill, Terrain& terrain)
{
    Orvel::GameObject& prefab = AddHillTreePrefab(scene);
    TreeDatabase& trees = hill.GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<Orvel::GameObject>(&prefab);
    prototype.bendFactor = 0.0f;
    trees.m_TreePrototypes = {prototype};
    const Heightmap& heightmap = hill.GetHeightmap();
    const float height = heightmap.GetSize().y;
    for (const float* place : kHillTreePlaces)
    {
        TreeInstance instance;
        instance.position = Vector3f(place[0], heightmap.GetInterpolatedHeight(place[0], place[1]) / height, place[1]);
        instance.widthScale = 1.0f;
        instance.heightScale = 1.0f;
        instance.color = ColorRGBA32(255, 255, 255, 255);
        instance.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        instance.index = 0;
        trees.m_Instances.push_back(instance);
    }
    terrain.m_TreeDistance = 5000.0f;
    terrain.m_TreeBillboardDistance = 50.0f;
    terrain.m_TreeCrossFadeLength = 5.0f;
    terrain.m_DrawTreesAndFoliage = true;
    Orvel::GameObject& probe = scene.AddGameObject("Terrain Tree Probe");
    scene.AddScript(probe, "TerrainTreeProbe");
}
