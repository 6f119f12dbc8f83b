// The per-frame cloth step on the fake back end: the cloth renderers are
// skinned into their CPU copies and handed to their cloth components through
// the physics module, a cloth scene without cloth actors is released, and the
// vertices are uploaded with the cloth's bounds afterwards.
#include <gtest/gtest.h>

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

using namespace physx;

namespace
{
const int kMeshClassID = 43;

class PhysicsClothStepTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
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
        PhysicsTest::TearDown();
        CleanupModule_Physics();
        SetGfxDevice(nullptr);
    }

    /// A visible one-triangle renderer at position; with addCloth a cloth
    /// component on its game object drives it, else a cloth of no game object
    /// is linked (it never builds a cloth).
    SkinnedMeshRenderer& NewClothRenderer(const Vector3f& position, bool addCloth)
    {
        Mesh* mesh = NewObject<Mesh>(kMeshClassID);
        const Vector3f positions[3] = { Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
        mesh->SetVertices(positions, 3);
        const uint32_t triangle[3] = { 0, 1, 2 };
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
        Orvel::GameObject& go = NewGameObject("Cloth");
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
            cloth = NewObject<Orvel::Cloth>(ClassTraits_Cloth::kClassID);
            renderer->SetCloth(cloth);
        }
        renderer->BecameVisible();
        return *renderer;
    }

    RecordingGfxDevice device;
    Orvel::Cloth* cloth = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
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
