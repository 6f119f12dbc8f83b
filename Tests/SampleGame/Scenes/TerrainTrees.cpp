// The trees of "Terrain": a tree prefab "Hill Tree" kept in the scene's shared
// assets (a cone of blossom over a trunk, 8 tall and 4 across, in the look's
// lit tree materials: a brown bark trunk and a crown of pink blossom in plain
// lit paint, whose shader names the always-included imposter shader as its
// billboard shader, which draws each part in its material's colour; and an
// upright capsule collider 6 tall and 2 across standing on its base, which the
// terrain collider gives each of the prototype's trees), one tree prototype
// of it on the hill and four instances: two on the near slope within 45 of
// the camera, left of the centre line, drawn as meshes, and two on the hill's
// left and right flanks more than 100 away, drawn as imposter billboards
// (billboard distance 50, cross-fade 5). The crown is one plain cone and the
// trunk a square post a metre wide: the imposters' alpha-tested silhouettes
// differ between the devices along their edges (see player_devices.py), and a
// longer or thinner outline would differ in more pixels. The scene's tree
// script (Scripts/Terrain/TerrainTreeProbe.cs) logs where each tree stands.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
// The blossom's pink and the bark's brown: the colours the imposters draw the
// far trees in, which tint the near ones' lit surfaces.
const ColorRGBAf kHillTreeBlossom(0.85f, 0.35f, 0.65f, 1.0f);
const ColorRGBAf kHillTreeBark(0.6f, 0.45f, 0.35f, 1.0f);

/// The normalised places of the trees: two near the camera, two far on the hill's flanks.
const float kHillTreePlaces[4][2] = {{0.45f, 0.09f}, {0.4f, 0.1f}, {0.2f, 0.45f}, {0.8f, 0.45f}};

/// The tree's surface: positions, normals and texture coordinates, and the
/// triangles of each part (0 the trunk, 1 the crown).
struct HillTreeSurface
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> parts[2];

    uint32_t Vertex(const Vector3f& p, const Vector3f& n, const Vector2f& uv)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return (uint32_t)positions.size() - 1;
    }
    /// A triangle facing the side outward points to (front faces wind so
    /// that (b - a) x (c - a) points out).
    void Triangle(int part, uint32_t a, uint32_t b, uint32_t c, const Vector3f& outward)
    {
        if (Dot(Cross(positions[b] - positions[a], positions[c] - positions[a]), outward) < 0.0f)
            std::swap(b, c);
        parts[part].insert(parts[part].end(), {a, b, c});
    }
};

/// A cone of radius 2 from y 1 up to y 8 over a square trunk 1 wide from the ground to y 1.5.
Mesh* MakeHillTreeMesh()
{
    HillTreeSurface s;
    const float t = 0.5f;
    const float trunkTop = 1.5f;
    const Vector3f sides[4] = {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(-1, 0, 0)};
    for (const Vector3f& n : sides)
    {
        const Vector3f across(n.z, 0.0f, -n.x);
        const Vector3f centre = n * t;
        const uint32_t a = s.Vertex(centre - across * t, n, Vector2f(0, 0));
        const uint32_t b = s.Vertex(centre + across * t, n, Vector2f(1, 0));
        const uint32_t c = s.Vertex(centre + across * t + Vector3f(0, trunkTop, 0), n, Vector2f(1, 1));
        const uint32_t d = s.Vertex(centre - across * t + Vector3f(0, trunkTop, 0), n, Vector2f(0, 1));
        s.Triangle(0, a, b, c, n);
        s.Triangle(0, a, c, d, n);
    }
    const int segments = 16;
    const float radius = 2.0f;
    const float base = 1.0f;
    const float apex = 8.0f;
    for (int k = 0; k < segments; ++k)
    {
        // Each segment its own apex vertex, so that the apex takes the segment's normal.
        const float a0 = 6.2831853f * (float)k / (float)segments, a1 = 6.2831853f * (float)(k + 1) / (float)segments;
        const float mid = (a0 + a1) * 0.5f;
        auto normal = [&](float angle) {
            return Normalize(Vector3f(std::cos(angle), radius / (apex - base), std::sin(angle)));
        };
        const uint32_t r0 = s.Vertex(Vector3f(radius * std::cos(a0), base, radius * std::sin(a0)), normal(a0),
                                     Vector2f((float)k / (float)segments, 0.0f));
        const uint32_t r1 = s.Vertex(Vector3f(radius * std::cos(a1), base, radius * std::sin(a1)), normal(a1),
                                     Vector2f((float)(k + 1) / (float)segments, 0.0f));
        const uint32_t top = s.Vertex(Vector3f(0, apex, 0), normal(mid), Vector2f(((float)k + 0.5f) / (float)segments, 1.0f));
        s.Triangle(1, r0, r1, top, normal(mid));
    }
    Mesh* mesh = static_cast<Mesh*>(SampleData::Make(ClassTraits_Mesh::kClassID));
    mesh->SetName("Hill Tree");
    mesh->SetVertices(s.positions.data(), s.positions.size());
    mesh->SetNormals(s.normals.data(), s.normals.size());
    mesh->SetUv(0, s.uvs.data(), s.uvs.size());
    mesh->SetSubMeshCount(2);
    for (int part = 0; part < 2; ++part)
        mesh->SetIndices(s.parts[part].data(), (unsigned)s.parts[part].size(), part, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

/// The prefab: a root game object with a transform, a mesh filter, a mesh
/// renderer and a capsule collider, each an asset of the shared assets (never part of the scene).
Orvel::GameObject& AddHillTreePrefab(SampleData::SceneWriter& scene)
{
    Orvel::Material* bark = SampleLook::LitTree(scene, "Hill Tree Bark", SampleLook::Texture(scene, SampleLook::kBark),
                                                kHillTreeBark, Vector2f(2.0f, 1.0f));
    Orvel::Material* blossom = SampleLook::LitTree(scene, "Hill Tree Blossom", nullptr, kHillTreeBlossom);

    Orvel::GameObject& prefab = *static_cast<Orvel::GameObject*>(SampleData::Make(ClassTraits_GameObject::kClassID));
    prefab.SetName("Hill Tree");
    AddComponentUnchecked(prefab, ClassTraits_Transform::kClassID, nullptr, nullptr);
    MeshFilter& filter =
        *static_cast<MeshFilter*>(AddComponentUnchecked(prefab, ClassTraits_MeshFilter::kClassID, nullptr, nullptr));
    Mesh* mesh = MakeHillTreeMesh();
    scene.AddAsset(*mesh);
    filter.SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(
        AddComponentUnchecked(prefab, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(PPtr<Orvel::Material>(bark), 0);
    renderer.SetMaterial(PPtr<Orvel::Material>(blossom), 1);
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
