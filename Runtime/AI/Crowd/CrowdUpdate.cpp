/*
 * Splits the active agents of an update into job slices: CalculateNumberOfJobs picks the count,
 * then PrepareJobData fills that many slices, so their array needs room for kCrowdMaxJobs.
 */
#include "Runtime/AI/Crowd/CrowdUpdate.h"

#include "Runtime/Core/Jobs/JobQueue.h"

int CalculateNumberOfJobs(int agentCount, unsigned workerThreads)
{
    const int w = (int)workerThreads + 1;
    if (w < 2 || agentCount < kCrowdMinAgentsPerJob)
        return 1;
    // With 3 workers w is 4 and the cap 16: 1000 agents give 16 jobs, 120 give 2.
    const int cap = 4 * w < kCrowdMaxJobs ? 4 * w : kCrowdMaxJobs;
    const int byAgents = agentCount / kCrowdMinAgentsPerJob;
    return byAgents < cap ? byAgents : cap;
}

int CalculateNumberOfJobs(const UpdateCrowdInfo& updateInfo)
{
    return CalculateNumberOfJobs(updateInfo.agentCount, GetJobQueueThreadCount());
}

void PrepareJobData(const UpdateCrowdInfo& updateInfo, UpdateCrowdInfo* slices, int jobCount)
{
    int left = updateInfo.agentCount;
    const int* next = updateInfo.activeAgents;
    for (int k = 0; k < jobCount; ++k)
    {
        // Dividing what is left by the jobs left places every agent: 10 agents in 3 jobs become 3,
        // 3 and 4.
        const int count = left / (jobCount - k);
        slices[k].agents = updateInfo.agents;
        slices[k].agentAnimations = updateInfo.agentAnimations;
        slices[k].activeAgents = next;
        slices[k].agentCount = count;
        next += count;
        left -= count;
    }
}
