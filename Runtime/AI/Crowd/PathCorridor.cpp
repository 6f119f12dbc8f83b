/*
 * Keeps an agent's path as a list of polygons from its position to its target and repairs it
 * locally when either end moves. A mesh query reports the polygons crossed, and the merge
 * functions splice them into the list at a polygon both share, so the first entry follows the
 * position and the last one the target. A stored mesh revision shows whether off-mesh connections
 * have changed since the path was set. Separately, the local boundary gathers the walls nearest to
 * a position, sorted by distance.
 */
#include "Runtime/AI/Crowd/PathCorridor.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"

namespace
{
// The furthest path index holding a visited polygon (searching from the path's
// end, or from its start when fromStart) and the smallest visited index equal
// to it; false when the two share no polygon.
bool FindCommonPolygon(const dtPolygonRef* path, int npath, const dtPolygonRef* visited, int nvisited,
                       bool fromStart, int* pathIndex, int* visitedIndex)
{
    // The path loop is the outer one, so the path index decides the match and the visited index
    // only breaks ties. On failure the outputs stay unset, and callers must test the result first.
    for (int k = 0; k < npath; ++k)
    {
        const int i = fromStart ? k : npath - 1 - k;
        for (int j = 0; j < nvisited; ++j)
        {
            if (path[i] == visited[j])
            {
                *pathIndex = i;
                *visitedIndex = j;
                return true;
            }
        }
    }
    return false;
}
} // namespace

int dtMergeCorridorStartMoved(dtPolygonRef* path, int npath, int maxPath, const dtPolygonRef* visited,
                              int nvisited)
{
    int i, j;
    // Path A B C D with visited A B E matches at B, so i = 1 and j = 1. The reversed part E B
    // replaces A B, giving E B C D: the agent now stands in E and returns through B.
    if (!FindCommonPolygon(path, npath, visited, nvisited, false, &i, &j))
        return npath;

    // The reversed visited polygons from the end down to j replace the path up to i.
    const int req = dtMin(nvisited - j, maxPath);
    const int orig = dtMin(i + 1, npath);
    int size = dtMax(0, npath - orig);
    // When space runs out the far end of the path is cut, never the polygons around the agent.
    if (req + size > maxPath)
        size = dtMax(0, maxPath - req);
    // The tail must move before the new start is written, which could overwrite it, and the ranges
    // may overlap.
    if (size)
        memmove(path + req, path + orig, size * sizeof(dtPolygonRef));
    for (int k = 0; k < req; ++k)
        path[k] = visited[nvisited - 1 - k];
    return req + size;
}

int dtMergeCorridorEndMoved(dtPolygonRef* path, int npath, int maxPath, const dtPolygonRef* visited, int nvisited)
{
    int i, j;
    // Searching from the start also shortens the path when the target moves back along it. Path A
    // B C with visited C D becomes A B C D; with visited C B the match is B and the result is A B.
    if (npath < 1 || !FindCommonPolygon(path, npath, visited, nvisited, true, &i, &j))
        return npath;

    const int count = dtMax(0, dtMin(nvisited - (j + 1), maxPath - (i + 1)));
    if (count)
        memcpy(path + i + 1, visited + j + 1, count * sizeof(dtPolygonRef));
    return i + 1 + count;
}

int dtMergeCorridorStartShortcut(dtPolygonRef* path, int npath, int maxPath, const dtPolygonRef* visited,
                                 int nvisited)
{
    int i, j;
    // Here visited runs forward from the agent. A match at its first polygon leaves nothing to put
    // in front, so the path is kept.
    if (!FindCommonPolygon(path, npath, visited, nvisited, false, &i, &j) || j <= 0)
        return npath;

    // The shared polygon itself stays with the tail. Path A B C D E with visited A X D matches at
    // D: A X is written before D E, giving A X D E.
    const int req = dtMin(j, maxPath);
    int size = dtMax(0, npath - i);
    if (req + size > maxPath)
        size = dtMax(0, maxPath - req);
    if (size)
        memmove(path + req, path + i, size * sizeof(dtPolygonRef));
    for (int k = 0; k < req; ++k)
        path[k] = visited[k];
    return req + size;
}

dtPathCorridor::dtPathCorridor()
    : m_mesh(nullptr), m_path(nullptr), m_npath(0), m_maxPath(0), m_growStep(0), m_stateFlags(0), m_revision(0)
{
    m_pos[0] = m_pos[1] = m_pos[2] = 0.0f;
    m_target[0] = m_target[1] = m_target[2] = 0.0f;
}

dtPathCorridor::~dtPathCorridor()
{
    freePath();
}

void dtPathCorridor::freePath()
{
    // Pointer, count and capacity are cleared together, so a later reserve() starts from an empty
    // buffer.
    dtFree(m_path);
    m_path = nullptr;
    m_npath = 0;
    m_maxPath = 0;
}

unsigned int dtPathCorridor::meshRevision() const
{
    // Without a mesh the revision is 0, which isPathStale() always treats as stale.
    return m_mesh ? m_mesh->getOffMeshConnectionRevision() : 0;
}

bool dtPathCorridor::init(const dtNavMesh* mesh, int maxPath)
{
    freePath();
    m_mesh = mesh;
    // The first size is also the step by which reserve() grows the buffer. It is set before
    // allocating, so it holds even if init() fails.
    m_growStep = maxPath;
    m_path = maxPath > 0 ? (dtPolygonRef*)dtAlloc((int)sizeof(dtPolygonRef) * maxPath) : nullptr;
    if (!m_path)
        return false;
    m_maxPath = maxPath;
    m_npath = 0;
    m_stateFlags = DT_PATHCORRIDOR_VALID;
    m_revision = meshRevision();
    return true;
}

bool dtPathCorridor::reserve(int n)
{
    if (n <= m_maxPath)
        return true;
    const int step = m_growStep > 0 ? m_growStep : 1;
    // Rounds up to a whole number of steps: with a step of 256, a request for 300 gives 512.
    const int capacity = ((n + step - 1) / step) * step;
    dtPolygonRef* grown = (dtPolygonRef*)dtRealloc(m_path, (int)sizeof(dtPolygonRef) * capacity);
    // Members change only after success, so on failure the old pointer and capacity stay in place.
    if (!grown)
        return false;
    m_path = grown;
    m_maxPath = capacity;
    return true;
}

void dtPathCorridor::reset(dtPolygonRef ref, const float* pos)
{
    if (!m_path && !reserve(1))
        return;
    m_path[0] = ref;
    m_npath = 1;
    // A zero ref leaves a single empty polygon and no valid flag, while position and target keep
    // their old values.
    if (ref)
    {
        dtVcopy(m_pos, pos);
        dtVcopy(m_target, pos);
        m_stateFlags = DT_PATHCORRIDOR_VALID;
    }
    else
    {
        m_stateFlags = 0;
    }
    m_revision = meshRevision();
}

void dtPathCorridor::invalidate()
{
    if (!m_path && !reserve(1))
        return;
    // Position and target survive; only the path is replaced by one empty polygon.
    m_path[0] = 0;
    m_npath = 1;
    m_stateFlags = 0;
    m_revision = meshRevision();
}

void dtPathCorridor::setToEnd()
{
    dtVcopy(m_pos, m_target);
    if (m_npath > 0)
    {
        // The agent is now at the target, so just the target's polygon may remain for the first
        // entry to match the position.
        m_path[0] = m_path[m_npath - 1];
        m_npath = 1;
    }
}

void dtPathCorridor::setCorridor(const float* target, const dtNavMeshQuery* query, const dtPolygonRef* polys, int n,
                                 bool partial)
{
    // A buffer that cannot grow keeps the start of the path, which then no longer reaches the target.
    if (n > m_maxPath && !reserve(n))
    {
        n = m_maxPath;
        partial = true;
    }
    // polys must not point into this corridor's own buffer: reserve() may have moved it, and
    // memcpy allows no overlap.
    dtVcopy(m_target, target);
    if (n > 0)
        memcpy(m_path, polys, sizeof(dtPolygonRef) * n);
    m_npath = n;
    m_stateFlags = (unsigned char)((partial ? DT_PATHCORRIDOR_PARTIAL : 0) | (n > 0 ? DT_PATHCORRIDOR_VALID : 0));
    float h;
    // Puts the target on the surface of the last polygon; if the height query fails, the given
    // height is kept.
    if (n > 0 && query && dtStatusSucceed(query->getPolyHeight(m_path[n - 1], m_target, &h)))
        m_target[1] = h;
}

dtQueryStatus dtPathCorridor::findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolygonRef* cornerPolys,
                                          int* cornerCount, int maxCorners, const dtNavMeshQuery* query) const
{
    int ncorners = 0;
    const dtQueryStatus status = query->findStraightPath(m_pos, m_target, m_path, m_npath, cornerVerts, cornerFlags,
                                                         cornerPolys, &ncorners, maxCorners);
    // No corners is reported as success even if the query failed, so callers must look at the
    // count.
    if (ncorners <= 0)
    {
        *cornerCount = 0;
        return DT_SUCCESS;
    }

    // Corners the agent already stands on are of no use for steering.
    static const float kMinDistSqr = 0.01f * 0.01f;
    int skip = 0;
    // An off-mesh corner is kept even underfoot, since it marks where the crossing begins.
    // Distance is horizontal, so height differences do not matter.
    while (skip < ncorners && !(cornerFlags[skip] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           dtVdist2DSqr(&cornerVerts[skip * 3], m_pos) <= kMinDistSqr)
        ++skip;
    if (skip)
    {
        ncorners -= skip;
        memmove(cornerVerts, cornerVerts + skip * 3, sizeof(float) * 3 * ncorners);
        memmove(cornerFlags, cornerFlags + skip, ncorners);
        memmove(cornerPolys, cornerPolys + skip, sizeof(dtPolygonRef) * ncorners);
    }

    // The corners beyond an off-mesh connection's entry are reached only after crossing it.
    for (int i = 0; i < ncorners; ++i)
    {
        if (cornerFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)
        {
            // The connection's entry becomes the last corner returned.
            ncorners = i + 1;
            break;
        }
    }
    *cornerCount = ncorners;
    return DT_SUCCESS | (status & DT_PARTIAL_RESULT);
}

void dtPathCorridor::optimizePathVisibility(const float* next, float pathOptimizationRange,
                                            const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    const float dx = next[0] - m_pos[0];
    const float dz = next[2] - m_pos[2];
    const float d = sqrtf(dx * dx + dz * dz);
    // Too close to give a direction, and the corner is as good as reached.
    if (d < 0.01f)
        return;
    float delta[3];
    dtVsub(delta, next, m_pos);
    float goal[3];
    // Stretches the ray past the corner to nearly the full range, so that more of the path can be
    // skipped. With range 30 and d = 5 the factor is 30 / 5.01, about 5.99; from d = 29.99 up it
    // is 1 and the ray ends at the corner itself.
    dtVmad(goal, m_pos, delta, pathOptimizationRange / dtMin(d + 0.01f, pathOptimizationRange));
    optimizePathVisibilitySimple(goal, query, filter);
}

void dtPathCorridor::optimizePathVisibilitySimple(const float* goal, const dtNavMeshQuery* query,
                                                  const dtQueryFilter* filter)
{
    if (m_npath < 1)
        return;
    static const int kMaxRes = 32;
    dtPolygonRef res[kMaxRes];
    int nres = 0;
    dtRaycastResult hit;
    const dtQueryStatus status = query->raycast(m_path[0], m_pos, goal, filter, &hit, res, &nres, kMaxRes);
    // The shortcut is taken only if the ray got practically to the goal and left the first
    // polygon. If it shares no later polygon with the path, the merge changes nothing.
    if (dtStatusSucceed(status) && nres > 1 && hit.t > 0.99f)
        m_npath = dtMergeCorridorStartShortcut(m_path, m_npath, m_maxPath, res, nres);
}

bool dtPathCorridor::optimizePathTopology(dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    // Two polygons or fewer leave no polygon in between to route around.
    if (m_npath < 3)
        return false;
    static const int kMaxIter = 8;
    static const int kMaxRes = 8;
    dtPolygonRef res[kMaxRes];
    int nres = 0;
    dtQueryStatus status = query->initSlicedFindPath(m_path[0], m_path[m_npath - 1], m_pos, m_target, filter);
    if (!dtStatusFailed(status))
        status = query->updateSlicedFindPath(kMaxIter, nullptr);
    // A search still running after its iterations ends at the furthest polygon of the path it reached.
    if (!dtStatusFailed(status))
        status = query->finalizeSlicedFindPathPartial(&nres, m_path, m_npath);
    if (!dtStatusFailed(status))
        status = query->getPath(res, &nres, kMaxRes);
    if (dtStatusFailed(status) || nres <= 0)
        return false;
    // The search result may end well before the target; the merge joins it at the furthest shared
    // polygon and keeps the rest. The return value true means the search gave a result, not that
    // the path changed.
    m_npath = dtMergeCorridorStartShortcut(m_path, m_npath, m_maxPath, res, nres);
    return true;
}

void dtPathCorridor::movePosition(const float* pos, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    // Only horizontal movement counts; a pure height change is ignored.
    if (dtVdist2DSqr(m_pos, pos) == 0.0f || m_npath < 1)
        return;
    static const int kMaxVisited = 16;
    float result[3];
    dtPolygonRef visited[kMaxVisited];
    int nvisited = 0;
    const dtQueryStatus status =
        query->moveAlongSurface(m_path[0], m_pos, pos, filter, result, visited, &nvisited, kMaxVisited);
    if (dtStatusFailed(status))
    {
        // The position and path stay as they were, and the cleared flag tells the owner that the
        // corridor needs attention.
        m_stateFlags &= (unsigned char)~DT_PATHCORRIDOR_VALID;
        return;
    }
    // Merging comes before the height query, because the agent may have entered another polygon,
    // which the merge puts at m_path[0].
    m_npath = dtMergeCorridorStartMoved(m_path, m_npath, m_maxPath, visited, nvisited);
    float h = m_pos[1];
    float polyHeight;
    if (dtStatusSucceed(query->getPolyHeight(m_path[0], result, &polyHeight)))
        h = polyHeight;
    m_pos[0] = result[0];
    m_pos[1] = h;
    m_pos[2] = result[2];
}

void dtPathCorridor::moveTargetPosition(const float* pos, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    static const int kMaxVisited = 16;
    float result[3];
    dtPolygonRef visited[kMaxVisited];
    int nvisited = 0;
    const dtQueryStatus status =
        query->moveAlongSurface(getLastPoly(), m_target, pos, filter, result, visited, &nvisited, kMaxVisited);
    if (dtStatusFailed(status))
    {
        m_stateFlags &= (unsigned char)~DT_PATHCORRIDOR_VALID;
        return;
    }
    // Merging first makes getLastPoly() below return the polygon the target has moved into.
    if (m_npath > 0 && nvisited > 0)
        m_npath = dtMergeCorridorEndMoved(m_path, m_npath, m_maxPath, visited, nvisited);
    float polyHeight;
    if (dtStatusSucceed(query->getPolyHeight(getLastPoly(), result, &polyHeight)))
        result[1] = polyHeight;
    else
        result[1] = m_target[1];
    dtVcopy(m_target, result);
}

bool dtPathCorridor::moveOverOffmeshConnection(dtPolygonRef connection, float* startPos, float* endPos,
                                               const dtNavMeshQuery* query)
{
    (void)query;
    int k = 0;
    while (k < m_npath && m_path[k] != connection)
        ++k;
    // A connection at the end of a longer path is refused, as there is no polygon beyond it to
    // land on.
    if (k == m_npath || (m_npath >= 2 && k == m_npath - 1))
        return false;
    // Read before the path is shifted, which overwrites this entry. The mesh uses the polygon
    // before the connection to tell which end is the start.
    const dtPolygonRef prev = k > 0 ? m_path[k - 1] : 0;
    if (k > 0)
    {
        // Drops everything up to and including the connection: A B L C with connection L becomes
        // C, the polygon on the far side.
        const int removed = k + 1;
        memmove(m_path, m_path + removed, sizeof(dtPolygonRef) * (m_npath - removed));
        m_npath -= removed;
    }
    if (!m_mesh || dtStatusFailed(m_mesh->getOffMeshConnectionEndPoints(prev, connection, startPos, endPos)))
        return false;
    dtVcopy(m_pos, endPos);
    return true;
}

bool dtPathCorridor::updateTargetPosition(dtPolygonRef ref, const float* pos)
{
    // The target may be moved without any search only while it stays in the last polygon of an
    // up-to-date path; false means the caller has to do more.
    if (getLastPoly() != ref || isPathStale())
        return false;
    dtVcopy(m_target, pos);
    return true;
}

bool dtPathCorridor::containsPolyByRef(dtPolygonRef ref) const
{
    for (int i = 0; i < m_npath; ++i)
        if (m_path[i] == ref)
            return true;
    return false;
}

void dtPathCorridor::SetPathStale(bool stale)
{
    // Marking the path fresh adopts the current revision, so earlier mesh changes no longer count
    // against it.
    m_revision = stale ? 0 : meshRevision();
}

bool dtPathCorridor::isPathStale() const
{
    return m_revision == 0 || m_revision != meshRevision();
}

dtLocalBoundary::dtLocalBoundary()
{
    reset();
}

void dtLocalBoundary::reset()
{
    // A centre this far off matches no real position, which marks the boundary as not yet
    // gathered.
    m_center[0] = m_center[1] = m_center[2] = FLT_MAX;
    m_nsegs = 0;
}

void dtLocalBoundary::addSegment(float dist, const float* seg)
{
    // Keeps m_segs sorted nearest first. A segment no nearer than the last one is appended, or
    // ignored when the array is full.
    Segment* s = nullptr;
    if (!m_nsegs)
    {
        s = &m_segs[0];
    }
    else if (dist >= m_segs[m_nsegs - 1].d)
    {
        if (m_nsegs >= MAX_LOCAL_SEGS)
            return;
        s = &m_segs[m_nsegs];
    }
    else
    {
        int i = 0;
        while (i < m_nsegs && dist > m_segs[i].d)
            ++i;
        const int tgt = i + 1;
        // The second limit drops the furthest entry when the array is full. With distances 1, 4, 9
        // and a new 5, i is 2 and one entry moves, giving 1, 4, 5, 9.
        const int n = dtMin(m_nsegs - i, MAX_LOCAL_SEGS - tgt);
        if (n > 0)
            memmove(&m_segs[tgt], &m_segs[i], sizeof(Segment) * n);
        s = &m_segs[i];
    }
    memcpy(s->s, seg, sizeof(float) * 6);
    s->d = dist;
    m_nsegs = dtMin(m_nsegs + 1, MAX_LOCAL_SEGS);
}

void dtLocalBoundary::update(dtPolygonRef ref, const float* pos, float collisionQueryRange,
                             const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    static const int kMaxSegsPerPoly = 18;
    if (!ref)
    {
        reset();
        return;
    }
    dtVcopy(m_center, pos);
    dtPolygonRef polys[MAX_LOCAL_POLYS];
    int npolys = 0;
    query->findLocalNeighbourhood(ref, pos, collisionQueryRange, filter, polys, nullptr, &npolys, MAX_LOCAL_POLYS);
    // Old segments are dropped before gathering; otherwise walls around the previous position
    // would stay in the list.
    m_nsegs = 0;

    const dtNavMesh* mesh = query->getAttachedNavMesh();
    const float rangeSqr = collisionQueryRange * collisionQueryRange;
    float segs[kMaxSegsPerPoly * 6];
    dtPolygonRef neighbours[kMaxSegsPerPoly];
    for (int j = 0; j < npolys; ++j)
    {
        int nsegs = 0;
        query->getPolyWallSegments(polys[j], filter, segs, neighbours, &nsegs, kMaxSegsPerPoly);
        for (int k = 0; k < nsegs; ++k)
        {
            // A shared edge the agent may walk through is no wall.
            if (neighbours[k] && mesh && filter->passFilter(mesh->getPolyFlags(neighbours[k])))
                continue;
            const float* s = &segs[k * 6];
            float t;
            // The distance is horizontal and stays squared: it is compared with the squared range
            // and stored as the sort key, so no root is needed.
            const float distSqr = dtDistancePtSegSqr2D(pos, s, s + 3, t);
            if (distSqr > rangeSqr)
                continue;
            addSegment(distSqr, s);
        }
    }
}
