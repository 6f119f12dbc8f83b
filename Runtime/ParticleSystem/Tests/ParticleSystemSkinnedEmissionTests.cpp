// Emission from a skinned mesh renderer: a particle system whose shape names a
// SkinnedMeshRenderer emits from the mesh as its bones pose it this frame,
// turned from the mesh's y-up axes into the shape's z-forward axes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
/// Two triangles of a quad in z = 0; vertices 0-2 follow bone 0, vertex 3 bone 1.
const Vector3f kSkinnedEmitterVertices[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                             Vector3f(1, 1, 0) };
const int kSkinnedEmitterBone[] = { 0, 0, 0, 1 };

/// The record of the shape's skin root: (x, y, z) becomes (x, z, -y).
Vector3f ToShapeAxes(const Vector3f& v)
{
    return Vector3f(v.x, v.z, -v.y);
}

class SkinnedMeshEmissionTest : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        for (int id : m_SkinObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(go, true);
        ParticleSystemTest::TearDown();
        for (Object* object : m_Objects)
            if (Object::IDToPointer(object->GetInstanceID()) != nullptr)
                DestroySingleObject(object);
    }

    /// The fixture quad, with its skin weights and bind poses unless rigid.
    Mesh* NewSkinnedEmitterMesh(bool rigid = false)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject,
                                                        kCreateObjectDefault));
        m_Objects.push_back(mesh);
        mesh->SetVertices(kSkinnedEmitterVertices, 4);
        const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetSubMeshCount(1);
        const uint16_t list[] = { 0, 1, 2, 2, 1, 3 };
        mesh->SetIndices(list, 6, 0, kPrimitiveTriangles);
        if (rigid)
            return mesh;
        const Matrix4x4f bindPoses[2];
        mesh->SetBindposes(bindPoses, 2);
        BoneInfluence influences[4];
        for (int v = 0; v < 4; ++v)
        {
            influences[v] = BoneInfluence();
            influences[v].weight[0] = 1.0f;
            influences[v].boneIndex[0] = kSkinnedEmitterBone[v];
        }
        mesh->SetBoneWeights(influences, 4);
        return mesh;
    }

    /// A skinned renderer at the origin over the mesh, its two bones at the given places.
    SkinnedMeshRenderer& NewSkinnedRenderer(Mesh* mesh, const Vector3f& bone0, const Vector3f& bone1)
    {
        Orvel::GameObject& go = CreateGameObject("Skin", "Transform", "SkinnedMeshRenderer", nullptr);
        m_SkinObjects.push_back(go.GetInstanceID());
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(
            go.QueryComponentExactTypeImplementation(ClassTraits_SkinnedMeshRenderer::kClassID));
        renderer->SetQuality(2);
        renderer->SetMesh(mesh);
        dynamic_array<PPtr<Transform> > bones;
        for (const Vector3f& place : { bone0, bone1 })
        {
            Orvel::GameObject& bone = CreateGameObject("Bone", "Transform", nullptr);
            m_SkinObjects.push_back(bone.GetInstanceID());
            bone.GetComponentTransform().SetPosition(place);
            bones.push_back(PPtr<Transform>(&bone.GetComponentTransform()));
        }
        renderer->SetBones(bones);
        m_Bones = bones;
        return *renderer;
    }

    /// A world-space system at the origin emitting from the renderer's vertices at speed 1.
    ParticleSystem& NewSkinEmitter(SkinnedMeshRenderer& renderer)
    {
        ParticleSystem& system = NewSystem("SkinEmitter");
        system.SetSimulationSpace(kSimWorld);
        system.SetStartSpeed(1.0f);
        system.SetMaxNumParticles(1000);
        ShapeModule& shape = system.GetShapeModule();
        shape.enabled = true;
        shape.type = ShapeModule::kSkinnedMeshRenderer;
        shape.placementMode = 0;
        shape.m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>(&renderer);
        return system;
    }

    /// The vertex of the fixture the position is, posed by bones at the given places, or -1.
    static int PosedVertex(const Vector3f& p, const Vector3f& bone0, const Vector3f& bone1)
    {
        for (int v = 0; v < 4; ++v)
        {
            const Vector3f expected =
                ToShapeAxes(kSkinnedEmitterVertices[v] + (kSkinnedEmitterBone[v] == 0 ? bone0 : bone1));
            if (Magnitude(p - expected) < 1e-4f)
                return v;
        }
        return -1;
    }

    dynamic_array<PPtr<Transform> > m_Bones;
    std::vector<Object*> m_Objects;
    /// The renderer's and the bones' game objects by instance ID (a test may destroy one).
    std::vector<int> m_SkinObjects;
};
}

TEST_F(SkinnedMeshEmissionTest, ParticlesLeaveTheVerticesAsTheBonesPoseThem)
{
    const Vector3f bone0(0, 0, 5), bone1(3, 0, 0);
    Mesh* mesh = NewSkinnedEmitterMesh();
    SkinnedMeshRenderer& renderer = NewSkinnedRenderer(mesh, bone0, bone1);
    ParticleSystem& system = NewSkinEmitter(renderer);
    const int references = mesh->GetSharedData().GetRefCount();

    system.Emit(400);
    EXPECT_EQ(system.GetShapeModule().GetCachedMesh(), mesh);
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), references) << "the mesh data is given back after the emission";
    EXPECT_EQ(system.GetShapeModule().GetMeshData(), nullptr);
    const ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_EQ(ps.array_size(), 400u);
    int perVertex[4] = {};
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const int v = PosedVertex(ps.position[i], bone0, bone1);
        ASSERT_GE(v, 0) << i << ": " << ps.position[i].x << " " << ps.position[i].y << " " << ps.position[i].z;
        ++perVertex[v];
        // The mesh normal (0, 0, 1) turned with the vertex: the particles leave along +y.
        EXPECT_NEAR(ps.velocity[i].x, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(ps.velocity[i].y, 1.0f, 1e-5f) << i;
        EXPECT_NEAR(ps.velocity[i].z, 0.0f, 1e-5f) << i;
    }
    for (int v = 0; v < 4; ++v)
        EXPECT_GT(perVertex[v], 0) << "vertex " << v;

    // The pose is taken anew for each emission: a moved bone moves its vertices.
    const Vector3f moved(-2, 1, 0);
    Transform* second = m_Bones[1];
    second->SetPosition(moved);
    system.Clear();
    system.Emit(200);
    int fromMovedBone = 0;
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const int v = PosedVertex(ps.position[i], bone0, moved);
        ASSERT_GE(v, 0) << i;
        fromMovedBone += kSkinnedEmitterBone[v] == 1 ? 1 : 0;
    }
    EXPECT_GT(fromMovedBone, 0);
}

// The shape is the mesh as posed in the renderer's own space: a rig moved and
// turned as a whole (renderer and bones together) emits from the same points
// and along the same normals as at the origin. The skin matrices turned the
// world-space pose into the shape's axes before taking it into the renderer's
// space, which moved the points of any renderer away from the origin.
TEST_F(SkinnedMeshEmissionTest, ARigAwayFromTheOriginEmitsFromTheVerticesPosedInItsOwnSpace)
{
    const Vector3f bone0(0, 0, 5), bone1(3, 0, 0);
    const struct
    {
        const char* what;
        Vector3f position;
        Vector3f eulerDegrees;
    } cases[] = {
        {"moved", Vector3f(10, 2, -4), Vector3f(0, 0, 0)},
        {"moved and turned", Vector3f(-6, 3, 8), Vector3f(20, 70, -35)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float toRadians = 3.14159265f / 180.0f;
        const Quaternionf rotation = EulerToQuaternion(c.eulerDegrees * toRadians, math::kOrderZXY);
        Matrix3x3f turn;
        QuaternionToMatrix(rotation, turn);
        Mesh* mesh = NewSkinnedEmitterMesh();
        const Vector3f world0 = c.position + turn.MultiplyVector3(bone0);
        const Vector3f world1 = c.position + turn.MultiplyVector3(bone1);
        SkinnedMeshRenderer& renderer = NewSkinnedRenderer(mesh, world0, world1);
        renderer.GetTransform().SetPosition(c.position);
        renderer.GetTransform().SetRotation(rotation);
        for (Transform* bone : {(Transform*)m_Bones[0], (Transform*)m_Bones[1]})
            bone->SetRotation(rotation);
        ParticleSystem& system = NewSkinEmitter(renderer);
        system.Emit(200);
        const ParticleSystemParticles& ps = system.GetParticles();
        ASSERT_EQ(ps.array_size(), 200u);
        int perVertex[4] = {};
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            const int v = PosedVertex(ps.position[i], bone0, bone1);
            ASSERT_GE(v, 0) << i << ": " << ps.position[i].x << " " << ps.position[i].y << " " << ps.position[i].z;
            ++perVertex[v];
            EXPECT_NEAR(ps.velocity[i].x, 0.0f, 1e-4f) << i;
            EXPECT_NEAR(ps.velocity[i].y, 1.0f, 1e-4f) << i;
            EXPECT_NEAR(ps.velocity[i].z, 0.0f, 1e-4f) << i;
        }
        for (int v = 0; v < 4; ++v)
            EXPECT_GT(perVertex[v], 0) << "vertex " << v;
    }
}

TEST_F(SkinnedMeshEmissionTest, WithoutAPoseTheMeshEmitsUnskinnedAndWithoutTheRendererNothing)
{
    // A mesh without skin weights: the renderer has no pose to give.
    Mesh* mesh = NewSkinnedEmitterMesh(true);
    SkinnedMeshRenderer& renderer = NewSkinnedRenderer(mesh, Vector3f(0, 0, 5), Vector3f(3, 0, 0));
    ParticleSystem& system = NewSkinEmitter(renderer);
    system.Emit(100);
    const ParticleSystemParticles& ps = system.GetParticles();
    ASSERT_EQ(ps.array_size(), 100u);
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        bool onVertex = false;
        for (const Vector3f& vertex : kSkinnedEmitterVertices)
            onVertex = onVertex || ps.position[i] == vertex;
        EXPECT_TRUE(onVertex) << i;
        EXPECT_EQ(ps.velocity[i], Vector3f(0, 0, 1)) << i;
    }

    // The renderer gone: the shape forgets the mesh and the main module's start values stay.
    Orvel::GameObject* go = &renderer.GetGameObject();
    DestroyObjectHighLevel(go, true);
    system.Clear();
    system.Emit(10);
    EXPECT_EQ(system.GetShapeModule().GetCachedMesh(), nullptr);
    ASSERT_EQ(ps.array_size(), 10u);
    for (size_t i = 0; i < ps.array_size(); ++i)
        EXPECT_EQ(ps.position[i], Vector3f(0, 0, 0)) << i;
}
