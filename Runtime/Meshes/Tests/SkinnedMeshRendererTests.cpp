/*
 * Drives skinned mesh renderers through the calls a frame makes and checks what reached the
 * recording device, the render node queue and the fake physics module. A typical test sets mesh
 * and bones, calls ReloadToGfxDevice for the pose buffer, BecameVisible to join the active list,
 * and then UpdateAllSkinnedMeshes. Whether the device or the CPU did the work is read from
 * deviceSkinned, schedules and the mode of the skinned buffer. Device skinning needs a
 * ScopedDeviceSkinning in the test. CPU results may be read, and the job queue may go, only after
 * the renderer's jobs have finished.
 */
#include "Runtime/Meshes/Tests/SkinnedMeshRendererTestSupport.h"

// A new renderer has no mesh, is not listed and has bounds marked dirty; Reset brings back the
// default quality, offscreen flag and bounds.
TEST_F(SkinnedMeshRendererTest, ConstructionAndReset)
{
    SkinnedMeshRenderer& r = NewRenderer();
    EXPECT_EQ(kRendererSkinnedMesh, r.GetRendererType());
    EXPECT_TRUE(r.GetDirtyAABB());
    EXPECT_EQ(nullptr, r.GetCachedMesh());
    EXPECT_FALSE(r.IsSkinnedVisible());
    EXPECT_FALSE(r.GetNeedsSkinning());
    r.SetQuality(2);
    r.SetUpdateWhenOffscreen(true);
    r.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    // Bounds set by hand clear the dirty mark, so they count as given and are not calculated from
    // the bones.
    EXPECT_FALSE(r.GetDirtyAABB());
    r.Reset();
    EXPECT_EQ(0, r.GetQuality());
    EXPECT_FALSE(r.GetUpdateWhenOffscreen());
    EXPECT_EQ(Vector3f(0, 0, 0), r.GetStoredLocalAABB().GetExtent());
}

// Covers the weight array: it grows on the first write, refuses writes past the channel count, and
// reads as zero where there is no channel.
TEST_F(SkinnedMeshRendererTest, WeightsGrowToTheChannelCountAndRefuseOutOfRangeIndices)
{
    SkinnedMeshRenderer& r = NewRenderer();
    r.SetMesh(NewMesh({ "a", "b", "c", "d", "e" }));
    EXPECT_EQ(5u, r.GetCachedBlendShapeCount());
    r.SetBlendShapeWeight(2, 40);
    // One write to index 2 is enough to size the array to all five channels, with zeros in the
    // others.
    const float expected[] = { 0, 0, 40, 0, 0 };
    ASSERT_EQ(5u, r.GetBlendShapeWeights().size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], r.GetBlendShapeWeights()[i]);
    {
        LogCapture log;
        // Index 5 is the first one past the five channels: a write there logs one error and does
        // not grow the array.
        r.SetBlendShapeWeight(5, 1);
        EXPECT_EQ(1, log.Count("Array index (5) is out of bounds (size=5)"));
    }
    EXPECT_EQ(5u, r.GetBlendShapeWeights().size());
    EXPECT_EQ(40.0f, r.GetBlendShapeWeight(2));
    // A read out of range gives 0 instead of a stale or random value.
    EXPECT_EQ(0.0f, r.GetBlendShapeWeight(7));

    // The count is one past the last weight above 0.0001, not the number of such weights. Here
    // indices 1 and 3 are above it, so the result is 4; 0.0001 itself does not count.
    const float weights[] = { 0, 0.2f, 0.0001f, 0.00011f, 0 };
    for (int i = 0; i < 5; ++i)
        r.SetBlendShapeWeight(i, weights[i]);
    EXPECT_EQ(4, r.GetValidBlendShapeWeightCount());
    r.SetBlendShapeWeight(1, 0);
    // With index 1 at zero and index 3 exactly at the threshold, no weight is above it and the
    // count drops to 0.
    r.SetBlendShapeWeight(3, 0.0001f);
    EXPECT_EQ(0, r.GetValidBlendShapeWeightCount());

    // A deleted mesh clears the cached mesh and channel count.
    r.DidDeleteMesh();
    EXPECT_EQ(nullptr, r.GetCachedMesh());
    EXPECT_EQ(0u, r.GetCachedBlendShapeCount());
    // Weight 2 was last set to 0.0001; with no channels left it is out of range and reads as 0.
    EXPECT_EQ(0.0f, r.GetBlendShapeWeight(2));
}

// The active list holds renderers in the order they became visible, and leaving it by any of three
// ways keeps the order of the rest.
TEST_F(SkinnedMeshRendererTest, OnlyVisibleEnabledActiveRenderersAreListedInOrderOfEntry)
{
    SkinnedMeshRenderer& a = NewRenderer("A");
    SkinnedMeshRenderer& b = NewRenderer("B");
    SkinnedMeshRenderer& c = NewRenderer("C");
    EXPECT_TRUE(ActiveList().empty());
    // The order differs from the order of creation, so the check cannot pass by accident.
    c.BecameVisible();
    a.BecameVisible();
    b.BecameVisible();
    EXPECT_TRUE(a.GetNeedsSkinning());
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>{ &c, &a, &b }), ActiveList());

    a.BecameInvisible();
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>{ &c, &b }), ActiveList());
    b.SetEnabled(false);
    // The queue is told the renderer's active state; b is still visible but disabled, and has to
    // leave.
    b.UpdateVisibleSkinnedMeshQueue(b.IsActive());
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>{ &c }), ActiveList());
    // Activated first, so that the deactivation is a real change of state and takes c off the
    // list.
    c.GetGameObject().Activate();
    c.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_TRUE(ActiveList().empty());
    // A renderer that left by becoming invisible can join again.
    a.BecameVisible();
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>{ &a }), ActiveList());
}

// Follows the pose buffer through load, unload and reload by the device's counts.
TEST_F(SkinnedMeshRendererTest, DeviceResourcesAreCreatedAtLoadAndReleased)
{
    SkinnedMeshRenderer& r = NewRenderer();
    r.AwakeFromLoad(kDefaultAwakeFromLoad);
    // Later checks are relative to this count, so the test does not depend on how many buffers the
    // first load makes.
    const int created = device.created;
    EXPECT_GE(created, 1);
    r.AwakeFromLoad(kDefaultAwakeFromLoad); // one buffer is enough
    EXPECT_EQ(created, device.created);
    r.UnloadFromGfxDevice();
    // Every buffer made so far has been given back.
    EXPECT_EQ(created, device.deleted);
    r.ReloadToGfxDevice();
    // Reloading after an unload makes exactly one new buffer.
    EXPECT_EQ(created + 1, device.created);
    r.UnloadFromGfxDevice();
    r.UnloadFromGfxDevice(); // nothing left to release
    EXPECT_EQ(created + 1, device.deleted);
}

// Writes one renderer and reads it back in four ways: plain, with the stream flag set on both
// sides, through a type tree, and through a type tree that uses the older name of the mesh field.
TEST_F(SkinnedMeshRendererTest, SerializedFormRoundTripsAndReadsTheOldMeshName)
{
    SkinnedMeshRenderer& source = NewRenderer();
    Mesh* mesh = NewMesh({ "a", "b" });
    source.SetMesh(mesh);
    source.SetBlendShapeWeight(1, 30);
    source.SetQuality(2);
    source.SetUpdateWhenOffscreen(true);
    source.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&source.GetTransform()));
    source.SetBones(bones);
    source.SetRootBone(PPtr<Transform>(&source.GetTransform()));

    // The checks shared by the reads. The bone and the root are compared by instance ID, so the
    // references have to lead to the same transform and not merely be present.
    auto expectSame = [&](SkinnedMeshRenderer& read) {
        EXPECT_EQ(mesh, read.GetMesh());
        EXPECT_EQ(2, read.GetQuality());
        EXPECT_TRUE(read.GetUpdateWhenOffscreen());
        EXPECT_FALSE(read.GetDirtyAABB());
        EXPECT_EQ(Vector3f(4, 5, 6), read.GetStoredLocalAABB().GetExtent());
        ASSERT_EQ(1u, read.GetBones().size());
        EXPECT_EQ(source.GetTransform().GetInstanceID(), read.GetBones()[0].GetInstanceID());
        EXPECT_EQ(source.GetTransform().GetInstanceID(), read.GetRootBone().GetInstanceID());
        ASSERT_EQ(2u, read.GetBlendShapeWeights().size());
        EXPECT_EQ(30.0f, read.GetBlendShapeWeights()[1]);
    };

    dynamic_array<uint8_t> bytes = WriteStreamed(source);
    SkinnedMeshRenderer& streamed = NewRenderer("Streamed");
    // The number of bytes read equals the number written, so no field is left over or read twice.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, streamed));
    expectSame(streamed);

    dynamic_array<uint8_t> swapped = WriteStreamed<true>(source);
    SkinnedMeshRenderer& swappedRead = NewRenderer("Swapped");
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, swappedRead));
    expectSame(swappedRead);
    // Writing the object that was read gives the same number of bytes, so nothing was lost or
    // added on the way.
    dynamic_array<uint8_t> again = WriteStreamed(swappedRead);
    ASSERT_EQ(bytes.size(), again.size());

    TypeTree tree;
    GenerateTypeTree(source, &tree);
    // Reads the same plain bytes with the layout described by the given tree, so a changed tree
    // stands for data stored under another layout.
    auto readWithTree = [&](const TypeTree& stored, SkinnedMeshRenderer& target) {
        MemoryCacheReader reader(bytes);
        SafeBinaryRead transfer;
        CachedReader& cached = transfer.Init(stored.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
        // The cached reader has to be positioned before the transfer and ended after it.
        cached.InitRead(reader, 0, bytes.size());
        TransferObjectRoot(target, transfer);
        cached.End();
    };
    SkinnedMeshRenderer& safe = NewRenderer("Safe");
    readWithTree(tree, safe);
    expectSame(safe);

    // Only the name in the copied tree changes, the bytes stay the same; the reader has to accept
    // m_LodMesh as the source of the mesh field.
    TypeTree renamed = tree;
    bool found = false;
    for (TypeTreeIterator child = renamed.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), "m_Mesh") == 0)
        {
            renamed.AssignNameString(child, "m_LodMesh");
            found = true;
        }
    // Without a renamed field the last read would repeat the previous one and prove nothing.
    ASSERT_TRUE(found);
    SkinnedMeshRenderer& old = NewRenderer("Old");
    readWithTree(renamed, old);
    EXPECT_EQ(mesh, old.GetMesh());
}

// Takes a blend-shape curve from its name to a channel, through reading and writing the weight,
// and to and from the serialized property path.
TEST_F(SkinnedMeshRendererTest, BlendShapeBindingMapsNamesToChannels)
{
    BlendshapePropertyBinding binding;
    // Starts at 1, so the 0 expected further down has to have been written by GenerateBinding.
    uint32_t attribute = 1;
    EXPECT_TRUE(binding.GenerateBinding("blendShape.blink", false, &attribute));
    EXPECT_EQ(0x323895DDu, attribute);
    EXPECT_TRUE(binding.GenerateBinding("blendShape.", false, &attribute));
    EXPECT_EQ(0u, attribute);
    // The same name is refused when the second argument is true, and a name without the
    // blend-shape prefix is refused as well.
    EXPECT_FALSE(binding.GenerateBinding("blendShape.blink", true, &attribute));
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", false, &attribute));

    SkinnedMeshRenderer& r = NewRenderer();
    BoundCurve curve;
    uint32_t blink = 0x323895DDu;
    EXPECT_EQ(-1, binding.BindValue(r, &blink, curve)); // no mesh yet
    // "blink" is the second channel, so the index found below is 1 and cannot be confused with a
    // default of 0.
    r.SetMesh(NewMesh({ "smile", "blink" }));
    // The float accessors get only the curve, so the renderer has to be stored in it.
    curve.targetObject = &r;
    EXPECT_EQ(100002, binding.BindValue(r, &blink, curve));
    // The pointer field carries the channel index and not an address; it must not be dereferenced.
    EXPECT_EQ(reinterpret_cast<void*>(1), curve.targetPtr);
    uint32_t upper = 0;
    // Names are matched by case: "Blink" gives a value that no channel of this mesh has.
    binding.GenerateBinding("blendShape.Blink", false, &upper);
    BoundCurve other;
    EXPECT_EQ(-1, binding.BindValue(r, &upper, other));

    binding.SetFloatValue(curve, 70);
    EXPECT_EQ(70.0f, binding.GetFloatValue(curve));
    EXPECT_EQ(70.0f, r.GetBlendShapeWeight(1));
    EXPECT_EQ(0, binding.GetPPtrValue(curve));

    // The path is built from the index in the curve, and the way back turns the index into the
    // channel's name.
    EXPECT_EQ("m_BlendShapeWeights.Array.data[1]", binding.CurveAttributeToSerializedPath(curve));
    EXPECT_EQ("blendShape.blink", binding.SerializedPropertyPathToCurveAttribute(r, "m_BlendShapeWeights.Array.data[1]"));
    // A negative index, index 2 of two channels and the path of another array all give an empty
    // string.
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(r, "m_BlendShapeWeights.Array.data[-1]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(r, "m_BlendShapeWeights.Array.data[2]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(r, "m_Materials.Array.data[0]"));

    // The test process has no animation module: nothing was registered.
    EXPECT_EQ(nullptr, gBinding);
}


// Runs the CPU path from the frame pass to the render node, and then the late path where the node
// itself triggers the skinning.
TEST_F(SkinnedMeshRendererTest, TheFramePassSkinsListedRenderersIntoTheirBuffers)
{
    // The queue is a local of the test and is gone before TearDown runs, so jobs started here have
    // to finish inside the test.
    ScopedJobQueue jobs(2);
    SkinnedMeshRenderer& r = NewRenderer();
    r.SetQuality(4);
    r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
    Orvel::GameObject& bone0 = NewGameObject("Bone0");
    Orvel::GameObject& bone1 = NewGameObject("Bone1");
    bone0.GetComponentTransform().SetPosition(Vector3f(4, 0, 0));
    bone1.GetComponentTransform().SetPosition(Vector3f(0, 8, 0));
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&bone0.GetComponentTransform()));
    bones.push_back(PPtr<Transform>(&bone1.GetComponentTransform()));
    r.SetBones(bones);

    // Not visible: not skinned by the pass.
    dynamic_array<SkinnedMeshRenderer*> skinned;
    // The renderer has mesh and bones but was not made visible, so the pass leaves it out of the
    // list it returns.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    EXPECT_TRUE(skinned.empty());

    r.BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    ASSERT_EQ(1u, skinned.size());
    EXPECT_EQ(&r, skinned[0]);
    // The pass clears the mark that BecameVisible set; as long as it is clear, making a node does
    // not skin again.
    EXPECT_FALSE(r.GetNeedsSkinning());
    ASSERT_NE(nullptr, r.GetSkinnedVertexBuffer());
    // The jobs write the buffer after the pass has returned, so they are waited for before its
    // bytes are read.
    r.EndCurrentSkinningInstance();
    const Vector3f p = SkinnedPosition(device, r, 0);
    // Vertex (1, 1, 1) under the two bones: x = 1 + 0.4 * 4 = 2.6, y = 1 + 0.6 * 8 = 5.8, and z is
    // not moved.
    EXPECT_NEAR(2.6f, p.x, 1e-5f);
    EXPECT_NEAR(5.8f, p.y, 1e-5f);
    EXPECT_NEAR(1.0f, p.z, 1e-5f);

    // A node of kind 2 drawing the skinned buffer.
    RenderNodeQueue queue;
    const int index = r.AddAsRenderNode(queue, -1, -1, -1);
    ASSERT_GE(index, 0);
    EXPECT_EQ(kRendererSkinnedMesh, queue.GetNode((uint32_t)index).rendererType);
    // The node has to draw the renderer's own skinned buffer and not the shared one of the mesh.
    EXPECT_EQ(r.GetSkinnedVertexBuffer(),
              queue.GetData<MeshRenderingData>(queue.GetNode((uint32_t)index).customDataOffset)->overrideVertexBuffer);
    queue.Cleanup();

    // Visible again after the frame's pass: skinned before the node is made.
    bone0.GetComponentTransform().SetPosition(Vector3f(0, 0, 0));
    r.BecameInvisible();
    r.BecameVisible();
    EXPECT_TRUE(r.GetNeedsSkinning());
    // No frame pass runs in between; adding the node does the skinning and clears the mark.
    ASSERT_GE(r.AddAsRenderNode(queue, -1, -1, -1), 0);
    EXPECT_FALSE(r.GetNeedsSkinning());
    const Vector3f again = SkinnedPosition(device, r, 0);
    EXPECT_NEAR(1.0f, again.x, 1e-5f);
    EXPECT_NEAR(5.8f, again.y, 1e-5f);
    queue.Cleanup();

    // A deleted mesh: no node.
    r.DidDeleteMesh();
    EXPECT_EQ(-1, r.AddAsRenderNode(queue, -1, -1, -1));
}

// Influences that name a bone beyond the bind poses would read matrices that do not exist, so the
// renderer is turned down as a whole.
TEST_F(SkinnedMeshRendererTest, InfluencesPastTheBindPosesSkinNothing)
{
    ScopedJobQueue jobs(2);
    SkinnedMeshRenderer& r = NewRenderer();
    r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.5f, 0.5f, 0, 2)); // bone index 2 of 2 bind poses
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&r.GetTransform()));
    bones.push_back(PPtr<Transform>(&r.GetTransform()));
    r.SetBones(bones);
    r.BecameVisible();
    // Capturing starts after the set-up, so only messages from the pass are counted.
    LogCapture log;
    dynamic_array<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    // The renderer is visible and listed, but the pass does not report it as skinned and logs the
    // reason once.
    EXPECT_TRUE(skinned.empty());
    EXPECT_EQ(1, log.Count("Bone influences do not match bones."));
    RenderNodeQueue queue;
    // No node is made either, so the mesh is not drawn unskinned in its place.
    EXPECT_EQ(-1, r.AddAsRenderNode(queue, -1, -1, -1));
}

// The bounds are the union of the boxes of the bones that have vertices, each moved by its bone's
// pose.
TEST_F(SkinnedMeshRendererTest, BoneBasedBoundsSkipBonesNoVertexUses)
{
    SkinnedMeshRenderer& r = NewRenderer();
    // Two vertices on each of bones 0 and 1 span -1..1; bone 2 moves nothing.
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    const Vector3f positions[4] = { Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(-1, -1, -1), Vector3f(1, 1, 1) };
    mesh->SetVertices(positions, 4);
    const Matrix4x4f bindPoses[3];
    mesh->SetBindposes(bindPoses, 3);
    BoneInfluence influences[4];
    for (int i = 0; i < 4; ++i)
    {
        // Vertices 0 and 1 go to bone 0, vertices 2 and 3 to bone 1, all with full weight.
        influences[i].weight[0] = 1;
        influences[i].boneIndex[0] = i / 2;
    }
    mesh->SetBoneWeights(influences, 4);
    r.SetMesh(mesh);
    Matrix4x4f poses[3];
    // Element 12 is the x translation. Bone 0 covers -1..1 and bone 1 covers 9..11, so the union
    // is -1..11; taking in bone 2 would have stretched it to about 100.
    poses[1].m_Data[12] = 10;
    poses[2].m_Data[12] = 100; // unused bone: no effect
    MinMaxAABB box;
    ASSERT_TRUE(r.CalculateBoneBasedBounds(poses, 3, box));
    EXPECT_FLOAT_EQ(-1, box.m_Min.x);
    EXPECT_FLOAT_EQ(11, box.m_Max.x);
    EXPECT_FLOAT_EQ(1, box.m_Max.y);
    // With no poses the call still succeeds but leaves an invalid box, so a caller has to check
    // IsValid as well as the result.
    EXPECT_TRUE(r.CalculateBoneBasedBounds(poses, 0, box));
    EXPECT_FALSE(box.IsValid());
}

// Checks the matrix, transform type and bounds that a renderer passes on to drawing, for a rigid,
// a mirrored, a preset and a fresh renderer.
TEST_F(SkinnedMeshRendererTest, TransformInfoFollowsTheRootBone)
{
    // A mesh without skin weights under a scaled root: the root's full matrix.
    SkinnedMeshRenderer& rigid = NewRenderer("Rigid");
    // An empty channel list gives a plain mesh without bone weights.
    rigid.SetMesh(NewMesh({}));
    rigid.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    rigid.UpdateTransformInfo();
    const TransformInfo& rigidInfo = rigid.GetTransformInfo();
    EXPECT_FLOAT_EQ(2.0f, rigidInfo.worldMatrix.Get(0, 0));
    EXPECT_EQ((uint32_t)kUniformScaleTransform, rigidInfo.transformType);

    // A skinned mesh under a mirrored root: no scale in the matrix, type 4 only.
    SkinnedMeshRenderer& mirrored = NewRenderer("Mirrored");
    mirrored.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.5f, 0.5f));
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&mirrored.GetTransform()));
    bones.push_back(PPtr<Transform>(&mirrored.GetTransform()));
    mirrored.SetBones(bones);
    mirrored.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    mirrored.UpdateTransformInfo();
    // The mirroring is reported through the transform type alone: the first matrix element is +1
    // although the scale is -1.
    EXPECT_EQ((uint32_t)kOddNegativeScaleTransform, mirrored.GetTransformInfo().transformType);
    EXPECT_FLOAT_EQ(1.0f, std::fabs(mirrored.GetTransformInfo().worldMatrix.Get(0, 0)));
    EXPECT_FLOAT_EQ(1.0f, mirrored.GetTransformInfo().worldMatrix.Get(0, 0));

    // Stored bounds that are not dirty are used as they are, never recomputed.
    SkinnedMeshRenderer& stored = NewRenderer("Stored");
    stored.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.5f, 0.5f));
    // These bones belong to the mirrored renderer; that does not matter here, since bounds that
    // are not dirty are not calculated from bones.
    stored.SetBones(bones);
    stored.SetLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(5, 5, 5)));
    stored.UpdateTransformInfo();
    EXPECT_FALSE(stored.GetDirtyAABB());
    EXPECT_EQ(Vector3f(5, 5, 5), stored.GetTransformInfo().localAABB.GetExtent());
    // The renderer stands at the origin, so the centre is the same in world space as in local
    // space.
    EXPECT_EQ(Vector3f(0, 1, 0), stored.GetTransformInfo().worldAABB.GetCenter());

    // Dirty bounds come from the bones: vertices (0..2, 0..1, 0..1) at the root.
    SkinnedMeshRenderer& fresh = NewRenderer("Fresh");
    fresh.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.5f, 0.5f));
    dynamic_array<PPtr<Transform> > ownBones;
    ownBones.push_back(PPtr<Transform>(&fresh.GetTransform()));
    ownBones.push_back(PPtr<Transform>(&fresh.GetTransform()));
    fresh.SetBones(ownBones);
    fresh.UpdateTransformInfo();
    // The calculated box is stored and the dirty mark cleared. A box of 0..2, 0..1, 0..1 has the
    // same centre and half size, (1, 0.5, 0.5).
    EXPECT_FALSE(fresh.GetDirtyAABB());
    EXPECT_EQ(Vector3f(1, 0.5f, 0.5f), fresh.GetStoredLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(1, 0.5f, 0.5f), fresh.GetStoredLocalAABB().GetExtent());
}

// ---------------------------------------------------------------------------
// Where skinning runs


TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsDecideBetweenDeviceAndCPUSkinning)
{
    // The same two renderers go through two passes. The first stays on the device because no
    // weight counts, the second goes to the CPU because blend shapes have to be applied before the
    // bones.
    ScopedJobQueue jobs(2);
    ScopedDeviceSkinning allowed;
    SkinnedMeshRenderer& a = NewRenderer("A");
    SkinnedMeshRenderer& b = NewRenderer("B");
    for (SkinnedMeshRenderer* r : { &a, &b })
    {
        // Each renderer gets a mesh of its own with one channel, so its weight can be set and its
        // result read separately.
        Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
        AddBlendShapeChannel(mesh);
        r->SetMesh(mesh);
        SetOwnBones(*r, 2);
        // Device skinning uploads the pose into a buffer that is made here.
        r->ReloadToGfxDevice();
    }
    // b is listed first, so the order expected below is the list's and not the order of creation.
    b.BecameVisible();
    a.BecameVisible();

    // Weights at or below 0.0001: the device skins both, the last one flagged.
    a.SetBlendShapeWeight(0, 0.0001f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    EXPECT_EQ(std::vector<GfxBuffer*>({ b.GetSkinnedVertexBuffer(), a.GetSkinnedVertexBuffer() }),
              device.deviceSkinned);
    // The flag marks the last device-skinned mesh of the pass: false for b, true for a.
    EXPECT_EQ(std::vector<bool>({ false, true }), device.lastFlags);
    EXPECT_EQ(std::vector<int>({ 2, 2 }), device.poseUploads);
    EXPECT_EQ((GfxBufferMode)3, a.GetSkinnedVertexBuffer()->GetMode());
    // No geometry jobs were scheduled, so the CPU had no part in this pass.
    EXPECT_TRUE(device.schedules.empty());

    // A weight above it: that renderer goes to the CPU, in a buffer of mode 1;
    // all CPU jobs of the pass are handed over in one call, in list order.
    a.SetBlendShapeWeight(0, 0.0002f);
    b.SetBlendShapeWeight(0, 50.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    ASSERT_EQ(1u, device.schedules.size());
    EXPECT_EQ(std::vector<GfxBuffer*>({ b.GetSkinnedVertexBuffer(), a.GetSkinnedVertexBuffer() }),
              device.schedules[0]);
    EXPECT_EQ((GfxBufferMode)1, a.GetSkinnedVertexBuffer()->GetMode());
    // Still the two entries of the first pass: the second added none.
    EXPECT_EQ(2u, device.deviceSkinned.size());
    // Ends the jobs of both renderers before the skinned bytes are read and before the queue goes.
    Settle(a);
    Settle(b);
    // Half the blend shape lifts vertex 0 by 0.5 before the bones move it.
    EXPECT_NEAR(1.5f, SkinnedPosition(device, b, 0).z, 1e-5f);
}

// A pose the device's bone storage cannot hold: the renderer skins on the CPU,
// as it would without device skinning; within the device's limit it does not.
TEST_F(SkinnedMeshRendererTest, MoreBonesThanTheDeviceHoldsAreSkinnedOnTheCPU)
{
    ScopedJobQueue jobs(2);
    // The pose has two bones: limits of 1 and 0 are too small, and 2 is the smallest that holds
    // it.
    const struct
    {
        int32_t limit;
        bool onTheDevice;
    } cases[] = { { 1, false }, { 0, false }, { 2, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        // Made inside the loop, so each case restores the old limit before the next one sets its
        // own.
        ScopedDeviceSkinning allowed(c.limit);
        SkinnedMeshRenderer& r = NewRenderer();
        r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
        SetOwnBones(r, 2);
        r.ReloadToGfxDevice();
        r.BecameVisible();
        // The device's records go on growing over the cases, so each case looks at the difference.
        const size_t deviceSkinned = device.deviceSkinned.size(), schedules = device.schedules.size();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
        EXPECT_EQ(c.onTheDevice ? 1u : 0u, device.deviceSkinned.size() - deviceSkinned);
        EXPECT_EQ(c.onTheDevice ? 0u : 1u, device.schedules.size() - schedules);
        EXPECT_EQ(c.onTheDevice ? (GfxBufferMode)3 : (GfxBufferMode)1, r.GetSkinnedVertexBuffer()->GetMode());
        // Only the CPU path leaves jobs behind to wait for.
        if (!c.onTheDevice)
            Settle(r);
        // Leaving the list and giving the buffers back keeps this renderer out of the next case's
        // counts.
        r.BecameInvisible();
        r.UnloadFromGfxDevice();
    }
}

// The device writes position, normal and tangent packed as floats, and the
// draw reads the skinned buffer with the first stream's layout: a first
// stream holding anything else (texture coordinates put there before the mesh
// had a skin) would be drawn from misplaced bytes, so it is skinned on the CPU.
TEST_F(SkinnedMeshRendererTest, AFirstStreamWithMoreThanTheSkinnedChannelsIsSkinnedOnTheCPU)
{
    ScopedJobQueue jobs(2);
    ScopedDeviceSkinning allowed;
    // The same mesh data is put together in two orders, which gives two stream layouts.
    for (const bool uvsFirst : { false, true })
    {
        SCOPED_TRACE(uvsFirst);
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        const Vector3f positions[3] = { Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(2, 0, 0) };
        const Vector2f uvs[3] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1) };
        // Texture coordinates set before the skin share the first stream with the position; set
        // after it, they go to the second stream and leave the first one to the skinned channels.
        if (uvsFirst)
        {
            mesh->SetVertices(positions, 3);
            mesh->SetUv(0, uvs, 3);
        }
        NewSkinnedMesh(mesh, 0.4f, 0.6f);
        if (!uvsFirst)
            mesh->SetUv(0, uvs, 3);
        // Checks that the two orders really gave the two layouts; otherwise both passes would test
        // the same case.
        ASSERT_EQ(uvsFirst, (mesh->GetVertexData().GetStream(0).channelMask & (1u << kShaderChannelTexCoord0)) != 0)
            << "a mesh that had its skin first keeps its texture coordinates in the second stream";
        SkinnedMeshRenderer& r = NewRenderer();
        r.SetMesh(mesh);
        SetOwnBones(r, 2);
        r.ReloadToGfxDevice();
        r.BecameVisible();
        // Taken before the pass, as the records still hold the other layout's entries.
        const size_t deviceSkinned = device.deviceSkinned.size(), schedules = device.schedules.size();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
        EXPECT_EQ(uvsFirst ? 0u : 1u, device.deviceSkinned.size() - deviceSkinned);
        EXPECT_EQ(uvsFirst ? 1u : 0u, device.schedules.size() - schedules);
        if (uvsFirst)
            Settle(r);
        r.BecameInvisible();
        r.UnloadFromGfxDevice();
    }
}

// Compares the arguments of one device skinning call with what the mesh and the renderer hold, and
// the frame statistics with the size of the mesh.
TEST_F(SkinnedMeshRendererTest, DeviceSkinningReadsTheFirstStreamAndTheInfluenceBuffer)
{
    ScopedJobQueue jobs(2);
    ScopedDeviceSkinning allowed;
    SkinnedMeshRenderer& r = NewRenderer();
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    r.SetMesh(mesh);
    SetOwnBones(r, 2);
    // Quality 2 has to arrive as two bones per vertex and select the two-bone influence buffer.
    r.SetQuality(2);
    r.ReloadToGfxDevice();
    r.BecameVisible();

    GfxDeviceStats& stats = device.GetFrameStats();
    // Opens a frame; the counters checked below take in only what happens before it is ended.
    stats.BeginFrameStats();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    ASSERT_EQ(1u, device.skinningCalls.size());
    const PoseBufferDevice::DeviceSkinning& call = device.skinningCalls[0];
    const StreamInfo& stream = mesh->GetVertexData().GetStream(0);
    MeshBuffers buffers;
    // Asking the mesh for the same channels gives its own vertex buffer, and the call has to read
    // from that buffer and not from a copy.
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, stream.channelMask));
    EXPECT_EQ(buffers.vertexBuffers[0].buffer, call.source.buffer);
    EXPECT_EQ(stream.stride, call.source.stride);
    EXPECT_EQ(stream.channelMask, call.channelMask);
    EXPECT_EQ(3, call.vertexCount);
    EXPECT_EQ(2, call.bonesPerVertex);
    EXPECT_NE(nullptr, call.poses);
    ASSERT_NE(nullptr, call.influences);
    // Asking the mesh again returns the same pointer, so the influences are not uploaded anew for
    // each call.
    EXPECT_EQ(mesh->QueryGpuSkinSourceBuffer(2), call.influences) << "the mesh keeps the buffer";
    EXPECT_EQ(r.GetSkinnedVertexBuffer(), device.deviceSkinned[0]);
    // One mesh with three vertices was skinned.
    EXPECT_EQ(1u, stats.GetDeviceSkinnedMeshes());
    EXPECT_EQ(3u, stats.GetDeviceSkinnedVertices());

    // Outside a frame nothing is counted.
    stats.EndClientFrameStats();
    // The renderer is still listed, so it is skinned again and the calls rise to 2, while the
    // counters stay at 1.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    EXPECT_EQ(2u, device.skinningCalls.size());
    EXPECT_EQ(1u, stats.GetDeviceSkinnedMeshes());
    r.UnloadFromGfxDevice();
}

// The mesh makes one influence buffer for each of the 4, 2 and 1 bone forms when first asked, and
// keeps it until the skin cache is cleared.
TEST_F(SkinnedMeshRendererTest, InfluenceBuffersAreMadeOncePerFormAndDroppedWithTheSkinCache)
{
    // Weights of 0.25 and 0.5 do not add up to 1, and the bones are in the order 1, 0, so both the
    // scaling and the order show in the reduced form.
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.25f, 0.5f, 1, 0);
    EXPECT_EQ(nullptr, mesh->QueryGpuSkinSourceBuffer(3)) << "no 3-bone form";
    const struct
    {
        int bones;
        // Bytes per vertex in each form; three vertices make uploads of 96, 48 and 12 bytes.
        size_t elementSize;
    } forms[] = { { 4, 32 }, { 2, 16 }, { 1, 4 } };
    std::vector<GfxBuffer*> made;
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.bones);
        GfxBuffer* buffer = mesh->QueryGpuSkinSourceBuffer(form.bones);
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(buffer, mesh->QueryGpuSkinSourceBuffer(form.bones)) << "made once";
        const RecordingGfxDevice::Upload* upload = nullptr;
        // Runs through all uploads without stopping, so the latest one for this buffer is the one
        // compared.
        for (const RecordingGfxDevice::Upload& u : device.uploads)
            if (u.buffer == buffer)
                upload = &u;
        ASSERT_NE(nullptr, upload);
        ASSERT_EQ(3 * form.elementSize, upload->size);
        // The upload is recorded in 4-byte words; this makes sure that the comparison below stays
        // inside them.
        ASSERT_EQ(upload->size, upload->words.size() * 4);
        EXPECT_EQ(0, std::memcmp(upload->words.data(), mesh->GetSkinInfluence(form.bones), upload->size));
        made.push_back(buffer);
    }
    // The two-bone form renormalises the first two weights.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    // 0.25 / (0.25 + 0.5) is one third, and the weight stays with its bone, index 1.
    EXPECT_NEAR(1.0f / 3.0f, two[0].weight[0], 1e-6f);
    EXPECT_EQ(1, two[0].boneIndex[0]);

    const int deletes = device.CountCalls("DeleteBuffer");
    mesh->ClearSkinCache();
    // One deletion for each of the three forms made above; the refused three-bone form never had a
    // buffer.
    EXPECT_EQ(deletes + 3, device.CountCalls("DeleteBuffer"));
    EXPECT_NE(nullptr, mesh->QueryGpuSkinSourceBuffer(4)) << "made again from current data";

    // Without skin there is nothing to upload.
    Mesh* plain = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    const Vector3f positions[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    plain->SetVertices(positions, 3);
    EXPECT_EQ(nullptr, plain->QueryGpuSkinSourceBuffer(4));
}

// Two renderers make the order visible: with one, unloading and reloading in turn would look the
// same as unloading all first.
TEST_F(SkinnedMeshRendererTest, ADeviceResetUnloadsEveryRendererBeforeReloadingAny)
{
    ScopedJobQueue jobs(2);
    SkinnedMeshRenderer& a = NewRenderer("A");
    SkinnedMeshRenderer& b = NewRenderer("B");
    // Loading makes the pose buffers that the reset has to replace.
    a.AwakeFromLoad(kDefaultAwakeFromLoad);
    b.AwakeFromLoad(kDefaultAwakeFromLoad);
    a.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
    SetOwnBones(a, 2);
    // Skins without the active list or a frame pass, so the renderer need not be visible.
    ASSERT_TRUE(a.SkinMeshImmediate());
    Settle(a);
    ASSERT_NE(nullptr, a.GetSkinnedVertexBuffer());
    // Drops the events of the set-up, so only those of the reset are compared.
    device.poseEvents.clear();

    RecreateSkinnedMeshResources();
    EXPECT_EQ(std::vector<std::string>({ "delete", "delete", "create", "create" }), device.poseEvents);
    EXPECT_EQ(nullptr, a.GetSkinnedVertexBuffer()) << "made again when next skinned";
    // The mesh and the bones outlive the reset; skinning again is enough to get a new vertex
    // buffer.
    ASSERT_TRUE(a.SkinMeshImmediate());
    Settle(a);
    EXPECT_NE(nullptr, a.GetSkinnedVertexBuffer());
    a.UnloadFromGfxDevice();
    b.UnloadFromGfxDevice();
}

TEST_F(SkinnedMeshRendererTest, ADeviceResetReleasesAndRemakesTheResourcesOfEveryRendererInactiveOnesToo)
{
    // RecreateSkinnedMeshResources lives with the device, which reaches the
    // renderers only through the hooks the renderer class installed.
    ScopedJobQueue jobs(2);
    // This renderer has both a pose buffer and a skinned vertex buffer when the reset comes.
    SkinnedMeshRenderer& shown = NewRenderer("Shown");
    shown.AwakeFromLoad(kDefaultAwakeFromLoad);
    shown.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
    SetOwnBones(shown, 2);
    ASSERT_TRUE(shown.SkinMeshImmediate());
    Settle(shown);
    ASSERT_NE(nullptr, shown.GetSkinnedVertexBuffer());
    SkinnedMeshRenderer& hidden = NewRenderer("Hidden");
    hidden.AwakeFromLoad(kDefaultAwakeFromLoad);
    // Disabled and on an inactive game object, so a reset that only walked visible renderers would
    // miss it.
    hidden.SetEnabled(false);
    hidden.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    // Taken just before the reset, so the differences below come from the reset alone.
    const int bufferDeletes = device.CountCalls("DeleteBuffer");
    const int created = device.created, deleted = device.deleted;

    RecreateSkinnedMeshResources();
    // Only the shown renderer was skinned, so there is one vertex buffer to release but two pose
    // buffers.
    EXPECT_EQ(bufferDeletes + 1, device.CountCalls("DeleteBuffer")) << "the skinned vertex buffer is released";
    EXPECT_EQ(nullptr, shown.GetSkinnedVertexBuffer());
    EXPECT_EQ(deleted + 2, device.deleted) << "both pose buffers, the inactive renderer's too";
    EXPECT_EQ(created + 2, device.created) << "and both made again";
    shown.UnloadFromGfxDevice();
    hidden.UnloadFromGfxDevice();
    // The totals cover the whole test, the first load included, so a buffer lost at any step would
    // show.
    EXPECT_EQ(device.created, device.deleted) << "no pose buffer left behind";
}

// The legacy renderer kind gets another buffer mode, and a change of the vertex layout resizes the
// existing buffer instead of making a new one.
TEST_F(SkinnedMeshRendererTest, TheLegacyDeviceGetsBufferMode2AndLayoutChangesReallocate)
{
    ScopedJobQueue jobs(2);
    PoseBufferDevice legacy(kGfxRendererOpenGL);
    // Takes the place of the fixture's device for this test. It is a local, so the renderer has to
    // release its buffers and the fixture's device has to be back before the test ends.
    SetGfxDevice(&legacy);
    SkinnedMeshRenderer& r = NewRenderer();
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    r.SetMesh(mesh);
    SetOwnBones(r, 2);
    ASSERT_TRUE(r.SkinMeshImmediate());
    GfxBuffer* buffer = r.GetSkinnedVertexBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ((GfxBufferMode)2, buffer->GetMode());
    const size_t stride = mesh->GetVertexData().GetStream(0).stride;
    EXPECT_EQ(3 * stride, (size_t)buffer->GetBufferSize());

    // Normals widen the vertex: the same buffer is sized again, once the job
    // still writing into it has finished.
    const Vector3f normals[3] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
    mesh->SetNormals(normals, 3);
    // The first skinning is left unsettled on purpose: its fence is still held, and the log has to
    // show it being put before the buffer is resized.
    legacy.bufferEvents.clear();
    ASSERT_TRUE(r.SkinMeshImmediate());
    EXPECT_EQ(std::vector<std::string>({ "put", "update" }), legacy.bufferEvents);
    // The pointer is the same, so whoever holds the buffer need not be told; only its size has
    // grown. With packed floats, 36 bytes for three positions become 72 with normals.
    EXPECT_EQ(buffer, r.GetSkinnedVertexBuffer());
    const size_t wider = mesh->GetVertexData().GetStream(0).stride;
    EXPECT_GT(wider, stride);
    EXPECT_EQ(3 * wider, (size_t)buffer->GetBufferSize());
    Settle(r);
    // Released through the legacy device that made them, before the other device is put back.
    r.UnloadFromGfxDevice();
    SetGfxDevice(&device);
}

// ---------------------------------------------------------------------------
// Cloth

namespace
{
/// Records the cloth hand-overs.
class FakePhysics : public IPhysics
{
public:
    // The arguments of one call. The vertex pointers lead into the renderer's CPU copy and are not
    // owned; tangents is null when the mesh has none.
    struct HandOver
    {
        Orvel::Cloth* cloth;
        void* vertices;
        void* normals;
        void* tangents;
        size_t stride;
        bool readBack;
    };
    std::vector<HandOver> handOvers;
    AABB clothBounds;
    // Reports whatever box the test has put into clothBounds, for any cloth.
    bool GetClothWorldBounds(const Orvel::Cloth&, AABB& out) override
    {
        out = clothBounds;
        return true;
    }
    void SetUpSkinnedBuffersOnSkinnedCloth(Orvel::Cloth& cloth, void* vertices, void* normals, void* tangents,
                                           size_t stride, bool readBack) override
    {
        handOvers.push_back({ &cloth, vertices, normals, tangents, stride, readBack });
    }
};

struct ScopedPhysicsModule
{
    FakePhysics physics;
    IPhysics* previous;
    // Takes the place of the physics module for one scope and puts the previous one back.
    ScopedPhysicsModule() : previous(GetIPhysics()) { SetIPhysics(&physics); }
    ~ScopedPhysicsModule() { SetIPhysics(previous); }
};
}

// Follows a renderer with cloth through its own pass: skinning into CPU memory, the hand-over to
// physics, and the upload of the result with the cloth's bounds.
TEST_F(SkinnedMeshRendererTest, ClothRenderersSkinInTheirOwnPassAndTakeTheClothBounds)
{
    ScopedJobQueue jobs(2);
    // Device skinning is allowed here, so the refusal checked below is caused by the cloth and not
    // by the settings.
    ScopedDeviceSkinning allowed;
    ScopedPhysicsModule module;
    SkinnedMeshRenderer& r = NewRenderer();
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    // Normals but no tangents, so the hand-over has one optional pointer set and one null.
    const Vector3f normals[3] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
    mesh->SetNormals(normals, 3);
    r.SetMesh(mesh);
    Orvel::GameObject& bone0 = NewGameObject("Bone0");
    Orvel::GameObject& bone1 = NewGameObject("Bone1");
    bone0.GetComponentTransform().SetPosition(Vector3f(4, 0, 0));
    bone1.GetComponentTransform().SetPosition(Vector3f(0, 8, 0));
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&bone0.GetComponentTransform()));
    bones.push_back(PPtr<Transform>(&bone1.GetComponentTransform()));
    r.SetBones(bones);
    r.SetQuality(4);
    r.ReloadToGfxDevice();
    // The renderer only holds the cloth and hands it to physics: any address will do.
    alignas(16) static char clothToken[16];
    Orvel::Cloth& cloth = *reinterpret_cast<Orvel::Cloth*>(clothToken);
    module.physics.clothBounds = AABB(Vector3f(10, 0, 0), Vector3f(1, 2, 3));
    r.SetCloth(&cloth);
    EXPECT_FALSE(r.DoesQualifyForGPUSkinning());
    r.BecameVisible();

    // Skipped by the ordinary pass.
    dynamic_array<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    EXPECT_TRUE(skinned.empty());
    EXPECT_TRUE(device.deviceSkinned.empty());

    // The cloth pass skins into the CPU copy and hands it over.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &skinned);
    // The list still goes in from the first pass, where it stayed empty; UploadCloths later takes
    // the same list.
    ASSERT_EQ(1u, skinned.size());
    ASSERT_EQ(1u, module.physics.handOvers.size());
    const FakePhysics::HandOver& handOver = module.physics.handOvers[0];
    const VertexData& vertices = mesh->GetVertexData();
    // The cloth gets a writable pointer to this copy, and the test itself writes through it
    // further down.
    uint8_t* skinnedBytes = const_cast<uint8_t*>(r.GetSkinnedVertices().data());
    EXPECT_EQ(&cloth, handOver.cloth);
    EXPECT_EQ(skinnedBytes, handOver.vertices);
    // Vertices and normals lie in the same interleaved vertices, so both pointers share the stride
    // and differ by the channel's offset.
    EXPECT_EQ(skinnedBytes + vertices.GetChannel(kShaderChannelNormal).offset, handOver.normals);
    EXPECT_EQ(nullptr, handOver.tangents);
    EXPECT_EQ((size_t)vertices.GetStream(0).stride, handOver.stride);
    EXPECT_FALSE(handOver.readBack);
    Vector3f p;
    std::memcpy(&p, skinnedBytes, sizeof(p));
    // The same result as in the frame pass, read straight from the copy: the vertices are skinned
    // by the time physics gets them.
    EXPECT_NEAR(2.6f, p.x, 1e-5f);
    EXPECT_NEAR(5.8f, p.y, 1e-5f);

    // Upload: the bytes go to the device buffer, the cloth's box becomes the bounds.
    SkinnedMeshRenderer::UploadCloths(skinned);
    const std::vector<uint8_t>& uploaded = device.contents[r.GetSkinnedVertexBuffer()];
    ASSERT_EQ(r.GetSkinnedVertices().size(), uploaded.size());
    EXPECT_EQ(0, std::memcmp(uploaded.data(), skinnedBytes, uploaded.size()));
    EXPECT_EQ(Vector3f(10, 0, 0), r.GetStoredLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 3), r.GetStoredLocalAABB().GetExtent());
    EXPECT_FALSE(r.GetDirtyAABB());

    // A failed map skips the copy and still takes the bounds.
    device.failMaps = true;
    // A copy, because uploaded refers to the device's live bytes and would change along with them.
    const std::vector<uint8_t> before = uploaded;
    // The CPU copy now differs from the device buffer, so a copy made in spite of the failed map
    // would be noticed.
    std::memset(skinnedBytes, 0, r.GetSkinnedVertices().size());
    // A new box shows that the bounds are taken over even when the bytes are not.
    module.physics.clothBounds = AABB(Vector3f(20, 0, 0), Vector3f(1, 1, 1));
    SkinnedMeshRenderer::UploadCloths(skinned);
    EXPECT_EQ(before, device.contents[r.GetSkinnedVertexBuffer()]);
    EXPECT_EQ(Vector3f(20, 0, 0), r.GetStoredLocalAABB().GetCenter());
    device.failMaps = false;

    // Re-feeding the cloth reads back at once.
    r.UpdateClothData();
    ASSERT_EQ(2u, module.physics.handOvers.size());
    // The hand-over from the pass had this flag off; feeding the cloth outside the pass sets it.
    EXPECT_TRUE(module.physics.handOvers[1].readBack);
    // The token is not a real cloth, and the fake module goes at the end of the test, so the
    // renderer must not keep the pointer until it is destroyed.
    r.SetCloth(nullptr);
    Settle(r);
}

// ---------------------------------------------------------------------------
// Baking

TEST_F(SkinnedMeshRendererTest, BakeMeshWritesTheRenderersSpaceAndBoneBounds)
{
    // The parent's scale reaches the renderer and both bones, so the bake has to deal with scale
    // on either side.
    Orvel::GameObject& parent = NewGameObject("Parent");
    parent.GetComponentTransform().SetLocalScale(Vector3f(2, 2, 2));
    SkinnedMeshRenderer& r = AddRenderer(Child(NewGameObject("Body"), parent));
    Orvel::GameObject& bone0 = Child(NewGameObject("Bone0"), parent);
    Orvel::GameObject& bone1 = Child(NewGameObject("Bone1"), parent);
    // Set in local space: under the parent's scale of 2 the bones end up at world (4, 0, 0) and
    // (0, 8, 0).
    bone0.GetComponentTransform().SetLocalPosition(Vector3f(2, 0, 0));
    bone1.GetComponentTransform().SetLocalPosition(Vector3f(0, 4, 0));
    r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
    r.SetQuality(4);
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&bone0.GetComponentTransform()));
    bones.push_back(PPtr<Transform>(&bone1.GetComponentTransform()));
    r.SetBones(bones);
    // The root is a bone away from the origin, so a bake made relative to the root would give
    // other positions than the ones expected.
    r.SetRootBone(PPtr<Transform>(&bone0.GetComponentTransform()));

    Mesh* target = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    r.BakeMesh(*target);
    // Baking leaves the renderer's own root bone as it was.
    EXPECT_EQ(bone0.GetComponentTransform().GetInstanceID(), r.GetRootBone().GetInstanceID());
    // The baked mesh is a plain one: it has the vertices and the submesh, but no bone weights.
    EXPECT_FALSE(target->HasSkinWeights());
    ASSERT_EQ(3u, target->GetVertexData().GetVertexCount());
    EXPECT_EQ(1u, target->GetSubMeshCount());
    // Bones at (4, 0, 0) and (0, 8, 0), both scaled by 2, weighted 0.4 and
    // 0.6; the renderer's own space (at the origin, its scale not undone).
    Vector3f positions[3];
    target->ExtractVertexArray(positions);
    // Vertex (1, 1, 1) is doubled by the bones' scale and then shifted by the weighted bones: x =
    // 2 + 0.4 * 4 = 3.6, y = 2 + 0.6 * 8 = 6.8, z = 2.
    EXPECT_NEAR(3.6f, positions[0].x, 1e-5f);
    EXPECT_NEAR(6.8f, positions[0].y, 1e-5f);
    EXPECT_NEAR(2.0f, positions[0].z, 1e-5f);
    // Each bone's box (0..2, 0..1, 0..1) under its pose: x 0..8, y 0..10, z 0..2.
    EXPECT_EQ(Vector3f(4, 5, 1), target->GetLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(4, 5, 1), target->GetLocalAABB().GetExtent());

    // The source itself as the target: no skin left, positions baked.
    Mesh* source = r.GetCachedMesh();
    // Source and target are the same object here, so the vertices and weights must have been read
    // before the target loses its skin; the position matches the first bake.
    r.BakeMesh(*source);
    EXPECT_FALSE(source->HasSkinWeights());
    source->ExtractVertexArray(positions);
    EXPECT_NEAR(3.6f, positions[0].x, 1e-5f);
}
