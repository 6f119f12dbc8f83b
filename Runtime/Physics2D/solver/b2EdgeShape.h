#pragma once

#include "Runtime/Physics2D/solver/b2Shape.h"

/// A line segment with a skin. Edges of a chain carry the neighbouring chain
/// vertices as ghost vertices, so that collisions can slide across the joints.
class b2EdgeShape : public b2Shape
{
public:
    b2EdgeShape();

    /// Sets the segment and drops both ghost flags (the ghost vertices stay as they were).
    void Set(const b2Vec2& v1, const b2Vec2& v2);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override;
    bool TestPoint(const b2Transform& transform, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32 childIndex) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2 m_vertex1, m_vertex2;
    b2Vec2 m_vertex0, m_vertex3;
    bool m_hasVertex0, m_hasVertex3;
};
