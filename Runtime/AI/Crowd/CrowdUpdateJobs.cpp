// The crowd's per-frame update: job phases over slices of the active agents
// and calling-thread phases in between.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Crowd/CrowdUpdate.h"
#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/Crowd/ProximityGrid.h"
#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
const float kInfiniteDistance = std::numeric_limits<float>::infinity();
// Used both as the iteration limit of a repair search and as the longest path taken from it, so a
// local repair stays cheap and its buffer bounded.
const int kMaxRepairPath = 128;
// Sizes the stack arrays for one agent's grid query. Items beyond this number are not considered
// as neighbours.
const int kProximityItems = 64;

// The one block handed to every job of an update. A job's number picks its slice and its query, so
// jobs that run at the same time never share a query object. The block lives on the stack of
// CrowdUpdateMultiThreaded, which works because RunPhase waits for the jobs.
struct CrowdInfo
{
    UpdateCrowdInfo slices[kCrowdMaxJobs];
    dtNavMeshQuery* queries[kCrowdMaxJobs];
    ReadonlyCrowdInfo readonly;
    dtCrowd* crowd;
    dtCrowdAgentAnimation* anims;
    float dt;
    // Values of every active agent from before a phase that writes them (by proximity index).
    float* snapPositions;
    float* snapVelocities;
};

float Dist2D(const float* a, const float* b)
{
    return sqrtf(dtVdist2DSqr(a, b));
}

float Len(const float* v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Works from the corners stored in the agent, so findCorners must have run since the position or
// corridor last changed.
float KnownLength(const dtCrowdAgent* ag)
{
    return CalculateKnownPathLength(ag->position, ag->cornerCount, ag->cornerFlags, ag->cornerPoints, ag->corridor);
}

// Gives up the current path and asks for a new one. It runs inside a job and therefore writes only
// this agent: the shared request queue is left alone, and the REPATH_REQUESTED flag is turned into
// a request later on the calling thread.
void FailRepair(dtCrowdAgent* ag, dtPolygonRef start, const float* pos)
{
    if (start)
        ag->corridor.reset(start, pos);
    else
        ag->corridor.invalidate();
    ag->flags |= DT_CROWD_AGENT_REPATH_REQUESTED;
    ag->boundary.reset();
    ag->cornerCount = 0;
    ag->neighbourCount = 0;
    // Turns a queued request into a stale entry. The repath made from the flag above finds that
    // entry again in AppendMoveRequest and reuses it.
    ag->flags &= (unsigned char)~DT_CROWD_AGENT_REQUEST_QUEUED;
    ag->targetPolygon = 0;
    ag->requestState = DT_CROWDAGENT_TARGET_NONE;
    ag->state = DT_CROWDAGENT_STATE_IDLE;
    ag->remainingDistance = -1.0f;
    ag->steeringVelocity[0] = ag->steeringVelocity[1] = ag->steeringVelocity[2] = 0.0f;
}

bool Passes(const dtNavMesh* mesh, const dtQueryFilter* filter, dtPolygonRef ref)
{
    return filter->passFilter(mesh->getPolyFlags(ref));
}

// Repairs a path through polygons the agent's include flags no longer allow; false when it cannot.
bool RepairPath(CrowdInfo* info, dtNavMeshQuery* query, dtCrowdAgent* ag, const dtQueryFilter* filter)
{
    const dtNavMesh* mesh = query->getAttachedNavMesh();
    dtPathCorridor& c = ag->corridor;
    dtPolygonRef start = c.getFirstPoly();
    float pos[3];
    dtVcopy(pos, ag->position);
    // Remembered because setCorridor takes the flag anew: repairing the middle of a partial path
    // does not make it complete.
    const bool partial = c.isPathPartial();
    // The agent's own polygon is no longer allowed, so the agent is moved to the nearest allowed
    // one. Both its stored position and the start of the repair change.
    if (!Passes(mesh, filter, start))
    {
        dtPolygonRef ref = 0;
        float nearest[3];
        query->findNearestPoly(pos, info->readonly.queryExtents, filter, &ref, nearest);
        if (!ref)
        {
            FailRepair(ag, start, pos);
            return false;
        }
        dtVcopy(pos, nearest);
        dtVcopy(ag->position, nearest);
        start = ref;
    }
    const int n = c.getPathCount();
    const dtPolygonRef* path = c.getPath();
    int k = -1;
    // Looks only at the next 8 polygons. A blocked polygon farther ahead is found in a later
    // update, once the agent has come closer.
    for (int i = 0; i < std::min(n, 8); ++i)
    {
        if (!Passes(mesh, filter, path[i]))
        {
            k = i;
            break;
        }
    }
    if (k < 0)
        return true;
    // prev is the last usable polygon before the gap, and the repair search starts there. It is 0
    // when the gap begins at index 0 or 1, and then the search starts at the agent itself.
    const int prev = std::max(k - 1, 0);
    // The path is picked up again at most 20 polygons past the blocked one. For k = 2 in a path of
    // 40, last is 23 and indices 3 to 22 are tried. j equal to last means that none of them is
    // allowed.
    const int last = std::min(k + 21, n);
    int j = last;
    for (int i = k + 1; i < last; ++i)
    {
        if (Passes(mesh, filter, path[i]))
        {
            j = i;
            break;
        }
    }
    float endPoint[3];
    dtVcopy(endPoint, c.getTarget());
    dtPolygonRef endRef = 0;
    if (j == last)
    {
        // The blocked stretch goes on beyond the window. If there are usable polygons before it
        // the path is kept for now and tried again in the next update. If the gap is right at the
        // agent, the path is given up.
        if (k + 21 < n)
        {
            if (prev != 0)
                return true;
            FailRepair(ag, start, pos);
            return false;
        }
        // Everything up to the end of the path is blocked, so the repair aims for the allowed
        // polygon nearest to the target, and endPoint becomes the new target.
        query->findNearestPoly(c.getTarget(), info->readonly.queryExtents, filter, &endRef, endPoint);
        if (!endRef)
        {
            if (prev != 0)
                return true;
            FailRepair(ag, start, pos);
            return false;
        }
        // Nothing of the old path follows the repaired part, so the copy loop for the tail must
        // not run.
        j = n - 1;
    }
    else
    {
        // endPoint stays the corridor's target, even though the search ends at a polygon before
        // it, because setCorridor needs the end of the whole path.
        endRef = path[j];
    }
    dtPolygonRef from = start;
    float fromPoint[3];
    dtVcopy(fromPoint, pos);
    if (prev != 0)
    {
        // The search starts inside path[prev], so it needs a point in that polygon: the one
        // closest to the agent.
        from = path[prev];
        query->closestPointOnPoly(from, pos, fromPoint);
    }
    if (from == endRef)
    {
        c.setCorridor(endPoint, query, &endRef, 1, partial);
        return true;
    }
    dtQueryStatus status = query->initSlicedFindPath(from, endRef, fromPoint, endPoint, filter);
    // The sliced search is run in one go. If 128 iterations are not enough, finalizing gives a
    // partial result.
    if (!dtStatusFailed(status))
        status = query->updateSlicedFindPath(kMaxRepairPath, nullptr);
    int found = 0;
    if (!dtStatusFailed(status))
        status = query->finalizeSlicedFindPath(&found);
    // A partial result does not reach the polygon where the old path continues, so the tail could
    // not be attached to it.
    if (dtStatusFailed(status) || dtStatusDetail(status, DT_PARTIAL_RESULT))
    {
        FailRepair(ag, start, pos);
        return false;
    }
    // The new path is put together in its own buffer, as it takes pieces from the current
    // corridor. The size covers the longest case: up to n polygons from the old path and
    // kMaxRepairPath found ones.
    dtPolygonRef* buffer = (dtPolygonRef*)dtAllocTemp((int)sizeof(dtPolygonRef) * (kMaxRepairPath + n + 1));
    if (!buffer)
    {
        FailRepair(ag, start, pos);
        return false;
    }
    // Written from slot prev on, so that the first found polygon, which is path[prev] or start,
    // falls on its own place and is not doubled.
    if (dtStatusFailed(query->getPath(buffer + prev, &found, kMaxRepairPath)))
    {
        dtFreeTemp(buffer);
        FailRepair(ag, start, pos);
        return false;
    }
    // start, path[1 .. prev], the found polygons after the first (the first is from), path[j + 1 ..].
    const dtPolygonRef oldLast = path[n - 1];
    buffer[0] = start;
    for (int i = 1; i <= prev; ++i)
        buffer[i] = path[i];
    // With path A, B, X, D, E and X blocked, prev is 1 and j is 3. A found path B, P, D gives
    // count 4 for A, B, P, D, and the tail adds E. Starting the tail at j + 1 avoids a second D.
    int count = prev + found;
    for (int i = j + 1; i < n; ++i)
        buffer[count++] = path[i];
    // The path is short and now ends in another polygon than before, which means its target was
    // replaced. An agent with automatic repath then asks for a full search to its real destination
    // as well.
    if (count <= 7 && (ag->params.behaviourFlags & DT_CROWD_AUTO_REPATH) && buffer[count - 1] != oldLast)
        ag->flags |= DT_CROWD_AGENT_REPATH_REQUESTED;
    c.setCorridor(endPoint, query, buffer, count, partial);
    dtFreeTemp(buffer);
    return true;
}

// First repairs the corridors of the slice and then decides which agents need a new path, so the
// decision sees the repaired state. It only sets flags, since queueing a request touches data
// shared by all agents.
void UpdatePathJob(void* data, unsigned k)
{
    CrowdInfo* info = (CrowdInfo*)data;
    const UpdateCrowdInfo& slice = info->slices[k];
    dtNavMeshQuery* query = info->queries[k];
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.activeAgents[i];
        dtCrowdAgent* ag = slice.agents[idx];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        // The result is not needed here: a failed repair has already left its outcome in the
        // agent.
        RepairPath(info, query, ag, &info->readonly.filters[idx]);
    }
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent* ag = slice.agents[slice.activeAgents[i]];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        const unsigned char need = DT_CROWD_AGENT_HAS_TARGET;
        // Both must hold: without a target there is nowhere to go, and without automatic repath
        // the agent stays as it is.
        if (!(ag->flags & need) || !(ag->params.behaviourFlags & DT_CROWD_AUTO_REPATH))
            continue;
        // An invalid path asks for a new one at once. A partial path does so only when it is also
        // stale and the agent is within its radius of the path's end, so the same incomplete
        // search is not repeated on the way there.
        if (!ag->corridor.isPathValid())
            ag->flags |= DT_CROWD_AGENT_REPATH_REQUESTED;
        else if (ag->corridor.isPathPartial() && ag->corridor.isPathStale() && ag->cornerCount > 0 &&
                 (ag->cornerFlags[0] & DT_STRAIGHTPATH_END) && Dist2D(ag->position, ag->cornerPoints) < ag->params.radius)
            ag->flags |= DT_CROWD_AGENT_REPATH_REQUESTED;
    }
}
} // namespace

namespace
{
// Writes min x, min z, max x, max z of the area an item sweeps in time t. With x = 0, velocity 2,
// t = 2.5 and extent 0.5 the x range is -0.5 to 5.5. Taking min and max of both ends handles
// negative velocities.
void CalculateRangeBounds(float t, float* bounds, const float* pos, const float* vel, const float* ext)
{
    const float ex = pos[0] + vel[0] * t, ez = pos[2] + vel[2] * t;
    bounds[0] = std::min(pos[0], ex) - ext[0];
    bounds[1] = std::min(pos[2], ez) - ext[2];
    bounds[2] = std::max(pos[0], ex) + ext[0];
    bounds[3] = std::max(pos[2], ez) + ext[2];
}

// Position, velocity, radius and vertical span of the item of proximity index p.
struct Item
{
    const float* pos;
    const float* vel;
    float radius;
    float yMin, yMax;
};

// Fills the neighbour list that steering, avoidance and collisions use for the rest of the update.
// Neighbours are stored as proximity indices: the active agents come first in list order, then the
// active obstacles.
void CollectNeighbourObstacles(const CrowdInfo* info, int self, dtCrowdAgent* ag)
{
    const ReadonlyCrowdInfo& ro = info->readonly;
    const float t = ro.avoidancePredictionTime;
    // How far the agent can get within the prediction time at full speed, plus its own size. Other
    // items were entered into the grid with their swept bounds, so their movement is covered as
    // well.
    const float range = ag->params.speed * t + ag->params.radius;
    const float bounds[4] = { ag->position[0] - range, ag->position[2] - range, ag->position[0] + range,
                              ag->position[2] + range };
    unsigned short ids[kProximityItems];
    const int nids = ro.grid->queryItems(bounds, ids, kProximityItems);
    float dir[3] = { 0, 0, 0 };
    // This is the steering velocity left by the previous update, because steering runs after this
    // phase. At 0.01 or less it gives no reliable direction, and the test for items behind the
    // agent is left out.
    const float steer = Len(ag->steeringVelocity);
    const bool hasDir = steer > 0.01f;
    if (hasDir)
        for (int i = 0; i < 3; ++i)
            dir[i] = ag->steeringVelocity[i] / steer;

    dtCrowdNeighbour kept[kProximityItems];
    int nkept = 0;
    for (int n = 0; n < nids; ++n)
    {
        const int id = ids[n];
        Item it;
        if (id < ro.numActiveAgents)
        {
            if (id == self)
                continue;
            const dtCrowdAgent* other = ro.agents[ro.activeAgents[id]];
            // Agents with a lower priority are ignored, since they are the ones that have to give
            // way.
            if (other->params.priority < ag->params.priority)
                continue;
            it = { other->position, other->velocity, other->params.radius, other->position[1],
                   other->position[1] + other->params.height };
        }
        else
        {
            // Indices past the agents belong to obstacles: with 10 active agents, id 12 is entry 2
            // of the active obstacles.
            const dtCrowdObstacle& ob = ro.obstacles[ro.activeObstacles[id - ro.numActiveAgents]];
            it = { ob.position, ob.velocity,
                   sqrtf(ob.worldExtents[0] * ob.worldExtents[0] + ob.worldExtents[2] * ob.worldExtents[2]),
                   ob.position[1] - ob.worldExtents[1], ob.position[1] + ob.worldExtents[1] };
        }
        // Items entirely above or below the agent cannot be hit, for example those on another
        // floor.
        if (it.yMax < ag->position[1] || it.yMin > ag->position[1] + ag->params.height)
            continue;
        const float dx = it.pos[0] - ag->position[0], dz = it.pos[2] - ag->position[2];
        // Drops items that lie behind the agent by more than both radii together. One that still
        // overlaps it from behind stays in the list.
        if (hasDir && dx * dir[0] + dz * dir[2] < -(ag->params.radius + it.radius))
            continue;
        // Estimates the shortest time to contact, as if both moved straight at each other. A
        // distance of 6, radii of 0.5 each and speeds of 2 and 3 give 5 / 5 = 1. Overlapping items
        // get a negative time and so sort to the front.
        const float time =
            (sqrtf(dx * dx + dz * dz) - it.radius - ag->params.radius) / (Len(it.vel) + ag->params.speed);
        // The dist field of a neighbour holds this time, not a length.
        if (time <= t)
            kept[nkept++] = { id, time };
    }
    // The nearest in time first; equal times by proximity index, so every job layout agrees.
    const int keep = std::min(nkept, DT_CROWDAGENT_MAX_NEIGHBOURS);
    std::partial_sort(kept, kept + keep, kept + nkept, [](const dtCrowdNeighbour& a, const dtCrowdNeighbour& b) {
        return a.dist < b.dist || (a.dist == b.dist && a.idx < b.idx);
    });
    for (int i = 0; i < keep; ++i)
        ag->neighbours[i] = kept[i];
    ag->neighbourCount = keep;
}

void UpdateProximityJob(void* data, unsigned k)
{
    CrowdInfo* info = (CrowdInfo*)data;
    const UpdateCrowdInfo& slice = info->slices[k];
    // Turns a position in the slice into a proximity index, by which the agent recognises itself
    // in the grid results. This needs the slices to point into the same array as
    // readonly.activeAgents.
    const int first = (int)(slice.activeAgents - info->readonly.activeAgents);
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent* ag = slice.agents[slice.activeAgents[i]];
        if (!(ag->params.behaviourFlags & DT_CROWD_OBSTACLE_AVOIDANCE) || ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            ag->neighbourCount = 0;
        else
            CollectNeighbourObstacles(info, first + i, ag);
    }
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.activeAgents[i];
        dtCrowdAgent* ag = slice.agents[idx];
        if (!(ag->params.behaviourFlags & DT_CROWD_OBSTACLE_AVOIDANCE) || ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        const dtPathCorridor& c = ag->corridor;
        // When the whole path lies in one polygon, or there is none, no wall segments are gathered
        // for avoidance.
        if (c.getPathCount() == 0 || c.getFirstPoly() == c.getLastPoly())
        {
            ag->boundary.reset();
            continue;
        }
        // The next corner is the end of the path or the start of an off-mesh link, so old wall
        // segments are dropped and cannot push the agent away from a point close to an edge.
        if (ag->cornerCount > 0 && (ag->cornerFlags[0] & (DT_STRAIGHTPATH_END | DT_STRAIGHTPATH_OFFMESH_CONNECTION)))
        {
            ag->boundary.reset();
            continue;
        }
        const float range = Len(ag->velocity) * info->readonly.avoidancePredictionTime + ag->params.radius;
        const float* centre = ag->boundary.getCenter();
        const float dx = centre[0] - ag->position[0], dz = centre[2] - ag->position[2];
        // The segments are gathered again only after the agent has moved at least a quarter of the
        // range: with a range of 4, after 1 unit. The negated comparison also updates when the
        // centre gives a distance that is not a number.
        if (!(dx * dx + dz * dz < (0.25f * range) * (0.25f * range)))
            ag->boundary.update(c.getFirstPoly(), ag->position, range, info->queries[k], &info->readonly.filters[idx]);
    }
}
} // namespace

// Rebuilds the grid from positions and velocities as they are now, so it has to run after path
// repair, which may move agents, and before the neighbour phase, which queries it.
void dtCrowd::UpdateProximityGrid()
{
    // Items are stored under unsigned short indices, so agents and obstacles together are limited
    // to 65535, with agents taking precedence. With 65000 agents there is room for 535 obstacles.
    const int a = std::min(m_numActiveAgents, 65535);
    const int o = std::min(65535 - a, m_numActiveObstacles);
    const float t = m_avoidancePredictionTime;
    float sx = 1.0f, sz = 1.0f;
    if (a + o > 0)
    {
        // The cell size becomes the average area an item sweeps on each axis, so a typical item
        // covers few cells. It is at least 1, which also serves an empty crowd.
        float sumX = 0.0f, sumZ = 0.0f;
        for (int i = 0; i < a; ++i)
        {
            const dtCrowdAgent* ag = m_agents[m_activeAgents[i]];
            sumX += 2.0f * ag->params.radius + fabsf(ag->velocity[0]) * t;
            sumZ += 2.0f * ag->params.radius + fabsf(ag->velocity[2]) * t;
        }
        for (int j = 0; j < o; ++j)
        {
            const dtCrowdObstacle& ob = m_obstacles[m_activeObstacles[j]];
            sumX += 2.0f * ob.worldExtents[0] + fabsf(ob.velocity[0]) * t;
            sumZ += 2.0f * ob.worldExtents[2] + fabsf(ob.velocity[2]) * t;
        }
        sx = std::max(sumX / (float)(a + o), 1.0f);
        sz = std::max(sumZ / (float)(a + o), 1.0f);
    }
    m_grid->resetCellSize(sx, sz);
    float bounds[4];
    for (int i = 0; i < a; ++i)
    {
        const dtCrowdAgent* ag = m_agents[m_activeAgents[i]];
        const float ext[3] = { ag->params.radius, 0.0f, ag->params.radius };
        CalculateRangeBounds(t, bounds, ag->position, ag->velocity, ext);
        m_grid->addItem((unsigned short)i, bounds);
    }
    for (int j = 0; j < o; ++j)
    {
        const dtCrowdObstacle& ob = m_obstacles[m_activeObstacles[j]];
        CalculateRangeBounds(t, bounds, ob.position, ob.velocity, ob.worldExtents);
        // Obstacle indices continue where the agents stop. CollectNeighbourObstacles relies on
        // this order to tell them apart.
        m_grid->addItem((unsigned short)(a + j), bounds);
    }
}

namespace
{
// The first loop brings corners and corridor up to date, the second turns them into a steering
// velocity. An arriving agent is moved here, which is why separation reads other agents from the
// snapshot instead of their live positions.
void UpdateSteeringJob(void* data, unsigned k)
{
    CrowdInfo* info = (CrowdInfo*)data;
    const ReadonlyCrowdInfo& ro = info->readonly;
    const UpdateCrowdInfo& slice = info->slices[k];
    dtNavMeshQuery* query = info->queries[k];
    const float dt = info->dt;
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.activeAgents[i];
        dtCrowdAgent* ag = slice.agents[idx];
        if (ag->state != DT_CROWDAGENT_STATE_WALKING)
            continue;
        const dtQueryFilter* filter = &ro.filters[idx];
        const dtQueryStatus status = ag->corridor.findCorners(ag->cornerPoints, ag->cornerFlags, ag->cornerPolygons,
                                                              &ag->cornerCount, DT_CROWDAGENT_MAX_CORNERS, query);
        // Needed by the stopping distance test in the second loop, and must follow findCorners.
        ag->remainingDistance = KnownLength(ag);
        // With a single corner ahead, a partial result marks the path invalid. Otherwise the
        // corridor is shortened toward that corner, unless the agent is practically on it.
        if (ag->cornerCount == 1)
        {
            if (dtStatusDetail(status, DT_PARTIAL_RESULT))
                ag->corridor.SetPathValid(false);
            else if (Dist2D(ag->cornerPoints, ag->corridor.getPos()) > 0.01f)
                ag->corridor.optimizePathVisibilitySimple(ag->cornerPoints, query, filter);
        }
        else if (ag->cornerCount >= 2 && Dist2D(&ag->cornerPoints[3], ag->corridor.getPos()) > 0.01f)
        {
            dtRaycastResult hit;
            // Compares going straight to the second corner with going by way of the first. Only if
            // the direct line is cheaper does the corridor skip the first corner: 8 against 4 + 5
            // does, 10 against 9 does not. Costs are compared rather than lengths, since the
            // shorter line may cross expensive areas.
            query->raycast(ag->corridor.getFirstPoly(), ag->corridor.getPos(), &ag->cornerPoints[3], filter, &hit,
                           nullptr, nullptr, 0);
            const float c1 = hit.pathCost;
            if (c1 >= 1.0f)
            {
                query->raycast(ag->corridor.getFirstPoly(), ag->position, ag->cornerPoints, filter, &hit, nullptr,
                               nullptr, 0);
                const float cA = hit.pathCost;
                query->raycast(ag->cornerPolygons[0], ag->cornerPoints, &ag->cornerPoints[3], filter, &hit, nullptr,
                               nullptr, 0);
                const float cB = hit.pathCost;
                if (c1 < cA + cB)
                    ag->corridor.optimizePathVisibilitySimple(&ag->cornerPoints[3], query, filter);
            }
        }
    }

    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.activeAgents[i];
        dtCrowdAgent* ag = slice.agents[idx];
        const bool stopped = (ag->flags & DT_CROWD_AGENT_STOPPED) != 0;
        // Braking is decided anew in each update, and UpdateIntegrationJob reads the flag later in
        // the same one.
        ag->flags &= (unsigned char)~DT_CROWD_AGENT_BRAKING;
        // An agent that is idle, waiting for a link or crossing one gets no drive of its own.
        if (ag->state != DT_CROWDAGENT_STATE_WALKING)
        {
            ag->desiredSpeed = 0.0f;
            ag->steeringVelocity[0] = ag->steeringVelocity[1] = ag->steeringVelocity[2] = 0.0f;
            continue;
        }
        const dtPathCorridor& c = ag->corridor;
        float dir[3] = { 0, 0, 0 };
        // Heads for the next corner, or for the corridor's target when there are no corners. If
        // the agent is exactly there, dir stays zero and so does the steering velocity.
        const float* toward = ag->cornerCount > 0 ? ag->cornerPoints : (c.getPathCount() > 0 ? c.getTarget() : nullptr);
        if (toward)
        {
            dir[0] = toward[0] - ag->position[0];
            dir[2] = toward[2] - ag->position[2];
            const float len = sqrtf(dir[0] * dir[0] + dir[2] * dir[2]);
            if (len > 0.0f)
            {
                dir[0] /= len;
                dir[2] /= len;
            }
        }
        ag->desiredSpeed = stopped ? 0.0f : ag->params.speed;
        // An unknown remaining distance is infinite, so the agent does not stop early on a long
        // path whose end is not in the corner list yet.
        if (ag->params.stoppingDistance > ag->remainingDistance && (ag->cornerCount >= 1 || c.getPathCount() >= 2))
            ag->desiredSpeed = 0.0f;

        if (ag->params.behaviourFlags & DT_CROWD_AUTO_BRAKING)
        {
            // Braking happens within one agent diameter of the path's end. d is the distance to
            // that end, capped at the diameter, so d below twoR means the agent is inside the
            // braking zone.
            const float twoR = 2.0f * ag->params.radius;
            float endDist = kInfiniteDistance; // to the path end, when it is known
            float d;
            if (ag->cornerCount == 0)
            {
                endDist = Dist2D(ag->position, c.getTarget());
                d = std::min(endDist, twoR);
            }
            else if (ag->cornerFlags[ag->cornerCount - 1] & DT_STRAIGHTPATH_END)
            {
                endDist = Dist2D(ag->position, &ag->cornerPoints[(ag->cornerCount - 1) * 3]);
                d = std::min(endDist, twoR);
            }
            else
            {
                // The end is not in sight. d equals twoR and endDist is infinite, which makes both
                // tests below fail and keeps the agent at speed.
                d = twoR;
            }
            const float s = Len(ag->velocity);
            // Arrival means that this step would cover the rest of the way: at speed 3, dt 0.02
            // and 0.05 to go, 0.06 exceeds 0.05. The second half catches agents so fast that one
            // step is longer than the braking zone and would jump over it.
            const bool arrive = (twoR > d && s * dt + 0.0001f > d) || (s * dt > twoR && endDist < s * dt);
            if (arrive)
            {
                ag->desiredSpeed = 0.0f;
                // The agent is put exactly on the end and its speed cleared, as integrating this
                // step would carry it past.
                ag->corridor.setToEnd();
                dtVcopy(ag->position, ag->corridor.getPos());
                ag->velocity[0] = ag->velocity[1] = ag->velocity[2] = 0.0f;
                ag->boundary.reset();
                ag->flags |= DT_CROWD_AGENT_BRAKING;
            }
            else if (twoR > d && twoR * s > ag->params.speed * d)
            {
                // Slows at the constant rate that brings speed s to zero over distance d, which is
                // s * s / (2 * d). Speed 2, distance 0.5 and dt 0.02 give 1.92. It applies only
                // when the speed is too high for the distance left: with radius 0.5 and a top
                // speed of 2, at distance 0.5 that is above 1.
                ag->desiredSpeed = s - s * s * dt / (2.0f * d);
                ag->boundary.reset();
                ag->flags |= DT_CROWD_AGENT_BRAKING;
            }
        }
        for (int j = 0; j < 3; ++j)
            ag->steeringVelocity[j] = dir[j] * ag->desiredSpeed;

        if (ag->neighbourCount > 0)
        {
            // Separation acts up to 2.5 radii between centres, so it pushes agents apart before
            // they touch.
            const float sep = 2.5f * ag->params.radius;
            float disp[3] = { 0, 0, 0 };
            float count = 0.0f;
            // The slice's offset plus i is the agent's own proximity index, which is how the
            // snapshot is ordered.
            const float* pos = &info->snapPositions[(slice.activeAgents - ro.activeAgents + i) * 3];
            for (int n = 0; n < ag->neighbourCount; ++n)
            {
                const int p = ag->neighbours[n].idx;
                // Only agents take part in separation; obstacles are handled by avoidance and
                // collisions.
                if (p >= ro.numActiveAgents)
                    continue;
                const dtCrowdAgent* other = ro.agents[ro.activeAgents[p]];
                const float* opos = &info->snapPositions[p * 3];
                const float dx = pos[0] - opos[0], dz = pos[2] - opos[2];
                const float distSqr = dx * dx + dz * dz;
                // Nearly identical positions give no usable direction and would make the division
                // by dist blow up. The collision phase has its own way out for them.
                if (distSqr < 1e-5f || distSqr > sep * sep)
                    continue;
                const float dist = sqrtf(distSqr);
                const float f = other->params.priority == ag->params.priority
                                    ? 1.0f
                                    : (other->params.priority > ag->params.priority ? 2.0f : 0.0f);
                // The push falls from its peak near the agent to zero at sep, and dividing by dist
                // makes a unit vector of dx and dz. With radius 0.4 sep is 1, and an equal agent
                // at distance 0.5 gives w = 0.75 * 0.7 / 0.5 = 1.05, a push of 0.525.
                const float w = (1.0f - (dist / sep) * (dist / sep)) * 0.7f * f / dist;
                disp[0] += dx * w;
                disp[2] += dz * w;
                count += 1.0f;
            }
            if (count > 0.0001f)
            {
                // The pushes are averaged, so a dense group does not add up to an ever larger
                // velocity.
                ag->steeringVelocity[0] += disp[0] / count;
                ag->steeringVelocity[2] += disp[2] / count;
                const float lenSqr = ag->steeringVelocity[0] * ag->steeringVelocity[0] +
                                     ag->steeringVelocity[1] * ag->steeringVelocity[1] +
                                     ag->steeringVelocity[2] * ag->steeringVelocity[2];
                const float want = ag->desiredSpeed * ag->desiredSpeed;
                if (lenSqr > want)
                    for (int j = 0; j < 3; ++j)
                        ag->steeringVelocity[j] *= want / lenSqr;
            }
        }
    }
}

// Tells whether the other agent has this one, given by proximity index p, in its list and will
// therefore avoid it too.
bool HoldsNeighbour(const dtCrowdAgent* ag, int p)
{
    for (int n = 0; n < ag->neighbourCount; ++n)
        if (ag->neighbours[n].idx == p)
            return true;
    return false;
}

// Sampling only: reads other agents' positions, velocities and neighbour lists, writes avoidanceVelocity.
void UpdateAvoidanceJob(void* data, unsigned k)
{
    CrowdInfo* info = (CrowdInfo*)data;
    const ReadonlyCrowdInfo& ro = info->readonly;
    const UpdateCrowdInfo& slice = info->slices[k];
    // Each job has its own query object, because it collects the circles, shapes and segments of
    // one agent at a time. It is reset for every agent.
    dtObstacleAvoidanceQuery query;
    const int first = (int)(slice.activeAgents - ro.activeAgents);
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent* ag = slice.agents[slice.activeAgents[i]];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        if (!(ag->params.behaviourFlags & DT_CROWD_OBSTACLE_AVOIDANCE))
        {
            // Integration accelerates toward avoidanceVelocity, so an agent without avoidance has
            // to pass its steering velocity on.
            dtVcopy(ag->avoidanceVelocity, ag->steeringVelocity);
            continue;
        }
        query.reset(ag->position, ag->params.radius, ag->params.height);
        for (int n = 0; n < ag->neighbourCount; ++n)
        {
            const int p = ag->neighbours[n].idx;
            if (p >= ro.numActiveAgents)
            {
                const dtCrowdObstacle& ob = ro.obstacles[ro.activeObstacles[p - ro.numActiveAgents]];
                if (ob.shape == DT_CROWD_OBSTACLE_BOX)
                    query.addBox(ob.position, ob.extents, ob.axisX, ob.axisY, ob.axisZ, ob.velocity);
                else if (ob.shape == DT_CROWD_OBSTACLE_CYLINDER)
                    query.addCapsule(ob.position, ob.extents, ob.axisY, ob.velocity);
                continue;
            }
            const dtCrowdAgent* other = ro.agents[ro.activeAgents[p]];
            // The share of the avoidance this agent takes on. If the other one does not see it, it
            // has to do all the work. If both see each other, equal priorities share it half and
            // half, and a higher priority of the other leaves all of it here.
            float weight = 1.0f;
            if (HoldsNeighbour(other, first + i))
                weight = other->params.priority == ag->params.priority
                             ? 0.5f
                             : (other->params.priority > ag->params.priority ? 1.0f : 0.0f);
            query.addCircle(other->position, other->params.radius, weight, other->velocity);
        }
        for (int s = 0; s < ag->boundary.getSegmentCount(); ++s)
        {
            const float* seg = ag->boundary.getSegment(s);
            query.addBoundarySegment(seg, seg + 3);
        }
        // A type beyond the last parameter slot uses the last slot, so the array is not read past
        // its end.
        const int type = std::min((int)ag->params.obstacleAvoidanceType, DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS - 1);
        query.sampleVelocityAdaptive(ag->velocity, ag->steeringVelocity, ag->desiredSpeed, ag->avoidanceVelocity,
                                     ro.avoidancePredictionTime, ro.avoidanceParams[type], nullptr);
    }
}

// Moves v toward target by at most maxDelta. From 0 toward 3 with a limit of 1 it arrives at 1.
// The early return also covers v already being at the target, where the division by len would
// fail.
void MoveToward(float* v, const float* target, float maxDelta)
{
    const float d[3] = { target[0] - v[0], target[1] - v[1], target[2] - v[2] };
    const float len = Len(d);
    if (len <= maxDelta)
    {
        dtVcopy(v, target);
        return;
    }
    const float s = maxDelta / len;
    for (int j = 0; j < 3; ++j)
        v[j] += d[j] * s;
}

// Integration: every agent's own fields only.
void UpdateIntegrationJob(void* data, unsigned k)
{
    CrowdInfo* info = (CrowdInfo*)data;
    const UpdateCrowdInfo& slice = info->slices[k];
    const float dt = info->dt;
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent* ag = slice.agents[slice.activeAgents[i]];
        // Holds the position before the step for now; UpdateVelocityJob turns it into a velocity
        // at the end of the update. It is stored ahead of the off-mesh test because agents on
        // links are measured as well.
        dtVcopy(ag->measuredVelocity, ag->position);
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        // The step uses the velocity from before this update's acceleration. The new velocity
        // takes effect in the next one.
        for (int j = 0; j < 3; ++j)
            ag->position[j] += dt * ag->velocity[j];
        const float maxDelta = ag->params.acceleration * dt;
        if (ag->flags & DT_CROWD_AGENT_BRAKING)
        {
            // When braking, a lower speed is taken over at once without the acceleration limit, or
            // the agent would run past its end. Only an increase is limited. The avoidance result
            // is not used, and both other velocities are brought into line with the actual one.
            if (Len(ag->steeringVelocity) > Len(ag->velocity))
                MoveToward(ag->velocity, ag->steeringVelocity, maxDelta);
            else
                dtVcopy(ag->velocity, ag->steeringVelocity);
            dtVcopy(ag->steeringVelocity, ag->velocity);
            dtVcopy(ag->avoidanceVelocity, ag->velocity);
        }
        else
        {
            MoveToward(ag->velocity, ag->avoidanceVelocity, maxDelta);
        }
    }
}

// Puts agents back on the mesh after integration and collisions have moved them freely. It also
// renews the corners and remaining distance for the new position, which the off-mesh trigger needs
// next.
void UpdateMoveJob(void* data, unsigned k)
{
    CrowdInfo* info = (CrowdInfo*)data;
    const ReadonlyCrowdInfo& ro = info->readonly;
    const UpdateCrowdInfo& slice = info->slices[k];
    dtNavMeshQuery* query = info->queries[k];
    for (int i = 0; i < slice.agentCount; ++i)
    {
        const int idx = slice.activeAgents[i];
        dtCrowdAgent* ag = slice.agents[idx];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
        {
            ag->remainingDistance = kInfiniteDistance;
            continue;
        }
        ag->corridor.movePosition(ag->position, query, &ro.filters[idx]);
        // The corridor limits the move to where the mesh allows it, so its position, not the
        // requested one, is the agent's real one.
        dtVcopy(ag->position, ag->corridor.getPos());
        // An idle agent that was pushed around keeps a corridor of just the polygon it is on,
        // rather than a trail of polygons it was moved through.
        if (ag->state == DT_CROWDAGENT_STATE_IDLE)
            ag->corridor.reset(ag->corridor.getFirstPoly(), ag->position);
        ag->corridor.findCorners(ag->cornerPoints, ag->cornerFlags, ag->cornerPolygons, &ag->cornerCount,
                                 DT_CROWDAGENT_MAX_CORNERS, query);
        ag->remainingDistance = KnownLength(ag);
    }
    // Height data, if there is any, refines only the y coordinate, after the corridor has settled
    // the horizontal position.
    if (ro.heightQuery && ro.heightQuery->GetHeightDataCount() > 0)
    {
        for (int i = 0; i < slice.agentCount; ++i)
        {
            dtCrowdAgent* ag = slice.agents[slice.activeAgents[i]];
            if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
                continue;
            Vector3f p(ag->position[0], ag->position[1], ag->position[2]);
            ro.heightQuery->SetPositionHeight(&p);
            ag->position[1] = p.y;
        }
    }
}

// Reads the earlier position out of measuredVelocity and writes the velocity into the same field,
// so it must run exactly once after each integration. dt must not be 0.
void UpdateVelocityJob(void* data, unsigned k)
{
    CrowdInfo* info = (CrowdInfo*)data;
    const UpdateCrowdInfo& slice = info->slices[k];
    for (int i = 0; i < slice.agentCount; ++i)
    {
        dtCrowdAgent* ag = slice.agents[slice.activeAgents[i]];
        for (int j = 0; j < 3; ++j)
            ag->measuredVelocity[j] = (ag->position[j] - ag->measuredVelocity[j]) / info->dt;
    }
}

CrowdPhaseTimes* g_PhaseTimes = nullptr;

// Adds the time since the previous lap to a phase, when phase times are wanted.
class PhaseClock
{
public:
    PhaseClock()
    {
        if (g_PhaseTimes)
            m_Last = std::chrono::steady_clock::now();
    }
    void Lap(CrowdUpdatePhase phase)
    {
        if (!g_PhaseTimes)
            return;
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        g_PhaseTimes->seconds[phase] += std::chrono::duration<double>(now - m_Last).count();
        m_Last = now;
    }

private:
    std::chrono::steady_clock::time_point m_Last;
};

// Returns only when all jobs of the phase are done, so a phase can rely on everything earlier ones
// wrote. A single job, or a program without a job queue, runs on the calling thread in slice order
// with the same job function.
void RunPhase(CrowdInfo* info, JobForEachFunc job, int jobCount)
{
    if (jobCount > 1 && JobQueueCreated())
    {
        JobFence fence;
        ScheduleJobForEachInternal(fence, job, info, jobCount, nullptr, kJobPriorityHigh);
        if (!fence.IsEmpty())
            CompleteFenceInternal(fence);
        return;
    }
    for (int k = 0; k < jobCount; ++k)
        job(info, (unsigned)k);
}

// Unit direction in the horizontal plane, or zero when both points lie above each other. Callers
// that need a direction in that case must choose one themselves.
void HorizontalDir(float* dir, const float* from, const float* to)
{
    dir[0] = to[0] - from[0];
    dir[1] = 0.0f;
    dir[2] = to[2] - from[2];
    const float len = sqrtf(dir[0] * dir[0] + dir[2] * dir[2]);
    if (len > 0.0f)
    {
        dir[0] /= len;
        dir[2] /= len;
    }
    else
    {
        dir[0] = dir[2] = 0.0f;
    }
}
} // namespace

// Keeps the pointer without owning it, so times must stay alive until it is replaced or set to
// null. Change it only between updates: a clock created while it was null has no start time for
// its first lap.
void SetCrowdPhaseTimes(CrowdPhaseTimes* times)
{
    g_PhaseTimes = times;
}

// Runs the phases in a fixed order. Work that touches one agent goes to jobs, while work on shared
// data, such as the request queue, the grid and link occupancy, stays on the calling thread
// between them. The agent arrays in readonly and update must describe the same active list.
void CrowdUpdateMultiThreaded(const ReadonlyCrowdInfo& readonly, const UpdateCrowdInfo& update, dtCrowd* crowd,
                              float dt)
{
    CrowdInfo info;
    const int jobCount = CalculateNumberOfJobs(update);
    PrepareJobData(update, info.slices, jobCount);
    for (int k = 0; k < kCrowdMaxJobs; ++k)
        info.queries[k] = gMTNavMeshQuery[k];
    // Checked before anything is written: if a job lacks its query the whole update is skipped and
    // the agents keep their state.
    for (int k = 0; k < jobCount; ++k)
    {
        if (!info.queries[k])
        {
            ErrorString("Crowd update skipped: a navigation query could not be allocated");
            return;
        }
    }
    info.readonly = readonly;
    info.crowd = crowd;
    info.anims = update.agentAnimations;
    info.dt = dt;
    const int n = update.agentCount;
    std::vector<float> snapPositions((size_t)n * 3);
    info.snapPositions = snapPositions.data();
    info.snapVelocities = nullptr;
    dtCrowdAgent* const* agents = update.agents;
    const int* active = update.activeAgents;

    // Paths, move requests, topology, grid.
    PhaseClock clock;
    RunPhase(&info, UpdatePathJob, jobCount);
    clock.Lap(kCrowdPhasePaths);
    // Turns the flags set by the path jobs into requests, one agent after another because they
    // share the queue. The flag is cleared whether or not a target polygon was found.
    for (int i = 0; i < n; ++i)
    {
        dtCrowdAgent* ag = agents[active[i]];
        if (ag->flags & DT_CROWD_AGENT_REPATH_REQUESTED)
        {
            crowd->requestMoveTarget(active[i], ag->requestedTarget, nullptr);
            ag->flags &= (unsigned char)~DT_CROWD_AGENT_REPATH_REQUESTED;
        }
    }
    // Follows the repaths so that they can be served in the same update. The grid comes last, when
    // nothing moves an agent any more before the neighbour search.
    crowd->UpdateMoveRequest();
    crowd->UpdateTopologyOptimization(dt);
    crowd->UpdateProximityGrid();
    clock.Lap(kCrowdPhaseMoveRequests);

    // Neighbours, steering (separation reads positions from before the phase), avoidance and
    // integration.
    RunPhase(&info, UpdateProximityJob, jobCount);
    clock.Lap(kCrowdPhaseNeighbours);
    // Taken right before steering, which moves arriving agents. Without the copy, separation would
    // depend on which job ran first. The order is that of the active list, matching proximity
    // indices.
    for (int i = 0; i < n; ++i)
        dtVcopy(&snapPositions[i * 3], agents[active[i]]->position);
    RunPhase(&info, UpdateSteeringJob, jobCount);
    clock.Lap(kCrowdPhaseSteering);
    // Two separate phases, because avoidance reads the positions and velocities of other agents
    // and integration changes them.
    RunPhase(&info, UpdateAvoidanceJob, jobCount);
    RunPhase(&info, UpdateIntegrationJob, jobCount);
    clock.Lap(kCrowdPhaseAvoidance);

    // Collisions: four passes in which agents overlapping each other or an obstacle are pushed
    // apart (a lower priority gives way).
    const ReadonlyCrowdInfo& ro = readonly;
    for (int iter = 0; iter < 4; ++iter)
    {
        for (int i = 0; i < n; ++i)
        {
            const int idx = active[i];
            dtCrowdAgent* ag = agents[idx];
            if (ag->state == DT_CROWDAGENT_STATE_OFFMESH || ag->neighbourCount == 0)
                continue;
            ag->displacement[0] = ag->displacement[1] = ag->displacement[2] = 0.0f;
            float count = 0.0f;
            for (int m = 0; m < ag->neighbourCount; ++m)
            {
                const int p = ag->neighbours[m].idx;
                if (p < ro.numActiveAgents)
                {
                    const int oidx = active[p];
                    const dtCrowdAgent* other = agents[oidx];
                    float diff[3] = { ag->position[0] - other->position[0], 0.0f, ag->position[2] - other->position[2] };
                    const float r = ag->params.radius + other->params.radius;
                    const float distSqr = diff[0] * diff[0] + diff[2] * diff[2];
                    // Neighbours are gathered by predicted contact, so many of them do not overlap
                    // at all. Only the horizontal distance counts here.
                    if (distSqr > r * r)
                        continue;
                    const float dist = sqrtf(distSqr);
                    // With both centres in one place there is no direction to push in. Each agent
                    // then moves sideways to its own steering direction, and the slot indices
                    // decide the side, so two agents heading the same way part instead of moving
                    // together.
                    if (dist < 0.0001f)
                    {
                        if (idx > oidx)
                        {
                            diff[0] = -ag->steeringVelocity[2];
                            diff[2] = ag->steeringVelocity[0];
                        }
                        else
                        {
                            diff[0] = ag->steeringVelocity[2];
                            diff[2] = -ag->steeringVelocity[0];
                        }
                        ag->displacement[0] += diff[0] * 0.01f;
                        ag->displacement[2] += diff[2] * 0.01f;
                    }
                    else
                    {
                        const float f = other->params.priority == ag->params.priority
                                            ? 0.5f
                                            : (other->params.priority > ag->params.priority ? 1.0f : 0.0f);
                        // Resolves 70% of this agent's share per pass, which lets several contacts
                        // settle over the passes without overshooting. Radii adding up to 1, a
                        // distance of 0.8 and equal priorities give 0.2 * 0.5 * 0.7 = 0.07 of
                        // movement for each agent. diff is not normalised, hence the division by
                        // dist.
                        const float s = (r - dist) * f * 0.7f / dist;
                        ag->displacement[0] += diff[0] * s;
                        ag->displacement[2] += diff[2] * s;
                    }
                    count += 1.0f;
                }
                else
                {
                    const dtCrowdObstacle& ob = ro.obstacles[ro.activeObstacles[p - ro.numActiveAgents]];
                    float depth = 0.0f;
                    bool overlap = false;
                    if (ob.shape == DT_CROWD_OBSTACLE_BOX)
                    {
                        // Eight corners of three floats each.
                        float corners[24];
                        CalculateOrientedBoxCorners(corners, ob.position, ob.extents, ob.axisX, ob.axisY, ob.axisZ);
                        overlap = AlignedCylinderOverlapsOrientedBox(&depth, corners, ag->position, ag->params.radius,
                                                                     ag->position[1],
                                                                     ag->position[1] + ag->params.height);
                    }
                    else if (ob.shape == DT_CROWD_OBSTACLE_CYLINDER)
                    {
                        overlap = AlignedCylinderOverlapsOrientedCapsule(
                            &depth, ob.position, ob.extents, ob.axisY, ag->position, ag->params.radius,
                            ag->position[1], ag->position[1] + ag->params.height);
                    }
                    // Also passes over obstacles of any other shape, for which overlap was never
                    // set.
                    if (!overlap)
                        continue;
                    float dir[3];
                    HorizontalDir(dir, ob.position, ag->position);
                    // The agent stands on the obstacle's centre, where HorizontalDir gives no
                    // usable direction, so it is pushed along x.
                    if (dtVdist2DSqr(ob.position, ag->position) < 0.0001f * 0.0001f)
                    {
                        dir[0] = 1.0f;
                        dir[2] = 0.0f;
                    }
                    // Obstacles do not move aside, so the agent takes the full depth and there is
                    // no priority share.
                    ag->displacement[0] += dir[0] * depth * 0.7f;
                    ag->displacement[2] += dir[2] * depth * 0.7f;
                    count += 1.0f;
                }
            }
            // The average over all contacts keeps an agent that is squeezed from several sides
            // from being thrown out by their sum.
            if (count > 0.0001f)
            {
                ag->displacement[0] /= count;
                ag->displacement[2] /= count;
            }
        }
        // Applied in a loop of its own, so that every displacement of a pass is computed from the
        // same positions and the order of the agents does not matter.
        for (int i = 0; i < n; ++i)
        {
            dtCrowdAgent* ag = agents[active[i]];
            if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
                continue;
            ag->position[0] += ag->displacement[0];
            ag->position[2] += ag->displacement[2];
        }
    }

    clock.Lap(kCrowdPhaseCollisions);

    // Corridors follow the agents.
    RunPhase(&info, UpdateMoveJob, jobCount);
    clock.Lap(kCrowdPhaseMove);

    // Off-mesh link triggers, then traversal.
    const dtNavMeshQuery* navquery = crowd->getNavMeshQuery();
    // Runs on the calling thread because link occupancy is shared. If two agents reach the same
    // link in one update, the earlier one in the active list gets it.
    for (int i = 0; i < n; ++i)
    {
        const int idx = active[i];
        dtCrowdAgent* ag = agents[idx];
        if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        const int last = ag->cornerCount - 1;
        // Triggers within 2.25 radii of the link, or within the distance covered in one step, so
        // that fast agents do not run past it.
        if (last >= 0 && (ag->cornerFlags[last] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
            (Dist2D(ag->position, &ag->cornerPoints[last * 3]) < 2.25f * ag->params.radius ||
             Dist2D(ag->position, &ag->cornerPoints[last * 3]) < Len(ag->velocity) * dt))
        {
            // Set before the link is known to be free. If it is occupied the agent stays in this
            // state, where steering gives it no speed, and tries again in the next update.
            ag->state = DT_CROWDAGENT_STATE_WAITING_OFFMESH;
            const dtPolygonRef ref = ag->cornerPolygons[last];
            if (crowd->IsRefOccupied(ref))
                continue;
            dtCrowdAgentAnimation& anim = update.agentAnimations[idx];
            if (ag->corridor.moveOverOffmeshConnection(ref, anim.linkStart, anim.linkEnd, navquery))
            {
                crowd->OccupyRef(ref);
                dtVcopy(anim.entryPoint, ag->position);
                // A non-zero polyRef marks a traversal in progress. setAgentPath and
                // resetAgentPath use it to release the link if the agent is redirected on the way.
                anim.polyRef = ref;
                anim.progress = 0.0f;
                anim.linkLength = Dist2D(anim.linkStart, anim.linkEnd);
                ag->state = DT_CROWDAGENT_STATE_OFFMESH;
                // The old corners and neighbours belong to the approach and must not steer or push
                // the agent while it is on the link.
                ag->cornerCount = 0;
                ag->neighbourCount = 0;
            }
            else
            {
                ag->corridor.SetPathValid(false);
            }
        }
        else if (ag->state == DT_CROWDAGENT_STATE_WAITING_OFFMESH)
        {
            // The agent was waiting but is no longer at the link, because it was pushed away or
            // its path changed, so it walks again.
            ag->state = DT_CROWDAGENT_STATE_WALKING;
        }
    }
    // Comes after the trigger loop, so an agent that has just entered a link already makes its
    // first step in this update.
    for (int i = 0; i < n; ++i)
    {
        const int idx = active[i];
        dtCrowdAgent* ag = agents[idx];
        dtCrowdAgentAnimation& anim = update.agentAnimations[idx];
        // A stopped agent holds its place on the link, and one without automatic traversal is not
        // moved by this loop. Both keep the link occupied.
        if ((ag->flags & DT_CROWD_AGENT_STOPPED) || !anim.polyRef ||
            !(ag->params.behaviourFlags & DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK))
            continue;
        // Progress is a distance along the link, gained at twice the walking speed.
        anim.progress += 2.0f * ag->params.speed * dt;
        // The first stretch leads the agent from where it triggered the link to the link's start.
        // It is the smaller of 2.25 radii and 15% of the length: radius 0.5 and length 4 give
        // min(1.125, 0.6) = 0.6.
        const float ta = std::min(2.25f * ag->params.radius, 0.15f * anim.linkLength);
        float dir[3];
        if (anim.progress < ta)
        {
            const float u = ta == 0.0f ? 1.0f : anim.progress / ta;
            dtVlerp(ag->position, anim.entryPoint, anim.linkStart, u);
            HorizontalDir(dir, anim.entryPoint, anim.linkStart);
        }
        else if (anim.progress < anim.linkLength)
        {
            // The rest of the progress is spread over the whole link. With ta 0.6, length 4 and
            // progress 2.3, u is 1.7 / 3.4 = 0.5, the middle of the link.
            const float u = (anim.progress - ta) / (anim.linkLength - ta);
            dtVlerp(ag->position, anim.linkStart, anim.linkEnd, u);
            HorizontalDir(dir, anim.linkStart, anim.linkEnd);
        }
        else
        {
            // The link points and progress in anim are still read below, so this call must leave
            // them as they are.
            crowd->completeOffMeshLink(idx, false);
            // ta equals the length only for a link of length 0, where the division would fail.
            // Progress past the length gives a u above 1, which places the agent slightly beyond
            // the end; the corridor move then brings it onto the mesh.
            const float u = anim.linkLength == ta ? 1.0f : (anim.progress - ta) / (anim.linkLength - ta);
            dtVlerp(ag->position, anim.linkStart, anim.linkEnd, u);
            ag->corridor.movePosition(ag->position, navquery, &readonly.filters[idx]);
            dtVcopy(ag->position, ag->corridor.getPos());
            HorizontalDir(dir, anim.linkEnd, ag->position);
        }
        // The velocity follows the direction of travel, so the agent leaves the link already
        // moving and others can predict it while it crosses.
        for (int j = 0; j < 3; ++j)
            ag->velocity[j] = ag->avoidanceVelocity[j] = dir[j] * ag->params.speed;
    }

    clock.Lap(kCrowdPhaseOffMeshLinks);

    // Measured velocity: how far each agent moved this update, per second.
    RunPhase(&info, UpdateVelocityJob, jobCount);
    clock.Lap(kCrowdPhaseVelocity);
}
