/*
 * Declares the records that the crowd's entry points and its update jobs share. An agent's record,
 * filter and animation lie in separate arrays under the same slot index. Handles are such slot
 * indices, whereas proximity indices are positions in the lists built by the last update, agents
 * first and obstacles after, so the two must not be mixed. Callers run init and then setNavMesh
 * before they add agents and call update.
 */
#pragma once

// The crowd: moving agents and dynamic obstacles in slots addressed by
// handles, their query filters, the move-request queue, the path queue, the
// avoidance query, the proximity grid and the off-mesh connections in use.

#include <cstdint>
#include <set>

#include "Runtime/AI/Crowd/ObstacleAvoidance.h"
#include "Runtime/AI/Crowd/PathCorridor.h"
#include "Runtime/AI/Crowd/PathQueue.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"

class HeightMeshQuery;
class dtProximityGrid;

// A bare slot index, with -1 for none. It carries no generation count, so a copy kept after
// removal names whichever agent or obstacle takes the slot next; only the variable passed to the
// remove call is reset.
typedef int32_t dtCrowdHandle;

static const int DT_CROWDAGENT_MAX_NEIGHBOURS = 8;
static const int DT_CROWDAGENT_MAX_CORNERS = 4;
static const int DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS = 5;
// Sizes the global gMTNavMeshQuery array, so a job index must stay below it.
static const int DT_CROWD_JOB_QUERIES = 16;

enum dtCrowdAgentState
{
    DT_CROWDAGENT_STATE_IDLE = 0,
    DT_CROWDAGENT_STATE_WALKING = 1,
    DT_CROWDAGENT_STATE_OFFMESH = 2, ///< Traversing an off-mesh connection.
    DT_CROWDAGENT_STATE_WAITING_OFFMESH = 3
};

// removeAgent relies on WAITING_FOR_QUEUE meaning that the search now in the path queue belongs to
// this agent, and cancels that search.
enum dtCrowdRequestState
{
    DT_CROWDAGENT_TARGET_NONE = 0,
    DT_CROWDAGENT_TARGET_REQUESTING = 1,
    DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE = 2
};

// Bits of dtCrowdAgent::flags. ACTIVE alone decides whether a slot is in use, and addAgent clears
// the others when it reuses a slot.
enum dtCrowdAgentFlags
{
    DT_CROWD_AGENT_ACTIVE = 0x01,
    DT_CROWD_AGENT_BRAKING = 0x02,
    DT_CROWD_AGENT_REQUEST_QUEUED = 0x04,
    DT_CROWD_AGENT_STOPPED = 0x08,
    DT_CROWD_AGENT_HAS_TARGET = 0x10,
    DT_CROWD_AGENT_REPATH_REQUESTED = 0x20
};

// These values overlap dtCrowdAgentFlags (0x01 is ACTIVE there), so the two sets cannot share one
// byte.
enum dtCrowdBehaviourFlags
{
    DT_CROWD_OBSTACLE_AVOIDANCE = 0x01,
    DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK = 0x02,
    DT_CROWD_AUTO_BRAKING = 0x04,
    DT_CROWD_AUTO_REPATH = 0x08
};

enum dtCrowdObstacleShape
{
    // Doubles as the marker of an unused slot, so writing any other shape puts the slot in use.
    DT_CROWD_OBSTACLE_FREE = 0,
    DT_CROWD_OBSTACLE_CYLINDER = 1,
    DT_CROWD_OBSTACLE_BOX = 2
};

// Copied whole by addAgent and updateAgentParameters, so later changes to the caller's struct have
// no effect.
struct dtCrowdAgentParams
{
    float radius;
    float height;
    float acceleration;
    float speed;
    float stoppingDistance;
    // Also held as the include flags of the agent's filter. Writing it here directly leaves the
    // filter unchanged; updateAgentParameters keeps the two in step.
    unsigned int areaMask;
    unsigned char priority;
    unsigned char behaviourFlags;
    unsigned char obstacleAvoidanceType;
};

struct dtCrowdNeighbour
{
    // Refers to the active lists of the update that filled it; once a later update rebuilds them,
    // the same number can name another agent.
    int idx;    ///< Proximity index.
    float dist; ///< Time to contact.
};

// Lives in its own allocation, made when the capacity grows and kept until purge. Removing an
// agent only clears its active flag and frees its path, so old values stay until addAgent resets
// them.
struct dtCrowdAgent
{
    dtPathCorridor corridor;
    dtLocalBoundary boundary;
    dtCrowdAgentParams params;
    dtCrowdNeighbour neighbours[DT_CROWDAGENT_MAX_NEIGHBOURS];
    // Because of this double use, the count means something only while the slot is active.
    int neighbourCount; ///< While the slot is free: the next free slot.
    dtPolygonRef cornerPolygons[DT_CROWDAGENT_MAX_CORNERS];
    // Three floats per corner, so corner 2 starts at index 6; the first three are the steering
    // target.
    float cornerPoints[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char cornerFlags[DT_CROWDAGENT_MAX_CORNERS];
    int cornerCount;
    float position[3];
    float displacement[3];
    float steeringVelocity[3];
    float velocity[3];
    float avoidanceVelocity[3];
    float measuredVelocity[3];
    // Set to -1 when the agent is added or moved from outside and when a link traversal ends.
    float remainingDistance;
    float optimizeTimer;
    float desiredSpeed;
    float requestedTarget[3];
    float targetPoint[3];
    dtPolygonRef targetPolygon;
    unsigned char requestState;
    unsigned char state;
    unsigned char flags;
};

// Lies in an array that growth can move, unlike the agents, so a pointer to it must not be kept
// across addAgent.
struct dtCrowdAgentAnimation
{
    float entryPoint[3];
    float linkStart[3];
    // Steering target while the agent is in the off-mesh state, and where completeOffMeshLink puts
    // it when asked to teleport.
    float linkEnd[3];
    // Non-zero while a link is being traversed; update collects these values into m_occupiedLinks.
    dtPolygonRef polyRef;
    float progress;
    float linkLength;
};

struct dtCrowdObstacle
{
    float position[3];
    float velocity[3];
    float extents[3];
    // Derived from extents and the axes by the two shape setters; writing those fields directly
    // leaves this out of date.
    float worldExtents[3];
    float axisX[3];
    float axisY[3];
    float axisZ[3];
    unsigned int shape;
    // Meaningful only while the shape is FREE; a value equal to the capacity ends the list.
    unsigned int nextFree;
};

struct dtCrowdAgentDebugInfo;

class dtCrowd
{
public:
    dtCrowd();
    ~dtCrowd();
    // The crowd owns its arrays through raw pointers, so a copy would free them a second time.
    dtCrowd(const dtCrowd&) = delete;
    dtCrowd& operator=(const dtCrowd&) = delete;

    bool init(int maxAgents);
    void purge();
    bool ReserveAgents(int capacity);
    bool ReserveObstacles(int capacity);
    bool setNavMesh(const dtNavMesh* nav, const HeightMeshQuery* heightQuery, float maxAgentRadius, int maxNodes);
    void ResizeProximityGrid();
    void setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params);
    const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int idx) const;

    /// Whether a handle names a slot in use; the entry points below refuse other handles.
    bool IsValidAgent(dtCrowdHandle handle) const
    {
        // The range test comes first, since m_agents may only be indexed below the capacity.
        return handle >= 0 && handle < m_maxAgents && (m_agents[handle]->flags & DT_CROWD_AGENT_ACTIVE);
    }
    bool IsValidObstacle(dtCrowdHandle handle) const
    {
        return handle >= 0 && handle < m_maxObstacles && m_obstacles[handle].shape != DT_CROWD_OBSTACLE_FREE;
    }

    // Agents.
    bool addAgent(dtCrowdHandle& handle, const float* pos, const dtCrowdAgentParams* params);
    void removeAgent(dtCrowdHandle& handle);
    // Unlike the entry points that check IsValidAgent, this indexes directly: the handle must lie
    // in 0 to m_maxAgents - 1, and a free slot is returned like any other.
    dtCrowdAgent* getAgent(dtCrowdHandle handle) { return m_agents[handle]; }
    const dtCrowdAgent* getAgent(dtCrowdHandle handle) const { return m_agents[handle]; }
    dtCrowdAgentAnimation* getAgentAnimation(dtCrowdHandle handle) { return &m_agentAnims[handle]; }
    dtQueryFilter* getAgentFilter(int idx) { return &m_agentFilters[idx]; }
    void updateAgentParameters(dtCrowdHandle handle, const dtCrowdAgentParams* params);
    void markPathStale(int idx);
    void updateAgentFilterCost(int idx, int area, float cost);
    void UpdateFilterCost(int area, float cost);
    void initializeAgentFilter(dtCrowdHandle handle, const float* costs, int count);
    void updateAgentPosition(dtCrowdHandle handle, const float* pos);
    void moveAgent(dtCrowdHandle handle, const float* pos);
    void updateAgentVelocity(dtCrowdHandle handle, const float* vel);
    int getAgentNeighbours(dtCrowdHandle handle, dtCrowdHandle* neighbours, int maxNeighbours) const;
    void completeOffMeshLink(int idx, bool teleport);
    void setAgentAnimationPolyRef(dtCrowdHandle handle, dtPolygonRef ref);
    void stopExplicit(dtCrowdHandle handle, bool stop);
    bool hasPath(int idx) const;
    void getSteerTarget(dtCrowdHandle handle, float* point) const;
    dtCrowdAgent* getAgentFromProximityIndex(int i);
    dtCrowdObstacle* getObstacleFromProximityIndex(int i);
    bool IsRefOccupied(dtPolygonRef ref) const { return m_occupiedLinks.count(ref) != 0; }
    // Lasts until the next update, which rebuilds the set from the agents' animations; only a link
    // also stored in an active agent's polyRef stays.
    void OccupyRef(dtPolygonRef ref) { m_occupiedLinks.insert(ref); }
    void update(float dt, dtCrowdAgentDebugInfo* debug, int debugIndex);

    // Move requests and paths.
    bool requestMoveTarget(dtCrowdHandle handle, const float* pos);
    void requestMoveTarget(int idx, const float* pos, bool* found);
    void requestMoveTarget(int idx, dtPolygonRef ref, const float* pos);
    void UpdateMoveRequest();
    void setAgentPath(dtCrowdHandle handle, const float* startPos, const float* endPos, const dtPolygonRef* path,
                      int npath, bool partial);
    void resetAgentPath(dtCrowdHandle handle);
    void getMoveTarget(dtCrowdHandle handle, float* pos) const;
    void UpdateTopologyOptimization(float dt);
    float CalculateRemainingPath(dtCrowdHandle handle) const;
    void setKeepPathQueryRecords(bool keep) { m_keepPathQueryRecords = keep; }

    // Obstacles.
    bool AddObstacle(dtCrowdHandle& handle);
    void RemoveObstacle(dtCrowdHandle& handle);
    // No range check. The pointer is into the obstacle array and may dangle after ReserveObstacles
    // grows it.
    dtCrowdObstacle* GetObstacle(dtCrowdHandle handle) { return &m_obstacles[handle]; }
    void SetObstaclePositionAndVelocity(dtCrowdHandle handle, const float* centre, const float* velocity);
    void SetObstacleCylinder(dtCrowdHandle handle, const float* extents, const float* axisX, const float* axisY,
                             const float* axisZ);
    void SetObstacleBox(dtCrowdHandle handle, const float* extents, const float* axisX, const float* axisY,
                        const float* axisZ);

    // Settings and state.
    void setAvoidancePredictionTime(float t) { m_avoidancePredictionTime = t; }
    float getAvoidancePredictionTime() const { return m_avoidancePredictionTime; }
    void setPathfindingIterationsPerFrame(int n) { m_pathfindingIterationsPerFrame = n; }
    int getPathfindingIterationsPerFrame() const { return m_pathfindingIterationsPerFrame; }
    int getAgentCapacity() const { return m_maxAgents; }
    int getObstacleCapacity() const { return m_maxObstacles; }
    // Equals getAgentCapacity() when no slot is free, so it is not always a usable index.
    int getFreeAgentHead() const { return m_agentFreeHead; }
    int getActiveAgentCount() const { return m_numActiveAgents; }
    int getActiveObstacleCount() const { return m_numActiveObstacles; }
    // Only the first getActiveObstacleCount() entries count, and they are slot indices in
    // ascending order.
    const int* getActiveObstacles() const { return m_activeObstacles; }
    const float* getQueryExtents() const { return m_ext; }
    const dtQueryFilter* getDefaultFilter() const { return m_defaultFilter; }
    const dtNavMeshQuery* getNavMeshQuery() const { return m_navquery; }
    dtPathQueue& getPathQueue() { return m_pathq; }
    const dtProximityGrid* getGrid() const { return m_grid; }
    const HeightMeshQuery* getHeightQuery() const { return m_heightQuery; }
    int getMoveRequestCount() const { return m_moveRequestCount; }
    const int* getMoveRequestQueue() const { return m_moveRequestQueue; }
    unsigned int getRunningRequestId() const { return m_runningRequestId; }
    /// Used by the move requests: the running path-queue request and the queue of agent slots.
    void setRunningRequestId(unsigned int id) { m_runningRequestId = id; }

    void UpdateProximityGrid();

private:
    friend void CrowdUpdateMultiThreaded(const struct ReadonlyCrowdInfo&, const struct UpdateCrowdInfo&, dtCrowd*,
                                         float);
    void RemoveMoveRequest(int i);
    bool AppendMoveRequest(int idx);
    void KeepPathQueryRecord(dtPathQueryInfo* record, int idx);
    void ResetCorridorToCurrent(dtCrowdAgent* ag, dtPolygonRef current, const float* pos);
    bool CreateProximityGrid(int agents, int obstacles);
    void SetPositionHeight(float* pos) const;

    // Number of constructed slots, used or free; it also serves as the end marker of the free
    // list.
    int m_maxAgents;
    int m_agentFreeHead;
    // Template for new agents: each one gets a copy, with its own area mask applied.
    dtQueryFilter* m_defaultFilter;
    dtCrowdAgent** m_agents;
    dtCrowdAgentAnimation* m_agentAnims;
    dtQueryFilter* m_agentFilters;
    dtPathQueue m_pathq;
    dtObstacleAvoidanceParams m_obstacleQueryParams[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS];
    dtObstacleAvoidanceQuery* m_obstacleQuery;
    dtProximityGrid* m_grid;
    dtPolygonRef* m_pathResult;
    int m_maxPathResult;
    std::set<dtPolygonRef> m_occupiedLinks;
    // Has room for every slot, so update can append without a bounds check.
    int* m_activeAgents;
    int m_numActiveAgents;
    int* m_activeObstacles;
    int m_numActiveObstacles;
    int m_maxObstacles;
    int m_obstacleFreeHead;
    dtCrowdObstacle* m_obstacles;
    bool m_keepPathQueryRecords;
    dtPathQueryInfo** m_pathQueryRecords;
    int m_pathQueryRecordCount;
    float m_ext[3];
    float m_avoidancePredictionTime;
    int m_pathfindingIterationsPerFrame;
    unsigned int m_runningRequestId;
    // Slot indices in request order, with room for one entry per agent slot; removeAgent takes out
    // at most one.
    int* m_moveRequestQueue;
    int m_moveRequestCount;
    dtNavMeshQuery* m_navquery;
    // Borrowed: purge does not free it, so it must outlive its use here. Null means positions keep
    // the height they were given.
    const HeightMeshQuery* m_heightQuery;
};

/// The length of the path known from the corners: +infinity when its end lies beyond them.
float CalculateKnownPathLength(const float* pos, int cornerCount, const unsigned char* cornerFlags,
                               const float* cornerPoints, const dtPathCorridor& corridor);

/// The crowd jobs' queries, one per job, reallocated by every setNavMesh.
extern dtNavMeshQuery* gMTNavMeshQuery[DT_CROWD_JOB_QUERIES];
