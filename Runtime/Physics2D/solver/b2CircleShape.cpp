/*
 * Implements the shape operations of a circle in closed form, from m_p and m_radius. World-space
 * tests first carry m_p through the body transform; the mass stays in body coordinates.
 */
#include "Runtime/Physics2D/solver/b2CircleShape.h"

#include <new>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"

b2CircleShape::b2CircleShape()
{
    m_type = e_circle;
    m_radius = 0.0f;
    m_p.SetZero();
}

b2Shape* b2CircleShape::Clone(b2BlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(b2CircleShape));
    b2CircleShape* clone = new (mem) b2CircleShape;
    clone->m_type = m_type;
    clone->m_radius = m_radius;
    clone->m_p = m_p;
    return clone;
}

int32 b2CircleShape::GetChildCount() const
{
    return 1;
}

bool b2CircleShape::TestPoint(const b2Transform& transform, const b2Vec2& p) const
{
    b2Vec2 center = b2Mul(transform, m_p);
    b2Vec2 d = p - center;
    // Comparing squares avoids a root, and a point exactly on the rim counts as inside.
    return b2Dot(d, d) <= m_radius * m_radius;
}

bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                            int32 childIndex) const
{
    (void)childIndex;
    b2Vec2 position = transform.p + b2Mul(transform.q, m_p);
    b2Vec2 s = input.p1 - position;
    float b = b2Dot(s, s) - m_radius * m_radius;

    b2Vec2 r = input.p2 - input.p1;
    float c = b2Dot(s, r);
    float rr = b2Dot(r, r);
    // Quarter of the discriminant of |s + t * r| = radius; negative means the line misses. For
    // radius 1 at the origin and a ray from (-3, 0) to (3, 0), b = 8, c = -18, rr = 36 and sigma =
    // 36, so a = 12 and the fraction is 1/3, at (-1, 0).
    float sigma = c * c - rr * b;

    // The length check also keeps the division by rr away from zero.
    if (sigma < 0.0f || rr < b2_floatEpsilon)
        return false;

    // The nearer intersection; a ray starting inside gives a < 0 and misses.
    float a = -(c + b2Sqrt(sigma));
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * r;
        output->normal.Normalize();
        return true;
    }
    return false;
}

void b2CircleShape::ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32 childIndex) const
{
    (void)childIndex;
    b2Vec2 p = b2Mul(transform, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void b2CircleShape::ComputeMass(b2MassData* massData, float density) const
{
    float area = b2_pi * m_radius * m_radius;
    massData->mass = density * area;
    massData->center = m_p;
    // Inertia is about the body origin: the disc's own term plus the offset of its centre.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + b2Dot(m_p, m_p));
    massData->area = area;
}
