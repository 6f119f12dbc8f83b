#pragma once

// Questions about one navigation mesh: nearest polygons and closest points,
// heights on the detail surface, the sliced A* search over polygons, and the
// local operations on a corridor or a small neighbourhood (straight paths,
// surface moves, ray casts, neighbourhoods, wall segments, distance to walls).
// One query object serves one thread at a time; every search runs on pools
// allocated at creation.

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshNode.h"

/// Area costs and the flags a polygon or connection needs to be walked.
struct dtQueryFilter
{
    float m_AreaCost[32];
    unsigned int m_IncludeFlags;

    dtQueryFilter() : m_IncludeFlags(0xFFFFFFFF)
    {
        for (int i = 0; i < 32; ++i)
            m_AreaCost[i] = 1.0f;
    }

    bool passFilter(unsigned int flags) const { return (flags & m_IncludeFlags) != 0; }
    float getAreaCost(int area) const { return m_AreaCost[area & 31]; }
    void setAreaCost(int area, float cost) { m_AreaCost[area & 31] = cost; }
    unsigned int getIncludeFlags() const { return m_IncludeFlags; }
    void setIncludeFlags(unsigned int flags) { m_IncludeFlags = flags; }
};

/// What a ray cast along the surface found.
struct dtRaycastResult
{
    float t;           ///< 1 when the ray reached its end, else the fraction travelled before the hit.
    float hitNormal[2]; ///< Horizontal wall normal (x, z), unit length or 0.
    float pathCost;
    dtPolygonRef lastPoly; ///< The polygon the ray stopped in.
    dtPolygonRef hitPoly;  ///< The polygon that stopped it (0 at a mesh border).
};

/// Straight-path corner flags.
enum dtStraightPathFlags
{
    DT_STRAIGHTPATH_START = 0x01,
    DT_STRAIGHTPATH_END = 0x02,
    DT_STRAIGHTPATH_OFFMESH_CONNECTION = 0x04
};

class dtNavMeshQuery
{
public:
    dtNavMeshQuery();
    ~dtNavMeshQuery();
    dtNavMeshQuery(const dtNavMeshQuery&) = delete;
    dtNavMeshQuery& operator=(const dtNavMeshQuery&) = delete;

    /// Node capacity 0 (no main pool, only local queries) or 4..65535; other capacities and a null mesh
    /// are invalid parameters.
    dtQueryStatus initPools(const dtNavMesh* nav, int maxNodes);
    const dtNavMesh* getAttachedNavMesh() const { return m_nav; }
    /// The main search pool (null without one); its nodes stay until the next search starts.
    const dtNodePool* getNodePool() const { return m_nodePool; }

    // Point queries.
    dtQueryStatus closestPointOnPoly(dtPolygonRef ref, const float* pos, float* closest) const;
    dtQueryStatus closestPointOnPolyBoundary(dtPolygonRef ref, const float* pos, float* closest) const;
    void closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, dtPolygonRef ref, const float* pos,
                                  float* closest) const;
    dtQueryStatus getPolyHeight(dtPolygonRef ref, const float* pos, float* height) const;
    dtQueryStatus findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter,
                                  dtPolygonRef* nearestRef, float* nearestPt) const;
    dtQueryStatus queryPolygons(const float* center, const float* extents, const dtQueryFilter* filter,
                                dtPolygonRef* polys, int* polyCount, int maxPolys) const;
    dtQueryStatus getPortalPoints(dtPolygonRef from, dtPolygonRef to, float* left, float* right) const;

    // Sliced path search.
    dtQueryStatus initSlicedFindPath(dtPolygonRef startRef, dtPolygonRef endRef, const float* startPos,
                                     const float* endPos, const dtQueryFilter* filter);
    dtQueryStatus updateSlicedFindPath(int maxIter, int* doneIters);
    dtQueryStatus finalizeSlicedFindPath(int* pathCount);
    dtQueryStatus finalizeSlicedFindPathPartial(int* pathCount, const dtPolygonRef* existing, int existingSize);
    dtQueryStatus getPath(dtPolygonRef* path, int* pathCount, int maxPath);
    bool isInClosedList(dtPolygonRef ref) const;
    /// One expansion of the search from the current polygon across link.
    void updateNeighbourLink(const dtLink* link, dtPolygonRef parentRef, dtPolygonRef bestRef, const dtNode* bestNode);

    // Local operations.
    dtQueryStatus findStraightPath(const float* startPos, const float* endPos, const dtPolygonRef* path, int pathSize,
                                   float* straightPath, unsigned char* straightPathFlags,
                                   dtPolygonRef* straightPathRefs, int* straightPathCount, int maxStraightPath) const;
    dtQueryStatus moveAlongSurface(dtPolygonRef startRef, const float* startPos, const float* endPos,
                                   const dtQueryFilter* filter, float* resultPos, dtPolygonRef* visited,
                                   int* visitedCount, int maxVisitedSize) const;
    dtQueryStatus raycast(dtPolygonRef startRef, const float* startPos, const float* endPos,
                          const dtQueryFilter* filter, dtRaycastResult* result, dtPolygonRef* path, int* pathCount,
                          int maxPath) const;
    dtQueryStatus findLocalNeighbourhood(dtPolygonRef startRef, const float* centerPos, float radius,
                                         const dtQueryFilter* filter, dtPolygonRef* resultRef,
                                         dtPolygonRef* resultParent, int* resultCount, int maxResult) const;
    dtQueryStatus getPolyWallSegments(dtPolygonRef ref, const dtQueryFilter* filter, float* segmentVerts,
                                      dtPolygonRef* segmentRefs, int* segmentCount, int maxSegments) const;
    dtQueryStatus findDistanceToWall(dtPolygonRef startRef, const float* centerPos, const dtQueryFilter* filter,
                                     float* hitDist, float* hitPos, float* hitNormal,
                                     unsigned int* hitFlags = nullptr) const;

private:
    /// The sliced search's path from node back to the start, its parent chain
    /// reversed to run from the start; its length in pathCount.
    dtQueryStatus finishSlicedPathAt(dtNode* node, int* pathCount);
    /// The cost of walking distance 1 on a polygon or connection under the filter.
    float polyCost(dtPolygonRef ref, const dtQueryFilter* filter) const;
    bool passFilter(dtPolygonRef ref, const dtQueryFilter* filter) const;
    void clearSlicedState();

    struct SlicedState
    {
        dtQueryStatus status;
        dtNode* lastBestNode;
        dtNode* pathHead;
        float lastBestNodeCost;
        dtPolygonRef startRef;
        dtPolygonRef endRef;
        float startPos[3];
        float endPos[3];
        const dtQueryFilter* filter;
    };

    const dtNavMesh* m_nav;
    SlicedState m_query;
    dtNodePool* m_tinyNodePool;
    dtNodePool* m_nodePool;
    dtNodeQueue* m_openList;
};

/// A query over nav with maxNodes search nodes (through the allocation hooks), or null.
dtNavMeshQuery* dtAllocNavMeshQuery(const dtNavMesh* nav, int maxNodes);
/// Destroys a query and its pools; null is allowed.
void dtFreeNavMeshQuery(dtNavMeshQuery* query);
