#pragma once

#include "Runtime/Physics2D/solver/b2Math.h"

class b2BlockAllocator;

/// Mass properties of a shape for a density.
struct b2MassData
{
    float mass = 0.0f;
    /// Centre of mass in shape coordinates.
    b2Vec2 center;
    /// Rotational inertia about the shape origin (not about the centre of mass).
    float I = 0.0f;
    /// Area of the shape; 0 for edges and chains.
    float area = 0.0f;
};

/// The geometry of a fixture. For a circle m_radius is its radius; for the other
/// kinds it is a skin around the geometry that the collision routines add.
class b2Shape
{
public:
    enum Type
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_typeCount = 4
    };

    virtual ~b2Shape() {}

    /// A copy of this shape in memory from allocator.
    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    /// Child pieces: the segments of a chain, 1 for the other kinds.
    virtual int32 GetChildCount() const = 0;
    /// True when p (world) lies inside the shape placed by xf.
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    /// Casts a ray at one child; false on a miss.
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                         int32 childIndex) const = 0;
    /// The box of one child placed by xf.
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex) const = 0;
    /// Mass, centre, inertia about the shape origin and area for a density.
    virtual void ComputeMass(b2MassData* massData, float density) const = 0;

    Type GetType() const { return m_type; }

    Type m_type;
    float m_radius;
};
