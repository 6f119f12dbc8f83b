#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/BlendShapeAnimationBinding.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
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
