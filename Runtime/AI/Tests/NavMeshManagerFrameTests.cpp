// The navigation manager's two frame hooks with components: agents crossing a
// link that is rebuilt follow its new connection, a paused clock moves no
// agent but still updates links, carving obstacles switch between carving and
// crowd avoidance as they move and rest, and an agent's own queries answer as
// the manager does for its corridor position and filter.

#include <gtest/gtest.h>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"

namespace
{
class NavMeshManagerFrameTest : public NavComponentTest
{
protected:
    OffMeshLink& NewFrameLink(const Vector3f& start, const Vector3f& end)
    {
        OffMeshLink& link = Add<OffMeshLink>(NewObject("Link"));
        link.SetEnabled(false);
        link.SetStartTransform(&NewObject("LinkStart", start).GetComponentTransform());
        linkEnd = &NewObject("LinkEnd", end).GetComponentTransform();
        link.SetEndTransform(linkEnd);
        link.SetEnabled(true);
        return link;
    }

    Transform* linkEnd = nullptr;
};

TEST_F(NavMeshManagerFrameTest, WithoutAMeshOnlyTheObstaclesAreUpdated)
{
    time->SetDeltaTimeHack(0.125f);
    OffMeshLink& link = NewFrameLink(Vector3f(1.5f, 0, 1.5f), Vector3f(5.5f, 0, 1.5f));
    ASSERT_TRUE(link.GetUpdatePending());
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(NewObject("Pushed", Vector3f(2, 0, 2)));
    obstacle.m_Carve = true;
    obstacle.m_CarveOnlyStationary = true;
    obstacle.m_MoveThreshold = 0.2f;
    manager->Update();
    manager->UpdatePostScript();
    EXPECT_FALSE(obstacle.IsMoving());
    TransformOf(obstacle).SetPosition(Vector3f(3, 0, 2));
    manager->Update();
    manager->UpdatePostScript();
    // The link waits for a mesh; the obstacle's state follows its transform all the same.
    EXPECT_TRUE(link.GetUpdatePending());
    EXPECT_EQ(0u, link.GetConnection());
    EXPECT_TRUE(obstacle.IsMoving());
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
}

// A link awoken before there is a mesh (its data comes with a scene loaded
// later, beside its own) gets its connection at the first update with one.
TEST_F(NavMeshManagerFrameTest, ALinkAwokenBeforeItsMeshConnectsOnceTheMeshIsThere)
{
    OffMeshLink& link = NewFrameLink(Vector3f(3.5f, 0, 1.5f), Vector3f(10.5f, 0, 1.5f));
    link.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(0u, link.GetConnection());
    manager->Update();
    LoadMap({ "....######....", "....######....", "....######...." });
    manager->Update();
    EXPECT_NE(0u, link.GetConnection());
    EXPECT_FALSE(link.GetUpdatePending());
}

TEST_F(NavMeshManagerFrameTest, AnAgentOnARebuiltLinkFollowsItsNewConnection)
{
    LoadMap({ "....######....", "....######....", "....######...." });
    OffMeshLink& link = NewFrameLink(Vector3f(3.5f, 0, 1.5f), Vector3f(10.5f, 0, 1.5f));
    manager->Update();
    const dtPolygonRef before = link.GetConnection();
    ASSERT_NE(0u, before);
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("Jumper", Vector3f(1.5f, 0, 1.5f)));
    ASSERT_TRUE(agent.SetDestination(Vector3f(12.5f, 0, 1.5f)));
    for (int i = 0; i < 100 && !agent.IsOnOffMeshLink(); ++i)
        manager->UpdateCrowdSystem();
    ASSERT_TRUE(agent.IsOnOffMeshLink());
    ASSERT_EQ(before, agent.GetInternalAnimationPolyRef());

    // The end moves beyond the link's radius while the agent is on it.
    link.SetAutoUpdatePositions(true);
    linkEnd->SetPosition(Vector3f(11.5f, 0, 0.5f));
    manager->Update();
    const dtPolygonRef after = link.GetConnection();
    ASSERT_NE(0u, after);
    EXPECT_NE(before, after);
    EXPECT_EQ(after, agent.GetInternalAnimationPolyRef());
}

TEST_F(NavMeshManagerFrameTest, APausedClockMovesNoAgentButLinksStillUpdate)
{
    LoadMap(kNavOpenRoom);
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("Walker", Vector3f(1.5f, 0, 1.5f)));
    ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0, 6.5f)));
    // A frame at time scale 0 (a fixed capture rate makes the step exact).
    time->SetCaptureFramerate(50);
    time->SetTimeScale(0.0f);
    time->Update();
    time->Update();
    ASSERT_EQ(0.0f, time->GetDeltaTime());
    OffMeshLink& link = NewFrameLink(Vector3f(1.5f, 0, 5.5f), Vector3f(5.5f, 0, 5.5f));
    ASSERT_TRUE(link.GetUpdatePending());
    HeardTransformChanges().clear();
    const Vector3f position = TransformOf(agent).GetPosition();
    for (int i = 0; i < 5; ++i)
    {
        manager->Update();
        manager->UpdatePostScript();
    }
    EXPECT_EQ(position.x, TransformOf(agent).GetPosition().x);
    EXPECT_EQ(position.z, TransformOf(agent).GetPosition().z);
    EXPECT_EQ(0, CountHeard(TransformOf(agent)));
    EXPECT_NE(0u, link.GetConnection());
    EXPECT_FALSE(link.GetUpdatePending());
}

TEST_F(NavMeshManagerFrameTest, ACarvingObstacleIsAvoidedWhileItMovesAndCarvedAtRest)
{
    time->SetDeltaTimeHack(0.125f);
    LoadMap(kNavOpenRoom);
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(NewObject("Carver", Vector3f(4, 0, 4)));
    obstacle.m_Shape = kObstacleShapeBox;
    obstacle.m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    obstacle.m_Carve = true;
    obstacle.m_CarveOnlyStationary = true;
    obstacle.m_MoveThreshold = 0.2f;
    obstacle.m_TimeToStationary = 0.5f;
    const auto entry = [this]() { return manager->GetObstacles()[0]; };
    manager->UpdatePostScript();
    manager->Update();
    EXPECT_NE(-1, entry().carveHandle);
    EXPECT_EQ(-1, entry().crowdHandle);

    // Starting to move: out of the carving system and into the crowd in the same update.
    TransformOf(obstacle).SetPosition(Vector3f(4.5f, 0, 4));
    manager->UpdatePostScript();
    ASSERT_TRUE(obstacle.IsMoving());
    EXPECT_EQ(-1, entry().carveHandle);
    ASSERT_NE(-1, entry().crowdHandle);
    EXPECT_TRUE(manager->GetCrowdSystem()->IsValidObstacle(entry().crowdHandle));
    manager->Update();

    // At rest for longer than its time to stationary: carved again, no crowd obstacle.
    for (int i = 0; i < 10 && obstacle.IsMoving(); ++i)
    {
        manager->UpdatePostScript();
        manager->Update();
    }
    ASSERT_FALSE(obstacle.IsMoving());
    EXPECT_NE(-1, entry().carveHandle);
    EXPECT_EQ(-1, entry().crowdHandle);
}

TEST_F(NavMeshManagerFrameTest, AgentQueriesAnswerForTheCorridorAndTheAgentsFilter)
{
    const std::string row = "..3.....";
    LoadMap({ row, row, row, row, row });
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("Sampler", Vector3f(0.5f, 0, 2.5f)));
    agent.SetSpeed(0.0f);
    ASSERT_TRUE(agent.SetDestination(Vector3f(7.5f, 0, 2.5f)));
    manager->UpdateCrowdSystem();
    ASSERT_GT(agent.GetInternalAgent()->cornerCount, 0);

    NavMeshHit hit;
    EXPECT_TRUE(agent.SamplePathPosition(~(1 << 3), 5.0f, &hit));
    EXPECT_NEAR(1.5f, hit.distance, 1e-4f);
    EXPECT_EQ(8u, hit.mask);
    EXPECT_FALSE(agent.SamplePathPosition(-1, 3.0f, &hit));
    EXPECT_NEAR(3.0f, hit.distance, 1e-4f);
    EXPECT_NEAR(3.5f, hit.position.x, 1e-4f);
    EXPECT_NEAR(0.0f, hit.position.y, 1e-4f);
    EXPECT_NEAR(2.5f, hit.position.z, 1e-4f);

    const dtCrowdAgent* crowdAgent = agent.GetInternalAgent();
    const Vector3f corridor(crowdAgent->corridor.getPos()[0], crowdAgent->corridor.getPos()[1],
                            crowdAgent->corridor.getPos()[2]);
    const dtQueryFilter& filter = *agent.GetFilter();
    NavMeshHit mine, theirs;
    const Vector3f target(6.5f, 0, 0.5f);
    EXPECT_EQ(manager->Raycast(&theirs, corridor, target, filter), agent.Raycast(target, &mine));
    EXPECT_EQ(theirs.position.x, mine.position.x);
    EXPECT_EQ(theirs.distance, mine.distance);
    EXPECT_EQ(theirs.mask, mine.mask);
    EXPECT_EQ(manager->DistanceToEdge(&theirs, corridor, filter), agent.DistanceToEdge(&mine));
    EXPECT_EQ(theirs.distance, mine.distance);
    EXPECT_EQ(theirs.normal.x, mine.normal.x);
    NavMeshPath ours, reference;
    EXPECT_EQ(manager->CalculatePolygonPath(&reference, corridor, target, filter),
              agent.CalculatePolygonPath(target, &ours));
    ASSERT_EQ(reference.GetPolygonCount(), ours.GetPolygonCount());
    for (int i = 0; i < ours.GetPolygonCount(); ++i)
        EXPECT_EQ(reference.GetPolygonPath()[i], ours.GetPolygonPath()[i]) << i;
    EXPECT_EQ(reference.m_Status, ours.m_Status);
}
} // namespace
