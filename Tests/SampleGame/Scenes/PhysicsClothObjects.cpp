// The Physics scene's flag: a skinned mesh renderer over a 16 x 16 grid with a
// cloth whose back row is fixed (maxDistance 0) and the rest free. It starts
// horizontal, left of the stack and in front of it, reaching from that row
// towards the camera, and falls to hang from the row; a sphere collider
// listed as its collider sits below its far corner. Its one face, lit,
// looks up while it lies flat and towards the camera once it hangs, so the
// camera above it sees that face at an angle either way.
// Scripts/Physics/PhysicsCloth.cs logs the bottom of the renderer's
// bounds on frames 1 and 150 and takes the extra picture on frame 1; from
// frame 60 it blows the flag along +z and logs its particle count and the far
// end of its bounds along z on frames 60 and 150.
// check_physics.py holds the same measures.

#include <cfloat>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const int kFlagGrid = 16;
const float kFlagSize = 4.0f;
// The fixed row's left end; the flag reaches along +x and -z from it. Its
// bottom, hanging, stays above the pushed box's lane behind it as the
// camera sees it.
const Vector3f kFlagPlace(-7.0f, 8.0f, -1.0f);
const ColorRGBAf kFlagColor(0.95f, 0.25f, 0.65f, 1.0f);
const Vector3f kFlagSpherePlace(-3.0f, 6.6f, -4.0f);
const float kFlagSphereRadius = 0.25f;
// Some air: the swing dies down before the scene ends.
const float kFlagDamping = 0.02f;

/// The grid in the renderer's space, row 0 (z = 0) first and the rows along
/// -z; its triangles face up (+y), the normals the cloth keeps up to date as
/// it moves, and the texture coordinates span the grid once.
void FillFlagMesh(Mesh& mesh)
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> indices;
    const float step = kFlagSize / (float)(kFlagGrid - 1);
    for (int r = 0; r < kFlagGrid; ++r)
        for (int c = 0; c < kFlagGrid; ++c)
        {
            positions.push_back(Vector3f(c * step, 0.0f, -r * step));
            normals.push_back(Vector3f(0.0f, 1.0f, 0.0f));
            uvs.push_back(Vector2f((float)c / (float)(kFlagGrid - 1), (float)r / (float)(kFlagGrid - 1)));
        }
    for (int r = 0; r + 1 < kFlagGrid; ++r)
        for (int c = 0; c + 1 < kFlagGrid; ++c)
        {
            // Row r + 1 lies towards -z: (b - a) x (d - a) = +x x -z points up.
            const uint32_t a = (uint32_t)(r * kFlagGrid + c), b = a + 1, d = a + kFlagGrid, e = d + 1;
            indices.insert(indices.end(), {a, b, d, b, e, d});
        }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetNormals(normals.data(), normals.size());
    mesh.SetUv(0, uvs.data(), uvs.size());
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
}
}

void WritePhysicsClothObjects(SampleData::SceneWriter& scene, Camera& camera)
{
    Orvel::GameObject& sphere = scene.AddGameObject("Flag Sphere", kFlagSpherePlace);
    static_cast<SphereCollider&>(scene.AddComponent(sphere, ClassTraits_SphereCollider::kClassID)).SetRadius(kFlagSphereRadius);

    Mesh* mesh = SampleData::MakeMesh("Physics Flag", &FillFlagMesh);
    scene.AddAsset(*mesh);
    Orvel::GameObject& flag = scene.AddGameObject("Flag", kFlagPlace);
    SkinnedMeshRenderer& renderer =
        static_cast<SkinnedMeshRenderer&>(scene.AddComponent(flag, ClassTraits_SkinnedMeshRenderer::kClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(SampleLook::Lit(scene, "Physics Flag", nullptr, kFlagColor)), 0);
    renderer.SetMesh(mesh);
    renderer.SetUpdateWhenOffscreen(true);
    Orvel::Cloth& cloth = static_cast<Orvel::Cloth&>(scene.AddComponent(flag, ClassTraits_Cloth::kClassID));
    cloth.m_Coefficients.clear();
    for (int i = 0; i < kFlagGrid * kFlagGrid; ++i)
    {
        ClothConstrainCoefficients coefficients;
        coefficients.maxDistance = i < kFlagGrid ? 0.0f : FLT_MAX;
        cloth.m_Coefficients.push_back(coefficients);
    }
    cloth.m_Damping = kFlagDamping;
    cloth.m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(
        PPtr<SphereCollider>(sphere.QueryComponent<SphereCollider>()), PPtr<SphereCollider>()));
    scene.SetScriptFields(scene.AddScript(flag, "PhysicsCloth"),
                          SampleData::ScriptFields().Reference("view", "Camera", &camera));
}
