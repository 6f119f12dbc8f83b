// The query object: its pools, point queries on polygons and the sliced A*
// search over the polygon graph.

#include "Runtime/AI/NavMesh/NavMeshQuery.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"

namespace
{
// Keeps the estimate slightly below the straight-line distance, so that it does not exceed the
// remaining cost where cost factors are 1 or more.
const float kHeuristicScale = 0.999f;

// Gives 256 for 250, and 1 for anything up to 1. The largest argument here is 65535 / 4 = 16383,
// so the shift cannot overflow.
int NextPow2(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// The object must be released with DeleteWithHooks, not delete. When its memory cannot be had, the
// constructor does not run and the result is null.
template <class T, class... Args>
T* NewWithHooks(Args... args)
{
    void* mem = dtAlloc((int)sizeof(T));
    return mem ? new (mem) T(args...) : nullptr;
}

template <class T>
void DeleteWithHooks(T* p)
{
    if (!p)
        return;
    p->~T();
    dtFree(p);
}

inline uint32_t ParentIndex(const dtNode* node)
{
    return node->pidx & DT_NODE_PARENT_MASK;
}

inline void SetParentIndex(dtNode* node, uint32_t idx)
{
    node->pidx = (node->pidx & ~DT_NODE_PARENT_MASK) | (idx & DT_NODE_PARENT_MASK);
}

/// pos itself when it lies inside the polygon (in 2D), else the nearest point of its nearest edge.
void ClosestPointOnPolyEdges(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest)
{
    float verts[DT_VERTS_PER_POLYGON * 3] = {};
    float edged[DT_VERTS_PER_POLYGON];
    float edget[DT_VERTS_PER_POLYGON];
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i)
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    // The inside case hands back pos with its own y; the edge case interpolates y between the
    // vertices. Callers that need the surface height sample it afterwards.
    if (dtDistancePtPolyEdgesSqr(pos, verts, nv, edged, edget))
    {
        dtVcopy(closest, pos);
    }
    else
    {
        int imin = 0;
        for (int i = 1; i < nv; ++i)
            if (edged[i] < edged[imin])
                imin = i;
        // Edge imin runs to the next vertex, and its parameter is measured from vertex imin; the
        // modulo closes the polygon, so edge 5 of 6 ends at vertex 0.
        dtVlerp(closest, &verts[imin * 3], &verts[((imin + 1) % nv) * 3], edget[imin]);
    }
}

/// Collects the polygons of a box that pass a filter into a caller's array.
class CollectPolysQuery : public dtQueryCallback
{
public:
    CollectPolysQuery(const dtNavMesh* nav, const dtQueryFilter* filter, dtPolygonRef* polys, int maxPolys)
        : m_Nav(nav), m_Filter(filter), m_Polys(polys), m_MaxPolys(maxPolys), m_Count(0)
    {
    }
    void processPolygons(const dtMeshTile*, const dtPoly** polys, const dtPolygonRef* refs, int count) override
    {
        // Stops quietly when the array is full, so a count equal to maxPolys may mean that more
        // polygons matched.
        for (int i = 0; i < count && m_Count < m_MaxPolys; ++i)
            if (m_Filter->passFilter(polys[i]->flags))
                m_Polys[m_Count++] = refs[i];
    }
    const dtNavMesh* m_Nav;
    const dtQueryFilter* m_Filter;
    dtPolygonRef* m_Polys;
    int m_MaxPolys;
    int m_Count;
};

/// Keeps the polygon of a box whose closest point is strictly nearest to a centre.
class NearestPolyQuery : public dtQueryCallback
{
public:
    NearestPolyQuery(const dtNavMeshQuery* query, const dtQueryFilter* filter, const float* center)
        : m_Query(query), m_Filter(filter), m_Center(center), m_Ref(0), m_Dist(FLT_MAX)
    {
        m_Point[0] = m_Point[1] = m_Point[2] = 0.0f;
    }
    // m_Dist carries the best distance from one batch to the next. It is a 3D distance to the
    // height-corrected point, so of two stacked floors the one nearer in y wins.
    void processPolygons(const dtMeshTile* tile, const dtPoly** polys, const dtPolygonRef* refs, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (!m_Filter->passFilter(polys[i]->flags))
                continue;
            float pt[3];
            m_Query->closestPointOnPolyInTile(tile, polys[i], refs[i], m_Center, pt);
            const float d = dtVdistSqr(m_Center, pt);
            if (d < m_Dist)
            {
                m_Dist = d;
                m_Ref = refs[i];
                dtVcopy(m_Point, pt);
            }
        }
    }
    const dtNavMeshQuery* m_Query;
    const dtQueryFilter* m_Filter;
    const float* m_Center;
    dtPolygonRef m_Ref;
    float m_Dist;
    float m_Point[3];
};
} // namespace

// A pool failure destroys the half-built query and yields null. With maxNodes 0 the point queries
// work, but a sliced search between two different polygons is refused.
dtNavMeshQuery* dtAllocNavMeshQuery(const dtNavMesh* nav, int maxNodes)
{
    dtNavMeshQuery* query = NewWithHooks<dtNavMeshQuery>();
    if (!query)
        return nullptr;
    if (dtStatusFailed(query->initPools(nav, maxNodes)))
    {
        DeleteWithHooks(query);
        return nullptr;
    }
    return query;
}

void dtFreeNavMeshQuery(dtNavMeshQuery* query)
{
    DeleteWithHooks(query);
}

dtNavMeshQuery::dtNavMeshQuery() : m_nav(nullptr), m_tinyNodePool(nullptr), m_nodePool(nullptr), m_openList(nullptr)
{
    clearSlicedState();
    // clearSlicedState leaves a failure status; 0 stands for no search started, and the finalize
    // and getPath calls refuse both.
    m_query.status = 0;
}

dtNavMeshQuery::~dtNavMeshQuery()
{
    DeleteWithHooks(m_tinyNodePool);
    DeleteWithHooks(m_nodePool);
    DeleteWithHooks(m_openList);
}

// Can be called again to change the mesh or pool size, which drops a running search. On failure,
// pools already made stay owned by the query and go with its destructor or the next call.
dtQueryStatus dtNavMeshQuery::initPools(const dtNavMesh* nav, int maxNodes)
{
    if (!nav || (maxNodes != 0 && (maxNodes < 4 || maxNodes > 65535)))
        return DT_FAILURE | DT_INVALID_PARAM;
    m_nav = nav;
    clearSlicedState();
    m_query.status = 0;
    DeleteWithHooks(m_tinyNodePool);
    DeleteWithHooks(m_nodePool);
    DeleteWithHooks(m_openList);
    // Cleared before the allocations, since an early return would otherwise leave freed pointers
    // for the destructor.
    m_tinyNodePool = nullptr;
    m_nodePool = nullptr;
    m_openList = nullptr;

    const int kTinyNodes = 64;
    m_tinyNodePool = NewWithHooks<dtNodePool>(kTinyNodes, 32);
    // The pool's constructor returns no status, so a failed array shows as reduced counts.
    if (!m_tinyNodePool || m_tinyNodePool->getMaxNodes() != kTinyNodes || m_tinyNodePool->getHashSize() != 32)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    if (maxNodes == 0)
        return DT_SUCCESS;
    // About four nodes per bucket when full, rounded up to a power of two for the hash mask: 1000
    // nodes give 256 buckets.
    const int buckets = NextPow2(maxNodes / 4);
    m_nodePool = NewWithHooks<dtNodePool>(maxNodes, buckets);
    if (!m_nodePool || m_nodePool->getMaxNodes() != maxNodes || m_nodePool->getHashSize() != buckets)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    // As large as the pool: the open flag keeps a node from being pushed twice, so the heap, whose
    // push checks no bounds, cannot overflow.
    m_openList = NewWithHooks<dtNodeQueue>(maxNodes);
    if (!m_openList || m_openList->getCapacity() != maxNodes)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    return DT_SUCCESS;
}

bool dtNavMeshQuery::passFilter(dtPolygonRef ref, const dtQueryFilter* filter) const
{
    return filter->passFilter(m_nav->getPolyFlags(ref));
}

float dtNavMeshQuery::polyCost(dtPolygonRef ref, const dtQueryFilter* filter) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = m_nav->getOffMeshConnection(ref);
        if (!con)
            return filter->getAreaCost(0);
        return con->costModifier < 0.0f ? filter->getAreaCost(con->area) : con->costModifier;
    }
    return filter->getAreaCost(m_nav->getPolyArea(ref));
}

// ---------------------------------------------------------------------------
// Point queries

void dtNavMeshQuery::closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, dtPolygonRef ref,
                                              const float* pos, float* closest) const
{
    // Height is taken at the clamped point, not at pos. If sampling fails, closest keeps the y
    // from the edge step.
    ClosestPointOnPolyEdges(tile, poly, pos, closest);
    float h;
    if (dtStatusSucceed(getPolyHeight(ref, closest, &h)))
        closest[1] = h;
}

dtQueryStatus dtNavMeshQuery::closestPointOnPoly(dtPolygonRef ref, const float* pos, float* closest) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = m_nav->getOffMeshConnection(ref);
        if (!con)
            return DT_FAILURE;
        const float* a = con->endPoints[0].mapped;
        const float* b = con->endPoints[1].mapped;
        dtVcopy(closest, dtVdistSqr(pos, a) < dtVdistSqr(pos, b) ? a : b);
        return DT_SUCCESS;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    closestPointOnPolyInTile(tile, poly, ref, pos, closest);
    return DT_SUCCESS;
}

// For a ground polygon that already contains pos on x/z this returns pos itself, not a point on
// the boundary, and y is not corrected to the surface.
dtQueryStatus dtNavMeshQuery::closestPointOnPolyBoundary(dtPolygonRef ref, const float* pos, float* closest) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        if (!m_nav->getOffMeshConnection(ref))
            return DT_FAILURE | DT_INVALID_PARAM;
        return closestPointOnPoly(ref, pos, closest);
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    ClosestPointOnPolyEdges(tile, poly, pos, closest);
    return DT_SUCCESS;
}

dtQueryStatus dtNavMeshQuery::getPolyHeight(dtPolygonRef ref, const float* pos, float* height) const
{
    if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = m_nav->getOffMeshConnection(ref);
        if (!con)
            return DT_FAILURE | DT_INVALID_PARAM;
        const float* a = con->endPoints[0].mapped;
        const float* b = con->endPoints[1].mapped;
        const float d0 = dtVdist(pos, a);
        const float d1 = dtVdist(pos, b);
        // Shares out the height by distance: 1 from a at height 2 and 3 from b at height 6 gives u
        // = 0.25 and height 3. Two zero distances would divide by zero, hence the fallback to a.
        const float u = (d0 + d1) > 0.0f ? d0 / (d0 + d1) : 0.0f;
        if (height)
            *height = a[1] + (b[1] - a[1]) * u;
        return DT_SUCCESS;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    const dtDetailSubMesh* pd = &tile->detailMeshes[poly - tile->polys];
    for (int j = 0; j < pd->triCount; ++j)
    {
        const dtDetailTriangle& t = tile->detailTris[pd->triBase + j];
        float h;
        if (dtClosestHeightPointTriangle(pos, dtDetailVertex(tile, poly, pd, t.v[0]),
                                         dtDetailVertex(tile, poly, pd, t.v[1]), dtDetailVertex(tile, poly, pd, t.v[2]),
                                         h))
        {
            if (height)
                *height = h;
            return DT_SUCCESS;
        }
    }
    // Outside every triangle: the height along the nearest detail edge.
    float best = FLT_MAX;
    float bestHeight = 0.0f;
    bool found = false;
    for (int j = 0; j < pd->triCount; ++j)
    {
        const dtDetailTriangle& t = tile->detailTris[pd->triBase + j];
        const float* v[3] = { dtDetailVertex(tile, poly, pd, t.v[0]), dtDetailVertex(tile, poly, pd, t.v[1]),
                              dtDetailVertex(tile, poly, pd, t.v[2]) };
        for (int k = 0; k < 3; ++k)
        {
            const float* a = v[k];
            const float* b = v[(k + 1) % 3];
            float s;
            // Measured on x/z, so the y of pos has no influence on which edge is picked.
            const float d = dtDistancePtSegSqr2D(pos, a, b, s);
            if (d < best)
            {
                best = d;
                bestHeight = a[1] + (b[1] - a[1]) * s;
                found = true;
            }
        }
    }
    // Without detail triangles there is no height: callers keep theirs.
    if (!found)
        return DT_FAILURE;
    if (height)
        *height = bestHeight;
    return DT_SUCCESS;
}

// A success status does not mean a polygon was found: with no match nearestRef is 0 and nearestPt
// the origin, so callers test the reference.
dtQueryStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter,
                                              dtPolygonRef* nearestRef, float* nearestPt) const
{
    if (!nearestRef || !center || !extents || !filter)
        return DT_FAILURE | DT_INVALID_PARAM;
    NearestPolyQuery query(this, filter, center);
    const dtQueryStatus status = m_nav->queryPolygons(center, extents, &query);
    *nearestRef = query.m_Ref;
    if (nearestPt)
        dtVcopy(nearestPt, query.m_Point);
    return status;
}

dtQueryStatus dtNavMeshQuery::queryPolygons(const float* center, const float* extents, const dtQueryFilter* filter,
                                            dtPolygonRef* polys, int* polyCount, int maxPolys) const
{
    if (!polyCount || !center || !extents || !filter || (!polys && maxPolys > 0))
        return DT_FAILURE | DT_INVALID_PARAM;
    CollectPolysQuery query(m_nav, filter, polys, maxPolys < 0 ? 0 : maxPolys);
    m_nav->queryPolygons(center, extents, &query);
    *polyCount = query.m_Count;
    return DT_SUCCESS;
}

// Turns the link between two polygons into the ends of their shared opening. Ground polygons share
// an edge or a stretch of it; an off-mesh connection gives a single point, returned as both left
// and right.
dtQueryStatus dtNavMeshQuery::getPortalPoints(dtPolygonRef from, dtPolygonRef to, float* left, float* right) const
{
    const bool fromGround = dtDecodePolyIdType(from) == DT_POLYTYPE_GROUND;
    const bool toGround = dtDecodePolyIdType(to) == DT_POLYTYPE_GROUND;
    if (fromGround && toGround)
    {
        const dtMeshTile* fromTile;
        const dtPoly* fromPoly;
        if (dtStatusFailed(m_nav->getTileAndPolyByRef(from, &fromTile, &fromPoly)) || !m_nav->isValidPolyRef(to))
            return DT_FAILURE | DT_INVALID_PARAM;
        const dtLink* link = m_nav->getFirstLink(from);
        while (link && link->ref != to)
            link = m_nav->getLink(link->next);
        if (!link || link->edge >= fromPoly->vertCount)
            return DT_FAILURE | DT_INVALID_PARAM;
        const float* va = &fromTile->verts[fromPoly->verts[link->edge] * 3];
        const float* vb = &fromTile->verts[fromPoly->verts[(link->edge + 1) % fromPoly->vertCount] * 3];
        // bmin and bmax cut the edge down in steps of 1/255: 51 and 204 keep the stretch from 0.2
        // to 0.8. Side 0xFF or the full range uses the vertices as they are.
        if (link->side != 0xFF && (link->bmin != 0 || link->bmax != 255))
        {
            const float s = 1.0f / 255.0f;
            dtVlerp(left, va, vb, dtMax(link->bmin * s, 0.0f));
            dtVlerp(right, va, vb, dtMin(link->bmax * s, 1.0f));
        }
        else
        {
            dtVcopy(left, va);
            dtVcopy(right, vb);
        }
        return DT_SUCCESS;
    }
    const dtOffMeshConnection* con = m_nav->getOffMeshConnection(fromGround ? to : from);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    for (const dtLink* link = m_nav->getFirstLink(from); link; link = m_nav->getLink(link->next))
    {
        if (link->ref != to)
            continue;
        if (link->edge > 1)
            return DT_FAILURE;
        dtVcopy(left, con->endPoints[link->edge].mapped);
        dtVcopy(right, con->endPoints[link->edge].mapped);
        return DT_SUCCESS;
    }
    return DT_FAILURE;
}

// ---------------------------------------------------------------------------
// Sliced path search

void dtNavMeshQuery::clearSlicedState()
{
    // Failure is the resting state: an early return from initSlicedFindPath leaves a search that
    // the later calls refuse.
    m_query.status = DT_FAILURE;
    m_query.lastBestNode = nullptr;
    m_query.pathHead = nullptr;
    m_query.lastBestNodeCost = 0.0f;
    m_query.startRef = 0;
    m_query.endRef = 0;
    for (int i = 0; i < 3; ++i)
        m_query.startPos[i] = m_query.endPos[i] = 0.0f;
    m_query.filter = nullptr;
}

// Starts a search; updateSlicedFindPath advances it, a finalize call orders the result and getPath
// reads it. The filter is kept by pointer and must live until the search is done. The end polygon
// is not filtered here: if it fails the filter it is never entered, and the path comes out
// partial.
dtQueryStatus dtNavMeshQuery::initSlicedFindPath(dtPolygonRef startRef, dtPolygonRef endRef, const float* startPos,
                                                 const float* endPos, const dtQueryFilter* filter)
{
    clearSlicedState();
    if (!m_nav || !startPos || !endPos || !filter)
        return DT_FAILURE | DT_INVALID_PARAM;
    m_query.startRef = startRef;
    m_query.endRef = endRef;
    dtVcopy(m_query.startPos, startPos);
    dtVcopy(m_query.endPos, endPos);
    m_query.filter = filter;

    if (!startRef || !endRef || !m_nav->isValidPolyRef(startRef) || !m_nav->isValidPolyRef(endRef))
        return DT_FAILURE | DT_INVALID_PARAM;
    if (!passFilter(startRef, filter))
        return DT_FAILURE;
    // A start and end in one polygon need no nodes; the finalize calls and getPath repeat this
    // test because pathHead stays null.
    if (startRef == endRef)
    {
        m_query.status = DT_SUCCESS;
        return DT_SUCCESS;
    }
    // Without a main pool there is nothing to search with.
    if (!m_nodePool || !m_openList)
        return DT_FAILURE | DT_OUT_OF_MEMORY;

    // Both are cleared together, since the heap holds pointers to pool nodes that are about to be
    // reused.
    m_nodePool->clear();
    m_openList->clear();
    float closest[3];
    if (dtStatusFailed(closestPointOnPoly(startRef, endPos, closest)))
        dtVcopy(closest, startPos);
    const float h = dtVdist(endPos, closest) * kHeuristicScale;

    dtNode* startNode = m_nodePool->getNode(startRef);
    if (!startNode)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    dtVcopy(startNode->pos, startPos);
    startNode->pidx = DT_NODE_OPEN;
    startNode->cost = 0.0f;
    startNode->total = h;
    startNode->id = startRef;
    m_openList->push(startNode);

    m_query.lastBestNode = startNode;
    m_query.lastBestNodeCost = h;
    m_query.status = DT_IN_PROGRESS;
    return m_query.status;
}

// Relaxes one link of the node just closed: it places the neighbour on the portal, prices the
// step, and opens or reopens the neighbour if this route is cheaper.
void dtNavMeshQuery::updateNeighbourLink(const dtLink* link, dtPolygonRef parentRef, dtPolygonRef bestRef,
                                         const dtNode* bestNode)
{
    const dtPolygonRef neighbourRef = link->ref;
    if (!neighbourRef || neighbourRef == parentRef)
        return;
    const dtQueryFilter* filter = m_query.filter;
    if (!passFilter(neighbourRef, filter))
        return;
    dtNode* neighbourNode = m_nodePool->getNode(neighbourRef);
    if (!neighbourNode)
    {
        // The search goes on with the nodes it has; the flag travels with the status, so the
        // caller learns that the result may not be the best.
        m_query.status |= DT_OUT_OF_NODES;
        return;
    }
    // A fresh node has neither flag, so a node whose portal lookup failed earlier is also placed
    // again.
    const bool seen = (neighbourNode->pidx & (DT_NODE_OPEN | DT_NODE_CLOSED)) != 0;
    if (!seen)
    {
        // The node sits on the portal, nearest the current node's position, once and for all.
        float left[3], right[3];
        if (dtStatusFailed(getPortalPoints(bestRef, neighbourRef, left, right)))
            return;
        float d[3];
        dtVsub(d, right, left);
        const float lenSqr = dtVdot(d, d);
        // A portal shorter than 0.01, off-mesh points among them, has no useful direction and
        // would divide by almost nothing.
        if (lenSqr > 0.0001f)
        {
            float rel[3];
            dtVsub(rel, bestNode->pos, left);
            // Stays 5% off both portal ends, so nodes do not sit on corners: on a portal 10 long,
            // a projection at or before left gives 0.5.
            const float t = dtClamp(dtVdot(rel, d) / lenSqr, 0.05f, 0.95f);
            dtVmad(neighbourNode->pos, left, d, t);
        }
        else
        {
            dtVcopy(neighbourNode->pos, left);
        }
    }

    // The step crosses bestRef, so its cost factor applies, not the neighbour's: a distance of 3
    // at factor 2 adds 6.
    float cost = bestNode->cost + dtVdist(neighbourNode->pos, bestNode->pos) * polyCost(bestRef, filter);
    float heuristic;
    if (neighbourRef != m_query.endRef)
    {
        float closest[3];
        if (dtStatusFailed(closestPointOnPolyBoundary(neighbourRef, m_query.endPos, closest)))
            return;
        heuristic = dtVdist(m_query.endPos, closest) * kHeuristicScale;
    }
    else
    {
        // The goal point belongs to this polygon, so the last leg is added as real cost and no
        // estimate is left.
        cost += dtVdist(m_query.endPos, neighbourNode->pos) * polyCost(neighbourRef, filter);
        heuristic = 0.0f;
    }
    // Remembers the node closest to the goal by estimate, whatever it cost; it becomes the end of
    // a partial path. The goal polygon has estimate 0, so nothing displaces it.
    if (heuristic < m_query.lastBestNodeCost)
    {
        m_query.lastBestNodeCost = heuristic;
        m_query.lastBestNode = neighbourNode;
    }
    const float total = cost + heuristic;
    // A node reached before changes only for a strictly lower total, which is the decrease that
    // modify relies on.
    if (seen && total >= neighbourNode->total)
        return;

    neighbourNode->id = neighbourRef;
    SetParentIndex(neighbourNode, m_nodePool->getNodeIdx(bestNode));
    neighbourNode->cost = cost;
    neighbourNode->total = total;
    // A closed node is reopened when a cheaper route turns up, so that its neighbours are looked
    // at again.
    neighbourNode->pidx &= ~DT_NODE_CLOSED;
    if (neighbourNode->pidx & DT_NODE_OPEN)
    {
        m_openList->modify(neighbourNode);
    }
    else
    {
        neighbourNode->pidx |= DT_NODE_OPEN;
        m_openList->push(neighbourNode);
    }
}

// Expands at most maxIter nodes and can be called repeatedly until the status is no longer in
// progress. doneIters is optional and counts the nodes popped in this call.
dtQueryStatus dtNavMeshQuery::updateSlicedFindPath(int maxIter, int* doneIters)
{
    if (doneIters)
        *doneIters = 0;
    if (!dtStatusInProgress(m_query.status))
        return m_query.status;
    // The mesh can change between slices, so the references are checked again before use.
    if (!m_nav->isValidPolyRef(m_query.startRef) || !m_nav->isValidPolyRef(m_query.endRef))
    {
        m_query.status = DT_FAILURE;
        return m_query.status;
    }
    int iter = 0;
    while (iter < maxIter && !m_openList->empty())
    {
        ++iter;
        dtNode* bestNode = m_openList->pop();
        // The flags follow the heap: a popped node must lose its open flag, or a later improvement
        // would call modify on a node that is not in the heap and be lost.
        bestNode->pidx &= ~DT_NODE_OPEN;
        bestNode->pidx |= DT_NODE_CLOSED;
        const dtPolygonRef bestRef = bestNode->id;
        // Finished when the goal is popped, not when first reached, because a cheaper route to it
        // could still be waiting in the heap.
        if (bestRef == m_query.endRef)
        {
            m_query.lastBestNode = bestNode;
            m_query.status = DT_SUCCESS | (m_query.status & DT_STATUS_DETAIL_MASK);
            if (doneIters)
                *doneIters = iter;
            return m_query.status;
        }
        const dtNode* parentNode = m_nodePool->getNodeAtIdx(ParentIndex(bestNode));
        const dtPolygonRef parentRef = parentNode ? parentNode->id : 0;
        if (!m_nav->isValidPolyRef(bestRef) || (parentRef && !m_nav->isValidPolyRef(parentRef)))
        {
            m_query.status = DT_FAILURE;
            if (doneIters)
                *doneIters = iter;
            return m_query.status;
        }
        for (const dtLink* link = m_nav->getFirstLink(bestRef); link; link = m_nav->getLink(link->next))
            updateNeighbourLink(link, parentRef, bestRef, bestNode);
    }
    // An exhausted heap counts as success; whether the goal was reached is settled in
    // finalizeSlicedFindPath.
    if (m_openList->empty())
        m_query.status = DT_SUCCESS | (m_query.status & DT_STATUS_DETAIL_MASK);
    if (doneIters)
        *doneIters = iter;
    return m_query.status;
}

// Also accepts a search still in progress and ends the path at the best node so far. Finalize once
// per search: the parent links are turned round and no longer lead to the start.
dtQueryStatus dtNavMeshQuery::finalizeSlicedFindPath(int* pathCount)
{
    *pathCount = 0;
    // A failed search, or none started.
    if (dtStatusFailed(m_query.status) || m_query.status == 0)
    {
        clearSlicedState();
        return DT_FAILURE;
    }
    if (m_query.startRef == m_query.endRef)
    {
        *pathCount = 1;
        return DT_SUCCESS;
    }
    if (!m_query.lastBestNode)
        return DT_FAILURE;
    // Marks a path that stops at the polygon with the lowest estimate instead of the goal.
    if (m_query.lastBestNode->id != m_query.endRef)
        m_query.status |= DT_PARTIAL_RESULT;

    return finishSlicedPathAt(m_query.lastBestNode, pathCount);
}

// Scans existing from its far end for a polygon this search has a node for, and ends the path
// there. If none has a node the call fails.
dtQueryStatus dtNavMeshQuery::finalizeSlicedFindPathPartial(int* pathCount, const dtPolygonRef* existing,
                                                            int existingSize)
{
    *pathCount = 0;
    if (!existing || existingSize <= 0)
        return DT_FAILURE;
    // Without a main pool there are no search nodes to continue from.
    if (!m_nodePool)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    if (dtStatusFailed(m_query.status) || m_query.status == 0)
    {
        clearSlicedState();
        return DT_FAILURE;
    }
    if (m_query.startRef == m_query.endRef)
    {
        *pathCount = 1;
        return DT_SUCCESS;
    }
    dtNode* node = nullptr;
    for (int i = existingSize - 1; i >= 0 && !node; --i)
        node = m_nodePool->findNode(existing[i]);
    if (!node)
        return DT_FAILURE;

    return finishSlicedPathAt(node, pathCount);
}

dtQueryStatus dtNavMeshQuery::finishSlicedPathAt(dtNode* node, int* pathCount)
{
    // Reverse the parent chain so that it runs from the start.
    dtNode* prev = nullptr;
    int count = 0;
    do
    {
        // A chain C to B to A, with A the start, becomes A to B to C; the old parent must be read
        // before its field is overwritten. The flags stay, so isInClosedList still answers.
        dtNode* next = m_nodePool->getNodeAtIdx(ParentIndex(node));
        SetParentIndex(node, m_nodePool->getNodeIdx(prev));
        prev = node;
        node = next;
        ++count;
    } while (node);
    m_query.pathHead = prev;
    *pathCount = count;
    return DT_SUCCESS | (m_query.status & DT_STATUS_DETAIL_MASK);
}

// Needs a finalize call first, except when start and end share a polygon. The path can be read
// once, because the search state is cleared on the way out.
dtQueryStatus dtNavMeshQuery::getPath(dtPolygonRef* path, int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (dtStatusFailed(m_query.status) || m_query.status == 0)
    {
        clearSlicedState();
        return DT_FAILURE;
    }
    const bool single = m_query.startRef == m_query.endRef && dtStatusSucceed(m_query.status);
    if (!single && !m_query.pathHead)
        return DT_FAILURE;
    dtQueryStatus details = m_query.status & DT_STATUS_DETAIL_MASK;
    int n = 0;
    if (maxPath < 1 || !path)
    {
        // Too small a buffer is reported as a detail of success; whatever is written is the part
        // from the start.
        details |= DT_BUFFER_TOO_SMALL;
    }
    else if (single)
    {
        path[n++] = m_query.startRef;
    }
    else
    {
        for (const dtNode* node = m_query.pathHead; node; node = m_nodePool->getNodeAtIdx(ParentIndex(node)))
        {
            if (n >= maxPath)
            {
                details |= DT_BUFFER_TOO_SMALL;
                break;
            }
            path[n++] = node->id;
        }
    }
    *pathCount = n;
    clearSlicedState();
    return DT_SUCCESS | details;
}

bool dtNavMeshQuery::isInClosedList(dtPolygonRef ref) const
{
    if (!m_nodePool)
        return false;
    // Refers to the latest search, whose nodes stay in the pool until the next one clears it; a
    // reopened node no longer counts.
    const dtNode* node = m_nodePool->findNode(ref);
    return node && (node->pidx & DT_NODE_CLOSED) != 0;
}
