#pragma once

#include "Runtime/Physics2D/solver/b2GrowableStack.h"
#include "Runtime/Physics2D/solver/b2Math.h"

/// A node of the dynamic tree, addressed by its index in the node array.
struct b2TreeNode
{
    bool IsLeaf() const { return child1 == b2_nullNode; }

    /// For a leaf the fat box of its proxy; for an internal node the union of its children's.
    b2AABB aabb;

    /// The client's proxy record (leaves only).
    void* userData;

    union
    {
        /// The parent, b2_nullNode for the root.
        int32 parent;
        /// The next free node, while the node is free.
        int32 next;
    };

    int32 child1;
    int32 child2;

    /// 0 for a leaf, 1 + the larger child height for an internal node, -1 when free.
    int32 height;
};

/// A bounding-volume tree of fattened proxy boxes, built by a perimeter
/// heuristic and kept balanced by single rotations. A proxy id is the index
/// of its leaf and stays valid until the proxy is destroyed.
class b2DynamicTree
{
public:
    b2DynamicTree();
    ~b2DynamicTree();

    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    /// A leaf for aabb grown by b2_aabbMargin; returns its id.
    int32 CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32 proxyId);

    /// Reinserts the proxy when aabb left its fat box, stretching the new fat
    /// box along the displacement; returns true when it did.
    bool MoveProxy(int32 proxyId, const b2AABB& aabb1, const b2Vec2& displacement);

    void* GetUserData(int32 proxyId) const
    {
        b2Assert(0 <= proxyId && proxyId < m_nodeCapacity);
        return m_nodes[proxyId].userData;
    }

    const b2AABB& GetFatAABB(int32 proxyId) const
    {
        b2Assert(0 <= proxyId && proxyId < m_nodeCapacity);
        return m_nodes[proxyId].aabb;
    }

    /// Calls callback->QueryCallback(id) for every leaf whose box overlaps aabb;
    /// a false result ends the query.
    template<typename T>
    void Query(T* callback, const b2AABB& aabb) const;

    /// Calls callback->RayCastCallback(input, id) for every leaf the ray may hit.
    /// A result of 0 ends the cast, a positive one clips the ray to it, a
    /// negative one leaves the ray unchanged.
    template<typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const;

    /// Consistency checks; they check nothing.
    void Validate() const;

    /// Height of the root; 0 for an empty tree.
    int32 GetHeight() const;
    /// The largest height difference of the children of any node; 0 for none.
    int32 GetMaxBalance() const;
    /// Sum of the perimeters of all nodes divided by the root's; 0 for an empty tree.
    float GetAreaRatio() const;

    /// Rebuilds the tree bottom up, pairing the closest boxes first.
    void RebuildBottomUp();

    /// Moves every box by -newOrigin.
    void ShiftOrigin(const b2Vec2& newOrigin);

    /// Height computed from the nodes: of the whole tree, or below nodeId.
    int32 ComputeHeight() const;
    int32 ComputeHeight(int32 nodeId) const;

    /// Read access to the nodes (for checks).
    int32 GetRoot() const { return m_root; }
    const b2TreeNode* GetNodes() const { return m_nodes; }
    int32 GetNodeCount() const { return m_nodeCount; }
    int32 GetNodeCapacity() const { return m_nodeCapacity; }

private:
    int32 AllocateNode();
    void FreeNode(int32 node);

    void InsertLeaf(int32 node);
    void RemoveLeaf(int32 node);

    int32 Balance(int32 index);
    int32 RotateUp(int32 iA, bool liftChild2);
    /// Balances and refits every node from index up to the root.
    void RefitFrom(int32 index);

    void ValidateStructure(int32 index) const;
    void ValidateMetrics(int32 index) const;

    int32 m_root;

    b2TreeNode* m_nodes;
    int32 m_nodeCount;
    int32 m_nodeCapacity;

    int32 m_freeList;
};

template<typename T>
inline void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    b2GrowableStack<int32, 256> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0)
    {
        int32 nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;

        const b2TreeNode* node = m_nodes + nodeId;
        if (b2TestOverlap(node->aabb, aabb))
        {
            if (node->IsLeaf())
            {
                bool proceed = callback->QueryCallback(nodeId);
                if (!proceed)
                    return;
            }
            else
            {
                stack.Push(node->child1);
                stack.Push(node->child2);
            }
        }
    }
}

template<typename T>
inline void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    b2Vec2 p1 = input.p1;
    b2Vec2 p2 = input.p2;
    b2Vec2 r = p2 - p1;
    r.Normalize();

    // v is perpendicular to the segment.
    b2Vec2 v = b2Cross(1.0f, r);
    b2Vec2 abs_v = b2Abs(v);

    float maxFraction = input.maxFraction;

    // The box of the segment as clipped so far.
    b2AABB segmentAABB;
    {
        b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }

    b2GrowableStack<int32, 256> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0)
    {
        int32 nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;

        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;

        // Separating axis of the segment's line: |dot(v, p1 - c)| > dot(|v|, h).
        b2Vec2 c = node->aabb.GetCenter();
        b2Vec2 h = node->aabb.GetExtents();
        float separation = b2Abs(b2Dot(v, p1 - c)) - b2Dot(abs_v, h);
        if (separation > 0.0f)
            continue;

        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;

            float value = callback->RayCastCallback(subInput, nodeId);

            if (value == 0.0f)
                return; // the client ended the ray cast

            if (value > 0.0f)
            {
                // Clip the segment to the new fraction.
                maxFraction = value;
                b2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
