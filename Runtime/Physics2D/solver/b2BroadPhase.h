#pragma once

#include "Runtime/Physics2D/solver/b2DynamicTree.h"

/// A candidate pair of proxies, proxyIdA < proxyIdB.
struct b2Pair
{
    int32 proxyIdA;
    int32 proxyIdB;
};

/// Finds the pairs of proxies whose fat boxes overlap. Proxies that were
/// created, moved out of their fat box or touched since the last update are
/// buffered, and only they are searched for new pairs.
class b2BroadPhase
{
public:
    enum
    {
        e_nullProxy = -1
    };

    b2BroadPhase();
    ~b2BroadPhase();

    b2BroadPhase(const b2BroadPhase&) = delete;
    b2BroadPhase& operator=(const b2BroadPhase&) = delete;

    /// A proxy with a fat box around aabb; its pairs are looked for at the next update.
    int32 CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32 proxyId);
    /// Buffers the proxy only when it left its fat box.
    void MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    /// Buffers the proxy so that its pairs are looked for again.
    void TouchProxy(int32 proxyId);

    const b2AABB& GetFatAABB(int32 proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32 proxyId) const { return m_tree.GetUserData(proxyId); }

    /// True when the fat boxes of the two proxies overlap.
    bool TestOverlap(int32 proxyIdA, int32 proxyIdB) const
    {
        const b2AABB& aabbA = m_tree.GetFatAABB(proxyIdA);
        const b2AABB& aabbB = m_tree.GetFatAABB(proxyIdB);
        return b2TestOverlap(aabbA, aabbB);
    }

    int32 GetProxyCount() const { return m_proxyCount; }

    /// Calls callback->AddPair(userDataA, userDataB) once per distinct new pair,
    /// the lower proxy id's user data first.
    template<typename T>
    void UpdatePairs(T* callback);

    template<typename T>
    void Query(T* callback, const b2AABB& aabb) const
    {
        m_tree.Query(callback, aabb);
    }

    template<typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const
    {
        m_tree.RayCast(callback, input);
    }

    int32 GetTreeHeight() const { return m_tree.GetHeight(); }
    int32 GetTreeBalance() const { return m_tree.GetMaxBalance(); }
    float GetTreeQuality() const { return m_tree.GetAreaRatio(); }

    void ShiftOrigin(const b2Vec2& newOrigin) { m_tree.ShiftOrigin(newOrigin); }

    /// The tree query callback of UpdatePairs: records a pair with the proxy being queried.
    bool QueryCallback(int32 proxyId);

    /// The tree (for checks).
    const b2DynamicTree& GetTree() const { return m_tree; }

private:
    void BufferMove(int32 proxyId);
    void UnBufferMove(int32 proxyId);
    /// Fills the pair buffer from the move buffer, sorted and ready to walk.
    void FindNewPairs();

    b2DynamicTree m_tree;

    int32 m_proxyCount;

    int32* m_moveBuffer;
    int32 m_moveCapacity;
    int32 m_moveCount;

    b2Pair* m_pairBuffer;
    int32 m_pairCapacity;
    int32 m_pairCount;

    int32 m_queryProxyId;
};

template<typename T>
void b2BroadPhase::UpdatePairs(T* callback)
{
    FindNewPairs();

    // Report each distinct pair once.
    int32 i = 0;
    while (i < m_pairCount)
    {
        const b2Pair* primaryPair = m_pairBuffer + i;
        void* userDataA = m_tree.GetUserData(primaryPair->proxyIdA);
        void* userDataB = m_tree.GetUserData(primaryPair->proxyIdB);

        callback->AddPair(userDataA, userDataB);
        ++i;

        while (i < m_pairCount)
        {
            const b2Pair* pair = m_pairBuffer + i;
            if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB)
                break;
            ++i;
        }
    }
}
