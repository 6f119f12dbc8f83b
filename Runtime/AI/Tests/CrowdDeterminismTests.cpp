// A crowd of 230 agents crossing a room to the opposite side of a circle: the
// same positions, velocities and states bit for bit on one job and on four,
// run after run, and equal to the committed trace.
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
