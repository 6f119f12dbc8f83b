// Skinned mesh renderers whose bones an animator drives: they need the
// animator, a class of the animation module, beside the meshes.

#include "Runtime/Meshes/Tests/SkinnedMeshRendererTestSupport.h"

TEST_F(SkinnedMeshRendererTest, AnAnimatorOnTheRenderersObjectDrivesTheBones)
{
    ScopedJobQueue jobs(2);
    ScopedAnimationModule module;
    module.animation.skeleton = { { 101, 1 }, { 102, 2 } };
    SkinnedMeshRenderer& r = NewRenderer("Body");
    Orvel::Component* animator = AddComponentUnchecked(r.GetGameObject(), kAnimatorClassID, nullptr, nullptr);
    ASSERT_NE(nullptr, animator);
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    SetHashes(mesh, { 101, 102 });
    r.SetQuality(4);
    r.SetMesh(mesh);

    EXPECT_EQ(animator, r.GetAnimator());
    EXPECT_EQ(0, r.GetCachedRootBoneIndex());
    // Only the bones were looked up: the root needs no path.
    ASSERT_EQ(1u, module.animation.requests.size());
    EXPECT_EQ(std::vector<uint32_t>({ 101, 102 }), module.animation.requests[0]);
    ASSERT_EQ(2u, r.GetOptBones().size());
    EXPECT_EQ(1, r.GetOptBones()[0]);
    EXPECT_EQ(2, r.GetOptBones()[1]);

    // The frame pass skins with the skeleton's matrices.
    r.BecameVisible();
    dynamic_array<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    ASSERT_EQ(1u, skinned.size());
    r.EndCurrentSkinningInstance();
    const Vector3f p = SkinnedPosition(device, r, 0);
    EXPECT_NEAR(2.6f, p.x, 1e-5f);
    EXPECT_NEAR(5.8f, p.y, 1e-5f);
    EXPECT_NEAR(1.0f, p.z, 1e-5f);

    // World matrices of the bones, computed on the spot.
    Matrix4x4f poses[2];
    ASSERT_TRUE(r.CalculateAnimatedPoses(poses, 2));
    EXPECT_EQ(Vector3f(0, 8, 0), poses[1].GetPosition());

    // Event codes other than the clear event keep the binding; 3 drops it.
    animator->InvokeEvent(1);
    EXPECT_FALSE(r.GetOptBonesWritable().empty());
    animator->InvokeEvent(3);
    EXPECT_TRUE(r.GetOptBonesWritable().empty());
    // Rebound on demand; a destroyed animator drops it too.
    EXPECT_EQ(animator, r.GetAnimator());
    Settle(r);
    DestroyObjectHighLevel(animator, true);
    EXPECT_TRUE(r.GetOptBonesWritable().empty());
    Settle(r);
}

TEST_F(SkinnedMeshRendererTest, AnAnimatorAboveMapsTheRootByItsPath)
{
    ScopedJobQueue jobs(2);
    ScopedAnimationModule module;
    module.animation.skeleton = { { 101, 1 }, { 102, 2 }, { 0x6FFA4B66u, 3 }, { 77, 2 } };
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::Component* animator = AddComponentUnchecked(root, kAnimatorClassID, nullptr, nullptr);
    Orvel::GameObject& body = Child(NewGameObject("Body"), root);
    SkinnedMeshRenderer& r = AddRenderer(Child(NewGameObject("Mesh"), body));
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    SetHashes(mesh, { 101, 102 });
    r.SetMesh(mesh);

    // The mesh names no root: the CRC-32 of the path "Body/Mesh".
    EXPECT_EQ(animator, r.GetAnimator());
    ASSERT_EQ(2u, module.animation.requests.size());
    EXPECT_EQ(std::vector<uint32_t>({ 0x6FFA4B66u }), module.animation.requests[0]);
    EXPECT_EQ(3, r.GetCachedRootBoneIndex());

    // The mesh's own root hash comes first.
    mesh->SetRootBoneNameHash(77);
    r.ClearCachedAnimatorBinding();
    EXPECT_EQ(animator, r.GetAnimator());
    EXPECT_EQ(2, r.GetCachedRootBoneIndex());

    // A root the skeleton lacks: no binding, nothing skinned or drawn.
    mesh->SetRootBoneNameHash(55);
    r.ClearCachedAnimatorBinding();
    EXPECT_EQ(nullptr, r.GetAnimator());
    r.BecameVisible();
    dynamic_array<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    EXPECT_TRUE(skinned.empty());
    RenderNodeQueue queue;
    EXPECT_EQ(-1, r.AddAsRenderNode(queue, -1, -1, -1));

    // A bone the skeleton lacks: bound to the animator with no bones, not skinned.
    mesh->SetRootBoneNameHash(77);
    SetHashes(mesh, { 101, 999 });
    r.ClearCachedAnimatorBinding();
    EXPECT_EQ(animator, r.GetAnimator());
    EXPECT_TRUE(r.GetOptBonesWritable().empty());
    EXPECT_EQ(-1, r.AddAsRenderNode(queue, -1, -1, -1));
    Settle(r);
}

TEST_F(SkinnedMeshRendererTest, AnimatorBindingFailuresDrawNothing)
{
    ScopedJobQueue jobs(2);
    SkinnedMeshRenderer& r = NewRenderer("Body");
    AddComponentUnchecked(r.GetGameObject(), kAnimatorClassID, nullptr, nullptr);
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    SetHashes(mesh, { 101, 102 });
    r.SetMesh(mesh);
    r.BecameVisible();
    RenderNodeQueue queue;
    {
        // No animation module.
        EXPECT_EQ(nullptr, r.GetAnimator());
        EXPECT_EQ(-1, r.AddAsRenderNode(queue, -1, -1, -1));
    }
    ScopedAnimationModule module;
    module.animation.skeleton = { { 101, 1 }, { 102, 2 } };
    {
        // No matrix function: bound, but nothing is prepared.
        gCalculateAnimatorSkinMatricesFunc = nullptr;
        EXPECT_NE(nullptr, r.GetAnimator());
        EXPECT_EQ(-1, r.AddAsRenderNode(queue, -1, -1, -1));
        Matrix4x4f poses[2];
        EXPECT_FALSE(r.CalculateAnimatedPoses(poses, 2));
        gCalculateAnimatorSkinMatricesFunc = &FakeSkinMatrices;
    }
    {
        // One name hash for two bind poses.
        SetHashes(mesh, { 101 });
        r.ClearCachedAnimatorBinding();
        LogRecorder log;
        EXPECT_EQ(-1, r.AddAsRenderNode(queue, -1, -1, -1));
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ("Bones do not match bindpose.", log.entries()[0].text);
        EXPECT_EQ(mesh->GetInstanceID(), log.entries()[0].instanceID);
        EXPECT_EQ(nullptr, r.GetAnimator());
    }
    Settle(r);
}

TEST_F(SkinnedMeshRendererTest, RenderersOfOneAnimatorChainTheirMatrixJobs)
{
    ScopedJobQueue jobs(3);
    ScopedAnimationModule module;
    module.animation.skeleton = { { 50, 0 }, { 101, 1 }, { 102, 2 }, { 103, 3 } };
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::Component* animator = AddComponentUnchecked(root, kAnimatorClassID, nullptr, nullptr);
    SkinnedMeshRenderer& a = AddRenderer(Child(NewGameObject("A"), root));
    SkinnedMeshRenderer& b = AddRenderer(Child(NewGameObject("B"), root));
    Mesh* twoBones = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    SetHashes(twoBones, { 101, 102 });
    twoBones->SetRootBoneNameHash(50);
    Mesh* threeBones = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    const Matrix4x4f bindPoses[3];
    threeBones->SetBindposes(bindPoses, 3);
    SetHashes(threeBones, { 101, 102, 103 });
    threeBones->SetRootBoneNameHash(50);
    a.SetMesh(twoBones);
    b.SetMesh(threeBones);
    a.BecameVisible();
    b.BecameVisible();

    // The animator's pose is being written when the pass starts.
    JobFence& poseFence = module.animation.fences[animator];
    ScheduleJobInternal(poseFence, &WritePose, nullptr, kJobPriorityNormal);
    dynamic_array<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    ASSERT_EQ(2u, skinned.size());
    // The next pose writer waits for the last matrix job.
    EXPECT_EQ(b.GetSkinMatricesFence().id.group, poseFence.id.group);
    EXPECT_EQ(b.GetSkinMatricesFence().id.tag, poseFence.id.tag);
    CompleteFenceInternal(poseFence);
    Settle(a);
    Settle(b);
    std::lock_guard<std::mutex> lock(gRunsMutex);
    EXPECT_EQ(std::vector<int>({ -1, 2, 3 }), gRuns);
}

TEST_F(SkinnedMeshRendererTest, CustomRecordsCarrySkinMatricesUnderTheGivenMatrix)
{
    ScopedJobQueue jobs(2);
    ScopedAnimationModule module;
    module.animation.skeleton = { { 101, 1 }, { 102, 2 } };
    Matrix4x4f lift;
    lift.SetTranslate(Vector3f(0, 0, 5));

    // Bones from transforms: root-local (the renderer at (1, 0, 0)) x matrix x bone x bind pose.
    SkinnedMeshRenderer& r = NewRenderer("Body");
    r.GetTransform().SetPosition(Vector3f(1, 0, 0));
    Orvel::GameObject& bone = NewGameObject("Bone");
    bone.GetComponentTransform().SetPosition(Vector3f(4, 0, 0));
    r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
    r.SetQuality(2);
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&bone.GetComponentTransform()));
    bones.push_back(PPtr<Transform>(&r.GetTransform()));
    r.SetBones(bones);
    SkinMeshInfo* info = r.PrepareSkinCustom(lift);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(2, info->boneCount);
    EXPECT_EQ(2, info->bonesPerVertex);
    EXPECT_EQ(3, info->vertexCount);
    EXPECT_FALSE(info->skinOnGPU);
    EXPECT_EQ(nullptr, info->outVertices);
    EXPECT_EQ(Vector3f(3, 0, 5), info->cachedPose[0].GetPosition());
    EXPECT_EQ(Vector3f(0, 0, 5), info->cachedPose[1].GetPosition());
    SkinMeshInfo::Deallocate(info);

    // Animator-driven: the skeleton's world matrices take the bones' place.
    SkinnedMeshRenderer& driven = NewRenderer("Driven");
    AddComponentUnchecked(driven.GetGameObject(), kAnimatorClassID, nullptr, nullptr);
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    SetHashes(mesh, { 101, 102 });
    driven.SetMesh(mesh);
    info = driven.PrepareSkinCustom(lift);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(Vector3f(4, 0, 5), info->cachedPose[0].GetPosition());
    EXPECT_EQ(Vector3f(0, 8, 5), info->cachedPose[1].GetPosition());
    SkinMeshInfo::Deallocate(info);

    // A mesh without skin weights gives no record.
    SkinnedMeshRenderer& rigid = NewRenderer("Rigid");
    rigid.SetMesh(NewMesh({}));
    EXPECT_EQ(nullptr, rigid.PrepareSkinCustom(lift));
    Settle(driven);
}
