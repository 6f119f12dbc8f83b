#pragma once

// What a crowd agent follows: its position on the mesh, its target and the
// polygon path between them, kept consistent while the agent moves; and the
// wall segments nearest to an agent, for obstacle avoidance.

#include <cstdint>

#include "Runtime/AI/NavMesh/NavMeshTypes.h"

class dtNavMesh;
class dtNavMeshQuery;
struct dtQueryFilter;

enum dtPathCorridorStateFlags
{
    DT_PATHCORRIDOR_VALID = 0x01,
    DT_PATHCORRIDOR_PARTIAL = 0x02 ///< The path does not reach the target.
};

class dtPathCorridor
{
public:
    dtPathCorridor();
    ~dtPathCorridor();
    dtPathCorridor(const dtPathCorridor&) = delete;
    dtPathCorridor& operator=(const dtPathCorridor&) = delete;

    /// Buffer of maxPath polygons; the buffer later grows to multiples of maxPath.
    bool init(const dtNavMesh* mesh, int maxPath);
    void freePath();

    void reset(dtPolygonRef ref, const float* pos);
    void invalidate();
    void setToEnd();
    /// n >= 1. The buffer grows to hold n polygons; when it cannot, the path is cut to the capacity and marked
    /// Partial.
    void setCorridor(const float* target, const dtNavMeshQuery* query, const dtPolygonRef* polys, int n,
                     bool partial);

    dtQueryStatus findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolygonRef* cornerPolys,
                              int* cornerCount, int maxCorners, const dtNavMeshQuery* query) const;

    void optimizePathVisibility(const float* next, float pathOptimizationRange, const dtNavMeshQuery* query,
                                const dtQueryFilter* filter);
    void optimizePathVisibilitySimple(const float* goal, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool optimizePathTopology(dtNavMeshQuery* query, const dtQueryFilter* filter);

    void movePosition(const float* pos, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    void moveTargetPosition(const float* pos, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool moveOverOffmeshConnection(dtPolygonRef connection, float* startPos, float* endPos,
                                   const dtNavMeshQuery* query);
    bool updateTargetPosition(dtPolygonRef ref, const float* pos);
    bool containsPolyByRef(dtPolygonRef ref) const;

    void SetPathValid(bool on) { setStateFlag(on, DT_PATHCORRIDOR_VALID); }
    void SetPathPartial(bool on) { setStateFlag(on, DT_PATHCORRIDOR_PARTIAL); }
    void setStateFlag(bool on, unsigned char flag)
    {
        m_stateFlags = on ? (unsigned char)(m_stateFlags | flag) : (unsigned char)(m_stateFlags & ~flag);
    }
    void SetPathStale(bool stale);
    bool isPathStale() const;
    bool isPathValid() const { return (m_stateFlags & DT_PATHCORRIDOR_VALID) != 0; }
    bool isPathPartial() const { return (m_stateFlags & DT_PATHCORRIDOR_PARTIAL) != 0; }
    unsigned char getStateFlags() const { return m_stateFlags; }

    const float* getPos() const { return m_pos; }
    /// Places the position without moving along the surface (the first polygon is not checked).
    void setPos(const float* pos)
    {
        m_pos[0] = pos[0];
        m_pos[1] = pos[1];
        m_pos[2] = pos[2];
    }
    const float* getTarget() const { return m_target; }
    dtPolygonRef getFirstPoly() const { return m_npath ? m_path[0] : 0; }
    dtPolygonRef getLastPoly() const { return m_npath ? m_path[m_npath - 1] : 0; }
    const dtPolygonRef* getPath() const { return m_path; }
    int getPathCount() const { return m_npath; }
    int getPathCapacity() const { return m_maxPath; }
    unsigned int getRevision() const { return m_revision; }
    /// The crowd stores the revision a queued search started at.
    void setRevision(unsigned int revision) { m_revision = revision; }

private:
    unsigned int meshRevision() const;
    bool reserve(int n);

    float m_pos[3];
    float m_target[3];
    const dtNavMesh* m_mesh;
    dtPolygonRef* m_path;
    int m_npath;
    int m_maxPath;
    int m_growStep;
    unsigned char m_stateFlags;
    unsigned int m_revision;
};

/// The path start moved along the visited polygons; returns the new count.
int dtMergeCorridorStartMoved(dtPolygonRef* path, int npath, int maxPath, const dtPolygonRef* visited,
                              int nvisited);
/// The path end moved along the visited polygons; returns the new count.
int dtMergeCorridorEndMoved(dtPolygonRef* path, int npath, int maxPath, const dtPolygonRef* visited,
                            int nvisited);
/// A shortcut from the start was found; returns the new count.
int dtMergeCorridorStartShortcut(dtPolygonRef* path, int npath, int maxPath, const dtPolygonRef* visited,
                                 int nvisited);

class dtLocalBoundary
{
public:
    static const int MAX_LOCAL_SEGS = 8;
    static const int MAX_LOCAL_POLYS = 16;

    struct Segment
    {
        float s[6]; ///< p and q.
        float d;    ///< Squared horizontal distance from the centre.
    };

    dtLocalBoundary();
    void reset();
    void addSegment(float dist, const float* seg);
    void update(dtPolygonRef ref, const float* pos, float collisionQueryRange, const dtNavMeshQuery* query,
                const dtQueryFilter* filter);

    const float* getCenter() const { return m_center; }
    int getSegmentCount() const { return m_nsegs; }
    const float* getSegment(int i) const { return m_segs[i].s; }
    float getSegmentDistance(int i) const { return m_segs[i].d; }

private:
    float m_center[3];
    Segment m_segs[MAX_LOCAL_SEGS];
    int m_nsegs;
};
