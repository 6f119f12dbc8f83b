/*
 * Exercises the renderer base through a minimal concrete renderer: its defaults, its lightmap
 * indices and the way it is flattened into a RenderNodeQueue. Flattening refreshes a dirty
 * placement, then appends a node that copies the placement and takes references on material data
 * and custom properties, while the per-material records go into the queue's byte buffer. The tests
 * read nodes back by index and follow reference counts until Cleanup drops them. The last test
 * swaps a global probe lookup, which it has to put back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const int kMaterialClassID = 21;

/// A renderer with a material list and a counted transform refresh.
class PlainTestRenderer : public BaseRenderer
{
public:
    PlainTestRenderer() : BaseRenderer(kRendererMesh) {}

    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return (int)materials.size(); }
    PPtr<Orvel::Material> GetMaterial(int index) const override { return materials[index]; }
    // The offset of 10 keeps sub-set indices distinct from material indices, so a node that stored
    // the wrong one would show.
    int GetSubsetIndex(int index) const override { return index + 10; }
    // The dirty flags are left alone here, so when a test finds them cleared, the queueing path
    // did it.
    void UpdateTransformInfo() override
    {
        ++refreshes;
        m_TransformInfo.worldMatrix.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        m_TransformInfo.worldAABB = AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 1.0f, 1.0f));
        m_TransformInfo.transformType = 2;
    }

    std::vector<PPtr<Orvel::Material> > materials;
    int refreshes = 0;
};

class BaseRendererTest : public GameObjectTest
{
};

TEST_F(BaseRendererTest, LightmapIndicesStoreNoneOutsideTheRangeWithAnError)
{
    struct Case
    {
        int value;
        int readBack;
        bool error;
    };
    // 65534 is the largest index kept. Both 65535 and -1 mean none and are accepted silently,
    // while other values outside the range store none and log an error. Values such as 65540
    // matter because cutting them to 16 bits would leave 4, a valid index.
    const Case cases[] = { { 0, 0, false },      { 65534, 65534, false }, { 65535, -1, false }, { -1, -1, false },
                           { 65540, -1, true },  { 70000, -1, true },     { -100, -1, true },   { -2, -1, true } };
    for (const Case& c : cases)
    {
        for (LightmapType type : { kStaticLightmap, kDynamicLightmap })
        {
            PlainTestRenderer renderer;
            // Both flags start cleared so that the check at the end of the loop can tell whether
            // the setter raised one.
            renderer.m_TransformDirty = renderer.m_BoundsDirty = false;
            // The other lightmap type holds 7 first, which exposes a write to the wrong slot. The
            // log recorder is created afterwards, so it covers only the call under test.
            renderer.SetLightmapIndexIntNoDirty(7, type == kStaticLightmap ? kDynamicLightmap : kStaticLightmap);
            LogRecorder log;
            renderer.SetLightmapIndexIntNoDirty(c.value, type);
            EXPECT_EQ(c.readBack, renderer.GetLightmapIndexInt(type)) << c.value;
            EXPECT_EQ(7, renderer.GetLightmapIndexInt(type == kStaticLightmap ? kDynamicLightmap : kStaticLightmap))
                << "the other type stays";
            if (c.error)
            {
                // This one is an ASSERT because the next lines index the first entry.
                ASSERT_EQ(1u, log.entries().size()) << c.value;
                EXPECT_EQ("Lightmap index must be less than 65535", log.entries()[0].text);
                EXPECT_EQ(kLogModeError, log.entries()[0].mode);
            }
            else
            {
                EXPECT_TRUE(log.entries().empty()) << c.value;
            }
            EXPECT_FALSE(renderer.m_TransformDirty || renderer.m_BoundsDirty) << "nothing is marked dirty";
        }
    }
}

TEST_F(BaseRendererTest, DefaultsOfTheRendererBase)
{
    PlainTestRenderer renderer;
    EXPECT_EQ(-1, renderer.GetLightmapIndexInt(kStaticLightmap));
    EXPECT_EQ(-1, renderer.GetLightmapIndexInt(kDynamicLightmap));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), renderer.GetLightmapST(kStaticLightmap));
    EXPECT_EQ(1, renderer.m_CastShadows);
    EXPECT_EQ(1, renderer.m_ReceiveShadows);
    EXPECT_EQ(0x80008000u, renderer.m_SortingKey);
    EXPECT_EQ(-1, renderer.m_LightProbeIndex);
    EXPECT_EQ(kRendererMesh, renderer.GetRendererType());
    // Only the dynamic scale and offset are set. The static one must still read as its default.
    renderer.SetLightmapSTNoDirty(Vector4f(2, 3, 4, 5), kDynamicLightmap);
    EXPECT_EQ(Vector4f(2, 3, 4, 5), renderer.GetLightmapST(kDynamicLightmap));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), renderer.GetLightmapST(kStaticLightmap));
}

TEST_F(BaseRendererTest, NodesCarryMaterialsWithTheDefaultForAMissingOne)
{
    Orvel::Material* first = NewObject<Orvel::Material>(kMaterialClassID);
    Orvel::Material* third = NewObject<Orvel::Material>(kMaterialClassID);
    // This material is destroyed at once to get an instance ID that refers to no object. The ID is
    // read first, as the pointer is dead afterwards.
    Orvel::Material* gone = static_cast<Orvel::Material*>(
        Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const int goneID = gone->GetInstanceID();
    DestroySingleObject(gone);

    PlainTestRenderer renderer;
    renderer.materials = { PPtr<Orvel::Material>(first), PPtr<Orvel::Material>(), PPtr<Orvel::Material>(third) };
    // The middle slot now names the destroyed material. It must draw with the default material,
    // and its neighbours must keep their places.
    renderer.materials[1].SetInstanceID(goneID);

    RenderNodeQueue queue(kMemTempAlloc);
    ASSERT_EQ(0, BaseRenderer::FlattenToRenderQueue(queue, renderer, 5, 6, -1));
    const RenderNodeQueue::Node& node = queue.GetNode(0);
    EXPECT_EQ(3, node.materialCount);
    // Three material records of 16 bytes take 48, and three 4-byte sub-set indices follow them
    // with 12 more.
    EXPECT_EQ(48u + 12u, queue.GetByteSize());
    EXPECT_EQ(0u, node.materialsOffset);
    EXPECT_EQ(48u, node.subsetIndicesOffset);
    RenderNodeQueue::MaterialRecord* records = queue.GetMaterials(0);
    // Each acquire adds a reference that the test has to release at its end. These references also
    // count in the totals checked below.
    SharedMaterialData* defaultData = Orvel::Material::GetDefault()->AcquireSharedMaterialData();
    SharedMaterialData* firstData = first->AcquireSharedMaterialData();
    EXPECT_EQ(firstData, records[0].sharedData);
    EXPECT_EQ(defaultData, records[1].sharedData);
    EXPECT_EQ(-1, records[1].overrideTag);
    EXPECT_NE(defaultData, records[2].sharedData);
    const int heldByNodeAndUs = firstData->GetRefCount();
    EXPECT_EQ(3, heldByNodeAndUs) << "the material, the node and this test";
    const uint32_t* subsets = queue.GetSubsetIndices(0);
    EXPECT_EQ(10u, subsets[0]);
    // Material 2 reports 2 + 10 from the test renderer.
    EXPECT_EQ(12u, subsets[2]);
    EXPECT_EQ(5, node.callerValue1);
    EXPECT_EQ(6, node.callerValue2);
    EXPECT_EQ(-1, node.customDataOffset);
    EXPECT_EQ(nullptr, node.drawCallback);
    EXPECT_EQ(nullptr, node.cleanupCallback);
    EXPECT_EQ(~(uint64_t)0, node.anchorProbeID);
    EXPECT_EQ((uint32_t)kRendererMesh, node.rendererType);
    EXPECT_EQ(&renderer, node.renderer);

    // The next node's records start on the next 16-byte boundary after the
    // three sub-set indices, so each material record is aligned.
    ASSERT_EQ(1, BaseRenderer::FlattenToRenderQueue(queue, renderer, 5, 6, -1));
    // The buffer ended at 60, which rounds up to 64, and 48 bytes of records put the indices at
    // 112. The node reference taken earlier is not used from here on, since adding the second node
    // grows the array and may move it.
    EXPECT_EQ(64u, queue.GetNode(1).materialsOffset);
    EXPECT_EQ(112u, queue.GetNode(1).subsetIndicesOffset);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(queue.GetMaterials(1)) % alignof(RenderNodeQueue::MaterialRecord));
    EXPECT_EQ(firstData, queue.GetMaterials(1)[0].sharedData);
    EXPECT_EQ(12u, queue.GetSubsetIndices(1)[2]);
    EXPECT_EQ(4, firstData->GetRefCount()) << "the material, both nodes and this test";

    queue.Cleanup();
    // Of the four references the two nodes held two, leaving the material's and the test's.
    EXPECT_EQ(2, firstData->GetRefCount()) << "the nodes' references are dropped";
    firstData->Release();
    defaultData->Release();
}

TEST_F(BaseRendererTest, NodeFlagsFollowBatchingAndShadowModes)
{
    struct Case
    {
        uint8_t castShadows;
        uint8_t receiveShadows;
        uint8_t flags;
    };
    // Of the cast modes tried, only 2 sets a flag: 0, 1 and 3 leave it clear. The receive flag
    // follows its own field whatever the cast mode is.
    const Case cases[] = { { 1, 1, RenderNodeQueue::kNodeReceiveShadows },
                           { 2, 1, RenderNodeQueue::kNodeCastShadowsMode2 | RenderNodeQueue::kNodeReceiveShadows },
                           { 3, 1, RenderNodeQueue::kNodeReceiveShadows },
                           { 2, 0, RenderNodeQueue::kNodeCastShadowsMode2 },
                           { 0, 0, 0 } };
    RenderNodeQueue queue;
    for (const Case& c : cases)
    {
        PlainTestRenderer renderer;
        renderer.m_CastShadows = c.castShadows;
        renderer.m_ReceiveShadows = c.receiveShadows;
        // The queue is shared by the cases and keeps growing, so the node is found by the returned
        // index.
        const int index = BaseRenderer::FlattenToRenderQueue(queue, renderer, 0, 0, -1);
        EXPECT_EQ(c.flags, queue.GetNode(index).flags) << (int)c.castShadows << " " << (int)c.receiveShadows;
    }
}

TEST_F(BaseRendererTest, NodesHoldOneReferenceOnTheCustomProperties)
{
    RenderNodeQueue queue;
    PlainTestRenderer without;
    BaseRenderer::FlattenToRenderQueue(queue, without, 0, 0, -1);
    // A renderer without a sheet gives hash 0 and a null pointer.
    EXPECT_EQ(0u, queue.GetNode(0).customPropertiesHash);
    EXPECT_EQ(nullptr, queue.GetNode(0).customProperties);

    PlainTestRenderer with;
    with.m_CustomProperties = ORVEL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    with.m_CustomProperties->SetVector(Lumora::FastPropertyName("_Tint").index, Vector4f(1, 2, 3, 4));
    // The hash is computed before queueing because the node copies it. The sheet starts with the
    // renderer's single reference, and the node's makes two.
    const uint32_t hash = with.m_CustomProperties->ComputeHash();
    EXPECT_EQ(1, BaseRenderer::FlattenToRenderQueue(queue, with, 0, 0, -1));
    EXPECT_EQ(hash, queue.GetNode(1).customPropertiesHash);
    EXPECT_EQ(with.m_CustomProperties, queue.GetNode(1).customProperties);
    EXPECT_EQ(2, with.m_CustomProperties->GetRefCount());
    queue.Cleanup();
    EXPECT_EQ(1, with.m_CustomProperties->GetRefCount());
    with.m_CustomProperties->Release();
}

TEST_F(BaseRendererTest, DirtyBoundsAreRefreshedBeforeTheNodeCopiesThem)
{
    PlainTestRenderer renderer;
    // Only the bounds are dirty, which shows that one of the two flags is enough to trigger the
    // refresh and that both are clear afterwards.
    renderer.m_TransformDirty = false;
    renderer.m_BoundsDirty = true;
    RenderNodeQueue queue;
    BaseRenderer::FlattenToRenderQueue(queue, renderer, 0, 0, -1);
    EXPECT_EQ(1, renderer.refreshes);
    EXPECT_FALSE(renderer.m_TransformDirty || renderer.m_BoundsDirty);
    const RenderNodeQueue::Node& node = queue.GetNode(0);
    EXPECT_EQ(Vector3f(1, 2, 3), node.worldMatrix.GetPosition());
    EXPECT_EQ(Vector3f(1, 2, 3), node.worldAABB.GetCenter());
    EXPECT_EQ(2u, node.transformType);

    BaseRenderer::FlattenToRenderQueue(queue, renderer, 0, 0, -1);
    EXPECT_EQ(1, renderer.refreshes) << "clean placement is not recomputed";
}

TEST_F(BaseRendererTest, TheNodeArrayDoublesFromOneAndTheIndexIsThePosition)
{
    RenderNodeQueue queue;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        PlainTestRenderer renderer;
        // Each renderer dies at the end of its pass while its node stays queued, so only values
        // copied into the node may be read later. The first caller value tags the node with its
        // position.
        EXPECT_EQ(i, renderer.AddAsRenderNode(queue, i, 0, -1));
        capacities.push_back(queue.GetNodeCapacity());
    }
    EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 4, 4, 8 }), capacities);
    EXPECT_EQ(5u, queue.GetNodeCount());
    // The tags must survive the growth steps from 1 to 2, 4 and 8 nodes.
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ((int)i, queue.GetNode(i).callerValue1);
}

TEST_F(BaseRendererTest, TheByteBufferGrowsToTwiceItsCapacityOrTheNeed)
{
    RenderNodeQueue queue;
    EXPECT_EQ(0u, queue.ReserveBytes(10));
    EXPECT_EQ(10u, queue.GetByteCapacity());
    // The first 10 bytes round up to 16, and 4 more end at 20. That is both the need and twice the
    // old capacity of 10.
    EXPECT_EQ(16u, queue.ReserveBytes(4)) << "each reservation starts on a 16-byte boundary";
    EXPECT_EQ(20u, queue.GetByteCapacity());
    EXPECT_EQ(20u, queue.GetByteSize());
    // The reservation starts at 32 and ends at 132. Twice the capacity would be only 40, so the
    // need decides.
    EXPECT_EQ(32u, queue.ReserveBytes(100));
    EXPECT_EQ(132u, queue.GetByteCapacity());
    // 132 rounds up to 144 and the end is 152. Doubling gives 264, which is more, so this time
    // doubling decides.
    EXPECT_EQ(144u, queue.ReserveBytes(8)) << "past the capacity: twice it";
    EXPECT_EQ(264u, queue.GetByteCapacity());
}
}

namespace
{
// The lookup is a plain function pointer and can carry no state, so the anchor it receives is
// recorded in a global.
Transform* g_AnchorSeen = nullptr;
bool AnchorOnSlotSeven(Transform* anchor, const AABB&, uint64_t& probeSlot, int32_t& probeImportance)
{
    g_AnchorSeen = anchor;
    probeSlot = 7;
    probeImportance = 2;
    return true;
}
// Neither output is written here, so the "none" values the test expects in the node must come from
// the calling side.
bool NoProbeOnAnchor(Transform* anchor, const AABB&, uint64_t&, int32_t&)
{
    g_AnchorSeen = anchor;
    return false;
}
}

TEST_F(BaseRendererTest, TheNodesAnchorProbeComesFromTheInstalledLookup)
{
    // The installed lookup is global, so the previous one is saved here and restored at the end.
    // The checks in the loop are EXPECTs, which let a failing case still reach the restore.
    FindProbeFromAnchorFunc* previous = GetFindProbeFromAnchorFunc();
    Orvel::GameObject& anchorObject = NewGameObject("Anchor");
    Transform* anchor = &anchorObject.GetComponentTransform();
    struct Case
    {
        const char* name;
        FindProbeFromAnchorFunc* lookup;
        uint64_t slot;
        int32_t importance;
    };
    const Case cases[] = {
        {"no lookup installed: no anchor probe", nullptr, ~(uint64_t)0, -1},
        {"the lookup finds no probe", &NoProbeOnAnchor, ~(uint64_t)0, -1},
        {"the lookup finds a probe", &AnchorOnSlotSeven, 7, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetFindProbeFromAnchorFunc(c.lookup);
        // Cleared for each case, so that an anchor recorded by an earlier case cannot pass for a
        // call in this one.
        g_AnchorSeen = nullptr;
        PlainTestRenderer renderer;
        renderer.SetProbeAnchor(PPtr<Transform>(anchor));
        RenderNodeQueue queue(kMemTempAlloc);
        BaseRenderer::FlattenToRenderQueue(queue, renderer, 0, 0, -1);
        EXPECT_EQ(c.slot, queue.GetNode(0).anchorProbeID);
        EXPECT_EQ(c.importance, queue.GetNode(0).anchorProbeIndex);
        // With no lookup installed nothing records an anchor, so null is expected. Otherwise the
        // lookup must have received the renderer's own probe anchor, even when it finds no probe.
        EXPECT_EQ(c.lookup != nullptr ? anchor : nullptr, g_AnchorSeen);
    }
    SetFindProbeFromAnchorFunc(previous);
}
