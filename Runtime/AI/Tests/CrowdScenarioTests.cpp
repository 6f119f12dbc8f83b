// Crowd scenarios on small maps: a one-cell-wide S-route with walls at the
// turns, an off-mesh link used by two agents in turn, two searches sharing
// the iteration budget, a stale path re-requested, and paths repaired after
// an area is excluded.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Tests/CrowdScenario.h"
#include "Runtime/Objects/Tests/LogCapture.h"

TEST_F(NavQueryTest, CrowdFollowsOneCellWideRoute)
{
    CrowdScenario s({ "########", "........", "#######.", "........" });
    const dtCrowdHandle a = s.Add(0.5f, 1.5f, 0.5f, 3.5f);
    const dtCrowdAgent* ag = s.crowd.getAgent(a);
    s.Step();
    ASSERT_EQ(3, ag->cornerCount);
    const float corners[9] = { 7, 0, 2, 7, 0, 3, 0.5f, 0, 3.5f };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(corners[i], ag->cornerPoints[i]) << i;
    EXPECT_EQ(0, ag->cornerFlags[0]);
    EXPECT_EQ(0, ag->cornerFlags[1]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, ag->cornerFlags[2]);
    EXPECT_NEAR(2.0f * std::sqrt(42.5f) + 1.0f, ag->remainingDistance, 1e-4f);
    while (s.updates < 300 && !(ag->position[0] == 0.5f && ag->position[2] == 3.5f && ag->velocity[0] == 0.0f))
        s.Step();
    EXPECT_LT(s.updates, 300);
    EXPECT_EQ(0.5f, ag->position[0]);
    EXPECT_EQ(3.5f, ag->position[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0.0f, ag->velocity[i]);
    EXPECT_TRUE(ag->flags & DT_CROWD_AGENT_BRAKING);
    ExpectMatchesGoldenTrace("CrowdSRoute", s.trace); // pins the arrival update
}

TEST_F(NavQueryTest, CrowdAgentsTakeAnOffMeshLinkInTurn)
{
    CrowdScenario s({ "....######....", "....######....", "....######...." });
    dtOffMeshConnectionParams link = {};
    link.startPos[0] = 3.5f;
    link.startPos[2] = 1.5f;
    link.endPos[0] = 9.5f;
    link.endPos[2] = 1.5f;
    link.radius = 0.5f;
    link.costModifier = -1.0f;
    link.direction = 1;
    link.flags = 1;
    const dtPolygonRef con = s.world.mesh->addOffMeshConnection(link);
    ASSERT_NE(0u, con);
    dtCrowdAgentParams params = CrowdWalkerParams();
    params.radius = 0.3f;
    params.speed = 2.0f;
    const dtCrowdHandle a = s.Add(2.5f, 1.5f, 12.5f, 1.5f, params);
    const dtCrowdHandle b = s.Add(0.5f, 1.5f, 12.5f, 1.5f, params);
    const dtCrowdAgent* A = s.crowd.getAgent(a);
    const dtCrowdAgent* B = s.crowd.getAgent(b);
    const dtCrowdAgentAnimation* animA = s.crowd.getAgentAnimation(a);
    const float dt = 0.125f;
    while (s.updates < 20 && A->state != DT_CROWDAGENT_STATE_OFFMESH)
        s.Step(dt);
    ASSERT_EQ(DT_CROWDAGENT_STATE_OFFMESH, A->state);
    const int started = s.updates;
    EXPECT_TRUE(s.crowd.IsRefOccupied(con));
    EXPECT_EQ(con, animA->polyRef);
    EXPECT_EQ(6.0f, animA->linkLength);
    // First traversal update: progress 2 x speed x dt = 0.5 of ta = min(2.25 r, 0.15 length) = 0.675,
    // on the line from the entry point to the link start.
    EXPECT_EQ(0.5f, animA->progress);
    const float u = 0.5f / 0.675f;
    for (int i = 0; i < 3; i += 2)
        EXPECT_NEAR(animA->entryPoint[i] + (link.startPos[i] - animA->entryPoint[i]) * u, A->position[i], 1e-5f);
    s.Step(dt);
    EXPECT_NEAR(3.5f + 6.0f * (1.0f - 0.675f) / (6.0f - 0.675f), A->position[0], 1e-5f);
    EXPECT_EQ(1.5f, A->position[2]);

    // A traverses for 12 updates; B waits at the link entry while it is occupied.
    bool bWaited = false;
    while (s.updates < started + 10)
    {
        s.Step(dt);
        EXPECT_EQ(DT_CROWDAGENT_STATE_OFFMESH, A->state) << s.updates;
        EXPECT_NE(DT_CROWDAGENT_STATE_OFFMESH, B->state) << s.updates;
        if (B->state == DT_CROWDAGENT_STATE_WAITING_OFFMESH)
        {
            bWaited = true;
            EXPECT_TRUE(s.crowd.IsRefOccupied(con));
        }
    }
    EXPECT_TRUE(bWaited);
    s.Step(dt); // the 12th: A ends on the link's end; B does not start in the same update
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, A->state);
    EXPECT_EQ(0u, animA->polyRef);
    EXPECT_EQ(9.5f, A->position[0]);
    EXPECT_EQ(0.0f, A->position[1]);
    EXPECT_EQ(1.5f, A->position[2]);
    EXPECT_FALSE(s.crowd.IsRefOccupied(con));
    EXPECT_EQ(DT_CROWDAGENT_STATE_WAITING_OFFMESH, B->state);
    s.Step(dt);
    EXPECT_EQ(DT_CROWDAGENT_STATE_OFFMESH, B->state);
    EXPECT_TRUE(s.crowd.IsRefOccupied(con));
    // Both end on the far island.
    while (s.updates < 80)
        s.Step(dt);
    EXPECT_GE(A->position[0], 10.0f);
    EXPECT_GE(B->position[0], 10.0f);
    EXPECT_NEAR(12.5f, A->position[0], 1.0f);
    EXPECT_NEAR(12.5f, B->position[0], 1.0f);
    ExpectMatchesGoldenTrace("CrowdOffMeshLink", s.trace);
}

namespace
{
// A serpentine maze: open rows joined at alternating ends.
std::vector<std::string> Serpentine()
{
    const std::string open(20, '.');
    const std::string right = std::string(19, '#') + ".", left = "." + std::string(19, '#');
    return { open, right, open, left, open, right, open, left, open, right, open };
}

// Iterations a standalone 4096-node sliced search needs from a to b.
int SearchIterations(NavQueryWorld& w, float ax, float az, float bx, float bz)
{
    const float a[3] = { ax, 0, az }, b[3] = { bx, 0, bz };
    dtQueryFilter filter;
    filter.setIncludeFlags(CrowdWalkerParams().areaMask);
    EXPECT_EQ(DT_IN_PROGRESS, w.query->initSlicedFindPath(w.Poly(ax, az), w.Poly(bx, bz), a, b, &filter));
    int done = 0;
    EXPECT_EQ(DT_SUCCESS, w.query->updateSlicedFindPath(65535, &done));
    return done;
}
} // namespace

TEST_F(NavQueryTest, CrowdSearchesShareTheIterationBudget)
{
    int n = 0, nB = 0;
    {
        NavQueryWorld w(Serpentine());
        n = SearchIterations(w, 0.5f, 0.5f, 0.5f, 10.5f);
        nB = SearchIterations(w, 2.5f, 0.5f, 2.5f, 10.5f);
    }
    ASSERT_GT(n, 100);
    ASSERT_GT(nB, 100);
    const auto ceilDiv = [](int x) { return (x + 99) / 100; };
    const int arrivesA = ceilDiv(n), arrivesB = ceilDiv(n + nB);
    // B's search starts in A's last update when A left budget over, else in the next one.
    const int startsB = 100 * arrivesA - n >= 1 ? arrivesA : arrivesA + 1;
    {
        CrowdScenario s(Serpentine());
        const dtCrowdHandle a = s.Add(0.5f, 0.5f, 0.5f, 10.5f); // requested first
        const dtCrowdHandle b = s.Add(2.5f, 0.5f, 2.5f, 10.5f);
        const dtCrowdAgent* A = s.crowd.getAgent(a);
        const dtCrowdAgent* B = s.crowd.getAgent(b);
        while (s.updates < arrivesB)
        {
            s.Step();
            const bool aServed = A->requestState == DT_CROWDAGENT_TARGET_NONE;
            EXPECT_EQ(s.updates >= arrivesA, aServed) << s.updates;
            EXPECT_EQ(aServed ? s.world.Cell(0, 10) : s.world.Cell(0, 0), A->corridor.getLastPoly()) << s.updates;
            if (s.updates < startsB)
            {
                EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, B->requestState) << s.updates;
            }
            else if (s.updates < arrivesB)
            {
                EXPECT_EQ(DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE, B->requestState) << s.updates;
            }
        }
        EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, B->requestState);
        EXPECT_EQ(s.world.Cell(2, 10), B->corridor.getLastPoly());
        EXPECT_EQ(0, s.crowd.getMoveRequestCount());
    }
    // Removing A while its search runs lets B's search start at the next serve.
    CrowdScenario s(Serpentine());
    dtCrowdHandle a = s.Add(0.5f, 0.5f, 0.5f, 10.5f);
    const dtCrowdHandle b = s.Add(2.5f, 0.5f, 2.5f, 10.5f);
    s.Step();
    ASSERT_EQ(DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE, s.crowd.getAgent(a)->requestState);
    ASSERT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, s.crowd.getAgent(b)->requestState);
    s.crowd.removeAgent(a);
    EXPECT_EQ(0u, s.crowd.getRunningRequestId());
    s.crowd.UpdateMoveRequest();
    EXPECT_EQ(DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE, s.crowd.getAgent(b)->requestState);
    EXPECT_NE(0u, s.crowd.getRunningRequestId());
}

namespace
{
const std::vector<std::string> kAreaThreeRow = { "........", ".######.", ".333333.", ".######.", "........" };

bool HoldsAreaThree(const CrowdScenario& s, const dtCrowdAgent* ag)
{
    for (int i = 0; i < ag->corridor.getPathCount(); ++i)
        if (s.world.mesh->getPolyFlags(ag->corridor.getPath()[i]) & (1u << 3))
            return true;
    return false;
}
} // namespace

TEST_F(NavQueryTest, CrowdStalePathIsSearchedAgain)
{
    {
        CrowdScenario s(kAreaThreeRow);
        const dtCrowdHandle a = s.Add(0.5f, 2.5f, 7.5f, 2.5f);
        const dtCrowdAgent* ag = s.crowd.getAgent(a);
        s.Step();
        ASSERT_TRUE(HoldsAreaThree(s, ag)); // the middle row is the shortest
        EXPECT_EQ(s.world.Cell(0, 2), ag->corridor.getFirstPoly());
        s.crowd.UpdateFilterCost(3, 10.0f);
        EXPECT_TRUE(ag->corridor.isPathStale());
        const float target[3] = { 7.5f, 0, 2.5f };
        ASSERT_TRUE(s.crowd.requestMoveTarget(a, target));
        EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, ag->requestState);
        s.Step();
        EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, ag->requestState);
        EXPECT_FALSE(ag->corridor.isPathStale());
        EXPECT_FALSE(HoldsAreaThree(s, ag));
        EXPECT_EQ(s.world.Cell(7, 2), ag->corridor.getLastPoly());
    }
    // Without the change, a target in the same end cell only moves the corridor's target.
    CrowdScenario s(kAreaThreeRow);
    const dtCrowdHandle a = s.Add(0.5f, 2.5f, 7.5f, 2.5f);
    const dtCrowdAgent* ag = s.crowd.getAgent(a);
    s.Step();
    const float targetPoint[3] = { ag->targetPoint[0], ag->targetPoint[1], ag->targetPoint[2] };
    const float moved[3] = { 7.2f, 0, 2.8f };
    ASSERT_TRUE(s.crowd.requestMoveTarget(a, moved));
    EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, ag->requestState);
    EXPECT_EQ(0, s.crowd.getMoveRequestCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(moved[i], ag->corridor.getTarget()[i]);
        EXPECT_EQ(targetPoint[i], ag->targetPoint[i]);
    }
}

TEST_F(NavQueryTest, CrowdRepairsPathAroundExcludedArea)
{
    CrowdScenario s({ "........", "..5.....", "........" });
    dtCrowdAgentParams params = CrowdWalkerParams();
    params.areaMask = 0xFFFFFFFF;
    const dtCrowdHandle a = s.Add(0.5f, 1.5f, 7.5f, 1.5f, params);
    const dtCrowdAgent* ag = s.crowd.getAgent(a);
    s.Step();
    ASSERT_EQ(8, ag->corridor.getPathCount());
    const std::vector<dtPolygonRef> old(ag->corridor.getPath(), ag->corridor.getPath() + 8);
    for (int x = 0; x < 8; ++x)
        ASSERT_EQ(s.world.Cell(x, 1), old[x]);
    params.areaMask = 0xFFFFFFDF;
    s.crowd.updateAgentParameters(a, &params);
    s.Step();
    // k = 2, prev = 1, j = 3: path[0 .. 1], three cells around through row 0 or row 2, path[3 ..].
    ASSERT_EQ(10, ag->corridor.getPathCount());
    const dtPolygonRef* path = ag->corridor.getPath();
    EXPECT_EQ(old[0], path[0]);
    EXPECT_EQ(old[1], path[1]);
    const int row = path[2] == s.world.Cell(1, 0) ? 0 : 2;
    EXPECT_EQ(s.world.Cell(1, row), path[2]);
    EXPECT_EQ(s.world.Cell(2, row), path[3]);
    EXPECT_EQ(s.world.Cell(3, row), path[4]);
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(old[i - 2], path[i]) << i;
    EXPECT_FALSE(ag->flags & DT_CROWD_AGENT_REPATH_REQUESTED); // longer than 7 polygons
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
    EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, ag->requestState);
}

TEST_F(NavQueryTest, CrowdPathThatCannotBeRepairedIsRequestedAgain)
{
    CrowdScenario s({ "666....." });
    dtCrowdAgentParams params = CrowdWalkerParams();
    params.areaMask = 0xFFFFFFFF;
    const dtCrowdHandle a = s.Add(0.5f, 0.5f, 7.5f, 0.5f, params);
    const dtCrowdAgent* ag = s.crowd.getAgent(a);
    s.Step();
    const dtPolygonRef first = ag->corridor.getFirstPoly();
    ASSERT_EQ(s.world.Cell(0, 0), first);
    ASSERT_EQ(8, ag->corridor.getPathCount());
    // No allowed polygon within the half extents: the path job resets the corridor and asks for a
    // repath, which the move-request phase of the same update issues; that search fails at once.
    params.areaMask = 0xFFFFFFBF;
    s.crowd.updateAgentParameters(a, &params);
    for (int u = 0; u < 3; ++u)
    {
        s.Step();
        ASSERT_EQ(1, ag->corridor.getPathCount()) << s.updates;
        EXPECT_EQ(first, ag->corridor.getFirstPoly());
        EXPECT_FALSE(ag->corridor.isPathValid());
        EXPECT_FALSE(ag->flags & DT_CROWD_AGENT_REPATH_REQUESTED);
        EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, ag->requestState);
        EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
        EXPECT_EQ(0, ag->cornerCount);
        EXPECT_EQ(0, s.crowd.getMoveRequestCount());
    }
}

TEST_F(NavQueryTest, CrowdPathKeptWhenNoRepairWithinReach)
{
    // The first excluded polygon is path[2] and the 20 after it are excluded too, with more path
    // beyond them: the path job leaves the path as it is for this frame.
    CrowdScenario s({ ".." + std::string(22, '5') + "......" });
    dtCrowdAgentParams params = CrowdWalkerParams();
    params.areaMask = 0xFFFFFFFF;
    const dtCrowdHandle a = s.Add(0.5f, 0.5f, 29.5f, 0.5f, params);
    const dtCrowdAgent* ag = s.crowd.getAgent(a);
    s.Step();
    ASSERT_EQ(30, ag->corridor.getPathCount());
    const std::vector<dtPolygonRef> old(ag->corridor.getPath(), ag->corridor.getPath() + 30);
    params.areaMask = 0xFFFFFFDF;
    s.crowd.updateAgentParameters(a, &params);
    s.Step();
    ASSERT_EQ(30, ag->corridor.getPathCount());
    EXPECT_TRUE(std::equal(old.begin(), old.end(), ag->corridor.getPath()));
    EXPECT_FALSE(ag->flags & DT_CROWD_AGENT_REPATH_REQUESTED);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
}

TEST_F(NavQueryTest, CrowdUpdateWithoutJobQuerySkipsTheFrame)
{
    CrowdScenario s(std::vector<std::string>(5, std::string(24, '.')));
    const dtCrowdHandle a = s.Add(1.5f, 2.5f, 13.5f, 2.5f);
    s.Step();
    const dtCrowdAgent* ag = s.crowd.getAgent(a);
    const float before[3] = { ag->position[0], ag->position[1], ag->position[2] };
    dtNavMeshQuery* const query = gMTNavMeshQuery[0];
    gMTNavMeshQuery[0] = nullptr; // as after a failed allocation in setNavMesh
    {
        LogCapture log;
        s.crowd.update(0.1f, nullptr, 0);
        EXPECT_EQ(1, log.Count("could not be allocated"));
    }
    gMTNavMeshQuery[0] = query;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(before[i], ag->position[i]);
    s.Step();
    EXPECT_GT(ag->position[0], before[0]);
}

TEST_F(NavQueryTest, CrowdCoincidentAgentsSeparateSideways)
{
    // Both steer along +x from the same point: collision pushes each by 0.01 x its steering velocity
    // turned a right angle, in opposite senses, then apart as overlapping agents.
    CrowdScenario s(std::vector<std::string>(5, std::string(24, '.')));
    const dtCrowdHandle a = s.Add(5.5f, 2.5f, 15.5f, 2.5f);
    const dtCrowdHandle b = s.Add(5.5f, 2.5f, 15.5f, 2.5f);
    s.crowd.setPathfindingIterationsPerFrame(1000); // both paths in the first update
    s.Step();
    const dtCrowdAgent* A = s.crowd.getAgent(a);
    const dtCrowdAgent* B = s.crowd.getAgent(b);
    EXPECT_EQ(A->position[0], B->position[0]);
    // The greater slot turns (-v.z, v.x), toward +z; the other the opposite way.
    EXPECT_LT(A->position[2], 2.5f - 0.025f);
    EXPECT_GT(B->position[2], 2.5f + 0.025f);
    EXPECT_NEAR(5.0f, A->position[2] + B->position[2], 1e-5f);

    // Without steering velocity nothing separates them.
    CrowdScenario idle(std::vector<std::string>(5, std::string(24, '.')));
    const float pos[3] = { 5.5f, 0, 2.5f };
    const dtCrowdAgentParams params = CrowdWalkerParams();
    dtCrowdHandle c = -1, d = -1;
    ASSERT_TRUE(idle.crowd.addAgent(c, pos, &params));
    ASSERT_TRUE(idle.crowd.addAgent(d, pos, &params));
    idle.Step();
    idle.Step();
    EXPECT_EQ(1, idle.crowd.getAgent(c)->neighbourCount);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pos[i], idle.crowd.getAgent(c)->position[i]);
        EXPECT_EQ(pos[i], idle.crowd.getAgent(d)->position[i]);
    }
}
