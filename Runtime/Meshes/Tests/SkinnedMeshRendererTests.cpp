#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/BlendShapeAnimationBinding.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/RenderNodeQueue.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const int kMeshClassID = 43;

/// Counts the bone-matrix buffers made and deleted.
class PoseBufferDevice : public RecordingGfxDevice
{
public:
    int created = 0;
    int deleted = 0;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        ++created;
        return new GPUSkinPoseBuffer();
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        ++deleted;
        delete buffer;
    }
};

class SkinnedMeshRendererTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        SetGfxDevice(nullptr);
    }
    PoseBufferDevice device;

    /// A one-triangle mesh with the named blend-shape channels (one frame each).
    Mesh* NewMesh(const std::vector<const char*>& channels)
    {
        Mesh* mesh = NewObject<Mesh>(kMeshClassID);
        const Vector3f positions[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
        mesh->SetVertices(positions, 3);
        BlendShapeData shapes;
        for (const char* name : channels)
        {
            const Vector3f deltas[3] = { Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
            BlendShape frame;
            SetBlendShapeVertices(deltas, nullptr, nullptr, shapes.vertices, frame, 3);
            BlendShapeChannel channel;
            InitializeChannel(name, (int)shapes.shapes.size(), 1, channel);
            shapes.shapes.push_back(frame);
            shapes.fullWeights.push_back(100.0f);
            shapes.channels.push_back(channel);
        }
        mesh->SwapBlendShapeData(shapes);
        return mesh;
    }

    SkinnedMeshRenderer& NewRenderer(const char* name = "Body")
    {
        Orvel::GameObject& go = NewGameObject(name);
        AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr);
        return *static_cast<SkinnedMeshRenderer*>(
            go.QueryComponentExactTypeImplementation(ClassTraits_SkinnedMeshRenderer::kClassID));
    }

    static std::vector<SkinnedMeshRenderer*> ActiveList()
    {
        std::vector<SkinnedMeshRenderer*> list;
        for (ListNode<SkinnedMeshRenderer>& node : gActiveSkinnedMeshes)
            list.push_back(node.GetData());
        return list;
    }
};
}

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
    EXPECT_FALSE(r.GetDirtyAABB());
    r.Reset();
    EXPECT_EQ(0, r.GetQuality());
    EXPECT_FALSE(r.GetUpdateWhenOffscreen());
    EXPECT_EQ(Vector3f(0, 0, 0), r.GetStoredLocalAABB().GetExtent());
}

TEST_F(SkinnedMeshRendererTest, WeightsGrowToTheChannelCountAndRefuseOutOfRangeIndices)
{
    SkinnedMeshRenderer& r = NewRenderer();
    r.SetMesh(NewMesh({ "a", "b", "c", "d", "e" }));
    EXPECT_EQ(5u, r.GetCachedBlendShapeCount());
    r.SetBlendShapeWeight(2, 40);
    const float expected[] = { 0, 0, 40, 0, 0 };
    ASSERT_EQ(5u, r.GetBlendShapeWeights().size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], r.GetBlendShapeWeights()[i]);
    {
        LogCapture log;
        r.SetBlendShapeWeight(5, 1);
        EXPECT_EQ(1, log.Count("Array index (5) is out of bounds (size=5)"));
    }
    EXPECT_EQ(5u, r.GetBlendShapeWeights().size());
    EXPECT_EQ(40.0f, r.GetBlendShapeWeight(2));
    EXPECT_EQ(0.0f, r.GetBlendShapeWeight(7));

    const float weights[] = { 0, 0.2f, 0.0001f, 0.00011f, 0 };
    for (int i = 0; i < 5; ++i)
        r.SetBlendShapeWeight(i, weights[i]);
    EXPECT_EQ(4, r.GetValidBlendShapeWeightCount());
    r.SetBlendShapeWeight(1, 0);
    r.SetBlendShapeWeight(3, 0.0001f);
    EXPECT_EQ(0, r.GetValidBlendShapeWeightCount());

    // A deleted mesh clears the cached mesh and channel count.
    r.DidDeleteMesh();
    EXPECT_EQ(nullptr, r.GetCachedMesh());
    EXPECT_EQ(0u, r.GetCachedBlendShapeCount());
    EXPECT_EQ(0.0f, r.GetBlendShapeWeight(2));
}

TEST_F(SkinnedMeshRendererTest, OnlyVisibleEnabledActiveRenderersAreListedInOrderOfEntry)
{
    SkinnedMeshRenderer& a = NewRenderer("A");
    SkinnedMeshRenderer& b = NewRenderer("B");
    SkinnedMeshRenderer& c = NewRenderer("C");
    EXPECT_TRUE(ActiveList().empty());
    c.BecameVisible();
    a.BecameVisible();
    b.BecameVisible();
    EXPECT_TRUE(a.GetNeedsSkinning());
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>{ &c, &a, &b }), ActiveList());

    a.BecameInvisible();
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>{ &c, &b }), ActiveList());
    b.SetEnabled(false);
    b.UpdateVisibleSkinnedMeshQueue(b.IsActive());
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>{ &c }), ActiveList());
    c.GetGameObject().Activate();
    c.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_TRUE(ActiveList().empty());
    a.BecameVisible();
    EXPECT_EQ((std::vector<SkinnedMeshRenderer*>{ &a }), ActiveList());
}

TEST_F(SkinnedMeshRendererTest, DeviceResourcesAreCreatedAtLoadAndReleased)
{
    SkinnedMeshRenderer& r = NewRenderer();
    r.AwakeFromLoad(kDefaultAwakeFromLoad);
    const int created = device.created;
    EXPECT_GE(created, 1);
    r.AwakeFromLoad(kDefaultAwakeFromLoad); // one buffer is enough
    EXPECT_EQ(created, device.created);
    r.UnloadFromGfxDevice();
    EXPECT_EQ(created, device.deleted);
    r.ReloadToGfxDevice();
    EXPECT_EQ(created + 1, device.created);
    r.UnloadFromGfxDevice();
    r.UnloadFromGfxDevice(); // nothing left to release
    EXPECT_EQ(created + 1, device.deleted);
}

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
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, streamed));
    expectSame(streamed);

    dynamic_array<uint8_t> swapped = WriteStreamed<true>(source);
    SkinnedMeshRenderer& swappedRead = NewRenderer("Swapped");
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, swappedRead));
    expectSame(swappedRead);
    dynamic_array<uint8_t> again = WriteStreamed(swappedRead);
    ASSERT_EQ(bytes.size(), again.size());

    TypeTree tree;
    GenerateTypeTree(source, &tree);
    auto readWithTree = [&](const TypeTree& stored, SkinnedMeshRenderer& target) {
        MemoryCacheReader reader(bytes);
        SafeBinaryRead transfer;
        CachedReader& cached = transfer.Init(stored.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
        cached.InitRead(reader, 0, bytes.size());
        TransferObjectRoot(target, transfer);
        cached.End();
    };
    SkinnedMeshRenderer& safe = NewRenderer("Safe");
    readWithTree(tree, safe);
    expectSame(safe);

    TypeTree renamed = tree;
    bool found = false;
    for (TypeTreeIterator child = renamed.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), "m_Mesh") == 0)
        {
            renamed.AssignNameString(child, "m_LodMesh");
            found = true;
        }
    ASSERT_TRUE(found);
    SkinnedMeshRenderer& old = NewRenderer("Old");
    readWithTree(renamed, old);
    EXPECT_EQ(mesh, old.GetMesh());
}

TEST_F(SkinnedMeshRendererTest, BlendShapeBindingMapsNamesToChannels)
{
    BlendshapePropertyBinding binding;
    uint32_t attribute = 1;
    EXPECT_TRUE(binding.GenerateBinding("blendShape.blink", false, &attribute));
    EXPECT_EQ(0x323895DDu, attribute);
    EXPECT_TRUE(binding.GenerateBinding("blendShape.", false, &attribute));
    EXPECT_EQ(0u, attribute);
    EXPECT_FALSE(binding.GenerateBinding("blendShape.blink", true, &attribute));
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", false, &attribute));

    SkinnedMeshRenderer& r = NewRenderer();
    BoundCurve curve;
    uint32_t blink = 0x323895DDu;
    EXPECT_EQ(-1, binding.BindValue(r, &blink, curve)); // no mesh yet
    r.SetMesh(NewMesh({ "smile", "blink" }));
    curve.targetObject = &r;
    EXPECT_EQ(100002, binding.BindValue(r, &blink, curve));
    EXPECT_EQ(1, curve.customBinding);
    uint32_t upper = 0;
    binding.GenerateBinding("blendShape.Blink", false, &upper);
    BoundCurve other;
    EXPECT_EQ(-1, binding.BindValue(r, &upper, other));

    binding.SetFloatValue(curve, 70);
    EXPECT_EQ(70.0f, binding.GetFloatValue(curve));
    EXPECT_EQ(70.0f, r.GetBlendShapeWeight(1));
    EXPECT_EQ(0, binding.GetPPtrValue(curve));

    EXPECT_EQ("m_BlendShapeWeights.Array.data[1]", binding.CurveAttributeToSerializedPath(curve));
    EXPECT_EQ("blendShape.blink", binding.SerializedPropertyPathToCurveAttribute(r, "m_BlendShapeWeights.Array.data[1]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(r, "m_BlendShapeWeights.Array.data[-1]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(r, "m_BlendShapeWeights.Array.data[2]"));
    EXPECT_EQ("", binding.SerializedPropertyPathToCurveAttribute(r, "m_Materials.Array.data[0]"));

    // The test process has no animation module: nothing was registered.
    EXPECT_EQ(nullptr, gBinding);
}

namespace
{
/// A three-vertex mesh skinned to two bones (identity bind poses), every
/// vertex with weights w0, w1 on bones b0, b1.
Mesh* NewSkinnedMesh(Mesh* mesh, float w0, float w1, int b0 = 0, int b1 = 1)
{
    const Vector3f positions[3] = { Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(2, 0, 0) };
    mesh->SetVertices(positions, 3);
    const uint32_t triangle[3] = { 0, 1, 2 };
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    const Matrix4x4f bindPoses[2];
    mesh->SetBindposes(bindPoses, 2);
    BoneInfluence influences[3];
    for (BoneInfluence& b : influences)
    {
        b.weight[0] = w0;
        b.weight[1] = w1;
        b.boneIndex[0] = b0;
        b.boneIndex[1] = b1;
    }
    mesh->SetBoneWeights(influences, 3);
    return mesh;
}

Vector3f SkinnedPosition(RecordingGfxDevice& device, SkinnedMeshRenderer& r, int vertex)
{
    const std::vector<uint8_t>& bytes = device.contents[r.GetSkinnedVertexBuffer()];
    const size_t stride = r.GetCachedMesh()->GetVertexData().GetStream(0).stride;
    Vector3f p;
    std::memcpy(&p, bytes.data() + vertex * stride, sizeof(p));
    return p;
}
}

TEST_F(SkinnedMeshRendererTest, TheFramePassSkinsListedRenderersIntoTheirBuffers)
{
    ScopedJobQueue jobs(2);
    SkinnedMeshRenderer& r = NewRenderer();
    r.SetQuality(4);
    r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(kMeshClassID), 0.4f, 0.6f));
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
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    EXPECT_TRUE(skinned.empty());

    r.BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    ASSERT_EQ(1u, skinned.size());
    EXPECT_EQ(&r, skinned[0]);
    EXPECT_FALSE(r.GetNeedsSkinning());
    ASSERT_NE(nullptr, r.GetSkinnedVertexBuffer());
    r.EndCurrentSkinningInstance();
    const Vector3f p = SkinnedPosition(device, r, 0);
    EXPECT_NEAR(2.6f, p.x, 1e-5f);
    EXPECT_NEAR(5.8f, p.y, 1e-5f);
    EXPECT_NEAR(1.0f, p.z, 1e-5f);

    // A node of kind 2 drawing the skinned buffer.
    RenderNodeQueue queue;
    const int index = r.AddAsRenderNode(queue, -1, -1, -1);
    ASSERT_GE(index, 0);
    EXPECT_EQ(kRendererSkinnedMesh, queue.GetNode((uint32_t)index).rendererType);
    EXPECT_EQ(r.GetSkinnedVertexBuffer(),
              queue.GetData<MeshRenderingData>(queue.GetNode((uint32_t)index).customDataOffset)->overrideVertexBuffer);
    queue.Cleanup();

    // Visible again after the frame's pass: skinned before the node is made.
    bone0.GetComponentTransform().SetPosition(Vector3f(0, 0, 0));
    r.BecameInvisible();
    r.BecameVisible();
    EXPECT_TRUE(r.GetNeedsSkinning());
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

TEST_F(SkinnedMeshRendererTest, InfluencesPastTheBindPosesSkinNothing)
{
    ScopedJobQueue jobs(2);
    SkinnedMeshRenderer& r = NewRenderer();
    r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(kMeshClassID), 0.5f, 0.5f, 0, 2)); // bone index 2 of 2 bind poses
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&r.GetTransform()));
    bones.push_back(PPtr<Transform>(&r.GetTransform()));
    r.SetBones(bones);
    r.BecameVisible();
    LogCapture log;
    dynamic_array<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, &skinned);
    EXPECT_TRUE(skinned.empty());
    EXPECT_EQ(1, log.Count("Bone influences do not match bones."));
    RenderNodeQueue queue;
    EXPECT_EQ(-1, r.AddAsRenderNode(queue, -1, -1, -1));
}

TEST_F(SkinnedMeshRendererTest, BoneBasedBoundsSkipBonesNoVertexUses)
{
    SkinnedMeshRenderer& r = NewRenderer();
    // Two vertices on each of bones 0 and 1 span -1..1; bone 2 moves nothing.
    Mesh* mesh = NewObject<Mesh>(kMeshClassID);
    const Vector3f positions[4] = { Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(-1, -1, -1), Vector3f(1, 1, 1) };
    mesh->SetVertices(positions, 4);
    const Matrix4x4f bindPoses[3];
    mesh->SetBindposes(bindPoses, 3);
    BoneInfluence influences[4];
    for (int i = 0; i < 4; ++i)
    {
        influences[i].weight[0] = 1;
        influences[i].boneIndex[0] = i / 2;
    }
    mesh->SetBoneWeights(influences, 4);
    r.SetMesh(mesh);
    Matrix4x4f poses[3];
    poses[1].m_Data[12] = 10;
    poses[2].m_Data[12] = 100; // unused bone: no effect
    MinMaxAABB box;
    ASSERT_TRUE(r.CalculateBoneBasedBounds(poses, 3, box));
    EXPECT_FLOAT_EQ(-1, box.m_Min.x);
    EXPECT_FLOAT_EQ(11, box.m_Max.x);
    EXPECT_FLOAT_EQ(1, box.m_Max.y);
    EXPECT_TRUE(r.CalculateBoneBasedBounds(poses, 0, box));
    EXPECT_FALSE(box.IsValid());
}

TEST_F(SkinnedMeshRendererTest, TransformInfoFollowsTheRootBone)
{
    // A mesh without skin weights under a scaled root: the root's full matrix.
    SkinnedMeshRenderer& rigid = NewRenderer("Rigid");
    rigid.SetMesh(NewMesh({}));
    rigid.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    rigid.UpdateTransformInfo();
    const TransformInfo& rigidInfo = rigid.GetTransformInfo();
    EXPECT_FLOAT_EQ(2.0f, rigidInfo.worldMatrix.Get(0, 0));
    EXPECT_EQ((uint32_t)kUniformScaleTransform, rigidInfo.transformType);

    // A skinned mesh under a mirrored root: no scale in the matrix, type 4 only.
    SkinnedMeshRenderer& mirrored = NewRenderer("Mirrored");
    mirrored.SetMesh(NewSkinnedMesh(NewObject<Mesh>(kMeshClassID), 0.5f, 0.5f));
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&mirrored.GetTransform()));
    bones.push_back(PPtr<Transform>(&mirrored.GetTransform()));
    mirrored.SetBones(bones);
    mirrored.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    mirrored.UpdateTransformInfo();
    EXPECT_EQ((uint32_t)kOddNegativeScaleTransform, mirrored.GetTransformInfo().transformType);
    EXPECT_FLOAT_EQ(1.0f, std::fabs(mirrored.GetTransformInfo().worldMatrix.Get(0, 0)));
    EXPECT_FLOAT_EQ(1.0f, mirrored.GetTransformInfo().worldMatrix.Get(0, 0));

    // Stored bounds that are not dirty are used as they are, never recomputed.
    SkinnedMeshRenderer& stored = NewRenderer("Stored");
    stored.SetMesh(NewSkinnedMesh(NewObject<Mesh>(kMeshClassID), 0.5f, 0.5f));
    stored.SetBones(bones);
    stored.SetLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(5, 5, 5)));
    stored.UpdateTransformInfo();
    EXPECT_FALSE(stored.GetDirtyAABB());
    EXPECT_EQ(Vector3f(5, 5, 5), stored.GetTransformInfo().localAABB.GetExtent());
    EXPECT_EQ(Vector3f(0, 1, 0), stored.GetTransformInfo().worldAABB.GetCenter());

    // Dirty bounds come from the bones: vertices (0..2, 0..1, 0..1) at the root.
    SkinnedMeshRenderer& fresh = NewRenderer("Fresh");
    fresh.SetMesh(NewSkinnedMesh(NewObject<Mesh>(kMeshClassID), 0.5f, 0.5f));
    dynamic_array<PPtr<Transform> > ownBones;
    ownBones.push_back(PPtr<Transform>(&fresh.GetTransform()));
    ownBones.push_back(PPtr<Transform>(&fresh.GetTransform()));
    fresh.SetBones(ownBones);
    fresh.UpdateTransformInfo();
    EXPECT_FALSE(fresh.GetDirtyAABB());
    EXPECT_EQ(Vector3f(1, 0.5f, 0.5f), fresh.GetStoredLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(1, 0.5f, 0.5f), fresh.GetStoredLocalAABB().GetExtent());
}
