// A crowd of 230 agents crossing a room to the opposite side of a circle: the
// same positions, velocities and states bit for bit on one job and on four,
// run after run, and equal to the committed trace. And 120 agents whose paths
// are repaired on the jobs (scratch allocations on the workers) after an area
// in their way is excluded: the same on one job and on two.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Crowd/CrowdUpdate.h"
#include "Runtime/AI/Tests/CrowdScenario.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
const int kAgents = 230;
const int kUpdates = 300;

struct CircleRun
{
    std::vector<float> states; ///< Position, velocity and state of every agent after every update.
    std::string trace;         ///< Every 10th update.
};

CircleRun RunCircle()
{
    CrowdScenario s(std::vector<std::string>(40, std::string(40, '.')));
    for (int i = 0; i < kAgents; ++i)
    {
        const float a = 6.28318530718f * (float)i / (float)kAgents;
        const float x = 15.0f * std::cos(a), z = 15.0f * std::sin(a);
        s.Add(20.0f + x, 20.0f + z, 20.0f - x, 20.0f - z);
    }
    s.traceEvery = 10;
    CircleRun run;
    run.states.reserve((size_t)kUpdates * kAgents * 7);
    for (int u = 1; u <= kUpdates; ++u)
    {
        s.Step();
        for (int h = 0; h < kAgents; ++h)
        {
            const dtCrowdAgent* ag = s.crowd.getAgent(h);
            run.states.insert(run.states.end(), ag->position, ag->position + 3);
            run.states.insert(run.states.end(), ag->velocity, ag->velocity + 3);
            run.states.push_back((float)ag->state);
        }
    }
    run.trace = s.trace;
    return run;
}
} // namespace

TEST_F(NavQueryTest, CrowdCircleIsTheSameOnOneAndFourJobs)
{
    CreateJobQueueWithWorkerCountForTests(0);
    ASSERT_EQ(1, CalculateNumberOfJobs(kAgents, GetJobQueueThreadCount()));
    const CircleRun single = RunCircle();
    const CircleRun again = RunCircle();
    DestroyJobQueue();
    CreateJobQueueWithWorkerCountForTests(4);
    ASSERT_EQ(4, CalculateNumberOfJobs(kAgents, GetJobQueueThreadCount()));
    const CircleRun jobs = RunCircle();
    DestroyJobQueue();

    ASSERT_EQ(single.states.size(), again.states.size());
    ASSERT_EQ(single.states.size(), jobs.states.size());
    const size_t perUpdate = (size_t)kAgents * 7;
    for (size_t u = 0; u < (size_t)kUpdates; ++u)
    {
        const size_t at = u * perUpdate;
        ASSERT_EQ(0, std::memcmp(&single.states[at], &again.states[at], perUpdate * sizeof(float)))
            << "repeated run differs after update " << u + 1;
        ASSERT_EQ(0, std::memcmp(&single.states[at], &jobs.states[at], perUpdate * sizeof(float)))
            << "four jobs differ after update " << u + 1;
    }
    ExpectMatchesGoldenTrace("CrowdCircle", single.trace);
}

namespace
{
std::string RunRepairs()
{
    // A wall of area 5 at x = 6 with gaps in rows 0, 10, 20 and 29.
    std::vector<std::string> rows(30, std::string(30, '.'));
    for (int z = 0; z < 30; ++z)
        if (z % 10 != 0 && z != 29)
            rows[z][6] = '5';
    CrowdScenario s(rows);
    dtCrowdAgentParams params = CrowdWalkerParams();
    params.areaMask = 0xFFFFFFFF;
    for (int z = 0; z < 30; ++z)
        for (int x = 0; x < 4; ++x)
            s.Add(0.5f + (float)x, 0.5f + (float)z, 27.5f, 0.5f + (float)z, params);
    s.crowd.setPathfindingIterationsPerFrame(1 << 20); // every path in the first update
    s.Step();
    // Agents whose corridor runs through area 5.
    const auto throughWall = [&s]() {
        int n = 0;
        for (int h = 0; h < 120; ++h)
        {
            const dtPathCorridor& c = s.crowd.getAgent(h)->corridor;
            n += std::any_of(c.getPath(), c.getPath() + c.getPathCount(),
                             [&s](dtPolygonRef r) { return (s.world.mesh->getPolyFlags(r) & (1u << 5)) != 0; });
        }
        return n;
    };
    EXPECT_GT(throughWall(), 100);
    params.areaMask = 0xFFFFFFDF;
    for (int h = 0; h < 120; ++h)
        s.crowd.updateAgentParameters(h, &params);
    s.Step();
    EXPECT_EQ(0, throughWall()); // repaired by the path jobs
    for (int u = 0; u < 30; ++u)
        s.Step();
    return s.trace;
}
} // namespace

TEST_F(NavQueryTest, CrowdRepairsAreTheSameOnOneAndTwoJobs)
{
    const std::string single = RunRepairs();
    CreateJobQueueWithWorkerCountForTests(4);
    ASSERT_EQ(2, CalculateNumberOfJobs(120, GetJobQueueThreadCount()));
    const std::string jobs = RunRepairs();
    DestroyJobQueue();
    EXPECT_TRUE(single == jobs);
}
