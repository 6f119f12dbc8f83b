// Whole crowd updates on small maps: walking and arriving, two agents meeting
// head-on, a box obstacle on the way, and the same run on 1 and on several jobs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/Tests/CrowdScenario.h"
#include "Runtime/Core/Jobs/JobQueue.h"

using Scenario = CrowdScenario;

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
            // One corner, the path end; no wall within the boundary range.
            ASSERT_EQ(1, ag->cornerCount);
            EXPECT_EQ(DT_STRAIGHTPATH_END, ag->cornerFlags[0]);
            EXPECT_EQ(0, ag->boundary.getSegmentCount());
            EXPECT_EQ(13, ag->corridor.getPathCount());
            EXPECT_NEAR(12.0f, ag->remainingDistance, 1e-4f);
        }
    }
    // Cruising: remainingDistance falls strictly until braking starts in update 36.
    float last = ag->remainingDistance;
    for (; update < 35; ++update)
    {
        s.Step();
        EXPECT_LT(ag->remainingDistance, last) << update + 1;
        EXPECT_FALSE(ag->flags & DT_CROWD_AGENT_BRAKING) << update + 1;
        last = ag->remainingDistance;
    }
    // Updates 36 and 37 brake: desired speed s - s^2 dt / (2d) with d the distance to the end.
    s.Step();
    EXPECT_TRUE(ag->flags & DT_CROWD_AGENT_BRAKING);
    EXPECT_NEAR(2.625f, ag->desiredSpeed, 1e-4f);
    s.Step();
    EXPECT_TRUE(ag->flags & DT_CROWD_AGENT_BRAKING);
    EXPECT_NEAR(1.6406f, ag->desiredSpeed, 1e-3f);
    // Update 38 arrives: snapped onto the end exactly.
    s.Step();
    EXPECT_TRUE(ag->flags & DT_CROWD_AGENT_BRAKING);
    EXPECT_EQ(0.0f, ag->desiredSpeed);
    EXPECT_EQ(13.5f, ag->position[0]);
    EXPECT_EQ(0.0f, ag->position[1]);
    EXPECT_EQ(2.5f, ag->position[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0.0f, ag->velocity[i]);
    EXPECT_EQ(0.0f, ag->remainingDistance);
    ExpectMatchesGoldenTrace("CrowdWalk", s.trace);
}

TEST_F(NavQueryTest, CrowdHeadOnAgentsPass)
{
    Scenario s(std::vector<std::string>(3, std::string(20, '.')));
    const dtCrowdHandle a = s.Add(0.5f, 1.5f, 19.5f, 1.5f);
    const dtCrowdHandle b = s.Add(19.5f, 1.5f, 0.5f, 1.5f);
    const dtCrowdAgent* A = s.crowd.getAgent(a);
    const dtCrowdAgent* B = s.crowd.getAgent(b);
    int update = 0;
    float closest = 1e30f, closestAz = 0.0f, closestBz = 0.0f;
    for (; update < 120; ++update)
    {
        s.Step();
        const float dx = A->position[0] - B->position[0], dz = A->position[2] - B->position[2];
        const float dist = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(dist, 0.9f) << update;
        if (dist < closest)
        {
            closest = dist;
            closestAz = A->position[2];
            closestBz = B->position[2];
        }
        if (A->position[0] == 19.5f && B->position[0] == 0.5f)
            break;
    }
    EXPECT_LT(update, 120);
    // Both shift to the same side relative to their own heading, so they pass
    // each other: the side of each as the cross product of its heading and its
    // shift off the line z = 1.5 (A heads +x, B heads -x).
    const float sideA = 1.0f * (closestAz - 1.5f), sideB = -1.0f * (closestBz - 1.5f);
    EXPECT_GT(std::fabs(sideA), 0.1f);
    EXPECT_GT(sideA * sideB, 0.0f) << "A at z " << closestAz << ", B at z " << closestBz;
    // And that side is each one's left (A at z > 1.5, B at z < 1.5): the sampling
    // centre moves by 0.04 x (dvel.z, -dvel.x), toward -z for A, and of two
    // candidates mirrored about it the one toward +z lies nearer the desired
    // velocity and wins (ObstacleAvoidance.CirclePenaltyAndHeadOnSide works one
    // sampling through).
    EXPECT_GT(sideA, 0.0f);
    EXPECT_GT(sideB, 0.0f);
    ExpectMatchesGoldenTrace("CrowdHeadOn", s.trace);
}

TEST_F(NavQueryTest, CrowdBoxObstacleOnTheWay)
{
    Scenario s(std::vector<std::string>(5, std::string(24, '.')));
    const dtCrowdHandle a = s.Add(1.5f, 2.5f, 13.5f, 2.5f);
    dtCrowdHandle ob = -1;
    ASSERT_TRUE(s.crowd.AddObstacle(ob));
    // Taller than the agents' span (a box whose faces lie exactly on its bounds would not be seen).
    const float centre[3] = { 7.5f, 1, 2.5f }, zero[3] = { 0, 0, 0 }, ext[3] = { 1, 1.5f, 1 };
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
    // The agent keeps out of the box: at most 0.05 deep in it after every update.
    float corners[24];
    CalculateOrientedBoxCorners(corners, centre, ext, ax, ay, az);
    float deepest = 0.0f;
    int update = 1;
    for (; update < 120 && !(ag->position[0] == 13.5f && ag->velocity[0] == 0.0f); ++update)
    {
        float depth = 0.0f;
        AlignedCylinderOverlapsOrientedBox(&depth, corners, ag->position, 0.5f, ag->position[1], ag->position[1] + 2.0f);
        deepest = std::max(deepest, depth);
        s.Step();
    }
    float depth = 0.0f;
    AlignedCylinderOverlapsOrientedBox(&depth, corners, ag->position, 0.5f, ag->position[1], ag->position[1] + 2.0f);
    EXPECT_LE(std::max(deepest, depth), 0.05f);
    EXPECT_LT(update, 120);
    EXPECT_EQ(13.5f, ag->position[0]);
    EXPECT_EQ(2.5f, ag->position[2]);
    ExpectMatchesGoldenTrace("CrowdBox", s.trace);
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
