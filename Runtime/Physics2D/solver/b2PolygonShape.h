#pragma once

#include "Runtime/Physics2D/solver/b2Shape.h"

/// A convex polygon of at most 8 vertices in counter-clockwise order, with its
/// outward edge normals and centroid stored. A fixed-size value that fits the
/// 160-byte block class.
class b2PolygonShape : public b2Shape
{
public:
    b2PolygonShape();

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override;

    /// Builds the convex hull of the first min(count, 8) points after welding
    /// points closer than half the linear tolerance. Degenerate input (fewer
    /// than 3 points, or a hull of fewer than 3) gives the 2x2 box at the origin.
    void Set(const b2Vec2* points, int32 count);

    /// A box of half sizes hx, hy centred on the origin.
    void SetAsBox(float hx, float hy);
    /// A box of half sizes hx, hy centred on center and turned by angle.
    void SetAsBox(float hx, float hy, const b2Vec2& center, float angle);

    bool TestPoint(const b2Transform& transform, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32 childIndex) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    /// True when the vertices are convex and counter-clockwise.
    bool Validate() const;

    b2Vec2 m_centroid;
    b2Vec2 m_vertices[b2_maxPolygonVertices];
    b2Vec2 m_normals[b2_maxPolygonVertices];
    int32 m_count;
};
