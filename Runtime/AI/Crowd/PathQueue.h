#pragma once

// The crowd's path searches: one sliced search at a time, advanced within an
// iteration budget per update, and an optional record of a finished search's
// tree (node positions and parents) for inspection.

#include "Runtime/AI/NavMesh/NavMeshQuery.h"

class dtNavMesh;

struct dtPathQueryRecord
{
    unsigned int agentIndex;
    dtPolygonRef startPolygon;
    dtPolygonRef endPolygon;
    float startPoint[3];
    float endPoint[3];
    int* nodeParents;     ///< Record index of each node's parent, -1 for none.
    float* nodePositions; ///< 3 floats per node.
    unsigned int nodeCount;
};

/// A handle owning one record or nothing.
class dtPathQueryInfo
{
public:
    dtPathQueryInfo() : m_record(nullptr) {}
    ~dtPathQueryInfo() { purge(); }
    dtPathQueryInfo(const dtPathQueryInfo&) = delete;
    dtPathQueryInfo& operator=(const dtPathQueryInfo&) = delete;

    void purge();
    void setAgentIdx(unsigned int index);
    /// A new record of the polygons and points and of the query's search nodes (agentIndex kept).
    void set(dtPolygonRef startPolygon, dtPolygonRef endPolygon, const float* startPoint, const float* endPoint,
             const dtNavMeshQuery* query);
    void copyFrom(const dtPathQueryInfo& other);
    const dtPathQueryRecord* getRecord() const { return m_record; }

private:
    bool allocRecord(unsigned int nodeCount);
    dtPathQueryRecord* m_record;
};

dtPathQueryInfo* dtAllocPathQueryInfo();
void dtFreePathQueryInfo(dtPathQueryInfo* info);

class dtPathQueue
{
public:
    dtPathQueue();
    ~dtPathQueue();
    dtPathQueue(const dtPathQueue&) = delete;
    dtPathQueue& operator=(const dtPathQueue&) = delete;

    bool init(int maxPathSize, int maxSearchNodeCount, const dtNavMesh* nav);
    void purge();
    void clear();

    /// The id of the new request, 0 when the slot is busy.
    unsigned int request(dtPolygonRef startRef, dtPolygonRef endRef, const float* startPos, const float* endPos,
                         const dtQueryFilter* filter, bool keepRecord);
    void update(int maxIters, int* usedIters);

    dtQueryStatus getRequestStatus(unsigned int id) const;
    int getRequestPathSize(unsigned int id) const;
    void setStaleInProgress(unsigned int id);
    /// Frees the slot. revision receives 0 for a search made stale or out of nodes.
    dtQueryStatus getPathResult(unsigned int id, dtPolygonRef* path, int* pathSize, float* endPos,
                                unsigned int* revision, dtPathQueryInfo* record, int maxPath);

    const dtNavMeshQuery* getNavQuery() const { return m_query; }
    /// Test seam: the id the next request gets.
    void setNextRequestId(unsigned int id) { m_nextRequestId = id; }

private:
    unsigned int m_requestId;
    float m_startPoint[3];
    float m_endPoint[3];
    dtPolygonRef m_startPolygon;
    dtPolygonRef m_endPolygon;
    dtPolygonRef* m_path;
    int m_pathCount;
    int m_pathCapacity;
    dtQueryStatus m_status;
    int m_finishedUpdates;
    unsigned int m_revision;
    dtQueryFilter m_filter;
    bool m_keepRecord;
    dtPathQueryInfo m_record;
    unsigned int m_nextRequestId;
    int m_growStep;
    dtNavMeshQuery* m_query;
};
