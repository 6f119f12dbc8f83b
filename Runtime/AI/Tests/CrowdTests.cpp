// Crowd slots: growth, handles, free lists, filters and staleness, obstacles,
// and the active lists the update rebuilds.
#include <cmath>
#include <limits>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Crowd/ProximityGrid.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"

namespace
{
// Puts dtCrowd through its public calls on a small room and checks the bookkeeping around the
// agents rather than how well they walk. Each test builds a CrowdWorld, which sets up the mesh and
// then a crowd on it, adds agents with one shared parameter set, and reads the outcome back
// through handles, agent pointers and counts. Calls that change an agent or obstacle take effect
// at once, but the active lists, the proximity indices and newly occupied links appear only after
// an update. The crowd also fills the global array gMTNavMeshQuery, so its setup reaches beyond
// the object itself.
const std::vector<std::string> kRoom = { "........................", "........................",
                                         "...3....................", "........................",
                                         "........................" };

// Baseline agent that tests copy and then change in one field, so that a later check can be tied
// to that field. The area mask starts with all bits set and behaviourFlags includes the automatic
// link traversal bit, which one test masks out again.
dtCrowdAgentParams AgentParams()
{
    dtCrowdAgentParams p = {};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.acceleration = 8.0f;
    p.speed = 3.5f;
    p.stoppingDistance = 0.0f;
    p.areaMask = 0xFFFFFFFF;
    p.priority = 49;
    p.behaviourFlags = 0x0F;
    p.obstacleAvoidanceType = 4;
    return p;
}

struct CrowdWorld
{
    explicit CrowdWorld(int capacity = 4) : world(kRoom)
    {
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the function and
        // cannot be used in a constructor. A failed setup is therefore recorded and the test body
        // still runs.
        EXPECT_TRUE(crowd.init(capacity));
        EXPECT_TRUE(crowd.setNavMesh(world.mesh, nullptr, 0.5f, 4096));
    }
    dtCrowdHandle Add(float x, float z)
    {
        const float pos[3] = { x, 0, z };
        const dtCrowdAgentParams params = AgentParams();
        dtCrowdHandle h = -1;
        // Add returns a value, which again rules out ASSERT; after a refused add the test carries
        // on with whatever addAgent left in h.
        EXPECT_TRUE(crowd.addAgent(h, pos, &params));
        return h;
    }
    // Must stay declared before crowd: members are built in this order and destroyed in reverse,
    // so the mesh exists before the crowd is given it and outlives the crowd.
    NavQueryWorld world;
    dtCrowd crowd;
};
} // namespace

TEST_F(NavQueryTest, CrowdSetUp)
{
    CrowdWorld w;
    const float* ext = w.crowd.getQueryExtents();
    // The extents 1, 0.75 and 1 are 2, 1.5 and 2 times the 0.5 that CrowdWorld passes to
    // setNavMesh.
    EXPECT_EQ(1.0f, ext[0]);
    EXPECT_EQ(0.75f, ext[1]);
    EXPECT_EQ(1.0f, ext[2]);
    EXPECT_EQ(2.0f, w.crowd.getAvoidancePredictionTime());
    EXPECT_EQ(100, w.crowd.getPathfindingIterationsPerFrame());
    for (int slot = 0; slot < 5; ++slot)
    {
        EXPECT_EQ(7, w.crowd.getObstacleAvoidanceParams(slot)->adaptiveDivs);
        EXPECT_EQ(3, w.crowd.getObstacleAvoidanceParams(slot)->adaptiveDepth);
    }
    // Five slots, 0 to 4, so 5 is the first index out of range and must give null rather than a
    // pointer past the array.
    EXPECT_EQ(nullptr, w.crowd.getObstacleAvoidanceParams(5));
    for (int i = 0; i < DT_CROWD_JOB_QUERIES; ++i)
        EXPECT_NE(nullptr, gMTNavMeshQuery[i]);
    EXPECT_EQ(64, w.crowd.getGrid()->getItemCapacity()); // 8 x (4 agents + 4 obstacles)
    w.crowd.purge();
    // The queries sit in a global array that outlives the crowd, so purge has to clear the entry
    // or it would be left dangling.
    EXPECT_EQ(nullptr, gMTNavMeshQuery[0]);
    EXPECT_EQ(0, w.crowd.getAgentCapacity());
}

TEST_F(NavQueryTest, CrowdGrowsAndKeepsHandles)
{
    CrowdWorld w;
    EXPECT_EQ(4, w.crowd.getAgentCapacity());
    // A request for the 4 slots already present reports false for agents but true for obstacles,
    // so the two results cannot be read the same way.
    EXPECT_FALSE(w.crowd.ReserveAgents(4));
    EXPECT_TRUE(w.crowd.ReserveObstacles(4));
    EXPECT_EQ(4, w.crowd.getObstacleCapacity());

    std::vector<dtCrowdHandle> handles;
    for (int i = 0; i < 9; ++i)
    {
        handles.push_back(w.Add(0.5f + i, 0.5f));
        EXPECT_EQ(i, handles.back());
        // Capacity doubles when an add finds no free slot: adds 0 to 3 fit in 4, add 4 grows it to
        // 8, and add 8 grows it to 16.
        EXPECT_EQ(i < 4 ? 4 : i < 8 ? 8 : 16, w.crowd.getAgentCapacity()) << i;
    }
    for (int i = 0; i < 9; ++i)
    {
        // Read back only after both growths, so position, flags and corridor of the early agents
        // must have survived the move to larger storage.
        const dtCrowdAgent* ag = w.crowd.getAgent(handles[i]);
        EXPECT_EQ(0.5f + i, ag->position[0]);
        EXPECT_EQ(DT_CROWD_AGENT_ACTIVE, ag->flags);
        EXPECT_EQ(w.world.Cell(i, 0), ag->corridor.getFirstPoly());
        EXPECT_EQ(-1.0f, ag->remainingDistance);
    }
    // The grid grew along with the agents: 8 x (16 + 4) = 160 items, while the obstacle share
    // stayed at 4.
    EXPECT_EQ(8 * (16 + 4), w.crowd.getGrid()->getItemCapacity());

    // Far from the mesh: no slot taken.
    const int head = w.crowd.getFreeAgentHead();
    const float far[3] = { 100, 0, 100 };
    const dtCrowdAgentParams params = AgentParams();
    // Starts at 7 so that the -1 below can only have been written by the failed addAgent.
    dtCrowdHandle h = 7;
    EXPECT_FALSE(w.crowd.addAgent(h, far, &params));
    EXPECT_EQ(-1, h);
    EXPECT_EQ(head, w.crowd.getFreeAgentHead());

    // A removed slot is reused first; flags 0x40 and 0x80 survive.
    dtCrowdHandle removed = handles[3];
    w.crowd.removeAgent(removed);
    EXPECT_EQ(-1, removed);
    EXPECT_EQ(3, w.crowd.getFreeAgentHead());
    // Set while the slot is free; the next add must put the active flag beside this bit instead of
    // overwriting the whole field.
    w.crowd.getAgent(3)->flags |= 0x40;
    EXPECT_EQ(3, w.Add(3.5f, 1.5f));
    EXPECT_EQ(0x40 | DT_CROWD_AGENT_ACTIVE, w.crowd.getAgent(3)->flags);
}

TEST_F(NavQueryTest, CrowdFilterCostMarksOnlyPathsStale)
{
    CrowdWorld w;
    const dtCrowdHandle walker = w.Add(0.5f, 2.5f);
    const dtCrowdHandle idle = w.Add(0.5f, 0.5f);
    dtCrowdAgent* ag = w.crowd.getAgent(walker);
    const float target[3] = { 5.5f, 0, 2.5f };
    const dtPolygonRef path[3] = { w.world.Cell(0, 2), w.world.Cell(1, 2), w.world.Cell(2, 2) };
    // Gives the walker a path of three polygons, while the idle agent keeps the corridor it got
    // when added. That difference decides which of them goes stale below.
    ag->corridor.setCorridor(target, w.world.query, path, 3, false);
    EXPECT_FALSE(ag->corridor.isPathStale());

    w.crowd.UpdateFilterCost(3, 10.0f);
    EXPECT_EQ(10.0f, w.crowd.getDefaultFilter()->getAreaCost(3));
    EXPECT_EQ(10.0f, w.crowd.getAgentFilter(walker)->getAreaCost(3));
    EXPECT_EQ(10.0f, w.crowd.getAgentFilter(idle)->getAreaCost(3));
    // The path covers columns 0 to 2 and ends before the cell marked 3 in kRoom, yet it goes
    // stale: a cost change is not matched against the polygons on the path.
    EXPECT_TRUE(ag->corridor.isPathStale());
    EXPECT_FALSE(w.crowd.getAgent(idle)->corridor.isPathStale());

    // The same cost again changes nothing; NaN always counts as a change.
    ag->corridor.SetPathStale(false);
    w.crowd.UpdateFilterCost(3, 10.0f);
    EXPECT_FALSE(ag->corridor.isPathStale());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stores NaN first, so that the next call compares NaN with NaN, which is unequal. Clearing
    // the flag in between leaves the second call as the only one that can set it.
    w.crowd.UpdateFilterCost(3, nan);
    ag->corridor.SetPathStale(false);
    w.crowd.UpdateFilterCost(3, nan);
    EXPECT_TRUE(ag->corridor.isPathStale());

    // A changed area mask is stored and marks the path stale.
    ag->corridor.SetPathStale(false);
    dtCrowdAgentParams params = AgentParams();
    params.speed = 2.0f;
    w.crowd.updateAgentParameters(walker, &params);
    // A new speed is stored without touching the path; only the mask change below makes it stale.
    EXPECT_FALSE(ag->corridor.isPathStale());
    EXPECT_EQ(2.0f, ag->params.speed);
    // All bits but bit 5 (0x20), so the mask differs from the stored one by a single area.
    params.areaMask = 0xFFFFFFDF;
    w.crowd.updateAgentParameters(walker, &params);
    EXPECT_EQ(0xFFFFFFDFu, w.crowd.getAgentFilter(walker)->getIncludeFlags());
    EXPECT_TRUE(ag->corridor.isPathStale());

    const float costs[3] = { 4, 5, 6 };
    // The count of 2 limits what is read: areas 0 and 1 take 4 and 5, and the 6 is ignored. Other
    // areas are not reset, so area 2 keeps 1 and area 3 keeps the NaN from the update above.
    w.crowd.initializeAgentFilter(idle, costs, 2);
    EXPECT_EQ(5.0f, w.crowd.getAgentFilter(idle)->getAreaCost(1));
    EXPECT_EQ(1.0f, w.crowd.getAgentFilter(idle)->getAreaCost(2));
    EXPECT_TRUE(std::isnan(w.crowd.getAgentFilter(idle)->getAreaCost(3)));
}

TEST_F(NavQueryTest, CrowdObstaclesAndActiveLists)
{
    CrowdWorld w;
    dtCrowdHandle ob = -1;
    ASSERT_TRUE(w.crowd.AddObstacle(ob));
    EXPECT_EQ(0, ob);
    EXPECT_EQ((unsigned)DT_CROWD_OBSTACLE_CYLINDER, w.crowd.GetObstacle(ob)->shape);
    const float centre[3] = { 7.5f, 1, 2.5f }, vel[3] = { 0, 0, 0 }, ext[3] = { 1, 1, 1 };
    const float ax[3] = { 1, 0, 0 }, ay[3] = { 0, 1, 0 }, az[3] = { 0, 0, 1 };
    w.crowd.SetObstaclePositionAndVelocity(ob, centre, vel);
    w.crowd.SetObstacleBox(ob, ext, ax, ay, az);
    EXPECT_EQ((unsigned)DT_CROWD_OBSTACLE_BOX, w.crowd.GetObstacle(ob)->shape);
    EXPECT_EQ(1.0f, w.crowd.GetObstacle(ob)->worldExtents[2]);
    const float cyl[3] = { 0.5f, 2.0f, 0.5f };
    // The same slot changes shape in place; worldExtents must now hold the cylinder's 2.0 in y
    // instead of the box's 1.
    w.crowd.SetObstacleCylinder(ob, cyl, ax, ay, az);
    EXPECT_EQ(2.0f, w.crowd.GetObstacle(ob)->worldExtents[1]);

    // No agent: the update returns before the obstacle list.
    w.crowd.update(0.1f, nullptr, 0);
    EXPECT_EQ(0, w.crowd.getActiveObstacleCount());

    const dtCrowdHandle a = w.Add(1.5f, 2.5f);
    w.crowd.update(0.1f, nullptr, 0);
    EXPECT_EQ(1, w.crowd.getActiveAgentCount());
    EXPECT_EQ(1, w.crowd.getActiveObstacleCount());
    // Proximity indices run through the active agents first and then the obstacles. With one
    // agent, index 0 is the agent and index 1 is obstacle 0, and each lookup gives null for the
    // other kind.
    EXPECT_EQ(w.crowd.getAgent(a), w.crowd.getAgentFromProximityIndex(0));
    EXPECT_EQ(nullptr, w.crowd.getObstacleFromProximityIndex(0)); // an agent's index
    EXPECT_EQ(w.crowd.GetObstacle(ob), w.crowd.getObstacleFromProximityIndex(1));
    EXPECT_EQ(nullptr, w.crowd.getAgentFromProximityIndex(1));

    // Neighbour entries that are obstacles are not reported as agents.
    dtCrowdAgent* ag = w.crowd.getAgent(a);
    // Written by hand after the update: entry 0 is the obstacle (index 1) and entry 1 is the agent
    // itself (index 0).
    ag->neighbourCount = 2;
    ag->neighbours[0].idx = 1;
    ag->neighbours[1].idx = 0;
    dtCrowdHandle out[4] = { -1, -1, -1, -1 };
    EXPECT_EQ(1, w.crowd.getAgentNeighbours(a, out, 4));
    EXPECT_EQ(a, out[0]);
    // The limit counts entries looked at, not handles written. With a limit of 1 only the obstacle
    // entry is examined, so the result is 0 although an agent follows it.
    EXPECT_EQ(0, w.crowd.getAgentNeighbours(a, out, 1));

    // Occupied links follow the animation records at every update (no automatic traversal here).
    dtCrowdAgentParams manual = AgentParams();
    manual.behaviourFlags = 0x0F & ~DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK;
    w.crowd.updateAgentParameters(a, &manual);
    ag->state = DT_CROWDAGENT_STATE_OFFMESH;
    w.crowd.setAgentAnimationPolyRef(a, 12345);
    // Setting the reference alone does not occupy the link; that happens when the next update
    // collects the animation records.
    EXPECT_FALSE(w.crowd.IsRefOccupied(12345));
    w.crowd.update(0.1f, nullptr, 0);
    EXPECT_TRUE(w.crowd.IsRefOccupied(12345));
    EXPECT_TRUE(w.crowd.hasPath(a));
    w.crowd.getAgentAnimation(a)->linkEnd[0] = 9.0f;
    // Completion, unlike occupation, acts at once: the link is released, the agent is put at
    // linkEnd and its state returns to walking, with no update in between.
    w.crowd.completeOffMeshLink(a, true);
    EXPECT_FALSE(w.crowd.IsRefOccupied(12345));
    EXPECT_EQ(9.0f, ag->position[0]);
    EXPECT_EQ(DT_CROWDAGENT_STATE_WALKING, ag->state);

    // Removed agent and obstacle: the update keeps the old obstacle list.
    dtCrowdHandle gone = a;
    w.crowd.removeAgent(gone);
    w.crowd.RemoveObstacle(ob);
    EXPECT_EQ(-1, ob);
    w.crowd.update(0.1f, nullptr, 0);
    EXPECT_EQ(0, w.crowd.getActiveAgentCount());
    // With no agents left the update stops before the obstacle list, so this count still includes
    // the removed obstacle and must not be taken as the number in use.
    EXPECT_EQ(1, w.crowd.getActiveObstacleCount());

    // Obstacles grow like agents.
    dtCrowdHandle handles[5];
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(w.crowd.AddObstacle(handles[i]));
    // Slot 0 had been freed, so four adds fill the capacity of 4 and the fifth doubles it to 8.
    EXPECT_EQ(8, w.crowd.getObstacleCapacity());
    EXPECT_EQ(0, handles[0]); // the freed slot first
}

TEST_F(NavQueryTest, CrowdAgentPositionOperations)
{
    CrowdWorld w;
    const dtCrowdHandle a = w.Add(1.5f, 2.5f);
    dtCrowdAgent* ag = w.crowd.getAgent(a);
    const float to[3] = { 4.5f, 0, 2.5f };
    w.crowd.updateAgentPosition(a, to); // idle: the corridor follows
    EXPECT_EQ(4.5f, ag->position[0]);
    EXPECT_EQ(1, ag->corridor.getPathCount());
    EXPECT_EQ(w.world.Cell(4, 2), ag->corridor.getFirstPoly());
    const float wall[3] = { 4.5f, 0, 9.0f };
    w.crowd.moveAgent(a, wall); // slides to the room's edge
    // The room has five rows of one unit, so the requested z of 9 is held at the edge, z = 5.
    EXPECT_FLOAT_EQ(5.0f, ag->position[2]);
    const float v[3] = { 1, 0, 2 };
    w.crowd.updateAgentVelocity(a, v);
    EXPECT_EQ(2.0f, ag->velocity[2]);
    w.crowd.stopExplicit(a, true);
    EXPECT_TRUE(ag->flags & DT_CROWD_AGENT_STOPPED);
    w.crowd.stopExplicit(a, false);
    EXPECT_FALSE(ag->flags & DT_CROWD_AGENT_STOPPED);
    float steer[3];
    w.crowd.getSteerTarget(a, steer);
    // No update has run in this test, and the steer target then has the x of the corridor's own
    // target.
    EXPECT_EQ(ag->corridor.getTarget()[0], steer[0]);
}

TEST_F(NavQueryTest, CrowdRefusesBadHandles)
{
    CrowdWorld w;
    const dtCrowdHandle a = w.Add(1.5f, 2.5f);
    dtCrowdHandle freed = w.Add(2.5f, 2.5f);
    // Copied first because removeAgent sets its argument to -1, which would lose the slot number.
    const dtCrowdHandle stale = freed;
    w.crowd.removeAgent(freed);
    const float pos[3] = { 3.5f, 0, 2.5f };
    const dtCrowdAgentParams params = AgentParams();
    // Below the range, one past the capacity of 4, far outside, and in range but freed. The last
    // shows that a bounds check alone is not enough.
    const dtCrowdHandle bad[] = { -1, 4, 1000, stale };
    for (dtCrowdHandle h : bad)
    {
        EXPECT_FALSE(w.crowd.IsValidAgent(h)) << h;
        EXPECT_FALSE(w.crowd.requestMoveTarget(h, pos));
        w.crowd.updateAgentParameters(h, &params);
        w.crowd.updateAgentPosition(h, pos);
        w.crowd.moveAgent(h, pos);
        w.crowd.updateAgentVelocity(h, pos);
        w.crowd.setAgentPath(h, pos, pos, nullptr, 0, false);
        w.crowd.resetAgentPath(h);
        w.crowd.stopExplicit(h, true);
        w.crowd.markPathStale(h);
        w.crowd.updateAgentFilterCost(h, 3, 7.0f);
        w.crowd.completeOffMeshLink(h, true);
        EXPECT_FALSE(w.crowd.hasPath(h));
        dtCrowdHandle out[8];
        EXPECT_EQ(0, w.crowd.getAgentNeighbours(h, out, 8));
        EXPECT_EQ(std::numeric_limits<float>::infinity(), w.crowd.CalculateRemainingPath(h));
        dtCrowdHandle copy = h;
        w.crowd.removeAgent(copy);
        // The caller's handle is reset to -1 even when the removal is refused.
        EXPECT_EQ(-1, copy);
        // No obstacle was ever added, so each of these values is a bad obstacle handle as well.
        w.crowd.SetObstacleBox(h, pos, pos, pos, pos);
        copy = h;
        w.crowd.RemoveObstacle(copy);
        EXPECT_EQ(-1, copy);
    }
    EXPECT_EQ(0, w.crowd.getMoveRequestCount());
    // Freeing the stale slot a second time would link it into the free list twice, and two later
    // adds could then receive the same slot.
    EXPECT_EQ(stale, w.crowd.getFreeAgentHead()); // the free list was not touched twice
    EXPECT_TRUE(w.crowd.IsValidAgent(a));
    EXPECT_EQ(1.5f, w.crowd.getAgent(a)->position[0]);
    const dtObstacleAvoidanceParams p = dtGetDefaultObstacleAvoidanceParams(1);
    w.crowd.setObstacleAvoidanceParams(5, &p);
    w.crowd.setObstacleAvoidanceParams(-1, &p);
    EXPECT_EQ(7, w.crowd.getObstacleAvoidanceParams(4)->adaptiveDivs);
}
