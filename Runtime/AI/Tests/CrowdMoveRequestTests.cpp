// Crowd move requests: the queue served within the budget, target moves
// without search, stale re-requests, explicit paths and remaining lengths.
#include <cmath>
#include <limits>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"

namespace
{
// Exercises crowd move requests one stage at a time. A request either moves the corridor's target
// at once or joins a queue, which UpdateMoveRequest serves within an iteration budget. The tests
// call that serving step by hand, so request state, running search and corridor can be inspected
// between serves. Explicit paths go straight into an agent's corridor without the queue. Only the
// last test runs a full update, with a time step of zero, because the topology turns need the
// active list.
dtCrowdAgentParams Params()
{
    dtCrowdAgentParams p = {};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.acceleration = 8.0f;
    p.speed = 3.5f;
    // All areas are allowed, so the area 3 cell in the first test can be avoided only because of
    // its cost.
    p.areaMask = 0xFFFFFFFF;
    p.priority = 49;
    p.behaviourFlags = 0x0F;
    p.obstacleAvoidanceType = 4;
    return p;
}

struct MoveWorld
{
    explicit MoveWorld(std::vector<std::string> rows) : world(rows)
    {
        EXPECT_TRUE(crowd.init(4));
        EXPECT_TRUE(crowd.setNavMesh(world.mesh, nullptr, 0.5f, 4096));
    }
    // Requests no target, unlike CrowdScenario::Add, so a test decides when the agent enters the
    // queue.
    dtCrowdHandle Add(float x, float z)
    {
        const float pos[3] = { x, 0, z };
        const dtCrowdAgentParams params = Params();
        dtCrowdHandle h = -1;
        EXPECT_TRUE(crowd.addAgent(h, pos, &params));
        return h;
    }
    // Hands back the result unchecked because a refused request is also a tested case.
    bool Request(dtCrowdHandle h, float x, float z)
    {
        const float pos[3] = { x, 0, z };
        return crowd.requestMoveTarget(h, pos);
    }
    // Declared before crowd, so it is constructed first and destroyed last; the crowd is given
    // this world's mesh.
    NavQueryWorld world;
    dtCrowd crowd;
};
} // namespace

TEST_F(NavQueryTest, MoveRequestServedAndTargetMovedWithoutSearch)
{
    MoveWorld w({ "........", "........", "...3....", "........", "........" });
    const dtCrowdHandle a = w.Add(0.5f, 2.5f);
    dtCrowdAgent* ag = w.crowd.getAgent(a);
    EXPECT_FALSE(w.Request(a, 50.0f, 2.5f)); // no polygon there
    EXPECT_EQ(0u, ag->targetPolygon);
    // The flag is set even though the target polygon is 0, so the flag alone does not prove that a
    // target was found.
    EXPECT_EQ(DT_CROWD_AGENT_HAS_TARGET, ag->flags & DT_CROWD_AGENT_HAS_TARGET);

    ASSERT_TRUE(w.Request(a, 7.5f, 2.5f));
    EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, ag->requestState);
    // Walking begins when the request is accepted, before a path has been searched.
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
    EXPECT_EQ(1, w.crowd.getMoveRequestCount());
    float target[3];
    w.crowd.getMoveTarget(a, target);
    EXPECT_EQ(7.5f, target[0]);

    // The default budget lets one serve both start and finish the search on this small map, so no
    // running request remains.
    w.crowd.UpdateMoveRequest();
    EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, ag->requestState);
    EXPECT_EQ(0, w.crowd.getMoveRequestCount());
    EXPECT_EQ(0u, w.crowd.getRunningRequestId());
    EXPECT_FALSE(ag->flags & DT_CROWD_AGENT_REQUEST_QUEUED);
    EXPECT_TRUE(ag->corridor.isPathValid());
    EXPECT_EQ(w.world.Cell(0, 2), ag->corridor.getFirstPoly());
    EXPECT_EQ(w.world.Cell(7, 2), ag->corridor.getLastPoly());
    EXPECT_FALSE(ag->corridor.isPathStale());
    // From x = 0.5 to 7.5 along z = 2.5 is 7, a straight line across the area 3 cell; the first
    // path therefore still uses it.
    EXPECT_NEAR(7.0f, w.crowd.CalculateRemainingPath(a), 1e-4f);

    // Same target cell on a fresh path: the corridor target moves, nothing is queued.
    ASSERT_TRUE(w.Request(a, 7.2f, 2.8f));
    EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, ag->requestState);
    EXPECT_EQ(0, w.crowd.getMoveRequestCount());
    EXPECT_EQ(7.2f, ag->corridor.getTarget()[0]);
    // The shortcut leaves targetPoint at the earlier 7.5, so it and the corridor's target can
    // differ.
    EXPECT_EQ(7.5f, ag->targetPoint[0]);

    // A stale path searches again.
    w.crowd.UpdateFilterCost(3, 10.0f);
    // Staleness is what rules out the shortcut here: the next target lies in the same end cell as
    // before, yet it is queued.
    EXPECT_TRUE(ag->corridor.isPathStale());
    ASSERT_TRUE(w.Request(a, 7.5f, 2.5f));
    EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, ag->requestState);
    w.crowd.UpdateMoveRequest();
    EXPECT_FALSE(ag->corridor.isPathStale());
    const dtPolygonRef area3 = w.world.Cell(3, 2);
    // At cost 10 the cell is dearer than a detour through a neighbouring row.
    EXPECT_FALSE(ag->corridor.containsPolyByRef(area3));
}

TEST_F(NavQueryTest, MoveRequestsShareTheBudget)
{
    MoveWorld w({ std::string(40, '.'), std::string(40, '.') });
    // Ten iterations are too few to search along 40 cells, which keeps A's search running after
    // one serve.
    w.crowd.setPathfindingIterationsPerFrame(10);
    const dtCrowdHandle a = w.Add(0.5f, 0.5f);
    const dtCrowdHandle b = w.Add(0.5f, 1.5f);
    ASSERT_TRUE(w.Request(a, 39.5f, 0.5f));
    ASSERT_TRUE(w.Request(b, 39.5f, 1.5f));
    w.crowd.UpdateMoveRequest();
    // A's search took the whole budget; B waits behind it.
    EXPECT_EQ(DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE, w.crowd.getAgent(a)->requestState);
    EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, w.crowd.getAgent(b)->requestState);
    EXPECT_EQ(1, w.crowd.getAgent(a)->corridor.getPathCount()); // one-polygon corridor meanwhile
    EXPECT_NE(0u, w.crowd.getRunningRequestId());

    // Removing A frees the queue: B's search starts at the next serve.
    dtCrowdHandle gone = a;
    w.crowd.removeAgent(gone);
    EXPECT_EQ(0u, w.crowd.getRunningRequestId());
    // The one remaining entry is B's.
    EXPECT_EQ(1, w.crowd.getMoveRequestCount());
    w.crowd.UpdateMoveRequest();
    EXPECT_EQ(DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE, w.crowd.getAgent(b)->requestState);

    // A new target while waiting drops the search and queues the agent again.
    ASSERT_TRUE(w.Request(b, 20.5f, 0.5f));
    EXPECT_EQ(DT_CROWDAGENT_TARGET_REQUESTING, w.crowd.getAgent(b)->requestState);
    EXPECT_EQ(0u, w.crowd.getRunningRequestId());
    // B holds a single entry despite having made two requests.
    EXPECT_EQ(1, w.crowd.getMoveRequestCount());
    // The bound makes a search that does not finish fail the next check instead of looping
    // forever.
    for (int i = 0; i < 10 && w.crowd.getAgent(b)->requestState != DT_CROWDAGENT_TARGET_NONE; ++i)
        w.crowd.UpdateMoveRequest();
    EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, w.crowd.getAgent(b)->requestState);
    // Cell (20, 0) belongs to the second target, which shows that the dropped search toward (39,
    // 1) did not supply the path.
    EXPECT_EQ(w.world.Cell(20, 0), w.crowd.getAgent(b)->corridor.getLastPoly());

    // resetAgentPath: idle again; the queued entry is dropped at the next serve.
    ASSERT_TRUE(w.Request(b, 30.5f, 0.5f));
    w.crowd.resetAgentPath(b);
    EXPECT_EQ(DT_CROWDAGENT_STATE_IDLE, w.crowd.getAgent(b)->state);
    EXPECT_FALSE(w.crowd.getAgent(b)->flags & DT_CROWD_AGENT_HAS_TARGET);
    w.crowd.UpdateMoveRequest();
    EXPECT_EQ(0, w.crowd.getMoveRequestCount());
    EXPECT_EQ(DT_CROWDAGENT_TARGET_NONE, w.crowd.getAgent(b)->requestState);
}

// One agent goes through all the cases in order. No update runs between them, so it stays in cell
// (3, 1) while its corridor is replaced.
TEST_F(NavQueryTest, SetAgentPathCases)
{
    MoveWorld w({ "........", "........", "........" });
    const dtCrowdHandle a = w.Add(3.5f, 1.5f);
    dtCrowdAgent* ag = w.crowd.getAgent(a);
    const float start[3] = { 0.5f, 0, 1.5f }, end[3] = { 7.5f, 0, 1.5f };
    std::vector<dtPolygonRef> row;
    for (int x = 0; x < 8; ++x)
        row.push_back(w.world.Cell(x, 1));

    // On the path: the corridor starts at the agent's polygon.
    w.crowd.setAgentPath(a, start, end, row.data(), (int)row.size(), false);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
    // Cells 3 to 7 remain of the eight given; the three behind the agent are cut off.
    EXPECT_EQ(5, ag->corridor.getPathCount());
    EXPECT_EQ(w.world.Cell(3, 1), ag->corridor.getFirstPoly());
    EXPECT_EQ(1, ag->cornerCount);
    EXPECT_EQ(7.5f, ag->targetPoint[0]);
    // 7.5 - 3.5 = 4, with the end as the only corner.
    EXPECT_NEAR(4.0f, w.crowd.CalculateRemainingPath(a), 1e-4f);

    // Off the path: walked from its start toward the agent.
    std::vector<dtPolygonRef> lower;
    for (int x = 0; x < 8; ++x)
        lower.push_back(w.world.Cell(x, 0));
    const float lowStart[3] = { 0.5f, 0, 0.5f }, lowEnd[3] = { 7.5f, 0, 0.5f };
    w.crowd.setAgentPath(a, lowStart, lowEnd, lower.data(), (int)lower.size(), false);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);
    // The agent's cell is not in the given list, yet the corridor must begin there to connect its
    // position with the lower row.
    EXPECT_EQ(w.world.Cell(3, 1), ag->corridor.getFirstPoly());
    EXPECT_EQ(w.world.Cell(7, 0), ag->corridor.getLastPoly());

    // Empty: idle with an invalid corridor on the agent's polygon.
    w.crowd.setAgentPath(a, start, end, nullptr, 0, false);
    EXPECT_EQ(DT_CROWDAGENT_STATE_IDLE, ag->state);
    EXPECT_FALSE(ag->corridor.isPathValid());
    EXPECT_EQ(w.world.Cell(3, 1), ag->corridor.getFirstPoly());
    // -1 stands for no known distance, as opposed to 0 for an agent that has arrived.
    EXPECT_EQ(-1.0f, ag->remainingDistance);

    // Traversing a link: +infinity.
    ag->state = DT_CROWDAGENT_STATE_OFFMESH;
    EXPECT_EQ(std::numeric_limits<float>::infinity(), w.crowd.CalculateRemainingPath(a));
}

TEST_F(NavQueryTest, KnownPathLengthAndTopologyTurns)
{
    MoveWorld w({ "........", "........", "........" });
    dtPathCorridor corridor;
    ASSERT_TRUE(corridor.init(w.world.mesh, 4));
    const float pos[3] = { 0, 0, 0 };
    const float target[3] = { 3, 0, 4 };
    corridor.reset(w.world.Cell(0, 0), target);
    // Without corners, a one-polygon corridor gives the straight distance to its target: sqrt(3 x
    // 3 + 4 x 4) = 5.
    EXPECT_EQ(5.0f, CalculateKnownPathLength(pos, 0, nullptr, nullptr, corridor));
    const float points[6] = { 3, 0, 4, 3, 0, 6 };
    const unsigned char end[2] = { 0, DT_STRAIGHTPATH_END };
    // 5 to the first corner plus 2 to the second. The end flag on the last corner closes the sum,
    // so the distance to the corridor's target is not added.
    EXPECT_EQ(7.0f, CalculateKnownPathLength(pos, 2, end, points, corridor));
    const unsigned char open[2] = { 0, 0 };
    // Without the end flag the corners cover only part of the path, so its length is unknown and
    // reported as infinity.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), CalculateKnownPathLength(pos, 2, open, points, corridor));
    const dtPolygonRef two[2] = { w.world.Cell(0, 0), w.world.Cell(1, 0) };
    corridor.setCorridor(target, w.world.query, two, 2, false);
    // With two polygons and no corners, the straight distance no longer counts as the path length.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), CalculateKnownPathLength(pos, 0, nullptr, nullptr, corridor));

    // Two walking agents with 3-polygon paths: one optimised per frame, the earlier on a tie.
    const dtCrowdHandle a = w.Add(0.5f, 0.5f);
    const dtCrowdHandle b = w.Add(0.5f, 2.5f);
    const dtPolygonRef pa[3] = { w.world.Cell(0, 0), w.world.Cell(1, 0), w.world.Cell(2, 0) };
    const dtPolygonRef pb[3] = { w.world.Cell(0, 2), w.world.Cell(1, 2), w.world.Cell(2, 2) };
    const float ea[3] = { 2.5f, 0, 0.5f }, eb[3] = { 2.5f, 0, 2.5f };
    w.crowd.setAgentPath(a, ea, ea, pa, 3, false);
    w.crowd.setAgentPath(b, eb, eb, pb, 3, false);
    // The zero time step leaves the optimise timers at 0, which the exact values below rely on.
    w.crowd.update(0.0f, nullptr, 0); // builds the active list
    w.crowd.UpdateTopologyOptimization(0.3f);
    // 0.3 is not yet enough to earn a turn, so the timer just grows.
    EXPECT_FLOAT_EQ(0.3f, w.crowd.getAgent(a)->optimizeTimer);
    w.crowd.UpdateTopologyOptimization(0.3f);
    // Both timers reach 0.6 in this call. A wins the tie and restarts at 0, while B keeps its 0.6.
    EXPECT_EQ(0.0f, w.crowd.getAgent(a)->optimizeTimer);
    EXPECT_FLOAT_EQ(0.6f, w.crowd.getAgent(b)->optimizeTimer);
    w.crowd.UpdateTopologyOptimization(0.3f);
    EXPECT_FLOAT_EQ(0.3f, w.crowd.getAgent(a)->optimizeTimer);
    // B has waited 0.9 against A's 0.3, so the turn passes to B and neither agent is starved.
    EXPECT_EQ(0.0f, w.crowd.getAgent(b)->optimizeTimer);
}
