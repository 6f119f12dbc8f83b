/*
 * Declares the circle shape, whose whole geometry is a centre and the inherited radius, so a clone
 * needs no further storage.
 */
#pragma once

#include "Runtime/Physics2D/solver/b2Shape.h"

/// A solid circle of radius m_radius around m_p.
class b2CircleShape : public b2Shape
{
public:
    // Starts as a point at the body origin; the radius and centre are set afterwards.
    b2CircleShape();

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override;
    bool TestPoint(const b2Transform& transform, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32 childIndex) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    /// Centre in body coordinates.
    b2Vec2 m_p;
};
