/*
 * Implements a collision shape that is a single line segment, held in local coordinates and placed
 * by the transform passed to each call. It has no area, so no point tests as inside and its mass
 * is zero. Two optional neighbour vertices are stored with the segment, but neither the ray cast
 * nor the bounding box reads them.
 */
#include "Runtime/Physics2D/solver/b2EdgeShape.h"

#include <new>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"

b2EdgeShape::b2EdgeShape()
{
    m_type = e_edge;
    m_radius = b2_polygonRadius;
    m_vertex0.SetZero();
    m_vertex3.SetZero();
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

// Also drops both neighbour flags, so neighbours have to be set after this call, not before.
void b2EdgeShape::Set(const b2Vec2& v1, const b2Vec2& v2)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

b2Shape* b2EdgeShape::Clone(b2BlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(b2EdgeShape));
    b2EdgeShape* clone = new (mem) b2EdgeShape;
    *clone = *this;
    return clone;
}

int32 b2EdgeShape::GetChildCount() const
{
    return 1;
}

bool b2EdgeShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    (void)xf;
    (void)p;
    return false;
}

bool b2EdgeShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                          int32 childIndex) const
{
    (void)childIndex;

    // The ray in the edge's frame.
    b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    b2Vec2 d = p2 - p1;

    b2Vec2 v1 = m_vertex1;
    b2Vec2 v2 = m_vertex2;
    b2Vec2 e = v2 - v1;
    // Example with an identity transform: segment (0, 0) to (2, 0), ray (1, 1) to (1, -1). The
    // unit normal is (0, -1), the numerator 1 and the denominator 2, so t and s are both 0.5; the
    // positive numerator flips the reported normal to (0, 1).
    b2Vec2 normal(e.y, -e.x);
    normal.Normalize();

    // The ray's line parameter where it crosses the segment's line.
    float numerator = b2Dot(normal, v1 - p1);
    float denominator = b2Dot(normal, d);
    // Zero means the ray runs parallel to the segment; even a ray lying along it counts as a miss.
    if (denominator == 0.0f)
        return false;

    float t = numerator / denominator;
    if (t < 0.0f || input.maxFraction < t)
        return false;

    b2Vec2 q = p1 + t * d;

    // Where along the segment the crossing lies.
    float rr = b2Dot(e, e);
    if (rr == 0.0f)
        return false;
    float s = b2Dot(q - v1, e) / rr;
    if (s < 0.0f || 1.0f < s)
        return false;

    output->fraction = t;
    // The normal faces the side the ray comes from.
    if (numerator > 0.0f)
        output->normal = -b2Mul(xf.q, normal);
    else
        output->normal = b2Mul(xf.q, normal);
    return true;
}

void b2EdgeShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex) const
{
    (void)childIndex;
    b2Vec2 v1 = b2Mul(xf, m_vertex1);
    b2Vec2 v2 = b2Mul(xf, m_vertex2);
    b2Vec2 lower = b2Min(v1, v2);
    b2Vec2 upper = b2Max(v1, v2);
    b2Vec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void b2EdgeShape::ComputeMass(b2MassData* massData, float density) const
{
    (void)density;
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}
