// The per-frame cloth step on the fake back end: the cloth renderers are
// skinned into their CPU copies and handed to their cloth components through
// the physics module, a cloth scene without cloth actors is released, and the
// vertices are uploaded with the cloth's bounds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

using namespace physx;

namespace
{
const int kMeshClassID = 43;

/// The step's set-up on the fake back end (Base PhysicsTest) or on Bullet's.
template<class Base>
class ClothStepFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        SetGfxDevice(&device);
        InitializeModule_Physics();
    }
    void TearDown() override
    {
        if (renderer != nullptr)
        {
            renderer->SetCloth(nullptr);
            renderer->EndCurrentSkinningInstance();
        }
        Base::TearDown();
        CleanupModule_Physics();
        SetGfxDevice(nullptr);
    }

    /// A visible one-triangle renderer at position; with addCloth a cloth
    /// component on its game object drives it, else a cloth of no game object
    /// is linked (it never builds a cloth).
    SkinnedMeshRenderer& NewClothRenderer(const Vector3f& position, bool addCloth)
    {
        Mesh* mesh = this->template NewObject<Mesh>(kMeshClassID);
        const Vector3f positions[3] = { Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
        mesh->SetVertices(positions, 3);
        const uint32_t triangle[3] = { 0, 1, 2 };
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
        Orvel::GameObject& go = this->NewGameObject("Cloth");
        go.GetComponentTransform().SetPosition(position);
        AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr);
        renderer = static_cast<SkinnedMeshRenderer*>(
            go.QueryComponentExactTypeImplementation(ClassTraits_SkinnedMeshRenderer::kClassID));
        renderer->SetMesh(mesh);
        renderer->ReloadToGfxDevice();
        if (addCloth)
            cloth = static_cast<Orvel::Cloth*>(AddComponentUnchecked(go, ClassTraits_Cloth::kClassID, nullptr, nullptr));
        else
        {
            cloth = this->template NewObject<Orvel::Cloth>(ClassTraits_Cloth::kClassID);
            renderer->SetCloth(cloth);
        }
        renderer->BecameVisible();
        return *renderer;
    }

    RecordingGfxDevice device;
    Orvel::Cloth* cloth = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
};

class PhysicsClothStepTest : public ClothStepFixture<PhysicsTest>
{
};

class PhysicsClothBulletStepTest : public ClothStepFixture<PhysicsBulletTest>
{
};
}

TEST_F(PhysicsClothStepTest, WithoutAClothSceneTheStepDoesNothing)
{
    ScopedJobQueue jobs(1);
    SkinnedMeshRenderer& r = NewClothRenderer(Vector3f(0, 0, 0), false);
    ASSERT_EQ(nullptr, gClothingScene);
    manager->SkinnedClothUpdate();
    EXPECT_EQ(nullptr, cloth->GetSkinnedVertices()) << "no skinning for cloth";
    EXPECT_TRUE(r.GetSkinnedVertices().empty());
    EXPECT_TRUE(r.GetDirtyAABB()) << "nothing uploaded";
    EXPECT_TRUE(manager->m_ClothSkinnedMeshes.empty());
}

TEST_F(PhysicsClothStepTest, TheStepSkinsUploadsAndReleasesASceneWithoutCloth)
{
    ScopedJobQueue jobs(1);
    manager->SetGravity(Vector3f(0, -4, 0));
    SkinnedMeshRenderer& r = NewClothRenderer(Vector3f(5, 0, 0), true);
    ASSERT_NE(nullptr, cloth->GetPxCloth()) << "built on awaking";
    PxScene* scene = gClothingScene;
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(scene, manager->GetClothingScene()) << "made once";
    EXPECT_EQ(PxVec3(0, -4, 0), scene->getGravity());
    EXPECT_EQ(1u, scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH));
    manager->SkinnedClothUpdate();

    // Skinned into the CPU copy and handed to the cloth through the module.
    ASSERT_EQ(3 * (size_t)r.GetCachedMesh()->GetVertexData().GetStream(0).stride, r.GetSkinnedVertices().size());
    EXPECT_EQ(static_cast<const void*>(r.GetSkinnedVertices().data()), cloth->GetSkinnedVertices());
    EXPECT_EQ((size_t)r.GetCachedMesh()->GetVertexData().GetStream(0).stride, cloth->GetSkinnedStride());
    // Uploaded, with the cloth's world box in the renderer's own space: the
    // particles sit on the skinned pose (the fake scene never steps).
    const std::vector<uint8_t>& uploaded = device.contents[r.GetSkinnedVertexBuffer()];
    ASSERT_EQ(r.GetSkinnedVertices().size(), uploaded.size());
    EXPECT_EQ(0, std::memcmp(uploaded.data(), r.GetSkinnedVertices().data(), uploaded.size()));
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), r.GetStoredLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), r.GetStoredLocalAABB().GetExtent());
    EXPECT_FALSE(r.GetDirtyAABB());
    EXPECT_TRUE(manager->m_ClothSkinnedMeshes.empty());
    EXPECT_EQ(scene, gClothingScene) << "kept while it holds a cloth";

    // Removing the last cloth component releases the scene at the next frame.
    DestroyObjectHighLevel(cloth);
    cloth = nullptr;
    EXPECT_EQ(0u, scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH));
    manager->SkinnedClothUpdate();
    EXPECT_EQ(nullptr, gClothingScene);
    manager->SkinnedClothUpdate();
    EXPECT_EQ(nullptr, gClothingScene);

    // The next cloth makes a new scene with the gravity of the time.
    manager->SetGravity(Vector3f(0, -2, 0));
    NewClothRenderer(Vector3f(0, 0, 0), true);
    ASSERT_NE(nullptr, gClothingScene);
    EXPECT_EQ(PxVec3(0, -2, 0), gClothingScene->getGravity());
}

TEST_F(PhysicsClothBulletStepTest, AtTimeScaleZeroTheClothStaysButIsReadBackAndUploadedEveryFrame)
{
    ScopedJobQueue jobs(1);
    Object* previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    TimeManager* time = NewObject<TimeManager>(TimeManager::GetClassIDStatic());
    time->SetTimeScale(0.0f);
    time->SetCaptureFramerate(60);
    time->Update();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    SkinnedMeshRenderer& r = NewClothRenderer(Vector3f(0, 0, 0), true);
    ASSERT_NE(nullptr, cloth->GetPxCloth());
    ASSERT_EQ(0.0f, time->GetDeltaTime());
    auto particle = [this](int i) {
        PxClothParticleData* data = cloth->GetPxCloth()->lockParticleData();
        const PxVec3 p = data->particles[i].pos;
        data->unlock();
        return p;
    };
    manager->SkinnedClothUpdate();
    const PxVec3 before = particle(1);
    for (int frame = 0; frame < 3; ++frame)
    {
        std::vector<uint8_t>& uploaded = device.contents[r.GetSkinnedVertexBuffer()];
        std::fill(uploaded.begin(), uploaded.end(), uint8_t(0xEE));
        manager->SkinnedClothUpdate();
        EXPECT_EQ(before, particle(1)) << "not stepped, frame " << frame;
        ASSERT_EQ(r.GetSkinnedVertices().size(), uploaded.size());
        EXPECT_EQ(0, std::memcmp(uploaded.data(), r.GetSkinnedVertices().data(), uploaded.size())) << "uploaded, frame " << frame;
        EXPECT_EQ(static_cast<const void*>(r.GetSkinnedVertices().data()), cloth->GetSkinnedVertices()) << "read back";
    }
    time->SetDeltaTimeHack(1.0f / 60.0f);
    manager->SkinnedClothUpdate();
    EXPECT_LT(particle(1).y, before.y) << "it falls once time goes on";
    SetIsWorldPlaying(wasPlaying);
    SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
}
