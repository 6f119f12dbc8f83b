/*
 * Stores the nodes of a graph search: a hash-addressed pool hands out one node per reference, and
 * a binary heap orders open nodes by total. The pool chains nodes by 16-bit index, and clearing it
 * resets just the buckets and the count. The queue holds pointers to nodes it does not own, so
 * they must outlive their stay in the heap.
 */
#include "Runtime/AI/NavMesh/NavMeshNode.h"

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"

// Folds the upper bits of the reference down, because the bucket mask keeps just the low bits of
// the result.
uint64_t dtHashRef(dtPolygonRef a)
{
    uint64_t k = a;
    k = ~k + (k << 18);
    k ^= k >> 31;
    k *= 21;
    k ^= k >> 11;
    k *= 65;
    k ^= k >> 22;
    return k;
}

dtNodePool::dtNodePool(int maxNodes, int bucketCount)
    : m_Nodes(nullptr), m_First(nullptr), m_Next(nullptr), m_MaxNodes(maxNodes), m_HashSize(bucketCount), m_NodeCount(0)
{
    // Indices then stop at 65534, leaving 0xFFFF free as the end-of-chain mark.
    if (m_MaxNodes > 65535)
        m_MaxNodes = 65535;
    if (m_MaxNodes < 0)
        m_MaxNodes = 0;
    m_Nodes = (dtNode*)dtAlloc((int)sizeof(dtNode) * m_MaxNodes);
    m_Next = (unsigned short*)dtAlloc((int)sizeof(unsigned short) * m_MaxNodes);
    m_First = (unsigned short*)dtAlloc((int)sizeof(unsigned short) * m_HashSize);
    if (!m_Nodes || !m_Next || !m_First)
    {
        // Without its arrays the pool holds nothing: every getNode misses.
        m_MaxNodes = 0;
        // A bucket count of zero makes lookups return early and keeps the loop below off the null
        // array.
        if (!m_First)
            m_HashSize = 0;
    }
    for (int i = 0; i < m_HashSize; ++i)
        m_First[i] = DT_NULL_IDX;
    for (int i = 0; i < m_MaxNodes; ++i)
        m_Next[i] = DT_NULL_IDX;
}

dtNodePool::~dtNodePool()
{
    dtFree(m_Nodes);
    dtFree(m_Next);
    dtFree(m_First);
}

void dtNodePool::clear()
{
    for (int i = 0; i < m_HashSize; ++i)
        m_First[i] = DT_NULL_IDX;
    m_NodeCount = 0;
}

dtNode* dtNodePool::findNode(dtPolygonRef id) const
{
    if (m_HashSize == 0)
        return nullptr;
    const unsigned bucket = (unsigned)(dtHashRef(id) & (uint64_t)(m_HashSize - 1));
    unsigned short i = m_First[bucket];
    while (i != DT_NULL_IDX)
    {
        if (m_Nodes[i].id == id)
            return &m_Nodes[i];
        i = m_Next[i];
    }
    return nullptr;
}

dtNode* dtNodePool::getNode(dtPolygonRef id)
{
    if (m_HashSize == 0)
        return nullptr;
    const unsigned bucket = (unsigned)(dtHashRef(id) & (uint64_t)(m_HashSize - 1));
    unsigned short i = m_First[bucket];
    while (i != DT_NULL_IDX)
    {
        if (m_Nodes[i].id == id)
            return &m_Nodes[i];
        i = m_Next[i];
    }
    // Checked after the chain walk, so a full pool still finds the nodes it has.
    if (m_NodeCount >= m_MaxNodes)
        return nullptr;
    i = (unsigned short)m_NodeCount;
    m_NodeCount++;
    dtNode* node = &m_Nodes[i];
    // A zero pidx has neither flag nor parent, which marks the node as not yet reached; pos is
    // left for the caller to set.
    node->pidx = 0;
    node->cost = 0.0f;
    node->total = 0.0f;
    node->id = id;
    m_Next[i] = m_First[bucket];
    m_First[bucket] = i;
    return node;
}

dtNodeQueue::dtNodeQueue(int capacity) : m_Heap(nullptr), m_Capacity(capacity), m_Size(0)
{
    m_Heap = (dtNode**)dtAlloc((int)sizeof(dtNode*) * (m_Capacity + 1));
    if (!m_Heap)
        m_Capacity = 0;
}

dtNodeQueue::~dtNodeQueue()
{
    dtFree(m_Heap);
}

void dtNodeQueue::bubbleUp(int i, dtNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && m_Heap[parent]->total > node->total)
    {
        m_Heap[i] = m_Heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_Heap[i] = node;
}

void dtNodeQueue::trickleDown(int i, dtNode* node)
{
    int child = i * 2 + 1;
    while (child < m_Size)
    {
        // The hole sinks to a leaf along the smaller children without looking at node; bubbleUp
        // then lifts node to its place.
        if (child + 1 < m_Size && m_Heap[child]->total > m_Heap[child + 1]->total)
            child++;
        m_Heap[i] = m_Heap[child];
        i = child;
        child = i * 2 + 1;
    }
    bubbleUp(i, node);
}
