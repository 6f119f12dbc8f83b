// The local operations of the query object: the funnel that turns a polygon
// path into corners, sliding along the surface, ray casts across it, the
// polygons and wall segments around an agent and the distance to the
// nearest wall.

#include <cfloat>
#include <cmath>

#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"

namespace
{
// Bounds the breadth-first walks of moveAlongSurface and findLocalNeighbourhood. A polygon is
// closed before it is queued and so enters once; one that finds the queue full stays closed and is
// not expanded, which keeps both walks local and their stack use fixed.
const int kMaxLocalQueue = 48;
// Neighbour slots per polygon edge. The slots of the edge starting at vertex j begin at j *
// kMaxNeisPerEdge, so the arrays handed to getPolyGeometry and the loops that read them must use
// this same stride.
const int kMaxNeisPerEdge = 4;
const int kMaxWallIntervals = 16;

inline bool IsOffMesh(dtPolygonRef ref)
{
    return dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION;
}

/// The corner list findStraightPath writes.
struct StraightPathOut
{
    // The arrays belong to the caller. points takes three floats per corner and must exist; flags
    // and refs may each be null and are then skipped.
    float* points;
    unsigned char* flags;
    dtPolygonRef* refs;
    int count;
    int capacity;

    void Set(int index, const float* pos, unsigned char f, dtPolygonRef ref)
    {
        dtVcopy(&points[index * 3], pos);
        if (flags)
            flags[index] = f;
        if (refs)
            refs[index] = ref;
    }

    bool EqualsLast(const float* pos) const { return count > 0 && dtVequal(&points[(count - 1) * 3], pos); }

    /// Appends a corner (or retags the last one when it is the same point): in progress, or the final status.
    dtQueryStatus Append(const float* pos, unsigned char f, dtPolygonRef ref)
    {
        // Two neighbouring corners can fall on one point, for instance where the funnel turns
        // exactly at the start. Retagging keeps the list free of zero-length legs and lets the
        // later flag and polygon win. The count stays as it was, so the search goes on.
        if (EqualsLast(pos))
        {
            if (flags)
                flags[count - 1] = f;
            if (refs)
                refs[count - 1] = ref;
            return DT_IN_PROGRESS;
        }
        Set(count, pos, f, ref);
        count++;
        // Tested before the end flag, so the status means that the buffer is full: a path of
        // exactly capacity corners carries it too. With capacity 1 the start corner alone already
        // ends the path.
        if (count >= capacity)
            return DT_SUCCESS | DT_BUFFER_TOO_SMALL;
        if (f == DT_STRAIGHTPATH_END)
            return DT_SUCCESS;
        return DT_IN_PROGRESS;
    }

    /// Writes pos at the last index when it is the same point, else after it, while there is room.
    void Place(const float* pos, unsigned char f, dtPolygonRef ref)
    {
        // Unlike Append, this reports nothing. A point that finds no room is left out, and the
        // caller learns of it by comparing count with capacity at the end.
        const int index = EqualsLast(pos) ? count - 1 : count;
        if (index < capacity)
        {
            Set(index, pos, f, ref);
            count = index + 1;
        }
    }
};

// Ref 0 stands for the goal, because the funnel records 0 for a side taken from the last,
// zero-width portal. Other corners are tagged by the type of the polygon entered there, so an
// agent knows where a connection begins.
unsigned char CornerFlags(dtPolygonRef ref, unsigned char type)
{
    if (!ref)
        return DT_STRAIGHTPATH_END;
    return type == DT_POLYTYPE_OFFMESH_CONNECTION ? DT_STRAIGHTPATH_OFFMESH_CONNECTION : 0;
}

// A stretch of a border edge in the 0..255 units of a link's bmin and bmax, running from the
// edge's first vertex to its second. Ref 0 marks an end marker rather than a neighbour.
struct WallInterval
{
    int start, end;
    dtPolygonRef ref;
};

// Keeps the array sorted along the edge by inserting before the first interval that starts at or
// after the new end. With 0..100 and 180..255 present, 100..180 stops at 180 and lands between
// them. A full array ignores the call.
void InsertInterval(WallInterval* ints, int& nints, int start, int end, dtPolygonRef ref)
{
    if (nints + 1 > kMaxWallIntervals)
        return;
    int at = 0;
    while (at < nints && ints[at].start < end)
        ++at;
    for (int k = nints; k > at; --k)
        ints[k] = ints[k - 1];
    ints[at].start = start;
    ints[at].end = end;
    ints[at].ref = ref;
    nints++;
}
} // namespace

// Pulls a string through the portals between consecutive polygons. The funnel is an apex with a
// left and a right side; each portal may narrow a side. When one side would cross the other, the
// other side's point becomes a corner and the new apex, and scanning restarts from the portal that
// supplied it. The final goal is treated as one more portal, so a single loop handles the whole
// path.
dtQueryStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos, const dtPolygonRef* path,
                                               int pathSize, float* straightPath, unsigned char* straightPathFlags,
                                               dtPolygonRef* straightPathRefs, int* straightPathCount,
                                               int maxStraightPath) const
{
    if (!straightPathCount)
        return DT_FAILURE | DT_INVALID_PARAM;
    *straightPathCount = 0;
    if (maxStraightPath < 1 || !straightPath || !path || pathSize < 1 || !startPos || !endPos)
        return DT_FAILURE | DT_INVALID_PARAM;
    if (!path[0])
        return DT_FAILURE | DT_INVALID_PARAM;

    StraightPathOut out = { straightPath, straightPathFlags, straightPathRefs, 0, maxStraightPath };
    dtQueryStatus stat = out.Append(startPos, DT_STRAIGHTPATH_START, path[0]);
    if (stat != DT_IN_PROGRESS)
    {
        *straightPathCount = out.count;
        return stat;
    }
    const float* goal = endPos;

    if (pathSize > 1)
    {
        float portalApex[3], portalLeft[3], portalRight[3];
        dtVcopy(portalApex, startPos);
        dtVcopy(portalLeft, startPos);
        dtVcopy(portalRight, startPos);
        // Each index remembers the portal that last set that side. That is where scanning must
        // resume if the side's point becomes a corner.
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        unsigned char leftPolyType = 0, rightPolyType = 0;
        dtPolygonRef leftPolyRef = path[0], rightPolyRef = path[0];

        for (int i = 0; i < pathSize; ++i)
        {
            float left[3], right[3];
            unsigned char toType;
            if (i + 1 < pathSize)
            {
                if (dtStatusFailed(getPortalPoints(path[i], path[i + 1], left, right)))
                {
                    // The path breaks here: end it at the point of this polygon nearest the goal.
                    float closest[3];
                    // If even this polygon cannot be queried, the call fails and the count stays
                    // 0, although corners may already have been written to the arrays.
                    if (dtStatusFailed(closestPointOnPolyBoundary(path[i], endPos, closest)))
                        return DT_FAILURE | DT_INVALID_PARAM;
                    if (out.count < out.capacity)
                        out.Append(closest, 0, path[i]);
                    *straightPathCount = out.count;
                    return DT_SUCCESS | DT_PARTIAL_RESULT | (out.count >= out.capacity ? DT_BUFFER_TOO_SMALL : 0);
                }
                toType = (unsigned char)dtDecodePolyIdType(path[i + 1]);
                if (i == 0)
                {
                    // A first portal right at the start adds nothing.
                    float t;
                    // Such a portal would give the funnel sides of almost no length, whose area
                    // signs are unreliable. When the start already stands on an off-mesh
                    // connection, its entry must still be reported, so that corner is placed or
                    // the start corner retagged before skipping.
                    if (dtDistancePtSegSqr2D(portalApex, left, right, t) < dtSqr(0.001f))
                    {
                        if (IsOffMesh(path[1]))
                            out.Place(left, DT_STRAIGHTPATH_OFFMESH_CONNECTION, path[1]);
                        continue;
                    }
                }
            }
            else
            {
                // The goal acts as a portal of zero width. Any bend still hidden between the apex
                // and the goal makes it cross a side, which emits that corner before the loop can
                // end.
                dtVcopy(left, goal);
                dtVcopy(right, goal);
                toType = DT_POLYTYPE_GROUND;
            }

            // Right side of the funnel.
            if (dtTriArea2D(portalApex, portalRight, right) <= 0.0f)
            {
                // Moving the side is allowed in two cases: the funnel still has no width because
                // this side sits on the apex, or the new point has not passed the left side.
                // Otherwise the right side has crossed over and the path must bend at the left
                // point.
                if (dtVequal(portalApex, portalRight) || dtTriArea2D(portalApex, portalLeft, right) > 0.0f)
                {
                    dtVcopy(portalRight, right);
                    rightPolyRef = (i + 1 < pathSize) ? path[i + 1] : 0;
                    rightPolyType = toType;
                    rightIndex = i;
                }
                else
                {
                    dtVcopy(portalApex, portalLeft);
                    apexIndex = leftIndex;
                    // If the left point came from the goal, its ref is 0, the corner gets the end
                    // flag and Append returns the final status, so the path finishes here.
                    stat = out.Append(portalApex, CornerFlags(leftPolyRef, leftPolyType), leftPolyRef);
                    if (stat != DT_IN_PROGRESS)
                    {
                        *straightPathCount = out.count;
                        return stat;
                    }
                    // Both sides collapse onto the new apex. The equality tests above then accept
                    // the next portal whatever its direction, which opens a fresh funnel.
                    dtVcopy(portalLeft, portalApex);
                    dtVcopy(portalRight, portalApex);
                    leftIndex = apexIndex;
                    rightIndex = apexIndex;
                    // The loop's own increment moves on to the portal after the apex. If the left
                    // side was set at portal 2 and the crossing showed at portal 5, scanning
                    // resumes at 3, since portals 3 to 5 were judged from the old apex.
                    i = apexIndex;
                    continue;
                }
            }

            // Left side, mirrored.
            if (dtTriArea2D(portalApex, portalLeft, left) >= 0.0f)
            {
                if (dtVequal(portalApex, portalLeft) || dtTriArea2D(portalApex, portalRight, left) < 0.0f)
                {
                    dtVcopy(portalLeft, left);
                    leftPolyRef = (i + 1 < pathSize) ? path[i + 1] : 0;
                    leftPolyType = toType;
                    leftIndex = i;
                }
                else
                {
                    dtVcopy(portalApex, portalRight);
                    apexIndex = rightIndex;
                    stat = out.Append(portalApex, CornerFlags(rightPolyRef, rightPolyType), rightPolyRef);
                    if (stat != DT_IN_PROGRESS)
                    {
                        *straightPathCount = out.count;
                        return stat;
                    }
                    dtVcopy(portalLeft, portalApex);
                    dtVcopy(portalRight, portalApex);
                    leftIndex = apexIndex;
                    rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }

    // When the last corner already lies on the goal it is retagged as the end instead of being
    // repeated.
    out.Place(goal, DT_STRAIGHTPATH_END, 0);
    *straightPathCount = out.count;
    return DT_SUCCESS | (out.count >= out.capacity ? DT_BUFFER_TOO_SMALL : 0);
}

// Walks outward breadth-first from the start polygon, within a circle around the move, until a
// polygon contains the goal. If none does, the result is the point closest to the goal among the
// candidate edges met on the way. The visited list is the parent chain of the polygon that gave
// the result, ordered from the start, so a corridor can be updated with it.
dtQueryStatus dtNavMeshQuery::moveAlongSurface(dtPolygonRef startRef, const float* startPos, const float* endPos,
                                               const dtQueryFilter* filter, float* resultPos, dtPolygonRef* visited,
                                               int* visitedCount, int maxVisitedSize) const
{
    if (visitedCount)
        *visitedCount = 0;
    if (!startRef || !m_nav->isValidPolyRef(startRef) || !startPos || !endPos || !filter || !resultPos ||
        !visitedCount)
        return DT_FAILURE | DT_INVALID_PARAM;
    if (!passFilter(startRef, filter))
        return DT_FAILURE;

    dtQueryStatus status = DT_SUCCESS;
    dtNode* queue[kMaxLocalQueue];
    int head = 0, tail = 0;
    // The tiny pool is shared with findLocalNeighbourhood and cleared by each call, so nodes must
    // not be kept across calls. Although the method is const, it changes this pool and cannot run
    // on two threads at once.
    m_tinyNodePool->clear();
    dtNode* startNode = m_tinyNodePool->getNode(startRef);
    // Closed with parent bits of 0, which stand for no parent. The chain walks at the end stop
    // here.
    startNode->pidx = DT_NODE_CLOSED;
    startNode->cost = 0.0f;
    startNode->total = 0.0f;
    startNode->id = startRef;
    queue[tail++] = startNode;

    float bestPos[3];
    dtVcopy(bestPos, startPos);
    float bestDist = FLT_MAX;
    const dtNode* bestNode = nullptr;

    float searchPos[3];
    // The circle is centred halfway along the move and reaches just past both ends: for a move of
    // 4 units the radius is 2.001. Edges outside it are not crossed, so the walk cannot wander
    // around a long obstacle to reach the goal from behind.
    dtVlerp(searchPos, startPos, endPos, 0.5f);
    const float searchRadSqr = dtSqr(dtVdist(startPos, endPos) / 2.0f + 0.001f);

    float verts[DT_VERTS_PER_POLYGON * 3];
    dtPolygonRef neis[DT_VERTS_PER_POLYGON * kMaxNeisPerEdge];
    while (head < tail)
    {
        dtNode* cur = queue[head++];
        const int nverts = m_nav->getPolyGeometry(cur->id, verts, neis, kMaxNeisPerEdge);
        if (nverts == 0)
            continue;
        // The test is horizontal and the goal is copied whole, so the result keeps the height the
        // caller passed rather than the height of the surface. Results on an edge take their
        // height from the edge instead.
        if (dtPointInPolygon(endPos, verts, nverts))
        {
            bestNode = cur;
            dtVcopy(bestPos, endPos);
            break;
        }
        // j trails i by one, so the edge from vertex j to vertex i is the one whose neighbours are
        // stored under j. The first round handles the closing edge from the last vertex to vertex
        // 0.
        for (int i = 0, j = nverts - 1; i < nverts; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            int accepted = 0;
            for (int k = 0; k < kMaxNeisPerEdge; ++k)
            {
                const dtPolygonRef neiRef = neis[j * kMaxNeisPerEdge + k];
                if (!neiRef)
                    continue;
                dtNode* node = m_tinyNodePool->getNode(neiRef);
                if (!node || (node->pidx & DT_NODE_CLOSED) || !passFilter(neiRef, filter))
                    continue;
                float tseg;
                if (dtDistancePtSegSqr2D(searchPos, vj, vi, tseg) > searchRadSqr)
                    continue;
                // Closing a polygon when it is found, not when it is expanded, keeps it from being
                // queued twice and fixes its parent to the first polygon that reached it.
                node->pidx = m_tinyNodePool->getNodeIdx(cur) | DT_NODE_CLOSED;
                node->id = neiRef;
                accepted++;
                if (tail < kMaxLocalQueue)
                    queue[tail++] = node;
            }
            if (accepted == 0)
            {
                // A wall: the nearest point to the goal on it is a candidate.
                float tseg;
                const float distSqr = dtDistancePtSegSqr2D(endPos, vj, vi, tseg);
                if (distSqr < bestDist)
                {
                    bestDist = distSqr;
                    dtVlerp(bestPos, vj, vi, tseg);
                    bestNode = cur;
                }
            }
        }
    }

    int n = 0;
    // No best node means that the start polygon gave no geometry. The start position is then
    // returned with an empty visited list.
    if (bestNode)
    {
        int length = 0;
        // The chain runs from the result back to the start, so its length must be known before
        // entries can be written in forward order.
        for (const dtNode* node = bestNode; node; node = m_tinyNodePool->getNodeAtIdx(node->pidx & DT_NODE_PARENT_MASK))
            ++length;
        if (length > maxVisitedSize)
            status |= DT_BUFFER_TOO_SMALL;
        n = dtMin(length, dtMax(maxVisitedSize, 0));
        int index = length - 1;
        for (const dtNode* node = bestNode; node; node = m_tinyNodePool->getNodeAtIdx(node->pidx & DT_NODE_PARENT_MASK))
        {
            // Entries beyond the buffer are skipped from the far end, which keeps the part nearest
            // the start. With a chain of 5 and room for 3, indices 4 and 3 are dropped and 2, 1
            // and 0 are written.
            if (index < n && visited)
                visited[index] = node->id;
            --index;
        }
        if (!visited)
            n = 0;
    }
    dtVcopy(resultPos, bestPos);
    *visitedCount = n;
    return status;
}

// Steps from polygon to polygon: clip the ray against the current one, find the edge it leaves by,
// then the link on that edge covering the exit point. The walk ends inside a polygon, at a wall or
// at a polygon the filter refuses. The start polygon is not tested against the filter.
dtQueryStatus dtNavMeshQuery::raycast(dtPolygonRef startRef, const float* startPos, const float* endPos,
                                      const dtQueryFilter* filter, dtRaycastResult* result, dtPolygonRef* path,
                                      int* pathCount, int maxPath) const
{
    if (pathCount)
        *pathCount = 0;
    if (!result)
        return DT_FAILURE | DT_INVALID_PARAM;
    result->t = 0.0f;
    result->hitNormal[0] = result->hitNormal[1] = 0.0f;
    result->pathCost = 0.0f;
    result->lastPoly = 0;
    result->hitPoly = 0;
    if (!startRef || !m_nav->isValidPolyRef(startRef) || !startPos || !endPos || !filter)
        return DT_FAILURE | DT_INVALID_PARAM;

    dtQueryStatus status = DT_SUCCESS;
    float verts[DT_VERTS_PER_POLYGON * 3];
    float lastExit = 0.0f;
    float costSum = 0.0f;
    int n = 0;
    dtPolygonRef prevRef = 0;
    dtPolygonRef curRef = startRef;
    // Used when the current polygon cannot be crossed: the ray is reported as stopped where it
    // left the previous polygon, or at 0 in the start polygon if there was none.
    auto stopBefore = [&](dtPolygonRef hit) {
        result->t = lastExit;
        result->lastPoly = prevRef ? prevRef : startRef;
        result->hitPoly = hit;
    };
    // Across convex polygons a ray never enters one twice; on corrupt geometry it could cycle, so the
    // walk is bounded.
    const int kMaxSteps = 1 << 20;
    for (int step = 0; curRef; ++step)
    {
        if (step == kMaxSteps)
        {
            result->t = lastExit;
            result->lastPoly = curRef;
            break;
        }
        const int nv = m_nav->getPolyGeometry(curRef, verts, nullptr, 0);
        if (nv == 0)
        {
            stopBefore(curRef);
            break;
        }
        float tmin, tmax;
        int segMin, segMax;
        const bool hit = dtIntersectSegmentPoly2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax);
        if (!hit && segMax != -1)
        {
            stopBefore(curRef);
            break;
        }
        // Counts forward progress alone, so lastExit never falls and a polygon touched at a corner
        // adds no cost. The sum is in fractions of the ray, weighted by area cost.
        if (tmax > lastExit)
        {
            costSum += (tmax - lastExit) * filter->getAreaCost(m_nav->getPolyArea(curRef));
            lastExit = tmax;
        }
        // A short path buffer sets the flag but does not stop the ray; the hit data and the cost
        // still cover its full course.
        if (path && n < maxPath)
            path[n++] = curRef;
        else if (path)
            status |= DT_BUFFER_TOO_SMALL;

        if (segMax == -1)
        {
            // The ray ends inside this polygon.
            result->t = 1.0f;
            result->lastPoly = curRef;
            result->hitPoly = curRef;
            break;
        }

        const float* va = &verts[segMax * 3];
        const float* vb = &verts[((segMax + 1) % nv) * 3];
        dtPolygonRef nextRef = 0;
        for (const dtLink* link = m_nav->getFirstLink(curRef); link; link = m_nav->getLink(link->next))
        {
            if (IsOffMesh(link->ref) || link->edge != segMax)
                continue;
            // Links inside a tile, and border links spanning 0..255, cover the whole edge and need
            // no position test.
            if (link->side == 0xFF || (link->bmin == 0 && link->bmax == 255))
            {
                nextRef = link->ref;
                break;
            }
            // Picks the axis along which the border edge runs: z for sides 0 and 4, x for sides 2
            // and 6. Links with other side values are passed over.
            int axis;
            if (link->side == 0 || link->side == 4)
                axis = 2;
            else if (link->side == 2 || link->side == 6)
                axis = 0;
            else
                continue;
            // Turns the link's range into coordinates on the edge. For an edge running from z 20
            // to z 10 with bmin 51 and bmax 102, the ends are 18 and 16. They come out reversed
            // because the edge runs downward, hence the swap before the range test.
            const float s = 1.0f / 255.0f;
            float lmin = va[axis] + (vb[axis] - va[axis]) * (link->bmin * s);
            float lmax = va[axis] + (vb[axis] - va[axis]) * (link->bmax * s);
            if (lmin > lmax)
            {
                const float tmp = lmin;
                lmin = lmax;
                lmax = tmp;
            }
            // The ray's coordinate where it leaves the polygon. Several neighbours can share one
            // border edge, and the first link whose range holds this value is taken.
            const float p = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
            if (p >= lmin && p <= lmax)
            {
                nextRef = link->ref;
                break;
            }
        }
        if (!nextRef || !passFilter(nextRef, filter))
        {
            // A wall, or a polygon the filter refuses.
            result->t = lastExit;
            result->lastPoly = curRef;
            result->hitPoly = nextRef;
            // The normal is the edge direction turned by a quarter: an edge from (0, 0) to (4, 0)
            // in x and z gives (0, -1). An edge of no horizontal length leaves the normal at 0.
            const float dx = vb[0] - va[0];
            const float dz = vb[2] - va[2];
            const float len = std::sqrt(dx * dx + dz * dz);
            if (len > 0.0f)
            {
                result->hitNormal[0] = dz / len;
                result->hitNormal[1] = -dx / len;
            }
            break;
        }
        prevRef = curRef;
        curRef = nextRef;
    }
    // Scales the weighted fractions to distance. On a ray of length 10 that spends 0.4 at cost 1
    // and 0.6 at cost 3, the sum is 2.2 and the cost 22. A ray that is stopped pays for the
    // travelled part.
    result->pathCost = costSum * dtVdist(startPos, endPos);
    if (pathCount)
        *pathCount = n;
    return status;
}

// Gathers polygons breadth-first across links whose portal comes within the radius of the centre,
// measured horizontally. The start polygon comes first, with parent 0, and is not tested against
// the filter. Each further result stores the polygon it was reached from.
dtQueryStatus dtNavMeshQuery::findLocalNeighbourhood(dtPolygonRef startRef, const float* centerPos, float radius,
                                                     const dtQueryFilter* filter, dtPolygonRef* resultRef,
                                                     dtPolygonRef* resultParent, int* resultCount,
                                                     int maxResult) const
{
    if (resultCount)
        *resultCount = 0;
    if (!startRef || !m_nav->isValidPolyRef(startRef) || !centerPos || !filter || !resultCount ||
        (!resultRef && maxResult > 0))
        return DT_FAILURE | DT_INVALID_PARAM;

    dtQueryStatus status = DT_SUCCESS;
    dtNode* queue[kMaxLocalQueue];
    int head = 0, tail = 0;
    m_tinyNodePool->clear();
    dtNode* startNode = m_tinyNodePool->getNode(startRef);
    startNode->pidx = DT_NODE_CLOSED;
    startNode->id = startRef;
    queue[tail++] = startNode;

    int n = 0;
    // With no room at all the walk still runs, and it returns success with the flag and a count of
    // 0.
    if (maxResult < 1)
    {
        status |= DT_BUFFER_TOO_SMALL;
    }
    else
    {
        resultRef[n] = startRef;
        if (resultParent)
            resultParent[n] = 0;
        ++n;
    }
    const float radiusSqr = dtSqr(radius);

    float pa[DT_VERTS_PER_POLYGON * 3];
    float pb[DT_VERTS_PER_POLYGON * 3];
    while (head < tail)
    {
        const dtNode* cur = queue[head++];
        const dtPolygonRef curRef = cur->id;
        for (const dtLink* link = m_nav->getFirstLink(curRef); link; link = m_nav->getLink(link->next))
        {
            const dtPolygonRef neighbourRef = link->ref;
            if (!neighbourRef || IsOffMesh(neighbourRef))
                continue;
            dtNode* neighbourNode = m_tinyNodePool->getNode(neighbourRef);
            if (!neighbourNode || (neighbourNode->pidx & DT_NODE_CLOSED))
                continue;
            if (!passFilter(neighbourRef, filter))
                continue;
            float va[3], vb[3];
            if (dtStatusFailed(getPortalPoints(curRef, neighbourRef, va, vb)))
                continue;
            float tseg;
            if (dtDistancePtSegSqr2D(centerPos, va, vb, tseg) > radiusSqr)
                continue;
            // Closed before the overlap test, so a polygon dropped there is not tried again from
            // another side, nor are its own neighbours explored through it.
            neighbourNode->pidx = m_tinyNodePool->getNodeIdx(cur) | DT_NODE_CLOSED;
            neighbourNode->id = neighbourRef;

            // Drop a polygon that overlaps a result not linked from here (another floor).
            const int npa = m_nav->getPolyGeometry(neighbourRef, pa, nullptr, 0);
            bool overlap = false;
            // Results linked to the current polygon are exempt, since polygons around a shared
            // corner touch without lying on top of each other. The rest are compared by their
            // horizontal outlines.
            for (int k = 0; k < n && !overlap; ++k)
            {
                bool connected = false;
                for (const dtLink* l = m_nav->getFirstLink(curRef); l; l = m_nav->getLink(l->next))
                    if (l->ref == resultRef[k])
                    {
                        connected = true;
                        break;
                    }
                if (connected)
                    continue;
                const int npb = m_nav->getPolyGeometry(resultRef[k], pb, nullptr, 0);
                if (dtOverlapPolyPoly2D(pa, npa, pb, npb))
                    overlap = true;
            }
            if (overlap)
                continue;

            // A full result buffer does not end the walk. Later polygons are still queued but go
            // unrecorded, so the overlap test does not see them.
            if (n < maxResult)
            {
                resultRef[n] = neighbourRef;
                if (resultParent)
                    resultParent[n] = curRef;
                ++n;
            }
            else
            {
                status |= DT_BUFFER_TOO_SMALL;
            }
            if (tail < kMaxLocalQueue)
                queue[tail++] = neighbourNode;
        }
    }
    *resultCount = n;
    return status;
}

// Lists the edges of one polygon as segments of six floats, the two end points in turn. Passing
// segmentRefs also asks for the portals, each stored with its neighbour's ref, while walls get 0.
// Without it, portals are left out.
dtQueryStatus dtNavMeshQuery::getPolyWallSegments(dtPolygonRef ref, const dtQueryFilter* filter, float* segmentVerts,
                                                  dtPolygonRef* segmentRefs, int* segmentCount,
                                                  int maxSegments) const
{
    if (segmentCount)
        *segmentCount = 0;
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)) || !filter || !segmentCount ||
        (!segmentVerts && maxSegments > 0))
        return DT_FAILURE | DT_INVALID_PARAM;

    dtQueryStatus status = DT_SUCCESS;
    int n = 0;
    const bool storePortals = segmentRefs != nullptr;
    // Appends the part of edge vj to vi between the fractions tmin and tmax. Once the buffer is
    // full, further segments are counted out by the flag alone and nothing more is written.
    auto store = [&](const float* vj, const float* vi, float tmin, float tmax, dtPolygonRef segRef) {
        if (n >= maxSegments)
        {
            status |= DT_BUFFER_TOO_SMALL;
            return;
        }
        float* seg = &segmentVerts[n * 6];
        dtVlerp(seg, vj, vi, tmin);
        dtVlerp(seg + 3, vj, vi, tmax);
        if (segmentRefs)
            segmentRefs[n] = segRef;
        ++n;
    };
    const dtPolygonRef base = m_nav->getPolyRefBase(tile);
    for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        if (poly->neis[j] & DT_EXT_LINK)
        {
            // A tile border edge: the parts covered by neighbours are portals, the gaps walls.
            WallInterval ints[kMaxWallIntervals];
            int nints = 0;
            for (const dtLink* link = m_nav->getFirstLink(ref); link; link = m_nav->getLink(link->next))
            {
                if (link->edge != j || !link->ref || IsOffMesh(link->ref))
                    continue;
                // A neighbour the filter refuses is not inserted, so its stretch of the border
                // edge shows up as a gap and is reported as a wall.
                if (passFilter(link->ref, filter))
                    InsertInterval(ints, nints, link->bmin, link->bmax, link->ref);
            }
            if (nints < kMaxWallIntervals)
            {
                // Markers just outside both ends of the edge let the loop below find the gaps
                // before the first portal and after the last one without special cases. With no
                // portal at all, the gap from 0 to 255 between them is the whole edge.
                InsertInterval(ints, nints, -1, 0, 0);
                if (nints < kMaxWallIntervals)
                    InsertInterval(ints, nints, 255, 256, 0);
            }
            const float s = 1.0f / 255.0f;
            // With one portal at 0..100, the sorted list is -1..0, 0..100, 255..256. The first
            // round stores the portal if wanted and finds no gap, as 0 meets 0. The second finds
            // 100 against 255 and stores a wall from fraction 0.39 to 1.
            for (int k = 1; k < nints; ++k)
            {
                if (storePortals && ints[k].ref)
                    store(vj, vi, ints[k].start * s, ints[k].end * s, ints[k].ref);
                const int imin = ints[k - 1].end;
                const int imax = ints[k].start;
                if (imin != imax)
                    store(vj, vi, imin * s, imax * s, 0);
            }
            continue;
        }
        if (poly->neis[j])
        {
            // Inside a tile, neis holds the neighbour's polygon index plus one, so that 0 can mean
            // no neighbour. A value of 5 is polygon 4 of this tile, and or-ing it into the tile's
            // base gives the full ref.
            const dtPolygonRef neiRef = base | (dtPolygonRef)(poly->neis[j] - 1);
            if (storePortals)
                store(vj, vi, 0.0f, 1.0f, neiRef);
            else if (!passFilter(neiRef, filter))
                store(vj, vi, 0.0f, 1.0f, 0);
            continue;
        }
        store(vj, vi, 0.0f, 1.0f, 0);
    }
    *segmentCount = n;
    return status;
}

// Expands polygons outward from the centre in order of path length, shrinking the search radius to
// the nearest wall found so far. Neighbours behind edges beyond that radius are not entered, so
// the search dies out once no closer wall can be reached, and the open list runs empty.
dtQueryStatus dtNavMeshQuery::findDistanceToWall(dtPolygonRef startRef, const float* centerPos,
                                                 const dtQueryFilter* filter, float* hitDist, float* hitPos,
                                                 float* hitNormal, unsigned int* hitFlags) const
{
    if (!startRef || !m_nav->isValidPolyRef(startRef) || !centerPos || !filter || !hitDist || !hitPos || !hitNormal)
        return DT_FAILURE | DT_INVALID_PARAM;
    // Without a main pool there is nothing to search with.
    if (!m_nodePool || !m_openList)
        return DT_FAILURE | DT_OUT_OF_MEMORY;

    // This takes over the main pool and open list, so nodes left by an earlier search, including a
    // sliced one still in progress, are lost. Fetch that path first.
    m_nodePool->clear();
    m_openList->clear();
    dtNode* startNode = m_nodePool->getNode(startRef);
    dtVcopy(startNode->pos, centerPos);
    startNode->pidx = DT_NODE_OPEN;
    startNode->cost = 0.0f;
    startNode->total = 0.0f;
    startNode->id = startRef;
    m_openList->push(startNode);

    dtQueryStatus status = DT_SUCCESS;
    // Unlimited until the first wall is met. If none is reachable, hitDist becomes the square root
    // of FLT_MAX, the normal is 0, and hitPos and hitFlags are not written.
    float radiusSqr = FLT_MAX;
    bool found = false;
    float wallJ[3] = { 0, 0, 0 }, wallI[3] = { 0, 0, 0 };
    float verts[DT_VERTS_PER_POLYGON * 3];
    dtPolygonRef neis[DT_VERTS_PER_POLYGON * kMaxNeisPerEdge];
    while (!m_openList->empty())
    {
        dtNode* bestNode = m_openList->pop();
        bestNode->pidx &= ~DT_NODE_OPEN;
        bestNode->pidx |= DT_NODE_CLOSED;
        const dtPolygonRef bestRef = bestNode->id;
        const int nv = m_nav->getPolyGeometry(bestRef, verts, neis, kMaxNeisPerEdge);
        if (nv == 0)
            continue;
        const dtNode* parentNode = m_nodePool->getNodeAtIdx(bestNode->pidx & DT_NODE_PARENT_MASK);
        const dtPolygonRef parentRef = parentNode ? parentNode->id : 0;

        // Walls are handled before neighbours, so a wall of this polygon already tightens the
        // radius that decides which neighbours are worth entering.
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            bool wall = true;
            for (int k = 0; k < kMaxNeisPerEdge; ++k)
            {
                const dtPolygonRef nref = neis[j * kMaxNeisPerEdge + k];
                if (!nref)
                    break;
                // One passable neighbour is enough to make the whole edge open, even on a tile
                // border where it covers just part of it. An edge whose neighbours are all refused
                // is a wall.
                if (passFilter(nref, filter))
                {
                    wall = false;
                    break;
                }
            }
            if (!wall)
                continue;
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float tseg;
            const float distSqr = dtDistancePtSegSqr2D(centerPos, vj, vi, tseg);
            // Equal distances pass, so among equally near walls the last one met gives the hit
            // position, flags and normal.
            if (distSqr > radiusSqr)
                continue;
            radiusSqr = distSqr;
            dtVlerp(hitPos, vj, vi, tseg);
            if (hitFlags)
                *hitFlags = m_nav->getPolyFlags(bestRef);
            dtVcopy(wallJ, vj);
            dtVcopy(wallI, vi);
            found = true;
        }

        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            for (int k = 0; k < kMaxNeisPerEdge; ++k)
            {
                const dtPolygonRef nref = neis[j * kMaxNeisPerEdge + k];
                if (!nref)
                    break;
                // Going straight back to the polygon this one was reached from is pointless, and
                // off-mesh connections have no edge shared with the surface.
                if (nref == parentRef || IsOffMesh(nref))
                    continue;
                float tseg;
                if (dtDistancePtSegSqr2D(centerPos, vj, vi, tseg) > radiusSqr)
                    continue;
                if (!passFilter(nref, filter))
                    continue;
                dtNode* node = m_nodePool->getNode(nref);
                // With the pool used up the search carries on with the nodes it has. The flag
                // warns that a nearer wall may lie behind a polygon that was skipped.
                if (!node)
                {
                    status |= DT_OUT_OF_NODES;
                    continue;
                }
                if (node->pidx & DT_NODE_CLOSED)
                    continue;
                // The node's position is the midpoint of the edge first used to reach it, and it
                // stays put if a shorter way is found later.
                if ((node->pidx & DT_NODE_OPEN) == 0)
                    dtVlerp(node->pos, vj, vi, 0.5f);
                // Path length through edge midpoints, starting at the centre: 3 to the first
                // midpoint and 2 to the next make 5. It sets the order of expansion; the reported
                // distance is measured straight from the centre to the wall.
                const float total = bestNode->total + dtVdist(bestNode->pos, node->pos);
                if ((node->pidx & DT_NODE_OPEN) && total >= node->total)
                    continue;
                node->id = nref;
                // Swaps the parent bits and keeps the state flags, because the open flag still has
                // to tell modify from push just below.
                node->pidx = (node->pidx & ~DT_NODE_PARENT_MASK) | m_nodePool->getNodeIdx(bestNode);
                node->total = total;
                if (node->pidx & DT_NODE_OPEN)
                {
                    // The node is already in the list and its total has dropped, so it must be
                    // moved to its new place; pushing it would enter it twice.
                    m_openList->modify(node);
                }
                else
                {
                    node->pidx |= DT_NODE_OPEN;
                    m_openList->push(node);
                }
            }
        }
    }

    *hitDist = std::sqrt(radiusSqr);
    hitNormal[0] = hitNormal[1] = hitNormal[2] = 0.0f;
    if (found)
    {
        // The wall's own perpendicular, in x and z, serves when the centre lies on the wall and
        // the direction from the hit point has no usable length. For a wall from (0, 0) to (4, 0)
        // it is (0, -4), normalized to (0, -1).
        const float perp[2] = { wallI[2] - wallJ[2], wallJ[0] - wallI[0] };
        const float away[2] = { centerPos[0] - hitPos[0], centerPos[2] - hitPos[2] };
        // Otherwise the direction from hit point to centre is used, which also suits a hit at a
        // wall's end. With the same wall and a centre at (5, -1), the hit is (4, 0) and the normal
        // about (0.71, -0.71).
        const float* dir = (perp[0] * away[0] + perp[1] * away[1] > 0.0001f) ? away : perp;
        const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
        if (len > 0.0f)
        {
            hitNormal[0] = dir[0] / len;
            hitNormal[2] = dir[1] / len;
        }
    }
    return status;
}
