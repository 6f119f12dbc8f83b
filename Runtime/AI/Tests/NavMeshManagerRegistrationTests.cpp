// The manager's lists of agents, obstacles and links with their stored
// indices, the agent-and-obstacle warning, the crowd settings, the cost push,
// the clean-up notice, the least loading, and components without a manager.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
class NavMeshManagerRegistrationTest : public NavComponentTest
{
};

// Searched for in the logged text, so it must follow the manager's wording letter by letter.
const char* const kBothWarning =
    "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.";

// Removal fills the gap with the last entry instead of shifting the rest. Taking A out of A, B, C
// moves C from index 2 to 0 while B keeps 1. The moved component's stored handle has to follow, or
// its own removal later would hit the wrong entry; -1 means not registered.
TEST_F(NavMeshManagerRegistrationTest, UnregisteringMovesTheLastEntryAndUpdatesItsIndex)
{
    NavMeshAgent& a = Add<NavMeshAgent>(NewObject("A"));
    NavMeshAgent& b = Add<NavMeshAgent>(NewObject("B"));
    NavMeshAgent& c = Add<NavMeshAgent>(NewObject("C"));
    EXPECT_EQ(0, a.m_ManagerHandle);
    EXPECT_EQ(1, b.m_ManagerHandle);
    EXPECT_EQ(2, c.m_ManagerHandle);
    a.SetEnabled(false);
    EXPECT_EQ(-1, a.m_ManagerHandle);
    EXPECT_EQ(0, c.m_ManagerHandle);
    EXPECT_EQ(&c, manager->GetAgents()[0]);
    EXPECT_EQ(2u, manager->GetAgents().size());

    NavMeshObstacle& o1 = Add<NavMeshObstacle>(NewObject("O1"));
    NavMeshObstacle& o2 = Add<NavMeshObstacle>(NewObject("O2"));
    OffMeshLink& l1 = Add<OffMeshLink>(NewObject("L1"));
    OffMeshLink& l2 = Add<OffMeshLink>(NewObject("L2"));
    o1.SetEnabled(false);
    l1.SetEnabled(false);
    EXPECT_EQ(-1, o1.m_ManagerHandle);
    EXPECT_EQ(0, o2.m_ManagerHandle);
    EXPECT_EQ(-1, l1.m_ManagerHandle);
    EXPECT_EQ(0, l2.m_ManagerHandle);
    EXPECT_EQ(&o2, manager->GetObstacles()[0].obstacle);
    EXPECT_EQ(-1, manager->GetObstacles()[0].carveHandle);
}

// Whichever component comes second finds the other already active and warns. Each order gets its
// own object and log, so the counts do not mix.
TEST_F(NavMeshManagerRegistrationTest, AgentAndObstacleOnOneObjectWarnOnceFromTheSecond)
{
    for (bool agentFirst : { true, false })
    {
        Orvel::GameObject& go = NewObject("Both");
        LogCapture log;
        std::vector<std::pair<std::string, int> > contexts;
        if (agentFirst)
        {
            Add<NavMeshAgent>(go);
            EXPECT_EQ(0, log.Count(kBothWarning));
            Add<NavMeshObstacle>(go);
        }
        else
        {
            Add<NavMeshObstacle>(go);
            EXPECT_EQ(0, log.Count(kBothWarning));
            Add<NavMeshAgent>(go);
        }
        EXPECT_EQ(1, log.Count(kBothWarning)) << agentFirst;
    }
}

TEST_F(NavMeshManagerRegistrationTest, WarningNamesTheGameObject)
{
    Orvel::GameObject& go = NewObject("Both");
    Add<NavMeshAgent>(go);
    // Starts after the agent was added, so it records only what adding the obstacle logs.
    LogRecorder recorder;
    Add<NavMeshObstacle>(go);
    int found = 0;
    for (const LogRecorder::Entry& entry : recorder.entries())
    {
        if (entry.text.find(kBothWarning) == std::string::npos)
            continue;
        // Counted because the checks in this loop would pass unnoticed if no entry matched.
        ++found;
        EXPECT_EQ(go.GetInstanceID(), entry.instanceID);
        EXPECT_EQ(kLogModeWarning, entry.mode);
    }
    EXPECT_EQ(1, found);
}

TEST_F(NavMeshManagerRegistrationTest, CrowdSettingsCostsAndTheCleanupNotice)
{
    // NaN and negative times both end up as 0, and the getter shows this before any crowd exists.
    manager->SetAvoidancePredictionTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0.0f, manager->GetAvoidancePredictionTime());
    manager->SetAvoidancePredictionTime(-3.0f);
    EXPECT_EQ(0.0f, manager->GetAvoidancePredictionTime());
    manager->SetPathfindingIterationsPerFrame(-1);
    EXPECT_EQ(0, manager->GetPathfindingIterationsPerFrame());
    // Creating the mesh starts from a clean state: the settings are back at their defaults.
    LoadMap(kNavOpenRoom);
    dtCrowd* crowd = manager->GetCrowdSystem();
    ASSERT_NE(nullptr, crowd);
    EXPECT_EQ(2.0f, crowd->getAvoidancePredictionTime());
    EXPECT_EQ(100, crowd->getPathfindingIterationsPerFrame());
    // Once there is a crowd, the setters reach it at once: the manager and the crowd must report
    // the same value without an update in between.
    manager->SetAvoidancePredictionTime(-3.0f);
    EXPECT_EQ(0.0f, crowd->getAvoidancePredictionTime());
    manager->SetAvoidancePredictionTime(1.5f);
    EXPECT_EQ(1.5f, manager->GetAvoidancePredictionTime());
    EXPECT_EQ(1.5f, crowd->getAvoidancePredictionTime());
    manager->SetPathfindingIterationsPerFrame(50);
    EXPECT_EQ(50, crowd->getPathfindingIterationsPerFrame());
    // Sets 1 to 4 are set 0 with more samples.
    const unsigned char sampling[4][3] = { { 5, 2, 1 }, { 5, 2, 2 }, { 7, 2, 3 }, { 7, 3, 3 } };
    // Row i describes set i + 1. Comparing velocityBias with set 0 checks that the sets share
    // their base values and differ in the sampling.
    for (int i = 0; i < 4; ++i)
    {
        const dtObstacleAvoidanceParams* p = crowd->getObstacleAvoidanceParams(i + 1);
        EXPECT_EQ(crowd->getObstacleAvoidanceParams(0)->velocityBias, p->velocityBias);
        EXPECT_EQ(sampling[i][0], p->adaptiveDivs);
        EXPECT_EQ(sampling[i][1], p->adaptiveRings);
        EXPECT_EQ(sampling[i][2], p->adaptiveDepth);
    }

    NavMeshAgent& a = Add<NavMeshAgent>(NewObject("A", Vector3f(1.5f, 0, 1.5f)));
    NavMeshAgent& b = Add<NavMeshAgent>(NewObject("B", Vector3f(4.5f, 0, 4.5f)));
    // Each agent has its own filter in the crowd, so the new cost for area 3 has to be written to
    // both.
    manager->UpdateAllNavMeshAgentCosts(3, 7.0f);
    EXPECT_EQ(7.0f, crowd->getAgentFilter(a.m_AgentHandle)->getAreaCost(3));
    EXPECT_EQ(7.0f, crowd->getAgentFilter(b.m_AgentHandle)->getAreaCost(3));

    Orvel::GameObject& linkObject = NewObject("Link");
    OffMeshLink& link = Add<OffMeshLink>(linkObject);
    // The link is off while its ends are set and registers again with both in place. They sit on
    // the two agents, at (1.5, 1.5) and (4.5, 4.5), which are on the mesh.
    link.SetEnabled(false);
    link.SetStartTransform(&TransformOf(a));
    link.SetEndTransform(&TransformOf(b));
    link.SetEnabled(true);
    manager->UpdateOffMeshLinks();
    ASSERT_NE(0u, link.GetConnection());
    // The notice drops everything that points into the mesh, the crowd handles and the link's
    // connection, but leaves the components registered, as the manager handle of 0 shows.
    manager->NotifyNavMeshCleanup();
    EXPECT_EQ(-1, a.m_AgentHandle);
    EXPECT_EQ(-1, b.m_AgentHandle);
    EXPECT_EQ(0u, link.GetConnection());
    EXPECT_EQ(0, a.m_ManagerHandle);

    // A second data set joins under the next surface; after clean-up loading starts at 1 again.
    EXPECT_EQ(2, manager->LoadData(&MakeData(kNavOpenRoom)));
    manager->Cleanup();
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
    LoadMap(kNavOpenRoom);
    // Neither agent was enabled again. Being registered still is what lets them rejoin the crowd
    // when the new mesh arrives.
    EXPECT_TRUE(a.InCrowdSystem());
    EXPECT_TRUE(b.InCrowdSystem());
}

TEST_F(NavMeshManagerRegistrationTest, WithoutAManagerComponentsStayUnregistered)
{
    // Destroys the fixture's manager before the components are added, so they find none to
    // register with.
    manager.reset();
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("A"));
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(NewObject("O"));
    OffMeshLink& link = Add<OffMeshLink>(NewObject("L"));
    EXPECT_EQ(-1, agent.m_ManagerHandle);
    EXPECT_EQ(-1, obstacle.m_ManagerHandle);
    EXPECT_EQ(-1, link.m_ManagerHandle);
    EXPECT_FALSE(agent.InCrowdSystem());
    // Setters and disabling must also work on components that hold no valid handle.
    agent.SetRadius(2.0f);
    link.SetCostOverride(4.0f);
    link.UpdatePositions();
    agent.SetEnabled(false);
    obstacle.SetEnabled(false);
    link.SetEnabled(false);
    // Puts a manager back before the fixture is torn down.
    manager.reset(new NavMeshManager());
}
} // namespace
