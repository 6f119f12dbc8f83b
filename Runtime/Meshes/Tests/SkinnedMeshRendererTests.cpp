#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/AnimatorSkinMatricesHook.h"
#include "Runtime/Meshes/BlendShapeAnimationBinding.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{

/// Counts the bone-matrix buffers made and deleted, and records the skinning
/// the device is asked to do.
class PoseBufferDevice : public RecordingGfxDevice
{
public:
    explicit PoseBufferDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLCore) : RecordingGfxDevice(renderer) {}
    int created = 0;
    int deleted = 0;
    /// "create" and "delete" per pose buffer, in order.
    std::vector<std::string> poseEvents;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        ++created;
        poseEvents.push_back("create");
        return new GPUSkinPoseBuffer();
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        ++deleted;
        poseEvents.push_back("delete");
        delete buffer;
    }

    /// Per ScheduleGeometryJobsInternal call, the target buffer of each instruction.
    std::vector<std::vector<GfxBuffer*> > schedules;
    void ScheduleGeometryJobsInternal(GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                                      uint32_t count) override
    {
        std::vector<GfxBuffer*> buffers;
        for (uint32_t i = 0; i < count; ++i)
            buffers.push_back(instructions[i].vertexBuffer);
        schedules.push_back(buffers);
        RecordingGfxDevice::ScheduleGeometryJobsInternal(function, instructions, count);
    }
    /// Device skinning: the pose uploads (bone counts) and the skinned targets.
    std::vector<int> poseUploads;
    std::vector<GfxBuffer*> deviceSkinned;
    std::vector<bool> lastFlags;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int boneCount) override
    {
        poseUploads.push_back(boneCount);
    }
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* influences, GPUSkinPoseBuffer* poses,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                   bool lastThisFrame) override
    {
        deviceSkinned.push_back(destination);
        lastFlags.push_back(lastThisFrame);
        DeviceSkinning call;
        call.source = source;
        call.influences = influences;
        call.poses = poses;
        call.vertexCount = vertexCount;
        call.bonesPerVertex = bonesPerVertex;
        call.channelMask = channelMask;
        skinningCalls.push_back(call);
    }
    struct DeviceSkinning
    {
        VertexStreamSource source;
        GfxBuffer* influences;
        GPUSkinPoseBuffer* poses;
        int vertexCount;
        int bonesPerVertex;
        uint32_t channelMask;
    };
    std::vector<DeviceSkinning> skinningCalls;
    /// "put" per geometry-job fence put, "update" per buffer reallocation, in order.
    std::vector<std::string> bufferEvents;
    void PutGeometryJobFence(UniqueSmallID fence) override
    {
        bufferEvents.push_back("put");
        RecordingGfxDevice::PutGeometryJobFence(fence);
    }
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override
    {
        bufferEvents.push_back("update");
        RecordingGfxDevice::UpdateBuffer(buffer, mode, label, size, data, flags);
    }
    bool failMaps = false;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        return failMaps ? nullptr : RecordingGfxDevice::BeginBufferWrite(buffer, offset, size);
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
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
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
    EXPECT_EQ(reinterpret_cast<void*>(1), curve.targetPtr);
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
    r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.5f, 0.5f, 0, 2)); // bone index 2 of 2 bind poses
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
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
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
    mirrored.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.5f, 0.5f));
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
    stored.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.5f, 0.5f));
    stored.SetBones(bones);
    stored.SetLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(5, 5, 5)));
    stored.UpdateTransformInfo();
    EXPECT_FALSE(stored.GetDirtyAABB());
    EXPECT_EQ(Vector3f(5, 5, 5), stored.GetTransformInfo().localAABB.GetExtent());
    EXPECT_EQ(Vector3f(0, 1, 0), stored.GetTransformInfo().worldAABB.GetCenter());

    // Dirty bounds come from the bones: vertices (0..2, 0..1, 0..1) at the root.
    SkinnedMeshRenderer& fresh = NewRenderer("Fresh");
    fresh.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.5f, 0.5f));
    dynamic_array<PPtr<Transform> > ownBones;
    ownBones.push_back(PPtr<Transform>(&fresh.GetTransform()));
    ownBones.push_back(PPtr<Transform>(&fresh.GetTransform()));
    fresh.SetBones(ownBones);
    fresh.UpdateTransformInfo();
    EXPECT_FALSE(fresh.GetDirtyAABB());
    EXPECT_EQ(Vector3f(1, 0.5f, 0.5f), fresh.GetStoredLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(1, 0.5f, 0.5f), fresh.GetStoredLocalAABB().GetExtent());
}

// ---------------------------------------------------------------------------
// Animator-driven bones

namespace
{
const int kAnimatorClassID = 95;

/// The animation module as skinning sees it: a skeleton of path hashes, the
/// hashes asked for, and one pose fence per animator.
class FakeAnimation : public IAnimation
{
public:
    std::map<uint32_t, uint16_t> skeleton;
    std::vector<std::vector<uint32_t> > requests;
    std::map<Orvel::Component*, JobFence> fences;

    bool PathHashesToIndices(Orvel::Component&, const uint32_t* hashes, size_t count, uint16_t* indices) override
    {
        requests.emplace_back(hashes, hashes + count);
        for (size_t i = 0; i < count; ++i)
        {
            std::map<uint32_t, uint16_t>::const_iterator found = skeleton.find(hashes[i]);
            if (found == skeleton.end())
                return false;
            indices[i] = found->second;
        }
        return true;
    }
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvel::Component* animator) override
    {
        return fences[animator];
    }
};

/// The fake skeleton pose: node i translated by kNodeOffsets[i].
const Vector3f kNodeOffsets[4] = { Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 8, 0), Vector3f(0, 0, 16) };
std::mutex gRunsMutex;
/// In order: the bone count of every matrix task run, -1 for a pose write.
std::vector<int> gRuns;

void LogRun(int value)
{
    std::lock_guard<std::mutex> lock(gRunsMutex);
    gRuns.push_back(value);
}

void FakeSkinMatrices(CalculateSkinMatricesTask* task)
{
    for (int k = 0; k < task->boneCount; ++k)
    {
        Matrix4x4f m;
        m.SetTranslate(kNodeOffsets[task->skeletonIndices[k] % 4]);
        if (!task->useGlobalPoses && task->sharedMeshData != nullptr)
            MultiplyMatrices4x4(&m, &task->sharedMeshData->m_BindPose[k], &task->outMatrices[k]);
        else
            task->outMatrices[k] = m;
    }
    LogRun(task->boneCount);
    if (task->sharedMeshData != nullptr)
        task->sharedMeshData->Release();
    ORVEL_FREE(kMemTempJobAlloc, task);
}

void WritePose(void*)
{
    LogRun(-1);
}

/// Installs the fake module and matrix function for one test.
struct ScopedAnimationModule
{
    FakeAnimation animation;
    IAnimation* previous;
    ScopedAnimationModule() : previous(GetIAnimation())
    {
        SetIAnimation(&animation);
        gCalculateAnimatorSkinMatricesFunc = &FakeSkinMatrices;
        gRuns.clear();
    }
    ~ScopedAnimationModule()
    {
        SetIAnimation(previous);
        gCalculateAnimatorSkinMatricesFunc = nullptr;
    }
};

/// Finishes the renderer's pending jobs (before the job queue goes away).
void Settle(SkinnedMeshRenderer& r)
{
    r.EndCurrentSkinningInstance();
    r.GetOptBonesWritable();
}

void SetHashes(Mesh* mesh, std::initializer_list<uint32_t> hashes)
{
    mesh->GetBoneNameHashes().assign(hashes.begin(), hashes.end());
}

Orvel::GameObject& Child(Orvel::GameObject& child, Orvel::GameObject& parent)
{
    child.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepLocalPose);
    return child;
}

SkinnedMeshRenderer& AddRenderer(Orvel::GameObject& go)
{
    return *static_cast<SkinnedMeshRenderer*>(
        AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr));
}
}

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

// ---------------------------------------------------------------------------
// Where skinning runs

namespace
{
void AddBlendShapeChannel(Mesh* mesh)
{
    BlendShapeData shapes;
    const Vector3f deltas[3] = { Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    BlendShape frame;
    SetBlendShapeVertices(deltas, nullptr, nullptr, shapes.vertices, frame, 3);
    BlendShapeChannel channel;
    InitializeChannel("lift", 0, 1, channel);
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    shapes.channels.push_back(channel);
    mesh->SwapBlendShapeData(shapes);
}

/// Device skinning allowed by the player setting and the capabilities.
struct ScopedDeviceSkinning
{
    PlayerSettings settings;
    PlayerSettings* previous;
    bool hadCapability;
    int32_t hadBoneLimit;
    explicit ScopedDeviceSkinning(int32_t boneLimit = 1024)
        : previous(GetPlayerSettingsPtr()), hadCapability(GetGraphicsCaps().hasGPUSkinning),
          hadBoneLimit(GetGraphicsCaps().maxGPUSkinningBones)
    {
        settings.gpuSkinning = true;
        SetPlayerSettingsPtr(&settings);
        GetGraphicsCaps().hasGPUSkinning = true;
        GetGraphicsCaps().maxGPUSkinningBones = boneLimit;
    }
    ~ScopedDeviceSkinning()
    {
        SetPlayerSettingsPtr(previous);
        GetGraphicsCaps().hasGPUSkinning = hadCapability;
        GetGraphicsCaps().maxGPUSkinningBones = hadBoneLimit;
    }
};

void SetOwnBones(SkinnedMeshRenderer& r, int count)
{
    dynamic_array<PPtr<Transform> > bones;
    for (int i = 0; i < count; ++i)
        bones.push_back(PPtr<Transform>(&r.GetTransform()));
    r.SetBones(bones);
}
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsDecideBetweenDeviceAndCPUSkinning)
{
    ScopedJobQueue jobs(2);
    ScopedDeviceSkinning allowed;
    SkinnedMeshRenderer& a = NewRenderer("A");
    SkinnedMeshRenderer& b = NewRenderer("B");
    for (SkinnedMeshRenderer* r : { &a, &b })
    {
        Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
        AddBlendShapeChannel(mesh);
        r->SetMesh(mesh);
        SetOwnBones(*r, 2);
        r->ReloadToGfxDevice();
    }
    b.BecameVisible();
    a.BecameVisible();

    // Weights at or below 0.0001: the device skins both, the last one flagged.
    a.SetBlendShapeWeight(0, 0.0001f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    EXPECT_EQ(std::vector<GfxBuffer*>({ b.GetSkinnedVertexBuffer(), a.GetSkinnedVertexBuffer() }),
              device.deviceSkinned);
    EXPECT_EQ(std::vector<bool>({ false, true }), device.lastFlags);
    EXPECT_EQ(std::vector<int>({ 2, 2 }), device.poseUploads);
    EXPECT_EQ((GfxBufferMode)3, a.GetSkinnedVertexBuffer()->GetMode());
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
    EXPECT_EQ(2u, device.deviceSkinned.size());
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
    const struct
    {
        int32_t limit;
        bool onTheDevice;
    } cases[] = { { 1, false }, { 0, false }, { 2, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        ScopedDeviceSkinning allowed(c.limit);
        SkinnedMeshRenderer& r = NewRenderer();
        r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
        SetOwnBones(r, 2);
        r.ReloadToGfxDevice();
        r.BecameVisible();
        const size_t deviceSkinned = device.deviceSkinned.size(), schedules = device.schedules.size();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
        EXPECT_EQ(c.onTheDevice ? 1u : 0u, device.deviceSkinned.size() - deviceSkinned);
        EXPECT_EQ(c.onTheDevice ? 0u : 1u, device.schedules.size() - schedules);
        EXPECT_EQ(c.onTheDevice ? (GfxBufferMode)3 : (GfxBufferMode)1, r.GetSkinnedVertexBuffer()->GetMode());
        if (!c.onTheDevice)
            Settle(r);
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
    for (const bool uvsFirst : { false, true })
    {
        SCOPED_TRACE(uvsFirst);
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        const Vector3f positions[3] = { Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(2, 0, 0) };
        const Vector2f uvs[3] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1) };
        if (uvsFirst)
        {
            mesh->SetVertices(positions, 3);
            mesh->SetUv(0, uvs, 3);
        }
        NewSkinnedMesh(mesh, 0.4f, 0.6f);
        if (!uvsFirst)
            mesh->SetUv(0, uvs, 3);
        ASSERT_EQ(uvsFirst, (mesh->GetVertexData().GetStream(0).channelMask & (1u << kShaderChannelTexCoord0)) != 0)
            << "a mesh that had its skin first keeps its texture coordinates in the second stream";
        SkinnedMeshRenderer& r = NewRenderer();
        r.SetMesh(mesh);
        SetOwnBones(r, 2);
        r.ReloadToGfxDevice();
        r.BecameVisible();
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

TEST_F(SkinnedMeshRendererTest, DeviceSkinningReadsTheFirstStreamAndTheInfluenceBuffer)
{
    ScopedJobQueue jobs(2);
    ScopedDeviceSkinning allowed;
    SkinnedMeshRenderer& r = NewRenderer();
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
    r.SetMesh(mesh);
    SetOwnBones(r, 2);
    r.SetQuality(2);
    r.ReloadToGfxDevice();
    r.BecameVisible();

    GfxDeviceStats& stats = device.GetFrameStats();
    stats.BeginFrameStats();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    ASSERT_EQ(1u, device.skinningCalls.size());
    const PoseBufferDevice::DeviceSkinning& call = device.skinningCalls[0];
    const StreamInfo& stream = mesh->GetVertexData().GetStream(0);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, stream.channelMask));
    EXPECT_EQ(buffers.vertexBuffers[0].buffer, call.source.buffer);
    EXPECT_EQ(stream.stride, call.source.stride);
    EXPECT_EQ(stream.channelMask, call.channelMask);
    EXPECT_EQ(3, call.vertexCount);
    EXPECT_EQ(2, call.bonesPerVertex);
    EXPECT_NE(nullptr, call.poses);
    ASSERT_NE(nullptr, call.influences);
    EXPECT_EQ(mesh->QueryGpuSkinSourceBuffer(2), call.influences) << "the mesh keeps the buffer";
    EXPECT_EQ(r.GetSkinnedVertexBuffer(), device.deviceSkinned[0]);
    EXPECT_EQ(1u, stats.GetDeviceSkinnedMeshes());
    EXPECT_EQ(3u, stats.GetDeviceSkinnedVertices());

    // Outside a frame nothing is counted.
    stats.EndClientFrameStats();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    EXPECT_EQ(2u, device.skinningCalls.size());
    EXPECT_EQ(1u, stats.GetDeviceSkinnedMeshes());
    r.UnloadFromGfxDevice();
}

TEST_F(SkinnedMeshRendererTest, InfluenceBuffersAreMadeOncePerFormAndDroppedWithTheSkinCache)
{
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.25f, 0.5f, 1, 0);
    EXPECT_EQ(nullptr, mesh->QueryGpuSkinSourceBuffer(3)) << "no 3-bone form";
    const struct
    {
        int bones;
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
        for (const RecordingGfxDevice::Upload& u : device.uploads)
            if (u.buffer == buffer)
                upload = &u;
        ASSERT_NE(nullptr, upload);
        ASSERT_EQ(3 * form.elementSize, upload->size);
        ASSERT_EQ(upload->size, upload->words.size() * 4);
        EXPECT_EQ(0, std::memcmp(upload->words.data(), mesh->GetSkinInfluence(form.bones), upload->size));
        made.push_back(buffer);
    }
    // The two-bone form renormalises the first two weights.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    EXPECT_NEAR(1.0f / 3.0f, two[0].weight[0], 1e-6f);
    EXPECT_EQ(1, two[0].boneIndex[0]);

    const int deletes = device.CountCalls("DeleteBuffer");
    mesh->ClearSkinCache();
    EXPECT_EQ(deletes + 3, device.CountCalls("DeleteBuffer"));
    EXPECT_NE(nullptr, mesh->QueryGpuSkinSourceBuffer(4)) << "made again from current data";

    // Without skin there is nothing to upload.
    Mesh* plain = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    const Vector3f positions[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    plain->SetVertices(positions, 3);
    EXPECT_EQ(nullptr, plain->QueryGpuSkinSourceBuffer(4));
}

TEST_F(SkinnedMeshRendererTest, ADeviceResetUnloadsEveryRendererBeforeReloadingAny)
{
    ScopedJobQueue jobs(2);
    SkinnedMeshRenderer& a = NewRenderer("A");
    SkinnedMeshRenderer& b = NewRenderer("B");
    a.AwakeFromLoad(kDefaultAwakeFromLoad);
    b.AwakeFromLoad(kDefaultAwakeFromLoad);
    a.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
    SetOwnBones(a, 2);
    ASSERT_TRUE(a.SkinMeshImmediate());
    Settle(a);
    ASSERT_NE(nullptr, a.GetSkinnedVertexBuffer());
    device.poseEvents.clear();

    RecreateSkinnedMeshResources();
    EXPECT_EQ(std::vector<std::string>({ "delete", "delete", "create", "create" }), device.poseEvents);
    EXPECT_EQ(nullptr, a.GetSkinnedVertexBuffer()) << "made again when next skinned";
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
    SkinnedMeshRenderer& shown = NewRenderer("Shown");
    shown.AwakeFromLoad(kDefaultAwakeFromLoad);
    shown.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
    SetOwnBones(shown, 2);
    ASSERT_TRUE(shown.SkinMeshImmediate());
    Settle(shown);
    ASSERT_NE(nullptr, shown.GetSkinnedVertexBuffer());
    SkinnedMeshRenderer& hidden = NewRenderer("Hidden");
    hidden.AwakeFromLoad(kDefaultAwakeFromLoad);
    hidden.SetEnabled(false);
    hidden.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    const int bufferDeletes = device.CountCalls("DeleteBuffer");
    const int created = device.created, deleted = device.deleted;

    RecreateSkinnedMeshResources();
    EXPECT_EQ(bufferDeletes + 1, device.CountCalls("DeleteBuffer")) << "the skinned vertex buffer is released";
    EXPECT_EQ(nullptr, shown.GetSkinnedVertexBuffer());
    EXPECT_EQ(deleted + 2, device.deleted) << "both pose buffers, the inactive renderer's too";
    EXPECT_EQ(created + 2, device.created) << "and both made again";
    shown.UnloadFromGfxDevice();
    hidden.UnloadFromGfxDevice();
    EXPECT_EQ(device.created, device.deleted) << "no pose buffer left behind";
}

TEST_F(SkinnedMeshRendererTest, TheLegacyDeviceGetsBufferMode2AndLayoutChangesReallocate)
{
    ScopedJobQueue jobs(2);
    PoseBufferDevice legacy(kGfxRendererOpenGL);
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
    legacy.bufferEvents.clear();
    ASSERT_TRUE(r.SkinMeshImmediate());
    EXPECT_EQ(std::vector<std::string>({ "put", "update" }), legacy.bufferEvents);
    EXPECT_EQ(buffer, r.GetSkinnedVertexBuffer());
    const size_t wider = mesh->GetVertexData().GetStream(0).stride;
    EXPECT_GT(wider, stride);
    EXPECT_EQ(3 * wider, (size_t)buffer->GetBufferSize());
    Settle(r);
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
    ScopedPhysicsModule() : previous(GetIPhysics()) { SetIPhysics(&physics); }
    ~ScopedPhysicsModule() { SetIPhysics(previous); }
};
}

TEST_F(SkinnedMeshRendererTest, ClothRenderersSkinInTheirOwnPassAndTakeTheClothBounds)
{
    ScopedJobQueue jobs(2);
    ScopedDeviceSkinning allowed;
    ScopedPhysicsModule module;
    SkinnedMeshRenderer& r = NewRenderer();
    Mesh* mesh = NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f);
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
    ASSERT_EQ(1u, skinned.size());
    ASSERT_EQ(1u, module.physics.handOvers.size());
    const FakePhysics::HandOver& handOver = module.physics.handOvers[0];
    const VertexData& vertices = mesh->GetVertexData();
    uint8_t* skinnedBytes = const_cast<uint8_t*>(r.GetSkinnedVertices().data());
    EXPECT_EQ(&cloth, handOver.cloth);
    EXPECT_EQ(skinnedBytes, handOver.vertices);
    EXPECT_EQ(skinnedBytes + vertices.GetChannel(kShaderChannelNormal).offset, handOver.normals);
    EXPECT_EQ(nullptr, handOver.tangents);
    EXPECT_EQ((size_t)vertices.GetStream(0).stride, handOver.stride);
    EXPECT_FALSE(handOver.readBack);
    Vector3f p;
    std::memcpy(&p, skinnedBytes, sizeof(p));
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
    const std::vector<uint8_t> before = uploaded;
    std::memset(skinnedBytes, 0, r.GetSkinnedVertices().size());
    module.physics.clothBounds = AABB(Vector3f(20, 0, 0), Vector3f(1, 1, 1));
    SkinnedMeshRenderer::UploadCloths(skinned);
    EXPECT_EQ(before, device.contents[r.GetSkinnedVertexBuffer()]);
    EXPECT_EQ(Vector3f(20, 0, 0), r.GetStoredLocalAABB().GetCenter());
    device.failMaps = false;

    // Re-feeding the cloth reads back at once.
    r.UpdateClothData();
    ASSERT_EQ(2u, module.physics.handOvers.size());
    EXPECT_TRUE(module.physics.handOvers[1].readBack);
    r.SetCloth(nullptr);
    Settle(r);
}

// ---------------------------------------------------------------------------
// Baking

TEST_F(SkinnedMeshRendererTest, BakeMeshWritesTheRenderersSpaceAndBoneBounds)
{
    Orvel::GameObject& parent = NewGameObject("Parent");
    parent.GetComponentTransform().SetLocalScale(Vector3f(2, 2, 2));
    SkinnedMeshRenderer& r = AddRenderer(Child(NewGameObject("Body"), parent));
    Orvel::GameObject& bone0 = Child(NewGameObject("Bone0"), parent);
    Orvel::GameObject& bone1 = Child(NewGameObject("Bone1"), parent);
    bone0.GetComponentTransform().SetLocalPosition(Vector3f(2, 0, 0));
    bone1.GetComponentTransform().SetLocalPosition(Vector3f(0, 4, 0));
    r.SetMesh(NewSkinnedMesh(NewObject<Mesh>(ClassTraits_Mesh::kClassID), 0.4f, 0.6f));
    r.SetQuality(4);
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(&bone0.GetComponentTransform()));
    bones.push_back(PPtr<Transform>(&bone1.GetComponentTransform()));
    r.SetBones(bones);
    r.SetRootBone(PPtr<Transform>(&bone0.GetComponentTransform()));

    Mesh* target = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    r.BakeMesh(*target);
    EXPECT_EQ(bone0.GetComponentTransform().GetInstanceID(), r.GetRootBone().GetInstanceID());
    EXPECT_FALSE(target->HasSkinWeights());
    ASSERT_EQ(3u, target->GetVertexData().GetVertexCount());
    EXPECT_EQ(1u, target->GetSubMeshCount());
    // Bones at (4, 0, 0) and (0, 8, 0), both scaled by 2, weighted 0.4 and
    // 0.6; the renderer's own space (at the origin, its scale not undone).
    Vector3f positions[3];
    target->ExtractVertexArray(positions);
    EXPECT_NEAR(3.6f, positions[0].x, 1e-5f);
    EXPECT_NEAR(6.8f, positions[0].y, 1e-5f);
    EXPECT_NEAR(2.0f, positions[0].z, 1e-5f);
    // Each bone's box (0..2, 0..1, 0..1) under its pose: x 0..8, y 0..10, z 0..2.
    EXPECT_EQ(Vector3f(4, 5, 1), target->GetLocalAABB().GetCenter());
    EXPECT_EQ(Vector3f(4, 5, 1), target->GetLocalAABB().GetExtent());

    // The source itself as the target: no skin left, positions baked.
    Mesh* source = r.GetCachedMesh();
    r.BakeMesh(*source);
    EXPECT_FALSE(source->HasSkinWeights());
    source->ExtractVertexArray(positions);
    EXPECT_NEAR(3.6f, positions[0].x, 1e-5f);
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
