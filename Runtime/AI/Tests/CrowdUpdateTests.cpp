// Whole crowd updates on small maps: walking and arriving, two agents meeting
// head-on, a box obstacle on the way, and the same run on 1 and on several jobs.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
dtCrowdAgentParams WalkerParams()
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

struct Scenario
{
    explicit Scenario(std::vector<std::string> rows) : world(rows)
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
    dtCrowdHandle Add(float x, float z, float tx, float tz)
    {
        const float pos[3] = { x, 0, z }, target[3] = { tx, 0, tz };
        const dtCrowdAgentParams params = WalkerParams();
        dtCrowdHandle h = -1;
        EXPECT_TRUE(crowd.addAgent(h, pos, &params));
        EXPECT_TRUE(crowd.requestMoveTarget(h, target));
        return h;
    }
    // One update, checking the speed and acceleration limits of every agent.
    void Step(float dt = 0.1f)
    {
        std::vector<std::vector<float>> before;
        std::vector<bool> linked;
        for (int h = 0; h < crowd.getAgentCapacity(); ++h)
        {
            if (!crowd.IsValidAgent(h))
                continue;
            const dtCrowdAgent* ag = crowd.getAgent(h);
            before.push_back({ ag->velocity[0], ag->velocity[1], ag->velocity[2] });
            linked.push_back(ag->state == DT_CROWDAGENT_STATE_OFFMESH);
        }
        crowd.update(dt, nullptr, 0);
        int k = 0;
        for (int h = 0; h < crowd.getAgentCapacity(); ++h)
        {
            if (!crowd.IsValidAgent(h))
                continue;
            const dtCrowdAgent* ag = crowd.getAgent(h);
            const float* v = ag->velocity;
            EXPECT_LE(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), ag->params.speed + 0.001f);
            if (!linked[k] && !(ag->flags & DT_CROWD_AGENT_BRAKING) && ag->state != DT_CROWDAGENT_STATE_OFFMESH)
            {
                const float d[3] = { v[0] - before[k][0], v[1] - before[k][1], v[2] - before[k][2] };
                EXPECT_LE(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), ag->params.acceleration * dt + 1e-5f);
            }
            if (ag->state != DT_CROWDAGENT_STATE_OFFMESH)
            {
                EXPECT_NE(0u, world.Poly(ag->position[0], ag->position[2]));
            }
            ++k;
        }
    }
    NavQueryWorld world;
    dtCrowd crowd;
};
} // namespace

TEST_F(NavQueryTest, CrowdWalksAndArrives)
{
    Scenario s(std::vector<std::string>(5, std::string(24, '.')));
    const dtCrowdHandle a = s.Add(1.5f, 2.5f, 13.5f, 2.5f);
    const dtCrowdAgent* ag = s.crowd.getAgent(a);
    const float expected[5] = { 0.8f, 1.6f, 2.4f, 3.2f, 3.5f };
    int update = 0;
    for (; update < 5; ++update)
    {
        s.Step();
        EXPECT_NEAR(expected[update], ag->velocity[0], 1e-5f) << update + 1;
        EXPECT_EQ(0.0f, ag->velocity[2]);
        EXPECT_EQ(0, std::memcmp(ag->avoidanceVelocity, ag->steeringVelocity, sizeof(float) * 3));
        if (update == 0)
        {
            EXPECT_EQ(13, ag->corridor.getPathCount());
            EXPECT_NEAR(12.0f, ag->remainingDistance, 1e-4f);
        }
    }
    float last = ag->remainingDistance;
    while (update < 60 && !(ag->velocity[0] == 0.0f && ag->remainingDistance == 0.0f))
    {
        s.Step();
        ++update;
        EXPECT_LE(ag->remainingDistance, last);
        last = ag->remainingDistance;
    }
    EXPECT_LT(update, 60);
    EXPECT_EQ(13.5f, ag->position[0]);
    EXPECT_EQ(2.5f, ag->position[2]);
    EXPECT_EQ(0.0f, ag->velocity[0]);
    EXPECT_TRUE(ag->flags & DT_CROWD_AGENT_BRAKING);
}

TEST_F(NavQueryTest, CrowdHeadOnAgentsPass)
{
    Scenario s(std::vector<std::string>(3, std::string(20, '.')));
    const dtCrowdHandle a = s.Add(0.5f, 1.5f, 19.5f, 1.5f);
    const dtCrowdHandle b = s.Add(19.5f, 1.5f, 0.5f, 1.5f);
    const dtCrowdAgent* A = s.crowd.getAgent(a);
    const dtCrowdAgent* B = s.crowd.getAgent(b);
    int update = 0;
    for (; update < 120; ++update)
    {
        s.Step();
        const float dx = A->position[0] - B->position[0], dz = A->position[2] - B->position[2];
        EXPECT_GE(std::sqrt(dx * dx + dz * dz), 0.9f) << update;
        if (A->position[0] == 19.5f && B->position[0] == 0.5f)
            break;
    }
    EXPECT_LT(update, 120);
}

TEST_F(NavQueryTest, CrowdBoxObstacleOnTheWay)
{
    Scenario s(std::vector<std::string>(5, std::string(24, '.')));
    const dtCrowdHandle a = s.Add(1.5f, 2.5f, 13.5f, 2.5f);
    dtCrowdHandle ob = -1;
    ASSERT_TRUE(s.crowd.AddObstacle(ob));
    const float centre[3] = { 7.5f, 1, 2.5f }, zero[3] = { 0, 0, 0 }, ext[3] = { 1, 1, 1 };
    const float ax[3] = { 1, 0, 0 }, ay[3] = { 0, 1, 0 }, az[3] = { 0, 0, 1 };
    s.crowd.SetObstaclePositionAndVelocity(ob, centre, zero);
    s.crowd.SetObstacleBox(ob, ext, ax, ay, az);
    const dtCrowdAgent* ag = s.crowd.getAgent(a);
    s.Step();
    ASSERT_EQ(1, ag->neighbourCount);
    EXPECT_EQ(1, ag->neighbours[0].idx);
    EXPECT_NEAR((6.0f - std::sqrt(2.0f) - 0.5f) / 3.5f, ag->neighbours[0].dist, 1e-4f);
    dtCrowdHandle out[8];
    EXPECT_EQ(0, s.crowd.getAgentNeighbours(a, out, 8));
    int update = 1;
    for (; update < 120 && !(ag->position[0] == 13.5f && ag->velocity[0] == 0.0f); ++update)
        s.Step();
    EXPECT_LT(update, 120);
    EXPECT_EQ(13.5f, ag->position[0]);
    EXPECT_EQ(2.5f, ag->position[2]);
}

namespace
{
// 120 agents crossing a room; positions, velocities and states after every update.
std::vector<float> RunCrowd(int updates)
{
    std::vector<std::string> rows(30, std::string(30, '.'));
    Scenario s(rows);
    const int n = 120;
    for (int i = 0; i < n; ++i)
    {
        const float a = 6.2831853f * (float)i / (float)n;
        s.Add(15.0f + 12.0f * std::cos(a), 15.0f + 12.0f * std::sin(a), 15.0f - 12.0f * std::cos(a),
              15.0f - 12.0f * std::sin(a));
    }
    std::vector<float> trace;
    for (int u = 0; u < updates; ++u)
    {
        s.crowd.update(0.1f, nullptr, 0);
        for (int h = 0; h < n; ++h)
        {
            const dtCrowdAgent* ag = s.crowd.getAgent(h);
            trace.insert(trace.end(), ag->position, ag->position + 3);
            trace.insert(trace.end(), ag->velocity, ag->velocity + 3);
            trace.push_back((float)ag->state);
        }
    }
    return trace;
}
} // namespace

TEST_F(NavQueryTest, CrowdSameResultOnOneAndSeveralJobs)
{
    const std::vector<float> single = RunCrowd(40);
    EXPECT_EQ(single, RunCrowd(40));
    CreateJobQueueWithWorkerCountForTests(4);
    const std::vector<float> jobs = RunCrowd(40);
    DestroyJobQueue();
    ASSERT_EQ(single.size(), jobs.size());
    EXPECT_EQ(0, std::memcmp(single.data(), jobs.data(), single.size() * sizeof(float)));
}
