/*
 * Turns proxies that were created, moved or touched into a sorted list of candidate pairs. Each
 * such proxy id lands in the move buffer; FindNewPairs queries the tree with its fat box, and the
 * tree calls back into QueryCallback, which appends to the pair buffer. m_queryProxyId carries the
 * current proxy from that loop to the callback. UpdatePairs runs this search and then walks the
 * pairs.
 */
#include "Runtime/Physics2D/solver/b2BroadPhase.h"

#include <algorithm>
#include <cstring>

namespace
{
// Doubles a b2Alloc buffer that is full, keeping its count entries.
template<typename T>
void GrowIfFull(T*& buffer, int32& capacity, int32 count)
{
    if (count < capacity)
        return;
    T* oldBuffer = buffer;
    // Doubling works because both buffers start at 16 entries, never at zero.
    capacity *= 2;
    buffer = (T*)b2Alloc(capacity * (int32)sizeof(T));
    memcpy(buffer, oldBuffer, count * sizeof(T));
    b2Free(oldBuffer);
}
}

b2BroadPhase::b2BroadPhase()
{
    m_proxyCount = 0;

    m_pairCapacity = 16;
    m_pairCount = 0;
    m_pairBuffer = (b2Pair*)b2Alloc(m_pairCapacity * (int32)sizeof(b2Pair));

    m_moveCapacity = 16;
    m_moveCount = 0;
    m_moveBuffer = (int32*)b2Alloc(m_moveCapacity * (int32)sizeof(int32));

    m_queryProxyId = e_nullProxy;
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int32 b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    int32 proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int32 proxyId)
{
    // The id leaves the move buffer before the tree releases it, or FindNewPairs would query with
    // a dead id.
    UnBufferMove(proxyId);
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    bool buffer = m_tree.MoveProxy(proxyId, aabb, displacement);
    if (buffer)
        BufferMove(proxyId);
}

void b2BroadPhase::TouchProxy(int32 proxyId)
{
    BufferMove(proxyId);
}

void b2BroadPhase::BufferMove(int32 proxyId)
{
    GrowIfFull(m_moveBuffer, m_moveCapacity, m_moveCount);

    m_moveBuffer[m_moveCount] = proxyId;
    ++m_moveCount;
}

void b2BroadPhase::UnBufferMove(int32 proxyId)
{
    for (int32 i = 0; i < m_moveCount; ++i)
    {
        // The scan goes on after a match because one proxy can be buffered several times.
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = e_nullProxy;
    }
}

bool b2BroadPhase::QueryCallback(int32 proxyId)
{
    // A proxy never pairs with itself.
    if (proxyId == m_queryProxyId)
        return true;

    GrowIfFull(m_pairBuffer, m_pairCapacity, m_pairCount);

    // Ordering the ids makes both discoveries of a pair equal: 3 finding 7 and 7 finding 3 both
    // store (3, 7).
    m_pairBuffer[m_pairCount].proxyIdA = b2Min(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = b2Max(proxyId, m_queryProxyId);
    ++m_pairCount;

    return true;
}

void b2BroadPhase::FindNewPairs()
{
    m_pairCount = 0;

    // Query the tree with the fat box of every buffered proxy.
    for (int32 i = 0; i < m_moveCount; ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == e_nullProxy)
            continue;

        const b2AABB& fatAABB = m_tree.GetFatAABB(m_queryProxyId);
        m_tree.Query(this, fatAABB);
    }

    m_moveCount = 0;

    // Sorting puts equal pairs side by side, which UpdatePairs needs to skip repeats.
    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount, [](const b2Pair& a, const b2Pair& b) {
        if (a.proxyIdA != b.proxyIdA)
            return a.proxyIdA < b.proxyIdA;
        return a.proxyIdB < b.proxyIdB;
    });
}
