// How crowd agents get their paths: move requests served through the path
// queue within a budget, precomputed paths, and topology optimisation.
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"

namespace
{
// Stands for a path length that is not known yet, so a test such as a stopping distance against it
// does not fire.
const float kInfinity = std::numeric_limits<float>::infinity();
}

// The handle is used directly as the agent's slot index once IsValidAgent accepts it. The result
// tells whether a polygon was found near pos, not whether a path to it exists: the search itself
// runs later, in UpdateMoveRequest.
bool dtCrowd::requestMoveTarget(dtCrowdHandle handle, const float* pos)
{
    if (!IsValidAgent(handle))
        return false;
    bool found = false;
    requestMoveTarget((int)handle, pos, &found);
    return found;
}

// Resolves the point to a polygon and hands it to the overload that queues the search. The crowd
// update also calls this for agents flagged for a repath, with the agent's own requestedTarget and
// a null found.
void dtCrowd::requestMoveTarget(int idx, const float* pos, bool* found)
{
    dtCrowdAgent* ag = m_agents[idx];
    // The raw point is kept even when the lookup below fails, because both a repath and
    // UpdateMoveRequest start again from requestedTarget. HAS_TARGET is what lets UpdatePathJob
    // ask for automatic repaths.
    dtVcopy(ag->requestedTarget, pos);
    ag->flags |= DT_CROWD_AGENT_HAS_TARGET;
    dtPolygonRef ref = 0;
    float nearest[3];
    if (m_navquery)
        m_navquery->findNearestPoly(pos, m_ext, &m_agentFilters[idx], &ref, nearest);
    // Also taken when there is no navigation query, since ref then stays 0. The agent's state and
    // corridor are left as they were.
    if (!ref)
    {
        ag->targetPolygon = 0;
        if (found)
            *found = false;
        return;
    }
    requestMoveTarget(idx, ref, nearest);
    // An agent crossing an off-mesh link keeps that state, because the link traversal goes on
    // until it completes. Others start walking at once, before their path has been found.
    if (ag->state != DT_CROWDAGENT_STATE_OFFMESH)
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    if (found)
        *found = true;
}

// Returns false only when the queue holds m_maxAgents entries that are all still wanted. The
// caller must then leave the agent without a pending request.
bool dtCrowd::AppendMoveRequest(int idx)
{
    // An agent with an entry still queued (a stale one) reuses it: the queue never overflows.
    for (int i = 0; i < m_moveRequestCount; ++i)
        if (m_moveRequestQueue[i] == idx)
            return true;
    if (m_moveRequestCount >= m_maxAgents)
    {
        // Drop entries that no serve would use any more before giving up.
        int kept = 0;
        // Compacts in place and keeps the order: kept never runs ahead of i, so no unread entry is
        // overwritten. With entries 4, 7, 9 and only 7 stale, the queue becomes 4, 9 and its count
        // 2.
        for (int i = 0; i < m_moveRequestCount; ++i)
        {
            const dtCrowdAgent* ag = m_agents[m_moveRequestQueue[i]];
            if ((ag->flags & DT_CROWD_AGENT_ACTIVE) && (ag->flags & DT_CROWD_AGENT_REQUEST_QUEUED))
                m_moveRequestQueue[kept++] = m_moveRequestQueue[i];
        }
        m_moveRequestCount = kept;
        if (m_moveRequestCount >= m_maxAgents)
            return false;
    }
    m_moveRequestQueue[m_moveRequestCount++] = idx;
    return true;
}

// What happens depends on how far an earlier request has come: running in the path queue, still
// queued, or not there at all. Only the first and last cases can go on to add a queue entry.
void dtCrowd::requestMoveTarget(int idx, dtPolygonRef ref, const float* pos)
{
    dtCrowdAgent* ag = m_agents[idx];
    if (ag->requestState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
    {
        // The running search already leads to this polygon, so restarting it would only throw away
        // the iterations spent on it.
        if (ag->targetPolygon == ref)
            return;
        // The search under way has the wrong goal and is dropped together with its id. The front
        // entry is then removed, which relies on the waiting agent being the one at index 0. The
        // agent joins again at the back below.
        m_pathq.clear();
        m_runningRequestId = 0;
        if (m_moveRequestCount > 0)
        {
            memmove(m_moveRequestQueue, m_moveRequestQueue + 1, sizeof(int) * (m_moveRequestCount - 1));
            --m_moveRequestCount;
        }
    }
    else if (ag->requestState == DT_CROWDAGENT_TARGET_REQUESTING)
    {
        // The entry is already in the queue and no search has started. UpdateMoveRequest looks the
        // polygon up from requestedTarget when it serves the entry, so the newest destination is
        // used without queueing again.
        ag->targetPolygon = ref;
        return;
    }
    else if (ag->corridor.updateTargetPosition(ref, pos))
    {
        return;
    }
    // Must succeed before the agent is marked: an agent marked REQUESTING without an entry would
    // never be served, and its later requests would return early in the branch above.
    if (!AppendMoveRequest(idx))
    {
        ag->requestState = DT_CROWDAGENT_TARGET_NONE;
        return;
    }
    ag->targetPolygon = ref;
    ag->requestState = DT_CROWDAGENT_TARGET_REQUESTING;
    // The flag is what makes the queue entry count. UpdateMoveRequest discards entries whose agent
    // lacks it, so other code can cancel a request by clearing the flag without touching the
    // queue.
    ag->flags |= DT_CROWD_AGENT_REQUEST_QUEUED;
    // getMoveTarget reports this point for as long as the request is queued.
    dtVcopy(ag->targetPoint, pos);
}

// Ends the request at index i, whatever its outcome. The flag has to be cleared through the entry
// before the memmove overwrites it.
void dtCrowd::RemoveMoveRequest(int i)
{
    m_agents[m_moveRequestQueue[i]]->flags &= (unsigned char)~DT_CROWD_AGENT_REQUEST_QUEUED;
    // The path queue is emptied as a whole, so this counts on no other agent having a search in
    // it. The zero id also matters to the next request, which treats 0 as having no search.
    m_pathq.clear();
    m_runningRequestId = 0;
    // Closes the gap and keeps the serving order. With 5 entries and i = 1, the 3 entries after it
    // move down by one.
    memmove(&m_moveRequestQueue[i], &m_moveRequestQueue[i + 1], sizeof(int) * (m_moveRequestCount - i - 1));
    --m_moveRequestCount;
}

// Takes ownership of record: it is stored or freed before returning, so the caller must not use it
// afterwards. Each agent has at most one record here, with a newer one replacing the older.
void dtCrowd::KeepPathQueryRecord(dtPathQueryInfo* record, int idx)
{
    record->setAgentIdx((unsigned int)idx);
    for (int i = 0; i < m_pathQueryRecordCount; ++i)
    {
        const dtPathQueryRecord* r = m_pathQueryRecords[i] ? m_pathQueryRecords[i]->getRecord() : nullptr;
        if (r && r->agentIndex == (unsigned int)idx)
        {
            dtFreePathQueryInfo(m_pathQueryRecords[i]);
            m_pathQueryRecords[i] = record;
            return;
        }
    }
    // Grows by one slot, since a new slot is needed only for an agent that has no record yet. The
    // member is assigned after the null check, so a failed allocation leaves the existing array
    // and its count in use.
    dtPathQueryInfo** grown =
        (dtPathQueryInfo**)dtRealloc(m_pathQueryRecords, (int)sizeof(dtPathQueryInfo*) * (m_pathQueryRecordCount + 1));
    if (!grown)
    {
        dtFreePathQueryInfo(record);
        return;
    }
    m_pathQueryRecords = grown;
    m_pathQueryRecords[m_pathQueryRecordCount++] = record;
}

// Serves the queue from the front until the iteration budget is spent or the entries run out. A
// request goes from REQUESTING to WAITING_FOR_QUEUE to NONE, which can take one call or many, as a
// search that runs out of budget stays in the path queue and continues in the next call.
void dtCrowd::UpdateMoveRequest()
{
    if (m_moveRequestCount == 0 || !m_navquery)
        return;
    int budget = m_pathfindingIterationsPerFrame;
    int i = 0;
    while (i < m_moveRequestCount)
    {
        const int idx = m_moveRequestQueue[i];
        dtCrowdAgent* ag = m_agents[idx];
        bool remove = false;

        // Covers entries whose agent was removed or whose request was cancelled through the flag,
        // as resetAgentPath and FailRepair do. If such an agent still waits on a search, that
        // search is stopped so its result cannot reach a corridor that has been reset.
        if (!(ag->flags & DT_CROWD_AGENT_ACTIVE) || !(ag->flags & DT_CROWD_AGENT_REQUEST_QUEUED))
        {
            if (ag->requestState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
            {
                m_pathq.clear();
                m_runningRequestId = 0;
            }
            ag->requestState = DT_CROWDAGENT_TARGET_NONE;
            remove = true;
        }
        else if (ag->requestState == DT_CROWDAGENT_TARGET_REQUESTING)
        {
            dtPolygonRef ref = 0;
            float nearest[3];
            // The lookup is repeated here because requestedTarget may have changed since the entry
            // was queued, and the mesh may have changed as well.
            m_navquery->findNearestPoly(ag->requestedTarget, m_ext, &m_agentFilters[idx], &ref, nearest);
            ag->targetPolygon = ref;
            if (!ref)
            {
                ag->requestState = DT_CROWDAGENT_TARGET_NONE;
                remove = true;
            }
            else
            {
                const dtPolygonRef start = ag->corridor.getFirstPoly();
                float startPos[3];
                dtVcopy(startPos, ag->corridor.getPos());
                // Without a start polygon no search is made, and the id is still the 0 that
                // RemoveMoveRequest leaves, so the failure branch below is taken.
                if (start)
                    m_runningRequestId = m_pathq.request(start, ref, startPos, nearest, &m_agentFilters[idx],
                                                         m_keepPathQueryRecords);
                if (m_runningRequestId == 0)
                {
                    ag->requestState = DT_CROWDAGENT_TARGET_NONE;
                    remove = true;
                }
                else
                {
                    ag->requestState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
                    // While the search runs the corridor is cut to the start polygon. Its last
                    // polygon is then the one the search started from, which is what the merge
                    // below checks when the result arrives.
                    ag->corridor.setCorridor(startPos, m_navquery, &start, 1, false);
                }
            }
        }

        // Not an else branch, so a request started just above gets its first iterations in the
        // same call and may even finish in it.
        if (!remove && ag->requestState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
        {
            int used = 0;
            m_pathq.update(budget, &used);
            // What one search leaves over goes to the next entry: with a budget of 100 and 60
            // used, the next search may use 40.
            budget -= used;
            const dtQueryStatus status = m_pathq.getRequestStatus(m_runningRequestId);
            if (dtStatusFailed(status))
            {
                // An invalid corridor makes UpdatePathJob ask for a repath in the next update if
                // the agent has a target and repaths automatically.
                ag->corridor.SetPathValid(false);
                ag->requestState = DT_CROWDAGENT_TARGET_NONE;
                remove = true;
            }
            else if (dtStatusSucceed(status))
            {
                const int size = m_pathq.getRequestPathSize(m_runningRequestId);
                if (size > m_maxPathResult)
                {
                    // Rounds up to a multiple of 32 so the buffer is not reallocated for each
                    // slightly longer path: 32 stays 32, 33 becomes 64. If the allocation fails
                    // the old buffer and capacity stay, and getPathResult is given that smaller
                    // limit.
                    const int capacity = ((size + 31) / 32) * 32;
                    dtPolygonRef* grown = (dtPolygonRef*)dtRealloc(m_pathResult, (int)sizeof(dtPolygonRef) * capacity);
                    if (grown)
                    {
                        m_pathResult = grown;
                        m_maxPathResult = capacity;
                    }
                }
                dtPathQueryInfo* record = m_keepPathQueryRecords ? dtAllocPathQueryInfo() : nullptr;
                int npath = 0;
                float endPos[3];
                unsigned int revision = 0;
                const dtQueryStatus result = m_pathq.getPathResult(m_runningRequestId, m_pathResult, &npath, endPos,
                                                                   &revision, record, m_maxPathResult);
                ag->corridor.setRevision(revision);
                if (record)
                    KeepPathQueryRecord(record, idx);
                // The found path can only be joined to the corridor if it begins with the polygon
                // where the corridor now ends. Otherwise the result is dropped and the corridor
                // stays as it is.
                if (dtStatusSucceed(result) && npath > 0 && ag->corridor.getLastPoly() == m_pathResult[0])
                {
                    const int n = ag->corridor.getPathCount();
                    if (n >= 2)
                    {
                        // The agent may have moved during the search, so the polygons it now has
                        // in front of the search start are put before the result. A corridor A, B,
                        // C and a result C, D, E give a prefix of 2 and the path A, B, C, D, E. If
                        // the buffer is too small, the far end of the result is cut off.
                        const int prefix = n - 1 < m_maxPathResult ? n - 1 : m_maxPathResult;
                        const int keep = npath < m_maxPathResult - prefix ? npath : m_maxPathResult - prefix;
                        // Has to come before the memcpy, which would overwrite the start of the
                        // result. The ranges can overlap, hence memmove.
                        memmove(m_pathResult + prefix, m_pathResult, sizeof(dtPolygonRef) * keep);
                        memcpy(m_pathResult, ag->corridor.getPath(), sizeof(dtPolygonRef) * prefix);
                        npath = prefix + keep;
                    }
                    bool merge = true;
                    // The path stops short of the target polygon, so the end position is moved
                    // onto the last polygon that was reached. A corridor's target must lie on its
                    // last polygon, and if no such point can be found the result is not used.
                    if (m_pathResult[npath - 1] != ag->targetPolygon)
                    {
                        float closest[3];
                        if (dtStatusSucceed(m_navquery->closestPointOnPoly(m_pathResult[npath - 1], endPos, closest)))
                            dtVcopy(endPos, closest);
                        else
                            merge = false;
                    }
                    if (merge)
                        ag->corridor.setCorridor(endPos, m_navquery, m_pathResult, npath,
                                                 dtStatusDetail(result, DT_PARTIAL_RESULT));
                }
                // The request is finished even when the result was not merged, or the entry would
                // block the queue.
                ag->requestState = DT_CROWDAGENT_TARGET_NONE;
                remove = true;
            }
        }

        if (remove)
        {
            // The next entry slides into index i, so the loop continues without advancing i.
            RemoveMoveRequest(i);
            if (budget < 1 || i >= m_moveRequestCount)
                return;
            continue;
        }
        if (budget < 1 || i + 1 >= m_moveRequestCount)
            return;
        ++i;
    }
}

// Leaves the agent standing on its current polygon with a path marked invalid. A remaining
// distance of -1 means not computed and makes CalculateRemainingPath work it out anew.
void dtCrowd::ResetCorridorToCurrent(dtCrowdAgent* ag, dtPolygonRef current, const float* pos)
{
    ag->corridor.reset(current, pos);
    ag->corridor.SetPathValid(false);
    ag->state = DT_CROWDAGENT_STATE_IDLE;
    ag->remainingDistance = -1.0f;
}

// Installs a path computed by the caller without using the request queue. The path may begin
// behind the agent or beside it. One that cannot be followed from the agent's polygon leaves the
// agent idle with an invalid path.
void dtCrowd::setAgentPath(dtCrowdHandle handle, const float* startPos, const float* endPos,
                           const dtPolygonRef* path, int npath, bool partial)
{
    if (!IsValidAgent(handle))
        return;
    dtCrowdAgent* ag = m_agents[handle];
    dtCrowdAgentAnimation& anim = m_agentAnims[handle];
    const dtQueryFilter* filter = &m_agentFilters[handle];
    // A non-zero polyRef means the agent is crossing an off-mesh link. The link is released for
    // others, and the corridor restarts at the nearest polygon, or at polygon 0 and the raw
    // position if there is none.
    if (anim.polyRef)
    {
        m_occupiedLinks.erase(anim.polyRef);
        anim.polyRef = 0;
        dtPolygonRef ref = 0;
        float nearest[3];
        if (m_navquery)
            m_navquery->findNearestPoly(ag->position, m_ext, filter, &ref, nearest);
        ag->corridor.reset(ref, ref ? nearest : ag->position);
        ag->corridor.SetPathValid(false);
        ag->state = DT_CROWDAGENT_STATE_IDLE;
        ag->remainingDistance = -1.0f;
    }
    ag->cornerCount = 0;
    // Read after the link has been dealt with, because that may have given the corridor another
    // first polygon.
    const dtPolygonRef current = ag->corridor.getFirstPoly();
    float pos[3];
    dtVcopy(pos, ag->position);
    if (npath <= 0)
    {
        ResetCorridorToCurrent(ag, current, pos);
        return;
    }

    // k is the index in the path of the polygon the agent stands on, and npath means it is not on
    // the path. If it stands on path[2] of 5 polygons, the corridor gets the last 3. With no
    // current polygon k stays 0 and the whole path is used.
    int k = 0;
    if (current)
    {
        k = npath;
        for (int i = 0; i < npath; ++i)
        {
            if (path[i] == current)
            {
                k = i;
                break;
            }
        }
    }

    const dtNavMesh* mesh = m_navquery ? m_navquery->getAttachedNavMesh() : nullptr;
    if (k < npath)
    {
        for (int i = k; i < npath; ++i)
        {
            // Only the part still ahead is checked, so a polygon the agent has already passed may
            // be disallowed. Without a mesh nothing can be checked and the path is refused.
            if (!mesh || !filter->passFilter(mesh->getPolyFlags(path[i])))
            {
                ResetCorridorToCurrent(ag, current, pos);
                return;
            }
        }
        ag->corridor.setCorridor(endPos, m_navquery, path + k, npath - k, partial);
    }
    else
    {
        // The agent is not on the path: walk the corridor from the path start toward the agent.
        ag->corridor.setCorridor(endPos, m_navquery, path, npath, partial);
        // The corridor is first placed at the path's start and then dragged to the agent, which
        // adds the polygons in between. It is accepted only if the drag ends in the polygon the
        // agent really stands on.
        ag->corridor.setPos(startPos);
        ag->corridor.movePosition(pos, m_navquery, filter);
        if (ag->corridor.getFirstPoly() != current)
        {
            ResetCorridorToCurrent(ag, current, pos);
            return;
        }
    }
    // Fills the corners now, because steering and the off-mesh trigger read them and the old ones
    // were dropped above.
    if (m_navquery)
        ag->corridor.findCorners(ag->cornerPoints, ag->cornerFlags, ag->cornerPolygons, &ag->cornerCount,
                                 DT_CROWDAGENT_MAX_CORNERS, m_navquery);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->remainingDistance = -1.0f;
    // A later repath starts from requestedTarget, so it has to follow the end of the new path.
    dtVcopy(ag->requestedTarget, endPos);
    dtVcopy(ag->targetPoint, endPos);
}

// Stops the agent where it stands and forgets its target, but keeps it on its current polygon.
void dtCrowd::resetAgentPath(dtCrowdHandle handle)
{
    if (!IsValidAgent(handle))
        return;
    dtCrowdAgent* ag = m_agents[handle];
    dtCrowdAgentAnimation& anim = m_agentAnims[handle];
    if (anim.polyRef)
    {
        m_occupiedLinks.erase(anim.polyRef);
        anim.polyRef = 0;
        ag->state = DT_CROWDAGENT_STATE_WALKING;
        ag->remainingDistance = -1.0f;
    }
    ag->cornerCount = 0;
    // The queue entry itself stays. UpdateMoveRequest finds it without the flag, stops a search
    // still running for it and removes it.
    ag->flags &= (unsigned char)~DT_CROWD_AGENT_REQUEST_QUEUED;
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->position);
    ag->state = DT_CROWDAGENT_STATE_IDLE;
    ag->remainingDistance = -1.0f;
    ag->steeringVelocity[0] = ag->steeringVelocity[1] = ag->steeringVelocity[2] = 0.0f;
    // With HAS_TARGET and the repath request gone, the next update does not send the agent back to
    // its old destination.
    ag->flags &= (unsigned char)~(DT_CROWD_AGENT_STOPPED | DT_CROWD_AGENT_HAS_TARGET | DT_CROWD_AGENT_REPATH_REQUESTED);
    ag->targetPolygon = 0;
    dtVcopy(ag->requestedTarget, ag->position);
}

void dtCrowd::getMoveTarget(dtCrowdHandle handle, float* pos) const
{
    if (!IsValidAgent(handle))
        return;
    const dtCrowdAgent* ag = m_agents[handle];
    // While a request is pending the corridor may end at the agent's own start polygon, so its
    // target would be misleading and the requested point is returned instead. For an invalid
    // handle pos is left unwritten.
    dtVcopy(pos, (ag->flags & DT_CROWD_AGENT_REQUEST_QUEUED) ? ag->targetPoint : ag->corridor.getTarget());
}

// Improves at most one corridor per call, which bounds the cost per update. The agent whose timer
// is highest and above 0.5 wins: with timers 0.6, 0.9 and 0.7 the second is served and the others
// keep waiting with their time intact.
void dtCrowd::UpdateTopologyOptimization(float dt)
{
    dtCrowdAgent* best = nullptr;
    int bestIdx = -1;
    float bestTime = 0.5f;
    for (int i = 0; i < m_numActiveAgents; ++i)
    {
        const int idx = m_activeAgents[i];
        dtCrowdAgent* ag = m_agents[idx];
        // Agents that stand still or have fewer than 3 polygons do not gather time, so they do not
        // compete for the slot.
        if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->corridor.getPathCount() < 3)
            continue;
        ag->optimizeTimer += dt;
        if (ag->optimizeTimer > bestTime)
        {
            bestTime = ag->optimizeTimer;
            best = ag;
            bestIdx = idx;
        }
    }
    if (!best || !m_navquery)
        return;
    best->corridor.optimizePathTopology(m_navquery, &m_agentFilters[bestIdx]);
    best->optimizeTimer = 0.0f;
    // The agent's kept record would still describe the path from before the optimisation, so its
    // end points are refreshed from the corridor.
    if (!m_keepPathQueryRecords)
        return;
    for (int i = 0; i < m_pathQueryRecordCount; ++i)
    {
        const dtPathQueryRecord* r = m_pathQueryRecords[i] ? m_pathQueryRecords[i]->getRecord() : nullptr;
        if (r && r->agentIndex == (unsigned int)bestIdx)
        {
            m_pathQueryRecords[i]->set(best->corridor.getFirstPoly(), best->corridor.getLastPoly(),
                                       best->corridor.getPos(), best->corridor.getTarget(), m_navquery);
            break;
        }
    }
}

// Returns the exact length or infinity when the corners do not reach the end of the path. The
// corner points are packed as three floats each.
float CalculateKnownPathLength(const float* pos, int cornerCount, const unsigned char* cornerFlags,
                               const float* cornerPoints, const dtPathCorridor& corridor)
{
    // Inside a single polygon the straight line to the target is the path. With no corners and any
    // other polygon count the length is unknown.
    if (cornerCount == 0)
        return corridor.getPathCount() == 1 ? dtVdist(pos, corridor.getTarget()) : kInfinity;
    // The corner list is limited in size, so a long path may stop before its end, and a sum over
    // it would be too short.
    if (!(cornerFlags[cornerCount - 1] & DT_STRAIGHTPATH_END))
        return kInfinity;
    // From (0,0,0) over corners (3,0,4) and (3,0,10) the result is 5 + 6 = 11.
    float length = dtVdist(pos, cornerPoints);
    for (int i = 1; i < cornerCount; ++i)
        length += dtVdist(&cornerPoints[(i - 1) * 3], &cornerPoints[i * 3]);
    return length;
}

float dtCrowd::CalculateRemainingPath(dtCrowdHandle handle) const
{
    if (!IsValidAgent(handle))
        return std::numeric_limits<float>::infinity();
    const dtCrowdAgent* ag = m_agents[handle];
    // A value of 0 or more, infinity included, was stored by the last update and is returned as it
    // is. A negative one means the path changed since.
    if (ag->remainingDistance >= 0.0f)
        return ag->remainingDistance;
    if (ag->state == DT_CROWDAGENT_STATE_OFFMESH || !m_navquery)
        return kInfinity;
    // The corners go into local arrays because the method is const and must not disturb those that
    // the update steers by.
    float points[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char flags[DT_CROWDAGENT_MAX_CORNERS];
    dtPolygonRef polys[DT_CROWDAGENT_MAX_CORNERS];
    int n = 0;
    ag->corridor.findCorners(points, flags, polys, &n, DT_CROWDAGENT_MAX_CORNERS, m_navquery);
    return CalculateKnownPathLength(ag->position, n, flags, points, ag->corridor);
}
