/*
 * Stores a convex polygon as matching arrays of vertices and outward edge normals, and answers
 * point, ray, bounds and mass queries from them. Set and the SetAsBox overloads fill the arrays,
 * and the queries rely on the counter-clockwise order and unit normals these leave behind. A newly
 * constructed polygon has no vertices, so one of them must run before the queries. World-space
 * input is first moved into the polygon's own frame for point and ray tests.
 */
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

#include <new>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"

// Adding fields or raising the vertex limit can break this bound, and the build then stops here.
static_assert(sizeof(b2PolygonShape) <= 160, "a polygon must fit the 160-byte block class");

b2PolygonShape::b2PolygonShape()
{
    m_type = e_polygon;
    m_radius = b2_polygonRadius;
    m_count = 0;
    m_centroid.SetZero();
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(b2PolygonShape));
    // Placement new makes a valid object before the assignment copies the fields. The memory
    // belongs to the allocator, so the clone must not be released with delete.
    b2PolygonShape* clone = new (mem) b2PolygonShape;
    *clone = *this;
    return clone;
}

int32 b2PolygonShape::GetChildCount() const
{
    // A polygon is a single piece, which is why the queries ignore childIndex.
    return 1;
}

void b2PolygonShape::SetAsBox(float hx, float hy)
{
    m_count = 4;
    // Counter-clockwise from the lower left; normal i belongs to the edge from vertex i to the
    // next. One negative half size would reverse this order.
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void b2PolygonShape::SetAsBox(float hx, float hy, const b2Vec2& center, float angle)
{
    SetAsBox(hx, hy);
    m_centroid = center;

    // Vertices are turned and moved, but normals are directions and are only turned.
    b2Transform xf;
    xf.p = center;
    xf.q.Set(angle);
    for (int32 i = 0; i < m_count; ++i)
    {
        m_vertices[i] = b2Mul(xf, m_vertices[i]);
        m_normals[i] = b2Mul(xf.q, m_normals[i]);
    }
}

namespace
{
// Centroid of a polygon by a triangle fan from the origin.
b2Vec2 ComputeCentroid(const b2Vec2* vs, int32 count)
{
    // Each triangle is the origin and one edge, so its centroid is (p2 + p3) / 3. Areas are
    // signed, so parts outside the polygon cancel when the origin is not inside. The total area
    // must not be zero.
    b2Vec2 c(0.0f, 0.0f);
    float area = 0.0f;
    const float inv3 = 1.0f / 3.0f;
    for (int32 i = 0; i < count; ++i)
    {
        b2Vec2 p2 = vs[i];
        b2Vec2 p3 = i + 1 < count ? vs[i + 1] : vs[0];
        float triangleArea = 0.5f * b2Cross(p2, p3);
        area += triangleArea;
        c += triangleArea * inv3 * (p2 + p3);
    }
    c *= 1.0f / area;
    return c;
}
}

void b2PolygonShape::Set(const b2Vec2* vertices, int32 count)
{
    if (count < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    // Points past the vertex limit are ignored, even if they would lie on the hull.
    int32 n = b2Min(count, b2_maxPolygonVertices);

    // Weld points that lie too close to a point already kept.
    b2Vec2 ps[b2_maxPolygonVertices];
    int32 tempCount = 0;
    const float weldDistance = 0.5f * b2_linearTolerance;
    for (int32 i = 0; i < n; ++i)
    {
        b2Vec2 v = vertices[i];
        bool unique = true;
        for (int32 j = 0; j < tempCount; ++j)
        {
            // Comparison is with kept points, so input order matters. On a line at 0, 0.8 and 1.6
            // weld distances, the second is dropped and the third stays, being 1.6 from the first.
            if (b2DistanceSquared(v, ps[j]) < weldDistance * weldDistance)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            ps[tempCount++] = v;
    }

    n = tempCount;
    if (n < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    // Gift wrapping from the rightmost point (lowest among equals).
    int32 i0 = 0;
    float x0 = ps[0].x;
    for (int32 i = 1; i < n; ++i)
    {
        float x = ps[i].x;
        // An extreme point is certain to be a hull corner, so the wrap can start there and end on
        // returning to it.
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }

    int32 hull[b2_maxPolygonVertices];
    int32 m = 0;
    int32 ih = i0;
    for (;;)
    {
        hull[m] = ih;

        int32 ie = 0;
        for (int32 j = 1; j < n; ++j)
        {
            // The candidate may not be the current corner itself, since the edge would have no
            // length; the next point replaces it.
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hull[m]];
            b2Vec2 v = ps[j] - ps[hull[m]];
            // A negative cross product puts point j clockwise of the candidate, and taking the
            // most clockwise one leaves the rest on the left. From (1, 0) with candidate (0, 1),
            // point (1, 1) gives -1 and replaces it.
            float c = b2Cross(r, v);
            if (c < 0.0f)
                ie = j;
            // Collinear: keep the farther point, so points inside an edge are skipped.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }

        ++m;
        ih = ie;
        if (ie == i0)
            break;
        // A wrap that visits every point without closing only happens for
        // non-finite input: treat it as degenerate rather than overrun.
        if (m == n)
        {
            SetAsBox(1.0f, 1.0f);
            return;
        }
    }

    // All points on one line: no area to build a polygon from.
    if (m < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    // The count is stored only once the hull is accepted; the fallbacks above set their own.
    m_count = m;
    for (int32 i = 0; i < m; ++i)
        m_vertices[i] = ps[hull[i]];

    for (int32 i = 0; i < m; ++i)
    {
        int32 i1 = i;
        int32 i2 = i + 1 < m ? i + 1 : 0;
        b2Vec2 edge = m_vertices[i2] - m_vertices[i1];
        // Crossing with 1 turns the edge a quarter turn clockwise, which points outward for this
        // winding: edge (2, 0) gives (0, -2), then (0, -1). Welding keeps the edges from having
        // zero length.
        m_normals[i] = b2Cross(edge, 1.0f);
        m_normals[i].Normalize();
    }

    m_centroid = ComputeCentroid(m_vertices, m);
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    b2Vec2 pLocal = b2MulT(xf.q, p - xf.p);
    for (int32 i = 0; i < m_count; ++i)
    {
        float dot = b2Dot(m_normals[i], pLocal - m_vertices[i]);
        // One edge with the point in front is enough to reject it. Points exactly on an edge count
        // as inside, and m_radius is not considered.
        if (dot > 0.0f)
            return false;
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                             int32 childIndex) const
{
    (void)childIndex;

    // The ray in the polygon's frame; the skin is ignored.
    b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    b2Vec2 d = p2 - p1;

    // The loop narrows the part of the ray inside all half spaces seen so far; index remembers the
    // edge that last raised lower.
    float lower = 0.0f, upper = input.maxFraction;
    int32 index = -1;

    for (int32 i = 0; i < m_count; ++i)
    {
        // p = p1 + a * d; dot(normal, p - v) = 0; dot(normal, p1 - v) + a * dot(normal, d) = 0
        float numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        float denominator = b2Dot(m_normals[i], d);

        // The ray runs parallel to this edge, so it misses if it starts outside and is not limited
        // by the edge otherwise.
        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
                return false;
        }
        else
        {
            // Multiplying by the negative denominator flips the comparison and avoids dividing for
            // edges that do not matter. For a box of half size 1 and a ray from (-3, 0) to (1, 0),
            // the left edge has numerator -2 and denominator -4, so lower becomes 0.5.
            if (denominator < 0.0f && numerator < lower * denominator)
            {
                // The ray enters this half space.
                lower = numerator / denominator;
                index = i;
            }
            else if (denominator > 0.0f && numerator < upper * denominator)
            {
                // The ray leaves this half space.
                upper = numerator / denominator;
            }
        }

        if (upper < lower)
            return false;
    }

    // A ray starting inside never raises lower above 0, so index stays -1 and no hit is reported.
    if (index >= 0)
    {
        output->fraction = lower;
        output->normal = b2Mul(xf.q, m_normals[index]);
        return true;
    }
    return false;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex) const
{
    (void)childIndex;
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int32 i = 1; i < m_count; ++i)
    {
        b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    // The bounds include the skin, unlike the point and ray tests.
    b2Vec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void b2PolygonShape::ComputeMass(b2MassData* massData, float density) const
{
    b2Vec2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;

    // Reference point inside the polygon keeps the sums well conditioned.
    b2Vec2 s(0.0f, 0.0f);
    for (int32 i = 0; i < m_count; ++i)
        s += m_vertices[i];
    s *= 1.0f / (float)m_count;

    const float k_inv3 = 1.0f / 3.0f;
    for (int32 i = 0; i < m_count; ++i)
    {
        b2Vec2 e1 = m_vertices[i] - s;
        b2Vec2 e2 = i + 1 < m_count ? m_vertices[i + 1] - s : m_vertices[0] - s;

        float D = b2Cross(e1, e2);
        float triangleArea = 0.5f * D;
        area += triangleArea;
        center += triangleArea * k_inv3 * (e1 + e2);

        float ex1 = e1.x, ey1 = e1.y;
        float ex2 = e2.x, ey2 = e2.y;
        float intx2 = ex1 * ex1 + ex2 * ex1 + ex2 * ex2;
        float inty2 = ey1 * ey1 + ey2 * ey1 + ey2 * ey2;
        // Second moment of the triangle about s. D is twice the signed area, so the factor D / 12
        // belongs to the whole triangle.
        I += (0.25f * k_inv3 * D) * (intx2 + inty2);
    }

    massData->mass = density * area;
    // The centre is still relative to s here; the inertia shift below needs this value as well as
    // the one with s added.
    center *= 1.0f / area;
    massData->center = center + s;
    // Inertia about the centre of mass, then about the shape origin.
    massData->I = density * I;
    massData->I += massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(center, center));
    massData->area = area;
}

bool b2PolygonShape::Validate() const
{
    for (int32 i = 0; i < m_count; ++i)
    {
        int32 i1 = i;
        int32 i2 = i < m_count - 1 ? i1 + 1 : 0;
        b2Vec2 p = m_vertices[i1];
        b2Vec2 e = m_vertices[i2] - p;
        for (int32 j = 0; j < m_count; ++j)
        {
            if (j == i1 || j == i2)
                continue;
            b2Vec2 v = m_vertices[j] - p;
            // Each other vertex must lie left of or on the edge's line, so collinear vertices
            // pass.
            if (b2Cross(e, v) < 0.0f)
                return false;
        }
    }
    return true;
}
