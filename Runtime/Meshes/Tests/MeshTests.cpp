/*
 * Checks how a Mesh behaves over its life: a new mesh, clearing, bounds, sharing of its payload,
 * deletion notices and instancing for an owner. The fixture registers RecordDelete once for the
 * suite and empties the three global containers before each test, so a test sets up its own users
 * and then reads the recorded calls. Fill writes vertex and index bytes straight into the shared
 * data, which gives the tests known numbers to check bounds and copies against. The last test uses
 * a counting renderer to watch the separate list of intermediate users.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
const int kMeshFilterClassID = 33;
const uint32_t kPositionBit = 1u << kShaderChannelVertex;
const uint32_t kMeshNormalBit = 1u << kShaderChannelNormal;

/// Users that hear of the mesh's deletion: each has its node; some unlink themselves.
std::map<void*, ListNode<Object>*> gUserNodes;
// A receiver without an entry counts as false, because operator[] inserts a value-initialised
// bool. A receiver set to true must also have a node in gUserNodes, since the handler dereferences
// that node without a check.
std::map<void*, bool> gUnlinkInHandler;
std::vector<void*> gDeleteCalls;

// Runs while the mesh is still sending its deletion message, so the optional unlink changes the
// user list in the middle of the walk. The call is recorded first, so the order of gDeleteCalls is
// the order of delivery.
void RecordDelete(void* receiver, int, MessageData& data)
{
    gDeleteCalls.push_back(receiver);
    EXPECT_NE(nullptr, data.GetData<Mesh>());
    if (gUnlinkInHandler[receiver])
        gUserNodes[receiver]->RemoveFromList();
}

class MeshTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        // The handler is registered for the class ID that the user objects are created with.
        // TearDownTestSuite rebuilds the tables without this callback, so the registration ends
        // with the suite.
        RebuildMessageTables(
            []() { Orvel::GameObject::RegisterMessageHandler(kMeshFilterClassID, kDidDeleteMesh, &RecordDelete, ClassTraits_Mesh::kClassID); });
    }
    static void TearDownTestSuite() { RebuildMessageTables(nullptr); }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        gUserNodes.clear();
        gUnlinkInHandler.clear();
        gDeleteCalls.clear();
    }

    Mesh* NewMesh() { return NewObject<Mesh>(ClassTraits_Mesh::kClassID); }

    /// Positions given, normals (0, 1, 0), in one stream; one triangle sub-mesh over indices.
    static void Fill(Mesh& mesh, const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices)
    {
        // Goes through the writable accessor because the payload can be shared with a holder from
        // AcquireSharedMeshData, and such a holder must not see the edit.
        SharedMeshData& data = mesh.GetWritableSharedData();
        data.m_VertexData.Resize(positions.size(), kPositionBit | kMeshNormalBit, 0, VertexLayouts::kVertexStreamsDefault,
                                 VertexLayouts::kVertexChannelsDefault);
        for (size_t i = 0; i < positions.size(); ++i)
        {
            // A vertex takes 24 bytes: 12 of position, then 12 of normal. Vertex 1 thus starts at
            // byte 24 and its normal at byte 36. The offsets hold for this channel mask alone;
            // another channel would change the stride.
            uint8_t* vertex = data.m_VertexData.GetDataPtr() + 24 * i;
            memcpy(vertex, &positions[i], 12);
            const Vector3f up(0, 1, 0);
            memcpy(vertex + 12, &up, 12);
        }
        // The index buffer holds raw bytes, so three 16-bit indices become six bytes.
        data.m_IndexBuffer.assign((const uint8_t*)indices.data(), (const uint8_t*)(indices.data() + indices.size()));
        // Relies on the single sub-mesh that a new mesh already has. Its other fields, vertexCount
        // among them, are left as they were.
        data.m_SubMeshes[0].indexCount = (uint32_t)indices.size();
    }
};

// The extent is half the size: a box from 0 to 2 has centre 1 and extent 1.
void ExpectBox(const AABB& box, Vector3f center, Vector3f extent)
{
    EXPECT_EQ(center, box.GetCenter());
    EXPECT_EQ(extent, box.GetExtent());
}
}

TEST_F(MeshTest, ANewMeshIsEmptyReadableAndDirty)
{
    Mesh* mesh = NewMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("Mesh", mesh->GetClassName());
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(kPrimitiveTriangles, mesh->GetSubMeshFast(0).topology);
    EXPECT_EQ(0u, mesh->GetSubMeshFast(0).indexCount);
    EXPECT_EQ(0u, mesh->GetVertexData().GetVertexCount());
    EXPECT_EQ(nullptr, mesh->GetSubMeshBuffer16(0));
    ExpectBox(mesh->GetLocalAABB(), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    EXPECT_TRUE(mesh->CanAccessFromScript());
    // Compares the whole flag word, so a new mesh may carry no state bit beyond these two.
    EXPECT_EQ(3, mesh->GetStateFlags());
    // The ID stays 0 until AwakeFromLoad hands one out.
    EXPECT_EQ(0u, mesh->GetMeshID());
    EXPECT_EQ(1, mesh->GetSharedData().GetRefCount());
}

TEST_F(MeshTest, ClearKeepsOrDropsTheLayoutAndKeepsTheBounds)
{
    for (bool keepLayout : {true, false})
    {
        Mesh* mesh = NewMesh();
        Fill(*mesh, {Vector3f(0, 0, 0), Vector3f(2, 2, 2), Vector3f(0, 2, 0)}, {0, 1, 2});
        // The extra sub-mesh shows that Clear goes back to exactly one, not merely to empty ones.
        mesh->GetWritableSharedData().m_SubMeshes.push_back(SubMesh());
        mesh->RecalculateBounds();
        mesh->Clear(keepLayout);
        EXPECT_EQ(0u, mesh->GetVertexData().GetVertexCount());
        EXPECT_EQ(keepLayout ? (kPositionBit | kMeshNormalBit) : 0u, mesh->GetVertexData().GetChannelMask()) << keepLayout;
        EXPECT_EQ(1u, mesh->GetSubMeshCount());
        EXPECT_EQ(0u, mesh->GetTotalIndexCount());
        // The corners (0, 0, 0) and (2, 2, 2) gave this box before Clear; it survives although no
        // vertex is left.
        ExpectBox(mesh->GetLocalAABB(), Vector3f(1, 1, 1), Vector3f(1, 1, 1));
        EXPECT_EQ(Mesh::kVerticesDirty | Mesh::kIndicesDirty, mesh->GetStateFlags() & 3);
    }
}

TEST_F(MeshTest, BoundsHoldBlendShapesAtFullWeightAndEmptySubMeshesAreZero)
{
    Mesh* mesh = NewMesh();
    // The indices use vertices 1 and 0 but not vertex 2, so the sub-mesh box and the mesh box must
    // differ.
    Fill(*mesh, {Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(-1, 0, 0)}, {1, 1, 0});
    mesh->GetWritableSharedData().m_SubMeshes.push_back(SubMesh());
    BlendShapeVertex moved;
    moved.vertex = Vector3f(2, 0, 0);
    moved.index = 1;
    mesh->GetBlendShapeData().vertices.push_back(moved);

    mesh->RecalculateBounds();
    // On x the mesh spans -1 (vertex 2) to 3 (vertex 1 at 1, moved by 2), hence centre 1 and
    // extent 2. The sub-mesh box below ignores the shape and spans 0 to 1.
    ExpectBox(mesh->GetLocalAABB(), Vector3f(1, 0.5f, 0.5f), Vector3f(2, 0.5f, 0.5f));
    ExpectBox(mesh->GetSubMeshFast(0).localAABB, Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f));
    ExpectBox(mesh->GetSubMeshFast(1).localAABB, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

TEST_F(MeshTest, AnAcquiredPayloadIsNotChangedByEdits)
{
    Mesh* mesh = NewMesh();
    Fill(*mesh, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    EXPECT_EQ(2, held->GetRefCount());

    // Clear has to move the mesh to another payload because a second reference exists. That drops
    // the mesh's reference to the old one, whose count falls from 2 to 1.
    mesh->Clear(false);
    EXPECT_NE(held, &mesh->GetSharedData());
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(3u, held->m_VertexData.GetVertexCount());
    EXPECT_EQ(6u, held->m_IndexBuffer.size());
    // Byte 24 is the x of vertex 1, still 1 in the held payload.
    EXPECT_EQ(1.0f, *(const float*)(held->m_VertexData.GetDataPtr() + 24));
    EXPECT_EQ(0u, mesh->GetVertexData().GetVertexCount());
    // Gives back the reference taken by AcquireSharedMeshData, the last one on this payload.
    held->Release();
}

TEST_F(MeshTest, DestroyingTellsEachUserOnceAndReturnsTheMeshID)
{
    Mesh* mesh = NewMesh();
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    const uint32_t id = mesh->GetMeshID();
    EXPECT_NE(0u, id);

    std::vector<Object*> users = {NewObject(kMeshFilterClassID), NewObject(kMeshFilterClassID), NewObject(kMeshFilterClassID)};
    std::vector<std::unique_ptr<ListNode<Object> > > nodes;
    for (Object* user : users)
    {
        // Nodes are allocated separately so that their addresses stay fixed while the vector
        // grows; the map and the mesh's list both refer to them.
        nodes.emplace_back(new ListNode<Object>(user));
        gUserNodes[user] = nodes.back().get();
        mesh->AddObjectUser(*nodes.back());
    }
    // Two neighbouring users unlink themselves and the third does not. The walk must get past both
    // removals, and the mesh must unlink the node that remains.
    gUnlinkInHandler[users[0]] = true;
    gUnlinkInHandler[users[1]] = true;

    DestroySingleObject(mesh);
    EXPECT_EQ(std::vector<void*>(users.begin(), users.end()), gDeleteCalls);
    for (const auto& node : nodes)
        EXPECT_FALSE(node->IsInList());

    // The freed ID is the next one handed out.
    Mesh* next = NewMesh();
    next->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(id, next->GetMeshID());
}

TEST_F(MeshTest, TheInstantiatedMeshBelongsToItsOwner)
{
    Mesh* rock = NewMesh();
    rock->SetName("Rock");
    Fill(*rock, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    Object* owner = NewObject(kMeshFilterClassID);

    LogRecorder log;
    // The warning expected below is logged in this state. The flag is set back straight after the
    // call, so the later calls run as in play mode.
    gIsWorldPlaying = false; // as outside play mode
    Mesh* copy = Mesh::GetInstantiatedMesh(rock, *owner);
    gIsWorldPlaying = true;
    ASSERT_NE(nullptr, copy);
    Track(copy);
    EXPECT_NE(rock, copy);
    EXPECT_STREQ("Rock Instance", copy->GetName());
    EXPECT_EQ(owner->GetInstanceID(), copy->GetOwnerInstanceID());
    ASSERT_EQ(1u, log.texts().size());
    EXPECT_EQ("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
              "Please use MeshFilter.sharedMesh instead.",
              log.texts()[0]);

    // The copy already carries this owner's ID, so it is returned as it is and not copied again.
    EXPECT_EQ(copy, Mesh::GetInstantiatedMesh(copy, *owner));

    // No mesh: a new one named after the owner, awoken.
    Mesh* fresh = Mesh::GetInstantiatedMesh(nullptr, *owner);
    Track(fresh);
    EXPECT_EQ(1u, log.texts().size());
    EXPECT_EQ(owner->GetInstanceID(), fresh->GetOwnerInstanceID());
    EXPECT_NE(0u, fresh->GetMeshID());
}

namespace
{
class CountingIntermediateRenderer : public IntermediateRenderer
{
public:
    void Render(int, const ChannelAssigns&) override {}
    void OnAssetDeleted() override { ++deleted; }
    void OnAssetBoundsChanged() override { ++boundsChanged; }
    int deleted = 0;
    int boundsChanged = 0;
};
}

TEST_F(MeshTest, IntermediateRenderersHearOfBoundsAndDeletion)
{
    Mesh* mesh = NewMesh();
    CountingIntermediateRenderer first, second;
    mesh->GetIntermediateUsers().Add(first);
    mesh->GetIntermediateUsers().Add(second);
    mesh->RecalculateBounds();
    mesh->RecalculateSubmeshBounds(5); // refused: no notification
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // RecalculateBounds and SetBounds notify once each. The mesh has one sub-mesh, so index 5 is
    // out of range and adds nothing.
    EXPECT_EQ(2, first.boundsChanged);
    EXPECT_EQ(2, second.boundsChanged);

    // Destroyed while both renderers are still in scope, since the mesh's list links to nodes
    // inside them.
    DestroySingleObject(mesh);
    EXPECT_EQ(1, first.deleted);
    EXPECT_EQ(1, second.deleted);
    EXPECT_FALSE(first.m_UserNode.IsInList());
}
