// "Meshes": the sample sphere with a vertex-colour gradient over its height
// and two uv sets, stored three times: "Raw" uncompressed, "Fine" at
// compression level 1 and "Coarse" at level 3 (positions in 20 and 10 bits,
// colours in 8 and 4), side by side at x = -2.5, 0 and 2.5 on stone posts,
// drawn by the lit vertex-colour shader (red at the foot, gold at the top,
// under the sun). Below them, standing on a grass field under a gradient sky,
// the row "Batch" of 20 small cubes of one painted material, which the
// renderer draws through dynamic batching (the CPU vertex transforms). The
// probe on the camera (Scripts/Meshes/MeshProbe.cs) compares what the meshes
// read back; check_meshes.py holds the same layout.

#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureGeometry.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
// The gradient from the sphere's bottom to its top.
const ColorRGBAf kMeshesBottom(0.9f, 0.3f, 0.1f, 1.0f);
const ColorRGBAf kMeshesTop(0.95f, 0.85f, 0.2f, 1.0f);
const ColorRGBAf kMeshesBatchColor(0.3f, 0.9f, 0.4f, 1.0f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The field the cubes stand on, and the posts' thickness and tops (just
// below the spheres).
const float kMeshesGround = -2.15f;
const float kPostWidth = 0.3f;
const float kPostTop = -0.52f;


void FillGradientSphere(Mesh& mesh)
{
    const FixtureShaders::Geometry g = FixtureShaders::SphereGeometry();
    FixtureShaders::FillMesh(mesh, g.positions, g.normals, g.indices);
    std::vector<ColorRGBA32> colours;
    std::vector<Vector2f> uv0, uv1;
    for (const Vector3f& p : g.positions)
    {
        const float t = p.y + 0.5f;
        const ColorRGBAf c(kMeshesBottom.r + (kMeshesTop.r - kMeshesBottom.r) * t,
                           kMeshesBottom.g + (kMeshesTop.g - kMeshesBottom.g) * t,
                           kMeshesBottom.b + (kMeshesTop.b - kMeshesBottom.b) * t, 1.0f);
        colours.push_back(ColorRGBA32((uint8_t)(c.r * 255.0f + 0.5f), (uint8_t)(c.g * 255.0f + 0.5f),
                                      (uint8_t)(c.b * 255.0f + 0.5f), 255));
        uv0.push_back(Vector2f(p.x + 0.5f, t));
        uv1.push_back(Vector2f(2.0f * p.z, -p.x));
    }
    mesh.SetColors(colours.data(), colours.size());
    mesh.SetUv(0, uv0.data(), uv0.size());
    mesh.SetUv(1, uv1.data(), uv1.size());
}
} // namespace

void WriteMeshesUploadObjects(SampleData::SceneWriter& scene, Orvel::Material* vertexColourMaterial);

void WriteMeshesScene(SampleData::SceneWriter& scene)
{
    Camera& view = scene.AddCamera("Meshes Camera", Vector3f(0.0f, 0.0f, -8.0f), Quaternionf::identity(), ColorRGBAf());
    view.SetFar(500.0f);
    Orvel::GameObject& camera = view.GetGameObject();
    scene.AddScript(camera, "MeshProbe");
    SampleLook::AddSky(scene, view);
    // From behind the camera's left: the fronts lit, the shadows cast behind.
    SampleLook::AddSun(scene, "Meshes Sun", 30.0f, 50.0f);
    Orvel::GameObject& field = SampleLook::AddProp(
        scene, "Meshes Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
        SampleLook::Lit(scene, "Meshes Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
        Vector3f(0.0f, kMeshesGround, 150.0f));
    field.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);

    Orvel::Material* sphereMaterial = SampleLook::LitVertexColour(scene, "Gradient", nullptr, kWhite);
    const struct
    {
        const char* name;
        uint8_t compression;
        float x;
    } spheres[3] = {{"Raw", 0, -2.5f}, {"Fine", 1, 0.0f}, {"Coarse", 3, 2.5f}};
    for (const auto& s : spheres)
    {
        Mesh* mesh = SampleData::MakeMesh(s.name, &FillGradientSphere);
        mesh->SetMeshCompression(s.compression);
        scene.AddAsset(*mesh);
        Orvel::GameObject& go = scene.AddGameObject(s.name, Vector3f(s.x, 0.0f, 0.0f));
        scene.AddMeshRenderer(go, mesh, sphereMaterial);
        // The three spheres are lit alike wherever the shadow map's texels
        // fall on them: their pictures are compared with each other.
        go.QueryComponent<MeshRenderer>()->SetReceiveShadows(false);
        // Each post in its own material and casting no shadow (the shadow
        // pass draws alike whatever the material): only the row of cubes
        // batches.
        const std::string post = std::string(s.name) + " Post";
        Orvel::GameObject& stand = SampleLook::AddProp(scene, post.c_str(), SampleLook::Box(scene),
                            SampleLook::Lit(scene, post.c_str(), SampleLook::Texture(scene, SampleLook::kStone), kWhite,
                                            Vector2f(0.5f, 2.0f)),
                            Vector3f(s.x, (kMeshesGround + kPostTop) * 0.5f, 0.0f),
                            Vector3f(kPostWidth, kPostTop - kMeshesGround, kPostWidth));
        stand.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);
    }
    WriteMeshesUploadObjects(scene, sphereMaterial);

    Mesh* cube = SampleLook::Box(scene);
    Orvel::Material* batchMaterial = SampleLook::Painted(scene, "Batch", kMeshesBatchColor);
    Orvel::GameObject& row = scene.AddGameObject("Batch");
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "Batch " + std::to_string(i);
        Orvel::GameObject& go = scene.AddGameObject(name.c_str(), Vector3f(-4.75f + 0.5f * (float)i, -2.0f, 0.0f), &row);
        go.QueryComponentTransform()->SetLocalScale(Vector3f(0.3f, 0.3f, 0.3f));
        scene.AddMeshRenderer(go, cube, batchMaterial);
        // Only the lit pass draws the row, in its one batch.
        go.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);
    }
}
