#pragma once

// A crowd over an ASCII map (NavQueryWorld) set up as the navigation manager
// does it: 4 agent slots, avoidance slots 1-4, query half extents for radius
// 0.5 and 4096 search nodes. Step() runs one update and checks the limits
// every agent must keep after it: speed at most the maximum; a velocity
// change of at most accel x dt unless braking or traversing a link during the
// update; and a position on the mesh, except during a traversal and in the
// update after it: a traversal ends on the link's end as given, which may lie
// beside the mesh, and the agent stands there (its velocity is zero) until
// the next corridor move puts it back on a polygon.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"

inline dtCrowdAgentParams CrowdWalkerParams()
{
    dtCrowdAgentParams p = {};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.acceleration = 8.0f;
    p.speed = 3.5f;
    p.stoppingDistance = 0.0f;
    p.areaMask = 0x0F;
    p.priority = 49;
    p.behaviourFlags = 0x0F;
    p.obstacleAvoidanceType = 4;
    return p;
}

/// One line per agent in use: update, handle, state and flags, position, velocity (hex floats).
inline void AppendCrowdTrace(std::string& out, int update, const dtCrowd& crowd)
{
    char line[256];
    for (int h = 0; h < crowd.getAgentCapacity(); ++h)
    {
        if (!crowd.IsValidAgent(h))
            continue;
        const dtCrowdAgent* ag = crowd.getAgent(h);
        snprintf(line, sizeof(line), "%d %d %d %02x %a %a %a %a %a %a\n", update, h, ag->state, ag->flags,
                 ag->position[0], ag->position[1], ag->position[2], ag->velocity[0], ag->velocity[1], ag->velocity[2]);
        out += line;
    }
}

struct CrowdScenario
{
    explicit CrowdScenario(std::vector<std::string> rows, int tileSize = 0) : world(rows, tileSize)
    {
        EXPECT_TRUE(crowd.init(4));
        const dtObstacleAvoidanceParams base = *crowd.getObstacleAvoidanceParams(0);
        for (int slot = 1; slot < 5; ++slot)
        {
            dtObstacleAvoidanceParams p = dtGetDefaultObstacleAvoidanceParams(slot);
            p.velocityBias = base.velocityBias;
            crowd.setObstacleAvoidanceParams(slot, &p);
        }
        EXPECT_TRUE(crowd.setNavMesh(world.mesh, nullptr, 0.5f, 4096));
    }

    dtCrowdHandle Add(float x, float z, float tx, float tz, const dtCrowdAgentParams& params = CrowdWalkerParams())
    {
        const float pos[3] = { x, 0, z }, target[3] = { tx, 0, tz };
        dtCrowdHandle h = -1;
        EXPECT_TRUE(crowd.addAgent(h, pos, &params));
        EXPECT_TRUE(crowd.requestMoveTarget(h, target));
        return h;
    }

    /// One update, then the limits of every agent.
    void Step(float dt = 0.1f)
    {
        struct Before
        {
            float velocity[3];
            bool traversing;
        };
        lastTraversal.resize((size_t)crowd.getAgentCapacity(), -100);
        std::vector<Before> before((size_t)crowd.getAgentCapacity());
        for (int h = 0; h < crowd.getAgentCapacity(); ++h)
        {
            if (!crowd.IsValidAgent(h))
                continue;
            const dtCrowdAgent* ag = crowd.getAgent(h);
            dtVcopy(before[h].velocity, ag->velocity);
            before[h].traversing = ag->state == DT_CROWDAGENT_STATE_OFFMESH;
            if (before[h].traversing)
                lastTraversal[h] = updates + 1;
        }
        crowd.update(dt, nullptr, 0);
        ++updates;
        for (int h = 0; h < crowd.getAgentCapacity(); ++h)
        {
            if (!crowd.IsValidAgent(h))
                continue;
            const dtCrowdAgent* ag = crowd.getAgent(h);
            const bool traversing = before[h].traversing || ag->state == DT_CROWDAGENT_STATE_OFFMESH;
            if (traversing)
                lastTraversal[h] = updates;
            EXPECT_LE(std::sqrt(dtVdot(ag->velocity, ag->velocity)), ag->params.speed + 0.001f) << "agent " << h << " update " << updates;
            if (!traversing && !(ag->flags & DT_CROWD_AGENT_BRAKING))
            {
                float dv[3];
                dtVsub(dv, ag->velocity, before[h].velocity);
                EXPECT_LE(std::sqrt(dtVdot(dv, dv)), ag->params.acceleration * dt + 1e-5f) << "agent " << h << " update " << updates;
            }
            if (updates - lastTraversal[h] > 1)
                ExpectOnMesh(ag->position, h);
        }
        if (traceEvery > 0 && updates % traceEvery == 0)
            AppendCrowdTrace(trace, updates, crowd);
    }

    void ExpectOnMesh(const float* pos, int h) const
    {
        const float extents[3] = { 0.01f, 1.0f, 0.01f };
        dtPolygonRef ref = 0;
        float nearest[3] = { 0, 0, 0 };
        world.query->findNearestPoly(pos, extents, &world.filter, &ref, nearest);
        EXPECT_NE(0u, ref) << "agent " << h << " off the mesh at update " << updates << ": " << pos[0] << ", "
                           << pos[2];
        EXPECT_NEAR(pos[0], nearest[0], 1e-4f) << "agent " << h << " update " << updates;
        EXPECT_NEAR(pos[2], nearest[2], 1e-4f) << "agent " << h << " update " << updates;
    }

    NavQueryWorld world;
    dtCrowd crowd;
    int updates = 0;
    int traceEvery = 1; ///< Trace every agent after every traceEvery-th update (0: never).
    std::string trace;
    std::vector<int> lastTraversal; ///< Per slot: the last update during which the agent traversed a link.
};

/// Compares a trace with Runtime/AI/Tests/Golden/<name>.txt, found from the working
/// directory upwards; with ORVEL_UPDATE_GOLDEN set the file is written instead.
inline void ExpectMatchesGoldenTrace(const char* name, const std::string& trace)
{
    std::string folder;
    std::string prefix;
    for (int up = 0; up < 5 && folder.empty(); ++up, prefix += "../")
        if (access((prefix + "Runtime/AI/Tests/Golden").c_str(), F_OK) == 0)
            folder = prefix + "Runtime/AI/Tests/Golden";
    ASSERT_FALSE(folder.empty()) << "no Runtime/AI/Tests/Golden above the working directory";
    const std::string path = folder + "/" + name + ".txt";
    if (std::getenv("ORVEL_UPDATE_GOLDEN") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << trace;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    std::stringstream golden;
    golden << file.rdbuf();
    std::istringstream want(golden.str()), got(trace);
    std::string a, b;
    int line = 1;
    for (; std::getline(want, a); ++line)
    {
        if (!std::getline(got, b))
            b = "(end of trace)";
        ASSERT_EQ(a, b) << path << " line " << line << " (update, handle, state, flags, position, velocity)";
    }
    ASSERT_FALSE(std::getline(got, b)) << path << ": the trace goes on after line " << line - 1 << ": " << b;
}
