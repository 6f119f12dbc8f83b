/*
 * Runs the crowd's path searches through a single slot and can copy a finished search's node tree
 * for inspection. A request takes the slot, each update spends part of an iteration budget on it,
 * and collecting the result frees the slot again. A status of 0 means the search has not begun,
 * and a success or failure bit means it is over. Ids tie the calls together: an id that no longer
 * matches the slot reads as a failure with an empty path. A queue must be initialised before
 * updates can advance anything.
 */
#include "Runtime/AI/Crowd/PathQueue.h"

#include <cstring>
#include <new>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/NavMesh/NavMeshNode.h"

// The object is built by placement new in dtAlloc memory, so it has to be released with
// dtFreePathQueryInfo, not with delete.
dtPathQueryInfo* dtAllocPathQueryInfo()
{
    void* mem = dtAlloc((int)sizeof(dtPathQueryInfo));
    return mem ? new (mem) dtPathQueryInfo : nullptr;
}

void dtFreePathQueryInfo(dtPathQueryInfo* info)
{
    if (!info)
        return;
    info->~dtPathQueryInfo();
    dtFree(info);
}

// The arrays go first because their pointers live in the record. Nulling m_record lets the
// destructor or a second call run without effect.
void dtPathQueryInfo::purge()
{
    if (!m_record)
        return;
    dtFree(m_record->nodeParents);
    dtFree(m_record->nodePositions);
    dtFree(m_record);
    m_record = nullptr;
}

// Replaces the held record. False means no record is left; a count of 0 succeeds with both array
// pointers null.
bool dtPathQueryInfo::allocRecord(unsigned int nodeCount)
{
    purge();
    m_record = (dtPathQueryRecord*)dtAlloc((int)sizeof(dtPathQueryRecord));
    if (!m_record)
        return false;
    memset(m_record, 0, sizeof(*m_record));
    if (!nodeCount)
        return true;
    m_record->nodeParents = (int*)dtAlloc((int)(sizeof(int) * nodeCount));
    m_record->nodePositions = (float*)dtAlloc((int)(sizeof(float) * 3 * nodeCount));
    if (!m_record->nodeParents || !m_record->nodePositions)
    {
        purge();
        return false;
    }
    // The count is set only once both arrays exist, so a non-zero nodeCount implies that they can
    // be read.
    m_record->nodeCount = nodeCount;
    return true;
}

void dtPathQueryInfo::setAgentIdx(unsigned int index)
{
    if (m_record)
        m_record->agentIndex = index;
}

void dtPathQueryInfo::set(dtPolygonRef startPolygon, dtPolygonRef endPolygon, const float* startPoint,
                          const float* endPoint, const dtNavMeshQuery* query)
{
    // Read before allocRecord, which frees the old record and zeroes the new one.
    const unsigned int agentIndex = m_record ? m_record->agentIndex : 0;
    const dtNodePool* pool = query ? query->getNodePool() : nullptr;

    // Nodes in bucket order, along each chain.
    unsigned int count = 0;
    // This pass only counts. The filling pass below must walk buckets and chains in the same order
    // over an unchanged pool to fit the arrays.
    if (pool)
        for (int b = 0; b < pool->getHashSize(); ++b)
            for (unsigned short i = pool->getFirst(b); i != DT_NULL_IDX; i = pool->getNext(i))
                ++count;
    if (!allocRecord(count))
        return;
    m_record->agentIndex = agentIndex;
    m_record->startPolygon = startPolygon;
    m_record->endPolygon = endPolygon;
    dtVcopy(m_record->startPoint, startPoint);
    dtVcopy(m_record->endPoint, endPoint);
    if (!count)
        return;

    unsigned int* poolIndex = (unsigned int*)dtAllocTemp((int)(sizeof(unsigned int) * count));
    if (!poolIndex)
    {
        // Without the index table parents cannot be resolved, so the record keeps its polygons and
        // points but reports no nodes. purge still frees the arrays.
        m_record->nodeCount = 0;
        return;
    }
    unsigned int n = 0;
    for (int b = 0; b < pool->getHashSize(); ++b)
    {
        for (unsigned short i = pool->getFirst(b); i != DT_NULL_IDX; i = pool->getNext(i))
        {
            // Chains hold 0-based indices, while getNodeAtIdx and pidx count from 1 and leave 0
            // for no parent.
            poolIndex[n] = (unsigned int)i + 1;
            dtVcopy(&m_record->nodePositions[n * 3], pool->getNodeAtIdx(poolIndex[n])->pos);
            ++n;
        }
    }
    for (unsigned int k = 0; k < count; ++k)
    {
        // Translates a pool index into a record index by scanning the table, which costs count
        // squared in the worst case. With chain indices 4 and 0 the table is {5, 1}: a node whose
        // pidx is 1 gets parent 1, and a node whose pidx is 0 gets -1.
        const unsigned int parent = pool->getNodeAtIdx(poolIndex[k])->pidx & 0x3FFFFFFFu;
        int found = -1;
        for (unsigned int m = 0; parent && m < count && found < 0; ++m)
            if (poolIndex[m] == parent)
                found = (int)m;
        m_record->nodeParents[k] = found;
    }
    dtFreeTemp(poolIndex);
}

// Deep copy of everything but agentIndex, which is 0 afterwards until setAgentIdx is called. An
// empty source leaves this handle empty.
void dtPathQueryInfo::copyFrom(const dtPathQueryInfo& other)
{
    // Purging first would destroy the source of a self-copy.
    if (&other == this)
        return;
    purge();
    const dtPathQueryRecord* src = other.m_record;
    if (!src || !allocRecord(src->nodeCount))
        return;
    m_record->startPolygon = src->startPolygon;
    m_record->endPolygon = src->endPolygon;
    dtVcopy(m_record->startPoint, src->startPoint);
    dtVcopy(m_record->endPoint, src->endPoint);
    if (src->nodeCount)
    {
        memcpy(m_record->nodeParents, src->nodeParents, sizeof(int) * src->nodeCount);
        memcpy(m_record->nodePositions, src->nodePositions, sizeof(float) * 3 * src->nodeCount);
    }
}

dtPathQueue::dtPathQueue()
    : m_requestId(0), m_startPolygon(0), m_endPolygon(0), m_path(nullptr), m_pathCount(0), m_pathCapacity(0),
      m_status(0), m_finishedUpdates(0), m_revision(0), m_keepRecord(false), m_nextRequestId(1), m_growStep(0),
      m_query(nullptr)
{
    m_startPoint[0] = m_startPoint[1] = m_startPoint[2] = 0.0f;
    m_endPoint[0] = m_endPoint[1] = m_endPoint[2] = 0.0f;
}

dtPathQueue::~dtPathQueue()
{
    purge();
}

void dtPathQueue::purge()
{
    dtFreeNavMeshQuery(m_query);
    m_query = nullptr;
    dtFree(m_path);
    m_path = nullptr;
    m_pathCapacity = 0;
    m_pathCount = 0;
}

bool dtPathQueue::init(int maxPathSize, int maxSearchNodeCount, const dtNavMesh* nav)
{
    purge();
    m_query = dtAllocNavMeshQuery(nav, maxSearchNodeCount);
    if (!m_query)
        return false;
    // The initial size also serves as the unit in which update enlarges the path buffer.
    m_growStep = maxPathSize;
    clear();
    m_path = maxPathSize > 0 ? (dtPolygonRef*)dtAlloc((int)sizeof(dtPolygonRef) * maxPathSize) : nullptr;
    if (!m_path)
        return false;
    m_pathCapacity = maxPathSize;
    return true;
}

// Frees the slot but leaves the path, its count, the end point and the revision in place;
// getPathResult relies on this, as it clears before it copies.
void dtPathQueue::clear()
{
    m_requestId = 0;
    m_status = 0;
}

unsigned int dtPathQueue::request(dtPolygonRef startRef, dtPolygonRef endRef, const float* startPos,
                                  const float* endPos, const dtQueryFilter* filter, bool keepRecord)
{
    if (m_requestId)
        return 0;
    const unsigned int id = m_nextRequestId;
    // Skips 0 on wrap-around, since 0 means no request: after 0xFFFFFFFF the next id is 1.
    m_nextRequestId = id + 1 ? id + 1 : id + 2;
    m_requestId = id;
    m_startPolygon = startRef;
    m_endPolygon = endRef;
    dtVcopy(m_startPoint, startPos);
    dtVcopy(m_endPoint, endPos);
    m_pathCount = 0;
    m_status = 0;
    // The filter is held by value, because the search runs in later updates.
    m_filter = *filter;
    m_finishedUpdates = 0;
    m_keepRecord = keepRecord;
    m_record.purge();
    return id;
}

// Advances the search by at most maxIters iterations and reports how many were used. Starting,
// stepping and finalizing can all happen in one call, as m_status is tested anew after each stage.
void dtPathQueue::update(int maxIters, int* usedIters)
{
    int used = 0;
    if (m_requestId && m_query)
    {
        if (!(m_status & (DT_SUCCESS | DT_FAILURE)))
        {
            int left = maxIters;
            if (m_status == 0)
            {
                m_status =
                    m_query->initSlicedFindPath(m_startPolygon, m_endPolygon, m_startPoint, m_endPoint, &m_filter);
                const dtNavMesh* mesh = m_query->getAttachedNavMesh();
                // Taken when the search starts, so the caller can tell whether off-mesh
                // connections changed since.
                m_revision = mesh ? mesh->getOffMeshConnectionRevision() : 0;
            }
            if (dtStatusInProgress(m_status))
            {
                int done = 0;
                m_status = m_query->updateSlicedFindPath(maxIters, &done);
                left = maxIters - done;
            }
            if (dtStatusSucceed(m_status))
            {
                int count = 0;
                dtQueryStatus result = m_query->finalizeSlicedFindPath(&count);
                if (dtStatusSucceed(result))
                {
                    if (count > m_pathCapacity && m_growStep > 0)
                    {
                        // Rounds up to whole steps: 300 polygons with a step of 256 give (555 /
                        // 256) * 256 = 512. If the realloc fails, the old buffer and capacity stay
                        // in use and getPath is limited to them.
                        const int capacity = ((count + m_growStep - 1) / m_growStep) * m_growStep;
                        dtPolygonRef* grown = (dtPolygonRef*)dtRealloc(m_path, (int)sizeof(dtPolygonRef) * capacity);
                        if (grown)
                        {
                            m_path = grown;
                            m_pathCapacity = capacity;
                        }
                    }
                    result = m_query->getPath(m_path, &m_pathCount, m_pathCapacity);
                }
                // The outcome of finalizing decides success or failure, while the detail bits of
                // the search are kept for getPathResult.
                m_status = result | (m_status & DT_STATUS_DETAIL_MASK);
                // Must happen now, while the query's node pool still holds this search.
                if (m_keepRecord)
                    m_record.set(m_startPolygon, m_endPolygon, m_startPoint, m_endPoint, m_query);
            }
            used = maxIters - left;
        }
        else
        {
            // An uncollected result survives two updates after the finishing one; the third frees
            // the slot so that an abandoned request cannot block it.
            if (m_finishedUpdates++ >= 2)
                clear();
        }
    }
    if (usedIters)
        *usedIters = used;
}

dtQueryStatus dtPathQueue::getRequestStatus(unsigned int id) const
{
    return id && id == m_requestId ? m_status : DT_FAILURE;
}

int dtPathQueue::getRequestPathSize(unsigned int id) const
{
    return id && id == m_requestId ? m_pathCount : 0;
}

// Affects a running search only: one not yet started gets the current revision when update begins
// it, and a finished one keeps its own.
void dtPathQueue::setStaleInProgress(unsigned int id)
{
    if (id && id == m_requestId && !(m_status & (DT_SUCCESS | DT_FAILURE)))
        m_revision = 0;
}

// Call it once getRequestStatus shows the search is over, because the slot is freed whatever its
// state. Each output pointer may be null.
dtQueryStatus dtPathQueue::getPathResult(unsigned int id, dtPolygonRef* path, int* pathSize, float* endPos,
                                         unsigned int* revision, dtPathQueryInfo* record, int maxPath)
{
    if (!id || id != m_requestId)
        return DT_FAILURE;
    // Saved because clear resets m_status.
    const dtQueryStatus s = m_status;
    clear();
    // Cuts the path to the caller's buffer: 10 polygons with maxPath 4 give 4, and a zero or
    // negative maxPath gives 0.
    const int n = m_pathCount < maxPath ? m_pathCount : (maxPath > 0 ? maxPath : 0);
    if (n && path)
        memcpy(path, m_path, sizeof(dtPolygonRef) * n);
    if (pathSize)
        *pathSize = n;
    if (endPos)
        dtVcopy(endPos, m_endPoint);
    if (revision)
        *revision = (s & DT_OUT_OF_NODES) ? 0 : m_revision;
    if (record)
    {
        record->copyFrom(m_record);
        m_record.purge();
    }
    // A failed search keeps its failure bit; a caller never takes its empty path as found.
    return (s & DT_STATUS_DETAIL_MASK) | (dtStatusFailed(s) ? DT_FAILURE : DT_SUCCESS);
}
