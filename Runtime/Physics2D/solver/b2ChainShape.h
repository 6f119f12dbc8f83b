#pragma once

#include "Runtime/Physics2D/solver/b2Shape.h"

class b2EdgeShape;

/// An open or closed chain of segments with a skin. Its children are its
/// m_count - 1 segments; each collides as an edge whose ghost vertices are the
/// neighbouring chain vertices. The vertex array comes from b2Alloc.
class b2ChainShape : public b2Shape
{
public:
    b2ChainShape();
    ~b2ChainShape() override;

    b2ChainShape(const b2ChainShape&) = delete;
    b2ChainShape& operator=(const b2ChainShape&) = delete;

    /// Frees the vertices.
    void Clear();

    /// A closed loop: the first point is repeated at the end and the
    /// neighbours close the loop. The chain must be empty.
    void CreateLoop(const b2Vec2* vertices, int32 count);
    /// An open chain. The chain must be empty.
    void CreateChain(const b2Vec2* vertices, int32 count);
    /// Sets the ghost vertex before the first vertex.
    void SetPrevVertex(const b2Vec2& prevVertex);
    /// Sets the ghost vertex after the last vertex.
    void SetNextVertex(const b2Vec2& nextVertex);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override;

    /// Segment index (0..m_count - 2) as an edge with its ghost vertices.
    void GetChildEdge(b2EdgeShape* edge, int32 index) const;

    bool TestPoint(const b2Transform& transform, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32 childIndex) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2* m_vertices;
    int32 m_count;
    b2Vec2 m_prevVertex, m_nextVertex;
    bool m_hasPrevVertex, m_hasNextVertex;
};
