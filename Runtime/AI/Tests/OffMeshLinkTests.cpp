// The off-mesh link component: when it has a connection, rebuilding when its
// ends move, the cost and activation it pushes, its stored forms, and an
// agent switching a run-time link off through the connection's user ID.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"

namespace
{
// Hand-written layout of a version 2 link: the area is stored under the key m_NavMeshLayer. Names,
// order and widths matter, because the type tree and the bytes are both generated from this
// struct.
struct StoredLinkV2
{
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    uint32_t m_NavMeshLayer = 6;

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Pads after the one-byte flag so that the 32-bit value that follows starts on an aligned
        // offset.
        transfer.Align();
        transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    }
};

class OffMeshLinkTest : public NavComponentTest
{
protected:
    /// A link from a start object to an end object; the link itself is enabled last.
    OffMeshLink& NewLink(const Vector3f& start, const Vector3f& end, unsigned int area = 0, bool withEnd = true)
    {
        Orvel::GameObject& go = NewObject("Link");
        OffMeshLink& link = Add<OffMeshLink>(go);
        // The link stays disabled while its area and ends are filled in, so it is never enabled
        // half set up. With withEnd false it is enabled with only a start.
        link.SetEnabled(false);
        link.m_AreaIndex = area;
        link.SetStartTransform(&NewObject("LinkStart", start).GetComponentTransform());
        if (withEnd)
            link.SetEndTransform(&NewObject("LinkEnd", end).GetComponentTransform());
        link.SetEnabled(true);
        return link;
    }

    unsigned int ConnectionFlags(const OffMeshLink& link) const
    {
        // Looks the reference up through the link on each call, so it follows the link to a new
        // connection after a rebuild. The link must have a connection.
        return manager->GetInternalNavMesh()->getPolyFlags(link.GetConnection());
    }
};

TEST_F(OffMeshLinkTest, NoConnectionWithoutAnEndOrForAreaOneOrWithoutAMesh)
{
    // Created before any map is loaded: the update still records both end positions, but the
    // connection stays 0.
    OffMeshLink& noMesh = NewLink(Vector3f(1, 0, 1), Vector3f(6, 0, 6));
    EXPECT_TRUE(noMesh.GetUpdatePending());
    noMesh.UpdatePositions();
    EXPECT_EQ(0u, noMesh.GetConnection());
    EXPECT_EQ(6.0f, noMesh.GetConnectedEnd().x);
    EXPECT_EQ(1.0f, noMesh.GetConnectedStart().x);
    EXPECT_EQ(0.5f, noMesh.GetRadius());
    EXPECT_FALSE(noMesh.GetOccupied());

    LoadMap(kNavOpenRoom);
    OffMeshLink& noEnd = NewLink(Vector3f(1, 0, 1), Vector3f(6, 0, 6), 0, false);
    OffMeshLink& blocked = NewLink(Vector3f(1, 0, 1), Vector3f(6, 0, 6), 1);
    noEnd.UpdatePositions();
    blocked.UpdatePositions();
    EXPECT_EQ(0u, noEnd.GetConnection());
    EXPECT_EQ(0u, blocked.GetConnection());
    // Unlike the link without a mesh, a link of area 1 records no ends; its connected start still
    // reads infinity.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), blocked.GetConnectedStart().x);

    // Areas beyond 31 reach the mesh as 8 bits with flags of area mod 32.
    OffMeshLink& wide = NewLink(Vector3f(1, 0, 1), Vector3f(6, 0, 6), 0x10000 + 37);
    wide.UpdatePositions();
    ASSERT_NE(0u, wide.GetConnection());
    unsigned int flags = 0;
    unsigned char area = 0;
    manager->GetInternalNavMesh()->getPolyFlagsAndArea(wide.GetConnection(), &flags, &area);
    // 0x10000 + 37 is 65573. Its low 8 bits are 37, and 65573 mod 32 is 5, hence flag bit 5.
    EXPECT_EQ(37, area);
    EXPECT_EQ(1u << 5, flags);
}

TEST_F(OffMeshLinkTest, AutomaticUpdatesRebuildOnlyBeyondTheRadius)
{
    LoadMap(kNavOpenRoom, 0, 0.25f);
    OffMeshLink& link = NewLink(Vector3f(1, 0, 1), Vector3f(6, 0, 6));
    link.SetAutoUpdatePositions(true);
    manager->UpdateOffMeshLinks();
    const dtPolygonRef first = link.GetConnection();
    ASSERT_NE(0u, first);
    EXPECT_EQ(0.25f, link.GetRadius());
    EXPECT_FALSE(link.GetUpdatePending());
    Transform& start = *link.m_Start;
    // 0.2 from the connected start at x = 1, inside the radius of 0.25: the connection survives.
    start.SetPosition(Vector3f(1.2f, 0, 1));
    manager->UpdateOffMeshLinks();
    EXPECT_EQ(first, link.GetConnection());
    // Only 0.1 further than the last position but 0.3 from the connected start. The distance
    // counts from where the connection was built, so small steps add up to a rebuild.
    start.SetPosition(Vector3f(1.3f, 0, 1));
    manager->UpdateOffMeshLinks();
    EXPECT_NE(first, link.GetConnection());
    EXPECT_NE(0u, link.GetConnection());
    EXPECT_FLOAT_EQ(1.3f, link.GetConnectedStart().x);
}

TEST_F(OffMeshLinkTest, CostActivationAndDirectionReachTheConnection)
{
    LoadMap(kNavOpenRoom);
    OffMeshLink& link = NewLink(Vector3f(1, 0, 1), Vector3f(6, 0, 6), 4);
    link.UpdatePositions();
    const dtPolygonRef ref = link.GetConnection();
    ASSERT_NE(0u, ref);
    const dtOffMeshConnection* connection = manager->GetInternalNavMesh()->getOffMeshConnection(ref);
    ASSERT_NE(nullptr, connection);
    EXPECT_EQ(-1.0f, connection->costModifier);
    link.SetCostOverride(-1.0f);
    EXPECT_EQ(-1.0f, connection->costModifier);
    // The pointer fetched before the call sees the new cost, so the override is written into the
    // live connection without a rebuild.
    link.SetCostOverride(3.0f);
    EXPECT_EQ(3.0f, connection->costModifier);
    // Deactivating clears the polygon's flags but keeps the connection; activating again restores
    // the bit of area 4.
    link.SetActivated(false);
    EXPECT_EQ(0u, ConnectionFlags(link));
    link.SetActivated(true);
    EXPECT_EQ(1u << 4, ConnectionFlags(link));
    // Already active: the flags stay as they are.
    manager->GetInternalNavMesh()->setOffMeshConnectionFlags(ref, 0x100);
    // 0x100 differs from the area's own bit 1 << 4, so a rewrite of the flags would show here.
    manager->SetOffMeshConnectionActive(ref, true);
    EXPECT_EQ(0x100u, ConnectionFlags(link));
    EXPECT_EQ(1, connection->direction);
    // Direction, unlike cost, is only taken over when the connection is built, so the live one
    // stays at 1 until UpdatePositions.
    link.SetBiDirectional(false);
    EXPECT_EQ(1, connection->direction);
    link.UpdatePositions();
    // Fetched again through the link's current reference, since the update replaces the connection
    // that the earlier pointer described.
    const dtOffMeshConnection* rebuilt = manager->GetInternalNavMesh()->getOffMeshConnection(link.GetConnection());
    ASSERT_NE(nullptr, rebuilt);
    EXPECT_EQ(0, rebuilt->direction);
    EXPECT_EQ(3.0f, rebuilt->costModifier);
}

TEST_F(OffMeshLinkTest, StoredAreaOfVersionTwoAndDisabledLinksKeepTheirPendingRebuild)
{
    StoredLinkV2 v2;
    OffMeshLink& loaded = *static_cast<OffMeshLink*>(Produce(OffMeshLink::GetClassIDStatic()));
    ReadObjectSafe(GenerateStoredTypeTree(v2, "OffMeshLink", 2), WriteStruct(v2), loaded);
    EXPECT_EQ(6u, loaded.m_AreaIndex);

    LoadMap(kNavOpenRoom);
    OffMeshLink& link = NewLink(Vector3f(1, 0, 1), Vector3f(6, 0, 6));
    link.SetEnabled(false);
    // Set by hand so that the check below shows the update of a disabled link leaving the request
    // pending rather than consuming it.
    link.m_ShouldUpdate = true;
    link.UpdatePositions();
    EXPECT_EQ(0u, link.GetConnection());
    EXPECT_TRUE(link.GetUpdatePending());
    EXPECT_EQ(-1, link.m_ManagerHandle);
}

TEST_F(OffMeshLinkTest, AnAgentOnARunTimeLinkReachesItThroughTheUserID)
{
    // Six blocked columns split the map, so the agent can get from x = 1.5 to x = 12.5 only over
    // the link.
    LoadMap({ "....######....", "....######....", "....######...." });
    OffMeshLink& link = NewLink(Vector3f(3.5f, 0, 1.5f), Vector3f(10.5f, 0, 1.5f));
    // The ID is negative, so it must come back from the connection's user ID with its sign intact.
    ASSERT_LT(link.GetInstanceID(), 0);
    manager->UpdateOffMeshLinks();
    ASSERT_NE(0u, link.GetConnection());
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("Jumper", Vector3f(1.5f, 0, 1.5f)));
    ASSERT_TRUE(agent.InCrowdSystem());
    ASSERT_TRUE(agent.SetDestination(Vector3f(12.5f, 0, 1.5f)));
    // Bounded at 100 updates, so an agent that never reaches the link fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 100 && !agent.IsOnOffMeshLink(); ++i)
        manager->UpdateCrowdSystem();
    ASSERT_TRUE(agent.IsOnOffMeshLink());
    OffMeshLinkData data;
    ASSERT_TRUE(agent.GetCurrentOffMeshLinkData(&data));
    EXPECT_EQ(link.GetInstanceID(), data.m_InstanceID);
    EXPECT_EQ(1, data.m_Valid);
    EXPECT_EQ(1, data.m_Activated);
    EXPECT_TRUE(link.GetOccupied());
    agent.ActivateCurrentOffMeshLink(false);
    EXPECT_FALSE(link.m_Activated);
    EXPECT_EQ(0u, ConnectionFlags(link));
    // This second call still reaches the link after it was switched off; once the link is active
    // again, the agent's stored link ID is 0.
    agent.ActivateCurrentOffMeshLink(true);
    EXPECT_TRUE(link.m_Activated);
    EXPECT_EQ(0, agent.m_InstanceIDLink);
}
} // namespace
