#pragma once

// The search nodes of a path query: a pool addressed by polygon reference
// (16-bit indices and hash chains, at most 65535 nodes) and the open list, a
// binary min-heap on the nodes' total cost.

#include <cstdint>

typedef uint64_t dtPolygonRef;

enum dtNodeFlags
{
    DT_NODE_OPEN = 1u << 30,
    DT_NODE_CLOSED = 1u << 31,
    DT_NODE_PARENT_MASK = (1u << 30) - 1
};

static const unsigned short DT_NULL_IDX = 0xFFFF;

struct dtNode
{
    float pos[3];  ///< Point where the search enters this polygon.
    float cost;    ///< Cost from the start.
    float total;   ///< Cost plus heuristic; the heap key.
    uint32_t pidx; ///< Low 30 bits: parent index + 1 (0 none); bit 30 open; bit 31 closed.
    dtPolygonRef id;
};

class dtNodePool
{
public:
    /// bucketCount must be a power of two; maxNodes at most 65535.
    dtNodePool(int maxNodes, int bucketCount);
    ~dtNodePool();
    dtNodePool(const dtNodePool&) = delete;
    dtNodePool& operator=(const dtNodePool&) = delete;

    void clear();
    /// The existing node of id or a new one; null when the pool is full.
    dtNode* getNode(dtPolygonRef id);
    /// The node of id, or null.
    dtNode* findNode(dtPolygonRef id) const;

    /// The parent-link index of a node: its position + 1, 0 for null.
    uint32_t getNodeIdx(const dtNode* node) const { return node ? (uint32_t)(node - m_Nodes) + 1 : 0; }
    /// The node of a parent-link index, null for 0.
    dtNode* getNodeAtIdx(uint32_t idx) const { return idx ? &m_Nodes[idx - 1] : nullptr; }

    int getMaxNodes() const { return m_MaxNodes; }
    int getNodeCount() const { return m_NodeCount; }
    int getHashSize() const { return m_HashSize; }
    /// The first node index of a hash bucket and the next index along its chain (0xFFFF ends a chain).
    unsigned short getFirst(int bucket) const { return m_First[bucket]; }
    unsigned short getNext(int i) const { return m_Next[i]; }

private:
    dtNode* m_Nodes;
    unsigned short* m_First;
    unsigned short* m_Next;
    int m_MaxNodes;
    int m_HashSize;
    int m_NodeCount;
};

/// The 64-bit mix hash of a reference (before masking to the bucket count).
uint64_t dtHashRef(dtPolygonRef a);

class dtNodeQueue
{
public:
    explicit dtNodeQueue(int capacity);
    ~dtNodeQueue();
    dtNodeQueue(const dtNodeQueue&) = delete;
    dtNodeQueue& operator=(const dtNodeQueue&) = delete;

    void clear() { m_Size = 0; }
    dtNode* top() const { return m_Heap[0]; }
    dtNode* pop()
    {
        dtNode* result = m_Heap[0];
        m_Size--;
        trickleDown(0, m_Heap[m_Size]);
        return result;
    }
    void push(dtNode* node)
    {
        m_Size++;
        bubbleUp(m_Size - 1, node);
    }
    /// Re-sorts a node whose total decreased.
    void modify(dtNode* node)
    {
        for (int i = 0; i < m_Size; ++i)
        {
            if (m_Heap[i] == node)
            {
                bubbleUp(i, node);
                return;
            }
        }
    }
    bool empty() const { return m_Size == 0; }
    int getCapacity() const { return m_Capacity; }
    int getSize() const { return m_Size; }
    /// Heap slot i (for tests of the order).
    dtNode* at(int i) const { return m_Heap[i]; }

private:
    void bubbleUp(int i, dtNode* node);
    void trickleDown(int i, dtNode* node);

    dtNode** m_Heap;
    int m_Capacity;
    int m_Size;
};
