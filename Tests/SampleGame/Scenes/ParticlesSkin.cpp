// "Particles", the emitter on a skinned mesh: "Skin Quad" at (0, 0, -20)
// (behind the camera: the picture shows none of it) is a skinned quad of four
// vertices, (0, 0, 0), (1, 0, 0), (0, 1, 0) following "Skin Bone A" at the
// renderer's place and (1, 1, 0) following "Skin Bone B", which stands at
// (1, 1, 0) from it. "Skin Emitter" at (0, -4, 0) emits from the quad's posed
// vertices (shape type 14, vertex placement), its particles of size 0 held
// where they are born (no speed, no gravity), so that they draw nothing. The
// script on it (Scripts/Particles/ParticlesSkin.cs) reads them back and
// counts those on the posed vertices; check_particles.py holds the numbers.

#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
void FillSkinQuad(Mesh& mesh)
{
    const Vector3f positions[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0) };
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, -1));
    mesh.SetVertices(positions, 4);
    mesh.SetNormals(normals.data(), normals.size());
    mesh.SetSubMeshCount(1);
    const uint16_t triangles[] = { 0, 2, 1, 2, 3, 1 };
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh.RecalculateBounds();
    const Matrix4x4f bindPoses[2];
    mesh.SetBindposes(bindPoses, 2);
    BoneInfluence influences[4];
    for (int v = 0; v < 4; ++v)
    {
        influences[v] = BoneInfluence();
        influences[v].weight[0] = 1.0f;
        influences[v].boneIndex[0] = v == 3 ? 1 : 0;
    }
    mesh.SetBoneWeights(influences, 4);
}

void SetSkinConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildCurves();
}
}

void WriteParticlesSkin(SampleData::SceneWriter& scene, Shader* shader)
{
    Mesh* quad = SampleData::MakeMesh("Skin Quad", &FillSkinQuad);
    scene.AddAsset(*quad);
    const Vector3f place(0.0f, 0.0f, -20.0f);
    Orvel::GameObject& body = scene.AddGameObject("Skin Quad", place);
    Orvel::GameObject& boneA = scene.AddGameObject("Skin Bone A", place);
    Orvel::GameObject& boneB = scene.AddGameObject("Skin Bone B", place + Vector3f(1.0f, 1.0f, 0.0f));
    SkinnedMeshRenderer& skin =
        static_cast<SkinnedMeshRenderer&>(scene.AddComponent(body, ClassTraits_SkinnedMeshRenderer::kClassID));
    skin.SetMaterialCount(1);
    skin.SetMaterial(PPtr<Orvel::Material>(scene.AddMaterial("Skin Quad", shader, ColorRGBAf(1, 1, 1, 1))), 0);
    skin.SetMesh(quad);
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(boneA.QueryComponentTransform()));
    bones.push_back(PPtr<Transform>(boneB.QueryComponentTransform()));
    skin.SetBones(bones);
    skin.SetQuality(1);

    Orvel::GameObject& go = scene.AddGameObject("Skin Emitter", Vector3f(0.0f, -4.0f, 0.0f));
    ParticleSystem& system = static_cast<ParticleSystem&>(scene.AddComponent(go, ClassTraits_ParticleSystem::kClassID));
    scene.AddScript(go, "ParticlesSkin");
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    settings.looping = true;
    settings.playOnAwake = true;
    settings.moveWithTransform = false;
    settings.randomSeed = 14;
    InitialModule& initial = system.GetInitialModule();
    SetSkinConstant(initial.startLifetime, 2.0f);
    SetSkinConstant(initial.startSpeed, 0.0f);
    SetSkinConstant(initial.startSize, 0.0f);
    initial.gravityModifier = 0.0f;
    SetSkinConstant(system.GetEmissionModule().GetEmissionDataRef().rate, 20.0f);
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = ShapeModule::kSkinnedMeshRenderer;
    shape.placementMode = 0;
    shape.m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>(&skin);

    // The system brings its billboard renderer with it (its reset adds one).
    Object* existing = go.QueryComponentExactTypeImplementation(kParticleSystemRendererClassID);
    ParticleSystemRenderer& renderer =
        existing != nullptr ? *static_cast<ParticleSystemRenderer*>(existing)
                            : static_cast<ParticleSystemRenderer&>(scene.AddComponent(go, kParticleSystemRendererClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(scene.AddMaterial("Skin Emitter", shader, ColorRGBAf(1, 1, 1, 1))), 0);
}
