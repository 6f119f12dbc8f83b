#pragma once

// How the crowd's per-frame update splits the active agents over worker jobs.

struct dtCrowdAgent;
struct dtCrowdAgentAnimation;
struct dtCrowdObstacle;
struct dtObstacleAvoidanceParams;
struct dtQueryFilter;
class dtCrowd;
class dtNavMeshQuery;
class dtProximityGrid;
class HeightMeshQuery;

/// One job's slice of the active agent list.
struct UpdateCrowdInfo
{
    dtCrowdAgent* const* agents;
    dtCrowdAgentAnimation* agentAnimations;
    const int* activeAgents; ///< First active slot index of the slice.
    int agentCount;
};

/// What every job reads and nobody writes during an update.
struct ReadonlyCrowdInfo
{
    const HeightMeshQuery* heightQuery;
    const dtObstacleAvoidanceParams* avoidanceParams; ///< The five slots.
    const dtProximityGrid* grid;
    const dtQueryFilter* filters;
    dtCrowdAgent* const* agents;
    const dtCrowdObstacle* obstacles;
    const int* activeAgents;
    const int* activeObstacles;
    int numActiveAgents;
    int numActiveObstacles;
    float avoidancePredictionTime;
    const float* queryExtents;
};

static const int kCrowdMaxJobs = 16;
static const int kCrowdMinAgentsPerJob = 50;

/// The nine phases of an update, in order.
enum CrowdUpdatePhase
{
    kCrowdPhasePaths,
    kCrowdPhaseMoveRequests,
    kCrowdPhaseNeighbours,
    kCrowdPhaseSteering,
    kCrowdPhaseAvoidance,
    kCrowdPhaseCollisions,
    kCrowdPhaseMove,
    kCrowdPhaseOffMeshLinks,
    kCrowdPhaseVelocity,
    kCrowdPhaseCount
};

/// Wall time spent in each phase, in seconds, added up over updates.
struct CrowdPhaseTimes
{
    double seconds[kCrowdPhaseCount];
};

/// Benchmark seam: while set, every update adds its phase times to *times (null: no clock is read).
void SetCrowdPhaseTimes(CrowdPhaseTimes* times);

/// Advances every active agent by one step of dt.
void CrowdUpdateMultiThreaded(const ReadonlyCrowdInfo& readonly, const UpdateCrowdInfo& update, dtCrowd* crowd,
                              float dt);

/// The number of jobs for the active agents, from the job queue's worker count.
int CalculateNumberOfJobs(const UpdateCrowdInfo& updateInfo);
/// The same for a given worker thread count.
int CalculateNumberOfJobs(int agentCount, unsigned workerThreads);
/// Contiguous slices in list order; with n agents and j jobs left the next slice takes n / j.
void PrepareJobData(const UpdateCrowdInfo& updateInfo, UpdateCrowdInfo* slices, int jobCount);
