/*
 * Keeps agents and obstacles in growable slot arrays whose unused slots form free lists threaded
 * through the slots themselves; a head equal to the capacity means no slot is free. init builds
 * the slots and setNavMesh the queries, and until both have succeeded addAgent fails. An update
 * gathers the used slots into dense index lists, then lends the arrays to the crowd jobs by
 * pointer. The remaining methods edit single slots, and a changed area mask or area cost also
 * marks paths found under the old filter as stale.
 */
#include "Runtime/AI/Crowd/Crowd.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/AI/Crowd/CrowdUpdate.h"
#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/Crowd/ProximityGrid.h"
#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"

// Global rather than held per crowd: purge and setNavMesh free whatever is here, whichever crowd
// allocated it.
dtNavMeshQuery* gMTNavMeshQuery[DT_CROWD_JOB_QUERIES] = {};

namespace
{
const int kPathResultStep = 32;
// One value sizes both the path queue and each agent's corridor.
const int kCorridorCapacity = 32;
const int kJobQueryNodes = 500;

// Resizes array to count elements in total. On failure array still holds its old pointer. Elements
// move as raw bytes and the added tail is uninitialised, so the caller has to fill or construct
// it.
template <class T>
bool Grow(T*& array, int count)
{
    T* grown = (T*)dtRealloc(array, (int)sizeof(T) * count);
    if (!grown)
        return false;
    array = grown;
    return true;
}

// Nulling each entry keeps a later call, such as purge from the destructor, from freeing the same
// query again.
void FreeJobQueries()
{
    for (dtNavMeshQuery*& q : gMTNavMeshQuery)
    {
        dtFreeNavMeshQuery(q);
        q = nullptr;
    }
}
} // namespace

dtCrowd::dtCrowd()
    : m_maxAgents(0), m_agentFreeHead(0), m_defaultFilter(nullptr), m_agents(nullptr), m_agentAnims(nullptr),
      m_agentFilters(nullptr), m_obstacleQuery(nullptr), m_grid(nullptr), m_pathResult(nullptr), m_maxPathResult(0),
      m_activeAgents(nullptr), m_numActiveAgents(0), m_activeObstacles(nullptr), m_numActiveObstacles(0),
      m_maxObstacles(0), m_obstacleFreeHead(0), m_obstacles(nullptr), m_keepPathQueryRecords(false),
      m_pathQueryRecords(nullptr), m_pathQueryRecordCount(0), m_avoidancePredictionTime(2.0f),
      m_pathfindingIterationsPerFrame(100), m_runningRequestId(0), m_moveRequestQueue(nullptr),
      m_moveRequestCount(0), m_navquery(nullptr), m_heightQuery(nullptr)
{
    m_ext[0] = m_ext[1] = m_ext[2] = 0.0f;
    for (dtObstacleAvoidanceParams& p : m_obstacleQueryParams)
        p = dtGetDefaultObstacleAvoidanceParams(0);
}

dtCrowd::~dtCrowd()
{
    purge();
}

// Releases what the crowd allocated and nulls the pointers, so the destructor can follow an
// explicit purge without freeing twice. The agent loop runs up to m_maxAgents, which is why that
// count is cleared only near the end.
void dtCrowd::purge()
{
    if (m_defaultFilter)
    {
        m_defaultFilter->~dtQueryFilter();
        dtFree(m_defaultFilter);
        m_defaultFilter = nullptr;
    }
    for (int i = 0; i < m_maxAgents; ++i)
    {
        m_agents[i]->~dtCrowdAgent();
        dtFree(m_agents[i]);
    }
    dtFree(m_agents);
    m_agents = nullptr;
    dtFree(m_agentAnims);
    m_agentAnims = nullptr;
    dtFree(m_agentFilters);
    m_agentFilters = nullptr;
    dtFree(m_moveRequestQueue);
    m_moveRequestQueue = nullptr;
    m_moveRequestCount = 0;
    dtFree(m_activeAgents);
    m_activeAgents = nullptr;
    m_numActiveAgents = 0;
    dtFree(m_activeObstacles);
    m_activeObstacles = nullptr;
    m_numActiveObstacles = 0;
    dtFree(m_obstacles);
    m_obstacles = nullptr;
    dtFree(m_pathResult);
    m_pathResult = nullptr;
    m_maxPathResult = 0;
    dtFreeProximityGrid(m_grid);
    m_grid = nullptr;
    dtFreeObstacleAvoidanceQuery(m_obstacleQuery);
    m_obstacleQuery = nullptr;
    dtFreeNavMeshQuery(m_navquery);
    m_navquery = nullptr;
    for (int i = 0; i < m_pathQueryRecordCount; ++i)
        dtFreePathQueryInfo(m_pathQueryRecords[i]);
    dtFree(m_pathQueryRecords);
    m_pathQueryRecords = nullptr;
    m_pathQueryRecordCount = 0;
    // Head and capacity become equal, which is the empty free list that ReserveAgents and
    // ReserveObstacles test for.
    m_maxAgents = m_agentFreeHead = 0;
    m_maxObstacles = m_obstacleFreeHead = 0;
    FreeJobQueries();
}

// The leading purge lets init run again on a used crowd, and a failure part way leaves its
// allocations for the next purge. Because purge sets the capacity to 0, ReserveAgents refuses a
// maxAgents of 0 or less and init fails.
bool dtCrowd::init(int maxAgents)
{
    purge();
    m_obstacleQuery = dtAllocObstacleAvoidanceQuery();
    if (!m_obstacleQuery)
        return false;
    for (dtObstacleAvoidanceParams& p : m_obstacleQueryParams)
        p = dtGetDefaultObstacleAvoidanceParams(0);
    void* filter = dtAlloc((int)sizeof(dtQueryFilter));
    if (!filter)
        return false;
    m_defaultFilter = new (filter) dtQueryFilter;
    if (!ReserveAgents(maxAgents) || !ReserveObstacles(maxAgents))
        return false;
    m_pathResult = (dtPolygonRef*)dtAlloc((int)sizeof(dtPolygonRef) * kPathResultStep);
    if (!m_pathResult)
        return false;
    m_maxPathResult = kPathResultStep;
    return true;
}

// Builds the new grid before dropping the old one, so a failed allocation keeps the current grid.
// The size follows both capacities: 4 agents and 4 obstacles give init(64).
bool dtCrowd::CreateProximityGrid(int agents, int obstacles)
{
    dtProximityGrid* grid = dtAllocProximityGrid();
    if (!grid || !grid->init(8 * (agents + obstacles)))
    {
        dtFreeProximityGrid(grid);
        return false;
    }
    dtFreeProximityGrid(m_grid);
    m_grid = grid;
    return true;
}

void dtCrowd::ResizeProximityGrid()
{
    CreateProximityGrid(m_maxAgents, m_maxObstacles);
}

// Only grows: a capacity no larger than the current one returns false, whereas ReserveObstacles
// returns true. m_maxAgents changes only once all the new slots are built, so after a failure the
// crowd carries on with its old count even if some arrays are already larger.
bool dtCrowd::ReserveAgents(int capacity)
{
    if (capacity <= m_maxAgents)
        return false;
    if (!Grow(m_agents, capacity) || !Grow(m_moveRequestQueue, capacity) || !Grow(m_agentFilters, capacity) ||
        !Grow(m_agentAnims, capacity) || !Grow(m_activeAgents, capacity))
        return false;
    for (int i = m_maxAgents; i < capacity; ++i)
    {
        // Agents are allocated one by one and the array holds pointers, so a dtCrowdAgent pointer
        // stays valid when the array itself moves.
        void* mem = dtAlloc((int)sizeof(dtCrowdAgent));
        if (!mem)
        {
            // The capacity stays; the slots made here go again.
            for (int k = m_maxAgents; k < i; ++k)
            {
                m_agents[k]->~dtCrowdAgent();
                dtFree(m_agents[k]);
            }
            return false;
        }
        m_agents[i] = new (mem) dtCrowdAgent;
    }
    for (int i = m_maxAgents; i < capacity; ++i)
    {
        dtCrowdAgent* ag = m_agents[i];
        memset(ag->neighbours, 0, sizeof(ag->neighbours));
        ag->cornerCount = 0;
        ag->flags = 0;
        ag->state = DT_CROWDAGENT_STATE_IDLE;
        ag->requestState = DT_CROWDAGENT_TARGET_NONE;
        // A free slot keeps the index of the next free slot here. Growing a full crowd from 4 to 8
        // links 4 to 5, 5 to 6, 6 to 7 and 7 to 8, and 8, the new capacity, ends the list.
        ag->neighbourCount = i + 1;
        // Grow leaves raw memory here, so the filter must be constructed before addAgent can
        // assign to it.
        new (&m_agentFilters[i]) dtQueryFilter;
        memset(&m_agentAnims[i], 0, sizeof(dtCrowdAgentAnimation));
    }
    // The new slots chain in front of the old free list (empty: it pointed at the old capacity).
    m_agents[capacity - 1]->neighbourCount = m_agentFreeHead == m_maxAgents ? capacity : m_agentFreeHead;
    m_agentFreeHead = m_maxAgents;
    m_maxAgents = capacity;
    CreateProximityGrid(m_maxAgents, m_maxObstacles);
    return true;
}

// Works like ReserveAgents, but a capacity already met counts as success. Obstacles lie by value
// in the array, so growth can move them, and a pointer from GetObstacle must not be kept across
// AddObstacle.
bool dtCrowd::ReserveObstacles(int capacity)
{
    if (capacity <= m_maxObstacles)
        return true;
    if (!Grow(m_obstacles, capacity) || !Grow(m_activeObstacles, capacity))
        return false;
    for (int i = m_maxObstacles; i < capacity; ++i)
    {
        memset(&m_obstacles[i], 0, sizeof(dtCrowdObstacle));
        m_obstacles[i].shape = DT_CROWD_OBSTACLE_FREE;
        m_obstacles[i].nextFree = (unsigned int)(i + 1);
    }
    m_obstacles[capacity - 1].nextFree =
        (unsigned int)(m_obstacleFreeHead == m_maxObstacles ? capacity : m_obstacleFreeHead);
    m_obstacleFreeHead = m_maxObstacles;
    m_maxObstacles = capacity;
    CreateProximityGrid(m_maxAgents, m_maxObstacles);
    return true;
}

// Binds the path queue, the crowd's own query and the job queries to nav. The path queue goes
// first, so if its init fails the queries and extents stay as they were. If the crowd's query
// cannot be allocated, m_navquery is left null, and addAgent and update then do no work.
bool dtCrowd::setNavMesh(const dtNavMesh* nav, const HeightMeshQuery* heightQuery, float maxAgentRadius,
                         int maxNodes)
{
    if (!m_pathq.init(kCorridorCapacity, maxNodes, nav))
        return false;
    dtFreeNavMeshQuery(m_navquery);
    // The crowd's own query is capped while the path queue gets the full maxNodes: 300 stays 300,
    // 4096 becomes 512.
    m_navquery = dtAllocNavMeshQuery(nav, maxNodes < 512 ? maxNodes : 512);
    if (!m_navquery)
        return false;
    FreeJobQueries();
    for (dtNavMeshQuery*& q : gMTNavMeshQuery)
        q = dtAllocNavMeshQuery(nav, kJobQueryNodes);
    // The search box for addAgent scales with the largest radius: 0.5 gives 1.0, 0.75 and 1.0.
    m_ext[0] = maxAgentRadius * 2.0f;
    m_ext[1] = maxAgentRadius * 1.5f;
    m_ext[2] = maxAgentRadius * 2.0f;
    m_heightQuery = heightQuery;
    return true;
}

void dtCrowd::setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params)
{
    if (idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS)
        m_obstacleQueryParams[idx] = *params;
}

const dtObstacleAvoidanceParams* dtCrowd::getObstacleAvoidanceParams(int idx) const
{
    return idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS ? &m_obstacleQueryParams[idx] : nullptr;
}

void dtCrowd::SetPositionHeight(float* pos) const
{
    if (!m_heightQuery)
        return;
    Vector3f p(pos[0], pos[1], pos[2]);
    m_heightQuery->SetPositionHeight(&p);
    pos[1] = p.y;
}

// Places an agent on the polygon nearest pos and hands out its slot index. handle starts at -1 and
// is set only when nothing further can fail, so a false return leaves it at -1. The free list is
// not touched until the corridor is ready, so a failed corridor init does not lose the slot.
bool dtCrowd::addAgent(dtCrowdHandle& handle, const float* pos, const dtCrowdAgentParams* params)
{
    handle = -1;
    if (!m_navquery || !m_defaultFilter)
        return false;
    // The mask goes in before the search, so the agent is placed only on a polygon its own areas
    // allow.
    dtQueryFilter filter = *m_defaultFilter;
    filter.setIncludeFlags(params->areaMask);
    dtPolygonRef ref = 0;
    float nearest[3];
    m_navquery->findNearestPoly(pos, m_ext, &filter, &ref, nearest);
    if (!ref)
        return false;
    SetPositionHeight(nearest);

    // Growth happens only when no slot is free, and doubles the capacity: 0 becomes 1, 1 becomes
    // 2, 4 becomes 8.
    if (m_agentFreeHead == m_maxAgents && !ReserveAgents(m_maxAgents * 2 > 1 ? m_maxAgents * 2 : 1))
        return false;
    if (!m_navquery->getAttachedNavMesh())
        return false;

    const int idx = m_agentFreeHead;
    dtCrowdAgent* ag = m_agents[idx];
    if (!ag->corridor.init(m_navquery->getAttachedNavMesh(), kCorridorCapacity))
        return false;
    // Copying the default filter gives the agent the area costs set so far through
    // UpdateFilterCost.
    m_agentFilters[idx] = *m_defaultFilter;
    m_agentFilters[idx].setIncludeFlags(params->areaMask);
    // The link must be read before neighbourCount is reset to 0 below.
    m_agentFreeHead = ag->neighbourCount;
    handle = idx;

    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    ag->params = *params;
    ag->neighbourCount = 0;
    ag->cornerCount = 0;
    dtVcopy(ag->position, nearest);
    const float zero[3] = { 0, 0, 0 };
    dtVcopy(ag->displacement, zero);
    dtVcopy(ag->steeringVelocity, zero);
    dtVcopy(ag->velocity, zero);
    dtVcopy(ag->avoidanceVelocity, zero);
    dtVcopy(ag->measuredVelocity, zero);
    ag->remainingDistance = -1.0f;
    ag->optimizeTimer = 0.0f;
    ag->desiredSpeed = 0.0f;
    ag->state = DT_CROWDAGENT_STATE_IDLE;
    // Drops the state bits left by the slot's previous agent, such as STOPPED, and keeps the top
    // two bits, which no dtCrowdAgentFlags value uses.
    ag->flags = (unsigned char)((ag->flags & 0xC0) | DT_CROWD_AGENT_ACTIVE);
    ag->targetPolygon = 0;
    ag->requestState = DT_CROWDAGENT_TARGET_NONE;
    dtVcopy(ag->requestedTarget, nearest);
    dtVcopy(ag->targetPoint, nearest);
    return true;
}

// Frees the slot along with what refers to it: the occupied link, the queued move request and the
// path records. The caller's handle becomes -1 even when it was invalid, so a second call with it
// does nothing.
void dtCrowd::removeAgent(dtCrowdHandle& handle)
{
    if (!IsValidAgent(handle))
    {
        handle = -1;
        return;
    }
    const int idx = handle;
    dtCrowdAgent* ag = m_agents[idx];
    dtCrowdAgentAnimation& anim = m_agentAnims[idx];
    if (anim.polyRef)
    {
        m_occupiedLinks.erase(anim.polyRef);
        anim.polyRef = 0;
        ag->state = DT_CROWDAGENT_STATE_WALKING;
        ag->remainingDistance = -1.0f;
    }
    ag->flags &= (unsigned char)~DT_CROWD_AGENT_ACTIVE;
    ag->corridor.freePath();
    // The slot goes to the front of the free list, so the next addAgent reuses it first.
    ag->neighbourCount = m_agentFreeHead;
    m_agentFreeHead = idx;

    if (ag->requestState != DT_CROWDAGENT_TARGET_NONE)
    {
        for (int i = 0; i < m_moveRequestCount; ++i)
        {
            if (m_moveRequestQueue[i] != idx)
                continue;
            // The search running in the path queue is this agent's, so it is dropped; its result
            // would otherwise come back for a slot that may by then hold another agent.
            if (ag->requestState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
            {
                m_pathq.clear();
                m_runningRequestId = 0;
            }
            // Closes the gap and keeps the order: removing 7 from 3, 7, 5 moves one entry and
            // leaves 3, 5.
            memmove(&m_moveRequestQueue[i], &m_moveRequestQueue[i + 1], sizeof(int) * (m_moveRequestCount - i - 1));
            --m_moveRequestCount;
            break;
        }
        ag->requestState = DT_CROWDAGENT_TARGET_NONE;
    }
    for (int i = 0; i < m_pathQueryRecordCount; ++i)
    {
        const dtPathQueryRecord* r = m_pathQueryRecords[i] ? m_pathQueryRecords[i]->getRecord() : nullptr;
        if (r && r->agentIndex == (unsigned int)idx)
            m_pathQueryRecords[i]->purge();
    }
    handle = -1;
}

// Flags results computed under the old filter. An agent with no corners and a complete path of at
// most one polygon has nothing to invalidate. A search still in the path queue is flagged as well,
// since it began before the change.
void dtCrowd::markPathStale(int idx)
{
    if (!IsValidAgent(idx))
        return;
    dtCrowdAgent* ag = m_agents[idx];
    if (ag->cornerCount >= 1 || ag->corridor.getPathCount() >= 2 || ag->corridor.isPathPartial())
        ag->corridor.SetPathStale(true);
    if (ag->requestState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
        m_pathq.setStaleInProgress(m_runningRequestId);
}

void dtCrowd::updateAgentParameters(dtCrowdHandle handle, const dtCrowdAgentParams* params)
{
    if (!IsValidAgent(handle))
        return;
    dtCrowdAgent* ag = m_agents[handle];
    ag->params = *params;
    dtQueryFilter& filter = m_agentFilters[handle];
    if (filter.getIncludeFlags() != params->areaMask)
    {
        filter.setIncludeFlags(params->areaMask);
        markPathStale(handle);
    }
}

void dtCrowd::updateAgentFilterCost(int idx, int area, float cost)
{
    if (!IsValidAgent(idx))
        return;
    dtQueryFilter& filter = m_agentFilters[idx];
    const float old = filter.getAreaCost(area);
    // Equal costs leave the path alone, so setting the same value every frame does not keep
    // marking it stale.
    if (old != cost) // a NaN on either side counts as a change
    {
        filter.setAreaCost(area, cost);
        markPathStale(idx);
    }
}

// The default filter changes too, so agents added later start with this cost. Free slots are
// skipped because addAgent overwrites their filters.
void dtCrowd::UpdateFilterCost(int area, float cost)
{
    if (m_defaultFilter)
        m_defaultFilter->setAreaCost(area, cost);
    for (int i = 0; i < m_maxAgents; ++i)
        if (m_agents[i]->flags & DT_CROWD_AGENT_ACTIVE)
            updateAgentFilterCost(i, area, cost);
}

// Sets the costs of areas 0 to n - 1, reading at most 32 values; a count of 0 or less sets none.
// Unlike updateAgentFilterCost, it does not mark the path stale.
void dtCrowd::initializeAgentFilter(dtCrowdHandle handle, const float* costs, int count)
{
    if (!IsValidAgent(handle))
        return;
    const int n = count < 32 ? count : 32;
    for (int i = 0; i < n; ++i)
        m_agentFilters[handle].setAreaCost(i, costs[i]);
}

// Outside the idle state the position is stored as given and the corridor is left alone. An idle
// agent is moved along the mesh, its corridor is reset to the polygon reached, and its position is
// taken back from the corridor, so it may differ from pos.
void dtCrowd::updateAgentPosition(dtCrowdHandle handle, const float* pos)
{
    if (!IsValidAgent(handle))
        return;
    dtCrowdAgent* ag = m_agents[handle];
    dtVcopy(ag->position, pos);
    ag->remainingDistance = -1.0f;
    if (ag->state == DT_CROWDAGENT_STATE_IDLE && m_navquery)
    {
        ag->corridor.movePosition(pos, m_navquery, &m_agentFilters[handle]);
        ag->corridor.reset(ag->corridor.getFirstPoly(), ag->corridor.getPos());
        dtVcopy(ag->position, ag->corridor.getPos());
        ag->cornerCount = 0;
    }
}

// Moves through the corridor whatever the state, so the agent ends where the mesh lets it go
// rather than at pos. The corridor is not reset, as it is for an idle agent in
// updateAgentPosition.
void dtCrowd::moveAgent(dtCrowdHandle handle, const float* pos)
{
    if (!IsValidAgent(handle))
        return;
    dtCrowdAgent* ag = m_agents[handle];
    if (m_navquery)
        ag->corridor.movePosition(pos, m_navquery, &m_agentFilters[handle]);
    dtVcopy(ag->position, ag->corridor.getPos());
    SetPositionHeight(ag->position);
    ag->remainingDistance = -1.0f;
}

void dtCrowd::updateAgentVelocity(dtCrowdHandle handle, const float* vel)
{
    if (!IsValidAgent(handle))
        return;
    dtVcopy(m_agents[handle]->velocity, vel);
}

// Turns the proximity indices stored by the last update into handles, skipping obstacles. With 3
// active agents, index 1 yields m_activeAgents[1] and index 4 is skipped. Skipped entries still
// use up maxNeighbours, so fewer handles than that can come back even when further agents are
// near.
int dtCrowd::getAgentNeighbours(dtCrowdHandle handle, dtCrowdHandle* neighbours, int maxNeighbours) const
{
    if (!IsValidAgent(handle))
        return 0;
    const dtCrowdAgent* ag = m_agents[handle];
    const int n = ag->neighbourCount < maxNeighbours ? ag->neighbourCount : maxNeighbours;
    int written = 0;
    for (int i = 0; i < n; ++i)
    {
        const int p = ag->neighbours[i].idx;
        if (p >= 0 && p < m_numActiveAgents)
            neighbours[written++] = m_activeAgents[p];
    }
    return written;
}

// A polyRef of 0 means no link is being traversed, and the call then does nothing. Without
// teleport the agent walks on from its current position.
void dtCrowd::completeOffMeshLink(int idx, bool teleport)
{
    if (!IsValidAgent(idx))
        return;
    dtCrowdAgentAnimation& anim = m_agentAnims[idx];
    if (!anim.polyRef)
        return;
    dtCrowdAgent* ag = m_agents[idx];
    m_occupiedLinks.erase(anim.polyRef);
    anim.polyRef = 0;
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->remainingDistance = -1.0f;
    if (teleport)
        dtVcopy(ag->position, anim.linkEnd);
}

void dtCrowd::setAgentAnimationPolyRef(dtCrowdHandle handle, dtPolygonRef ref)
{
    if (!IsValidAgent(handle))
        return;
    m_agentAnims[handle].polyRef = ref;
}

void dtCrowd::stopExplicit(dtCrowdHandle handle, bool stop)
{
    if (!IsValidAgent(handle))
        return;
    dtCrowdAgent* ag = m_agents[handle];
    ag->flags = stop ? (unsigned char)(ag->flags | DT_CROWD_AGENT_STOPPED)
                     : (unsigned char)(ag->flags & ~DT_CROWD_AGENT_STOPPED);
}

// A single polygon is merely where the agent stands, so a path needs a corner, a second polygon or
// a link being traversed.
bool dtCrowd::hasPath(int idx) const
{
    if (!IsValidAgent(idx))
        return false;
    const dtCrowdAgent* ag = m_agents[idx];
    return ag->cornerCount > 0 || ag->corridor.getPathCount() > 1 || m_agentAnims[idx].polyRef != 0;
}

// An agent on a link steers to the link's end, otherwise to its first corner, or to the corridor
// target when it has no corners. An invalid handle leaves point unwritten.
void dtCrowd::getSteerTarget(dtCrowdHandle handle, float* point) const
{
    if (!IsValidAgent(handle))
        return;
    const dtCrowdAgent* ag = m_agents[handle];
    if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
        dtVcopy(point, m_agentAnims[handle].linkEnd);
    else if (ag->cornerCount == 0)
        dtVcopy(point, ag->corridor.getTarget());
    else
        dtVcopy(point, ag->cornerPoints);
}

dtCrowdAgent* dtCrowd::getAgentFromProximityIndex(int i)
{
    return i >= 0 && i < m_numActiveAgents ? m_agents[m_activeAgents[i]] : nullptr;
}

// Proximity indices number the active agents first and the obstacles after them: with 3 agents and
// 2 obstacles, index 4 gives j = 1, the second active obstacle.
dtCrowdObstacle* dtCrowd::getObstacleFromProximityIndex(int i)
{
    const int j = i - m_numActiveAgents;
    return j >= 0 && j < m_numActiveObstacles ? &m_obstacles[m_activeObstacles[j]] : nullptr;
}

void dtCrowd::update(float dt, dtCrowdAgentDebugInfo* debug, int debugIndex)
{
    (void)debug;
    (void)debugIndex;
    m_numActiveAgents = 0;
    // Rebuilt from the animations below, which drops links that no active agent is traversing any
    // more.
    m_occupiedLinks.clear();
    for (int i = 0; i < m_maxAgents; ++i)
    {
        if (!(m_agents[i]->flags & DT_CROWD_AGENT_ACTIVE))
            continue;
        m_activeAgents[m_numActiveAgents++] = i;
        if (m_agentAnims[i].polyRef)
            m_occupiedLinks.insert(m_agentAnims[i].polyRef);
    }
    if (m_numActiveAgents == 0)
        return;
    m_numActiveObstacles = 0;
    for (int i = 0; i < m_maxObstacles; ++i)
        if (m_obstacles[i].shape != DT_CROWD_OBSTACLE_FREE)
            m_activeObstacles[m_numActiveObstacles++] = i;

    // Both structures hold pointers into the crowd's arrays, not copies, so the slots must not
    // grow until CrowdUpdateMultiThreaded returns.
    ReadonlyCrowdInfo readonly;
    readonly.heightQuery = m_heightQuery;
    readonly.avoidanceParams = m_obstacleQueryParams;
    readonly.grid = m_grid;
    readonly.filters = m_agentFilters;
    readonly.agents = m_agents;
    readonly.obstacles = m_obstacles;
    readonly.activeAgents = m_activeAgents;
    readonly.activeObstacles = m_activeObstacles;
    readonly.numActiveAgents = m_numActiveAgents;
    readonly.numActiveObstacles = m_numActiveObstacles;
    readonly.avoidancePredictionTime = m_avoidancePredictionTime;
    readonly.queryExtents = m_ext;
    const UpdateCrowdInfo updateInfo = { m_agents, m_agentAnims, m_activeAgents, m_numActiveAgents };
    if (!m_navquery || !m_grid)
        return;
    CrowdUpdateMultiThreaded(readonly, updateInfo, this, dt);
}

bool dtCrowd::AddObstacle(dtCrowdHandle& handle)
{
    handle = -1;
    if (m_obstacleFreeHead == m_maxObstacles && !ReserveObstacles(m_maxObstacles * 2 > 1 ? m_maxObstacles * 2 : 1))
        return false;
    const int idx = m_obstacleFreeHead;
    dtCrowdObstacle& ob = m_obstacles[idx];
    // Read before the memset, which wipes the link.
    m_obstacleFreeHead = (int)ob.nextFree;
    memset(&ob, 0, sizeof(ob));
    ob.shape = DT_CROWD_OBSTACLE_CYLINDER;
    handle = idx;
    return true;
}

// The shape check matters for a handle freed earlier: pushing its slot again while it is the head
// would link the slot to itself.
void dtCrowd::RemoveObstacle(dtCrowdHandle& handle)
{
    if (handle >= 0 && handle < m_maxObstacles && m_obstacles[handle].shape != DT_CROWD_OBSTACLE_FREE)
    {
        m_obstacles[handle].shape = DT_CROWD_OBSTACLE_FREE;
        m_obstacles[handle].nextFree = (unsigned int)m_obstacleFreeHead;
        m_obstacleFreeHead = handle;
    }
    handle = -1;
}

void dtCrowd::SetObstaclePositionAndVelocity(dtCrowdHandle handle, const float* centre, const float* velocity)
{
    if (!IsValidObstacle(handle))
        return;
    dtVcopy(m_obstacles[handle].position, centre);
    dtVcopy(m_obstacles[handle].velocity, velocity);
}

// World extents are derived here from the local extents and axes, so a change to either needs
// another call. Free slots are refused because writing a shape would mark a slot as used while it
// is still on the free list.
void dtCrowd::SetObstacleCylinder(dtCrowdHandle handle, const float* extents, const float* axisX,
                                  const float* axisY, const float* axisZ)
{
    if (!IsValidObstacle(handle))
        return;
    dtCrowdObstacle& ob = m_obstacles[handle];
    ob.shape = DT_CROWD_OBSTACLE_CYLINDER;
    dtVcopy(ob.extents, extents);
    dtVcopy(ob.axisX, axisX);
    dtVcopy(ob.axisY, axisY);
    dtVcopy(ob.axisZ, axisZ);
    CalcCapsuleWorldExtents(ob.worldExtents, extents, axisX, axisY, axisZ);
}

// Also converts the cylinder that AddObstacle creates into a box, keeping its position and
// velocity.
void dtCrowd::SetObstacleBox(dtCrowdHandle handle, const float* extents, const float* axisX, const float* axisY,
                             const float* axisZ)
{
    if (!IsValidObstacle(handle))
        return;
    dtCrowdObstacle& ob = m_obstacles[handle];
    ob.shape = DT_CROWD_OBSTACLE_BOX;
    dtVcopy(ob.extents, extents);
    dtVcopy(ob.axisX, axisX);
    dtVcopy(ob.axisY, axisY);
    dtVcopy(ob.axisZ, axisZ);
    CalcBoxWorldExtents(ob.worldExtents, extents, axisX, axisY, axisZ);
}
