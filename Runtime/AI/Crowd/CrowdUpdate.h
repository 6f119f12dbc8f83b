#pragma once

// How the crowd's per-frame update splits the active agents over worker jobs.

struct dtCrowdAgent;
struct dtCrowdAgentAnimation;

/// One job's slice of the active agent list.
struct UpdateCrowdInfo
{
    dtCrowdAgent* agents;
    dtCrowdAgentAnimation* agentAnimations;
    const int* activeAgents; ///< First active slot index of the slice.
    int agentCount;
};

static const int kCrowdMaxJobs = 16;
static const int kCrowdMinAgentsPerJob = 50;

/// The number of jobs for the active agents, from the job queue's worker count.
int CalculateNumberOfJobs(const UpdateCrowdInfo& updateInfo);
/// The same for a given worker thread count.
int CalculateNumberOfJobs(int agentCount, unsigned workerThreads);
/// Contiguous slices in list order; with n agents and j jobs left the next slice takes n / j.
void PrepareJobData(const UpdateCrowdInfo& updateInfo, UpdateCrowdInfo* slices, int jobCount);
