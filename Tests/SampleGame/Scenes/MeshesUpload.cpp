// Objects of "Meshes" whose CPU copies are dropped while their device copies
// stay drawn: "Uploaded", a cube a script builds at run time and uploads with
// UploadMeshData(true) (Scripts/Meshes/MeshUpload.cs), and "Unreadable", a cube
// stored with m_IsReadable false, which the player uploads and drops at load.
// Both sit above the spheres, lit as the spheres are; check_meshes_upload.py
// holds the same layout.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
// The stored cube's colour; the script's cube is gold (MeshUpload.cs).
const ColorRGBA32 kMeshesUnreadableColour(200, 60, 200, 255);

/// A unit cube of 24 vertices (four per face, facing its way) in one colour.
void FillUnreadableCube(Mesh& mesh)
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<uint32_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f})
        {
            const uint32_t first = (uint32_t)positions.size();
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (const auto& corner : corners)
            {
                float p[3];
                p[axis] = side;
                p[u] = corner[0];
                p[v] = corner[1];
                positions.push_back(Vector3f(p[0], p[1], p[2]));
                float n[3] = {0.0f, 0.0f, 0.0f};
                n[axis] = side;
                normals.push_back(Vector3f(n[0], n[1], n[2]));
            }
            // Outward winding on both sides of the axis.
            if (side > 0)
                indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
            else
                indices.insert(indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
        }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetNormals(normals.data(), normals.size());
    const std::vector<ColorRGBA32> colours(positions.size(), kMeshesUnreadableColour);
    mesh.SetColors(colours.data(), colours.size());
    mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
    mesh.RecalculateBounds();
}
} // namespace

void WriteMeshesUploadObjects(SampleData::SceneWriter& scene, Orvel::Material* vertexColourMaterial)
{
    Orvel::GameObject& uploaded = scene.AddGameObject("Uploaded", Vector3f(-2.5f, 2.2f, 0.0f));
    uploaded.QueryComponentTransform()->SetLocalScale(Vector3f(0.8f, 0.8f, 0.8f));
    scene.AddMeshRenderer(uploaded, nullptr, vertexColourMaterial);
    scene.AddScript(uploaded, "MeshUpload");

    Mesh* stored = SampleData::MakeMesh("Unreadable", &FillUnreadableCube);
    stored->SetIsReadable(false);
    scene.AddAsset(*stored);
    Orvel::GameObject& unreadable = scene.AddGameObject("Unreadable", Vector3f(2.5f, 2.2f, 0.0f));
    unreadable.QueryComponentTransform()->SetLocalScale(Vector3f(0.8f, 0.8f, 0.8f));
    scene.AddMeshRenderer(unreadable, stored, vertexColourMaterial);
}
