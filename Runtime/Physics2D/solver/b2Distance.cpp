/*
 * Finds the closest points of two convex shapes by moving a simplex of support points of B minus A
 * toward the origin. Set reduces a shape to vertices and a radius; b2Distance seeds a b2Simplex
 * from the cache, then alternates between Solve2 or Solve3, which cut the simplex down to the part
 * nearest the origin, and a support search along GetSearchDirection. The cache is written before
 * the radii are applied, so both it and the iteration deal with bare vertices. b2TestOverlap takes
 * the same path with an empty cache.
 */
#include "Runtime/Physics2D/solver/b2Distance.h"

#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

// Circle, polygon and edge proxies keep a pointer into the shape, so the shape must outlive the
// proxy. Only the chain case uses index and copies its vertices.
void b2DistanceProxy::Set(const b2Shape* shape, int32 index)
{
    switch (shape->GetType())
    {
        case b2Shape::e_circle:
        {
            const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
            m_vertices = &circle->m_p;
            m_count = 1;
            m_radius = circle->m_radius;
            break;
        }

        case b2Shape::e_polygon:
        {
            const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
            m_vertices = polygon->m_vertices;
            m_count = polygon->m_count;
            m_radius = polygon->m_radius;
            break;
        }

        case b2Shape::e_chain:
        {
            const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
            b2Assert(0 <= index && index < chain->m_count);

            m_buffer[0] = chain->m_vertices[index];
            // The last vertex pairs with the first: with m_count 4, index 3 gives vertices 3 and
            // 0.
            if (index + 1 < chain->m_count)
                m_buffer[1] = chain->m_vertices[index + 1];
            else
                m_buffer[1] = chain->m_vertices[0];

            m_vertices = m_buffer;
            m_count = 2;
            m_radius = chain->m_radius;
            break;
        }

        case b2Shape::e_edge:
        {
            const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
            // A count of 2 from this address needs the edge's second vertex to lie directly after
            // m_vertex1.
            m_vertices = &edge->m_vertex1;
            m_count = 2;
            m_radius = edge->m_radius;
            break;
        }

        default:
            break;
    }
}

void b2Simplex::ReadCache(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& transformA,
                          const b2DistanceProxy* proxyB, const b2Transform& transformB)
{
    b2Assert(cache->count <= 3);

    // Copy the cached vertices, placed by the current transforms.
    m_count = cache->count;
    // m_v1, m_v2 and m_v3 are walked as an array here, in WriteCache and in b2Distance, so they
    // must stay adjacent and in this order.
    b2SimplexVertex* vertices = &m_v1;
    for (int32 i = 0; i < m_count; ++i)
    {
        b2SimplexVertex* v = vertices + i;
        v->indexA = cache->indexA[i];
        v->indexB = cache->indexB[i];
        b2Vec2 wALocal = proxyA->GetVertex(v->indexA);
        b2Vec2 wBLocal = proxyB->GetVertex(v->indexB);
        v->wA = b2Mul(transformA, wALocal);
        v->wB = b2Mul(transformB, wBLocal);
        v->w = v->wB - v->wA;
        // The weight can start at zero: Solve2 and Solve3 set the weights of the vertices they
        // keep, and a lone vertex is used without its weight.
        v->a = 0.0f;
    }

    // Drop the cache when the shapes changed too much since it was written.
    if (m_count > 1)
    {
        float metric1 = cache->metric;
        float metric2 = GetMetric();
        // A cached length of 2 is kept while the new length is between 1 and 4. The triangle
        // metric is signed, so a clockwise or flat triangle falls below b2_floatEpsilon and is
        // dropped as well.
        if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < b2_floatEpsilon)
            m_count = 0;
    }

    // Reached with an empty cache or a dropped one. The loop in b2Distance needs at least one
    // vertex to start from.
    if (m_count == 0)
    {
        b2SimplexVertex* v = vertices + 0;
        v->indexA = 0;
        v->indexB = 0;
        b2Vec2 wALocal = proxyA->GetVertex(0);
        b2Vec2 wBLocal = proxyB->GetVertex(0);
        v->wA = b2Mul(transformA, wALocal);
        v->wB = b2Mul(transformB, wBLocal);
        v->w = v->wB - v->wA;
        v->a = 1.0f;
        m_count = 1;
    }
}

void b2Simplex::WriteCache(b2SimplexCache* cache) const
{
    cache->metric = GetMetric();
    // The narrowing casts need vertex indices that fit in 8 bits.
    cache->count = (uint16)m_count;
    const b2SimplexVertex* vertices = &m_v1;
    for (int32 i = 0; i < m_count; ++i)
    {
        cache->indexA[i] = (uint8)vertices[i].indexA;
        cache->indexB[i] = (uint8)vertices[i].indexB;
    }
}

// The result points from the simplex toward the origin and is not normalized. Three vertices are
// not handled, because b2Distance leaves its loop before asking for a direction in that case.
b2Vec2 b2Simplex::GetSearchDirection() const
{
    switch (m_count)
    {
        case 1:
            return -m_v1.w;

        case 2:
        {
            b2Vec2 e12 = m_v2.w - m_v1.w;
            // The sign tells on which side of the segment the origin lies, so vertex order does
            // not matter. For w1 = (1, -1) and w2 = (1, 1), e12 is (0, 2) and sgn is 2, which
            // gives (-2, 0), pointing at the origin.
            float sgn = b2Cross(e12, -m_v1.w);
            if (sgn > 0.0f)
                return b2Cross(1.0f, e12); // the origin is left of e12
            return b2Cross(e12, 1.0f);     // the origin is right of e12
        }

        default:
            b2Assert(false);
            return b2Vec2_zero;
    }
}

// Applies the same weights to the points on A and on B, so pB - pA is the simplex point nearest
// the origin. The weights must come from a preceding Solve2 or Solve3 when there is more than one
// vertex.
void b2Simplex::GetWitnessPoints(b2Vec2* pA, b2Vec2* pB) const
{
    switch (m_count)
    {
        case 1:
            *pA = m_v1.wA;
            *pB = m_v1.wB;
            break;

        case 2:
            *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
            *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
            break;

        // The origin is inside, so the weighted points of A and B coincide; copying one to the
        // other makes the distance exactly zero despite rounding.
        case 3:
            *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
            *pB = *pA;
            break;

        default:
            b2Assert(false);
            break;
    }
}

float b2Simplex::GetMetric() const
{
    switch (m_count)
    {
        case 2:
            return b2Distance(m_v1.w, m_v2.w);
        case 3:
            // This is twice the triangle's signed area: (0, 0), (1, 0), (0, 1) gives 1. ReadCache
            // compares ratios, so the factor has no effect there.
            return b2Cross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
        default:
            return 0.0f;
    }
}

// Projects the origin on the line through w1 and w2. For w1 = (-1, 1) and w2 = (3, 1), d12_2 is 4
// and d12_1 is 12, so the weights are 0.75 and 0.25 and the closest point is (0, 1). Coincident
// vertices give d12_2 = 0 and leave by the first branch, before the division.
void b2Simplex::Solve2()
{
    b2Vec2 w1 = m_v1.w;
    b2Vec2 w2 = m_v2.w;
    b2Vec2 e12 = w2 - w1;

    // Region of w1.
    float d12_2 = -b2Dot(w1, e12);
    if (d12_2 <= 0.0f)
    {
        m_v1.a = 1.0f;
        m_count = 1;
        return;
    }

    // Region of w2.
    float d12_1 = b2Dot(w2, e12);
    if (d12_1 <= 0.0f)
    {
        m_v2.a = 1.0f;
        m_count = 1;
        // Survivors must fill the leading slots, since b2Distance writes the next support point at
        // index m_count.
        m_v1 = m_v2;
        return;
    }

    // The segment's interior.
    float inv_d12 = 1.0f / (d12_1 + d12_2);
    m_v1.a = d12_1 * inv_d12;
    m_v2.a = d12_2 * inv_d12;
    m_count = 2;
}

void b2Simplex::Solve3()
{
    b2Vec2 w1 = m_v1.w;
    b2Vec2 w2 = m_v2.w;
    b2Vec2 w3 = m_v3.w;

    b2Vec2 e12 = w2 - w1;
    float d12_1 = b2Dot(w2, e12);
    float d12_2 = -b2Dot(w1, e12);

    b2Vec2 e13 = w3 - w1;
    float d13_1 = b2Dot(w3, e13);
    float d13_2 = -b2Dot(w1, e13);

    b2Vec2 e23 = w3 - w2;
    float d23_1 = b2Dot(w3, e23);
    float d23_2 = -b2Dot(w2, e23);

    // Multiplying by n123 cancels the winding, so the d123 values are positive for an origin
    // inside the triangle in either vertex order. A value at or below zero puts the origin on or
    // beyond the edge opposite that vertex.
    float n123 = b2Cross(e12, e13);
    float d123_1 = n123 * b2Cross(w2, w3);
    float d123_2 = n123 * b2Cross(w3, w1);
    float d123_3 = n123 * b2Cross(w1, w2);

    // Vertex w1.
    if (d12_2 <= 0.0f && d13_2 <= 0.0f)
    {
        m_v1.a = 1.0f;
        m_count = 1;
        return;
    }

    // Edge 12.
    if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
    {
        float inv_d12 = 1.0f / (d12_1 + d12_2);
        m_v1.a = d12_1 * inv_d12;
        m_v2.a = d12_2 * inv_d12;
        m_count = 2;
        return;
    }

    // Edge 13.
    if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
    {
        float inv_d13 = 1.0f / (d13_1 + d13_2);
        m_v1.a = d13_1 * inv_d13;
        m_v3.a = d13_2 * inv_d13;
        m_count = 2;
        // The third vertex moves into the second slot to keep the simplex contiguous.
        m_v2 = m_v3;
        return;
    }

    // Vertex w2.
    if (d12_1 <= 0.0f && d23_2 <= 0.0f)
    {
        m_v2.a = 1.0f;
        m_count = 1;
        m_v1 = m_v2;
        return;
    }

    // Vertex w3.
    if (d13_1 <= 0.0f && d23_1 <= 0.0f)
    {
        m_v3.a = 1.0f;
        m_count = 1;
        m_v1 = m_v3;
        return;
    }

    // Edge 23.
    if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
    {
        float inv_d23 = 1.0f / (d23_1 + d23_2);
        m_v2.a = d23_1 * inv_d23;
        m_v3.a = d23_2 * inv_d23;
        m_count = 2;
        // The edge is stored as w3, w2. The reversed order is harmless because GetSearchDirection
        // picks its side by sign.
        m_v1 = m_v3;
        return;
    }

    // The origin is inside the triangle.
    float inv_d123 = 1.0f / (d123_1 + d123_2 + d123_3);
    // For (-1, -1), (2, -1), (-1, 2), n123 is 9 and each d123 value is 27, so every weight is 1/3.
    m_v1.a = d123_1 * inv_d123;
    m_v2.a = d123_2 * inv_d123;
    m_v3.a = d123_3 * inv_d123;
    m_count = 3;
}

// The cache is input as well as output, so its count must be 0 on the first query for a pair of
// shapes.
void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input)
{
    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;

    b2Transform transformA = input->transformA;
    b2Transform transformB = input->transformB;

    b2Simplex simplex;
    simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);

    b2SimplexVertex* vertices = &simplex.m_v1;
    const int32 k_maxIters = 20;

    // The vertex index pairs of the last simplex, to detect a repeated support point.
    int32 saveA[3], saveB[3];
    int32 saveCount = 0;

    int32 iter = 0;
    while (iter < k_maxIters)
    {
        // Saved before solving, because the solve may drop or move vertices. A support point that
        // was only just dropped must still be recognized, or the loop could cycle.
        saveCount = simplex.m_count;
        for (int32 i = 0; i < saveCount; ++i)
        {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }

        switch (simplex.m_count)
        {
            case 1:
                break;
            case 2:
                simplex.Solve2();
                break;
            case 3:
                simplex.Solve3();
                break;
            default:
                b2Assert(false);
        }

        // The origin is inside the triangle: the shapes overlap.
        if (simplex.m_count == 3)
            break;

        b2Vec2 d = simplex.GetSearchDirection();

        // The origin lies on the simplex: the shapes overlap or touch.
        if (d.LengthSquared() < b2_floatEpsilon * b2_floatEpsilon)
            break;

        // A new support point of the Minkowski difference.
        b2SimplexVertex* vertex = vertices + simplex.m_count;
        // The farthest point of B - A along d is B's support along d minus A's support along -d.
        // Proxy vertices are in local space, so the direction is rotated into each shape's frame
        // first.
        vertex->indexA = proxyA->GetSupport(b2MulT(transformA.q, -d));
        vertex->wA = b2Mul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(b2MulT(transformB.q, d));
        vertex->wB = b2Mul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;

        ++iter;

        // A repeated support point means no further progress.
        bool duplicate = false;
        for (int32 i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            break;

        // The new vertex joins only after the duplicate test; a repeated one stays outside the
        // count and is ignored.
        ++simplex.m_count;
    }

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = b2Distance(output->pointA, output->pointB);
    output->iterations = iter;

    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        float rA = proxyA->m_radius;
        float rB = proxyB->m_radius;

        // With distance 5 and radii 1 and 0.5, the result is 3.5 and each point moves toward the
        // other by its own radius.
        if (output->distance > rA + rB && output->distance > b2_floatEpsilon)
        {
            // The shapes are apart: move the points onto the surfaces.
            output->distance -= rA + rB;
            b2Vec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            // The skins overlap: both points at the midpoint.
            b2Vec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            // Overlap is reported as zero, never as a negative depth.
            output->distance = 0.0f;
        }
    }
}

bool b2TestOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
                   const b2Transform& xfB)
{
    b2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;

    b2SimplexCache cache;
    cache.count = 0;

    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    // Overlapping radii give exactly zero; the small tolerance also counts shapes that barely fail
    // to touch.
    return output.distance < 10.0f * b2_floatEpsilon;
}
