/*
 * Samples a box or capsule obstacle as points and turns them into a convex set of planes grown by
 * an agent's size. Both shape functions place their points relative to origin and pass them to
 * CalculateCarveHullFromPoints, which builds side planes from the outline seen from above and then
 * closes them with caps. The wire mesh goes the other way: it cuts a large square on each plane by
 * the remaining planes with SplitPolyByPlane. Nothing is kept between calls.
 */
#include "Runtime/AI/Carving/CarveHulls.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AI/Crowd/ObstacleShapes.h"

namespace
{
const float kCarveHullLargest = 3.4028235e38f;

Vector2f CarveHullUnitDirection(const Vector2f& from, const Vector2f& to)
{
    const Vector2f d = to - from;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length <= Vector2f::epsilon)
        return Vector2f(0.0f, 0.0f);
    return d / length;
}

Vector3f CarveHullNormalized(const Vector3f& v, const Vector3f& fallback, float limit)
{
    const float length = Magnitude(v);
    if (length <= limit)
        return fallback;
    return v / length;
}
} // namespace

bool CalculateBoxHull(dynamic_array<Plane>& hull, const NavMeshCarveData& data, const Vector3f& origin, float height,
                      float radius)
{
    const Vector3f c = data.m_Position - origin;
    const Vector3f& e = data.m_Extents;
    Vector3f corners[8];
    // The low three bits of k choose the signs: k = 5 (binary 101) is the corner at +x, -y, +z.
    for (int k = 0; k < 8; ++k)
    {
        const float sx = (k & 1) ? 1.0f : -1.0f;
        const float sy = (k & 2) ? 1.0f : -1.0f;
        const float sz = (k & 4) ? 1.0f : -1.0f;
        corners[k] = c + data.m_XAxis * (sx * e.x) + data.m_YAxis * (sy * e.y) + data.m_ZAxis * (sz * e.z);
    }
    return CalculateCarveHullFromPoints(hull, data, origin, height, radius, corners, 8);
}

bool CalculateCapsuleHull(dynamic_array<Plane>& hull, const NavMeshCarveData& data, const Vector3f& origin,
                          float height, float radius)
{
    const Vector3f c = data.m_Position - origin;
    float r, h;
    FitCapsuleToExtents(&r, &h, data.m_Extents.GetPtr());
    // The factor equals 1 / cos(22.5 degrees): an octagon with its corners at R has edges that
    // just touch the circle of radius r, so the eight samples do not cut into the round side.
    const float R = r * 1.0823922f;
    const float Rc = R * 0.70710677f;
    const float pi = 3.14159265358979323846f;
    Vector3f points[34];
    int n = 0;
    for (int k = 0; k < 8; ++k)
    {
        const float phi = 2.0f * ((float)k * 0.125f * pi);
        const Vector3f u = data.m_XAxis * std::cos(phi) + data.m_ZAxis * std::sin(phi);
        points[n++] = c + u * R - data.m_YAxis * h;
        points[n++] = c + u * R + data.m_YAxis * h;
        points[n++] = c + u * Rc - data.m_YAxis * (Rc + h);
        points[n++] = c + u * Rc + data.m_YAxis * (Rc + h);
    }
    points[n++] = c - data.m_YAxis * (R + h);
    points[n++] = c + data.m_YAxis * (R + h);
    return CalculateCarveHullFromPoints(hull, data, origin, height, radius, points, n);
}

bool CalculateCarveHullFromPoints(dynamic_array<Plane>& hull, const NavMeshCarveData& data, const Vector3f& origin,
                                  float height, float radius, const Vector3f* points, int count)
{
    hull.clear();
    if (count <= 0)
        return false;
    dynamic_array<Vector2f> projected(kMemTempAlloc);
    dynamic_array<Vector2f> outline(kMemTempAlloc);
    projected.resize_uninitialized((size_t)count);
    for (int i = 0; i < count; ++i)
        projected[i] = Vector2f(points[i].x, points[i].z);
    CalculateConvexHull(outline, projected);
    // Done before the offset so that near-straight corners add no planes of their own; with radius
    // 0.5, points closer than 0.05 to the segment between their neighbours go.
    SimplifyPolyline(outline, 0.1f * radius);

    // Push the outline out by the agent radius: a mitre at mild corners, two points at sharp turns.
    dynamic_array<Vector2f> offset(kMemTempAlloc);
    offset.reserve((size_t)count + 1);
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& prev = outline[i == 0 ? n - 1 : i - 1];
        const Vector2f& cur = outline[i];
        const Vector2f& next = outline[(i + 1) % n];
        const Vector2f d0 = CarveHullUnitDirection(prev, cur);
        const Vector2f d1 = CarveHullUnitDirection(cur, next);
        const float dot = d0.x * d1.x + d0.y * d1.y;
        // Turns up to a right angle take the mitre. The small slack keeps the corners of a
        // rectangle, where rounding can push dot just below 0, on this side.
        if (dot >= -0.0001f)
        {
            // m averages the outward normals of the two edges, and dividing by its squared length
            // puts the new point at radius from both. With d0 = (1, 0) and d1 = (0, -1), m = (0.5,
            // 0.5), m2 = 0.5, and the point moves by (1, 1) * radius.
            Vector2f m((-d0.y - d1.y) * 0.5f, (d0.x + d1.x) * 0.5f);
            const float m2 = m.x * m.x + m.y * m.y;
            if (m2 > 0.0f)
                m = m / m2;
            offset.push_back(cur + m * radius);
        }
        else
        {
            // t grows from about 0.25 at a right angle to 1 at a full reversal (dot = -0.5 gives
            // 0.625), so the sharper the corner, the further past it the outline is cut off.
            const float t = std::fabs(dot) * 0.75f + 0.25f;
            const Vector2f base = cur + d0 * (t * radius);
            offset.push_back(base + Vector2f(-d0.y, d0.x) * radius);
            offset.push_back(base + Vector2f(-d1.y, d1.x) * radius);
        }
    }
    if (offset.size() < 3)
        return false;

    const size_t e = offset.size();
    hull.reserve(e + 4);
    for (size_t i = 0; i < e; ++i)
    {
        const Vector2f& a = offset[i];
        const Vector2f& b = offset[(i + 1) % e];
        const float dx = b.x - a.x, dz = b.y - a.y;
        const float length = std::sqrt(dx * dx + dz * dz);
        Vector3f normal(0.0f, 0.0f, 0.0f);
        // Coinciding points keep the zero normal; such a plane measures 0 everywhere, which
        // SplitPolyByPlane takes as inside, so it cuts nothing.
        if (length > Vector3f::epsilon)
            normal = Vector3f(-dz / length, 0.0f, dx / length);
        hull.push_back(Plane(normal, -(normal.x * a.x + normal.z * a.y)));
    }

    // The up direction leans towards the axis across which the shape is widest.
    const Vector3f& ext = data.m_Extents;
    const float wx = std::max(ext.y, ext.z);
    const float wy = std::max(ext.x, ext.z);
    const float wz = std::max(ext.x, ext.y);
    // Multiplying by the axis's own y turns each term upwards, so the sum does not depend on which
    // way round an axis points.
    Vector3f v = data.m_XAxis * (wx * data.m_XAxis.y) + data.m_YAxis * (wy * data.m_YAxis.y) +
                 data.m_ZAxis * (wz * data.m_ZAxis.y);
    v = CarveHullNormalized(v, Vector3f(0.0f, 0.0f, 0.0f), Vector3f::epsilon);
    if (SqrMagnitude(v) <= Vector3f::epsilon * Vector3f::epsilon)
        v = Vector3f(0.0f, 1.0f, 0.0f);

    float lo = kCarveHullLargest, hi = -kCarveHullLargest;
    for (int i = 0; i < count; ++i)
    {
        const float d = Dot(v, points[i]);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // An agent standing below reaches up by height, so the lower cap drops by that much: with lo =
    // 1 and height = 2 it sits at -1 along v.
    hull.push_back(Plane(-v, lo - height));
    hull.push_back(Plane(v, -hi));
    // The limit is cos(10 degrees). The bounds are in world space, so origin is taken off to match
    // the other planes.
    if (std::fabs(v.y) <= 0.9848077f)
    {
        hull.push_back(Plane(Vector3f(0.0f, -1.0f, 0.0f), (data.m_Bounds.m_Min.y - origin.y) - height));
        hull.push_back(Plane(Vector3f(0.0f, 1.0f, 0.0f), -(data.m_Bounds.m_Max.y - origin.y)));
    }
    return true;
}

// out must be a different array from poly, as it is emptied before the points are read.
int SplitPolyByPlane(dynamic_array<Vector3f>& out, const dynamic_array<Vector3f>& poly, const Plane& plane)
{
    const size_t n = poly.size();
    if (n == 0)
        return 1;
    // Distances live in a fixed buffer of 32; longer polygons (many-plane footprints) use TempAlloc memory.
    float local[32];
    dynamic_array<float> heap(kMemTempAlloc);
    float* dist = local;
    if (n > 32)
    {
        heap.resize_uninitialized(n);
        dist = heap.data();
    }
    float lo = 0.0f, hi = 0.0f;
    for (size_t k = 0; k < n; ++k)
    {
        dist[k] = plane.GetDistanceToPoint(poly[k]);
        lo = k == 0 ? dist[k] : std::min(lo, dist[k]);
        hi = k == 0 ? dist[k] : std::max(hi, dist[k]);
    }
    // A polygon lying in the plane counts as inside. One that touches it from outside, with lo =
    // 0, goes on to the cut and may leave just one or two points in out.
    if (hi <= 0.0f)
        return -1;
    if (lo > 0.0f)
        return 1;
    out.clear();
    for (size_t k = 0, prev = n - 1; k < n; prev = k++)
    {
        const float dp = dist[prev], dc = dist[k];
        // Both branches measure t from the inside point, so an edge shared by two polygons is cut
        // at the same spot whichever way it is walked. With dp = 3 and dc = -1, t = 1 / 4: a
        // quarter of the way from poly[k] to poly[prev].
        if (dp > 0.0f && dc < 0.0f)
        {
            const float t = -dc / (dp - dc);
            out.push_back(poly[k] * (1.0f - t) + poly[prev] * t);
        }
        else if (dp < 0.0f && dc > 0.0f)
        {
            const float t = -dp / (dc - dp);
            out.push_back(poly[prev] * (1.0f - t) + poly[k] * t);
        }
        if (dc <= 0.0f)
            out.push_back(poly[k]);
    }
    return 0;
}

void SimplifyPolyline(dynamic_array<Vector2f>& poly, float tolerance)
{
    if (poly.size() < 3)
        return;
    const float tau = tolerance * tolerance;
    // After a removal i stays, because the next point has moved into its place. Removal can bring
    // the polyline down to two points, where the loop ends.
    for (size_t i = 0; i < poly.size() && poly.size() >= 3;)
    {
        const size_t n = poly.size();
        const Vector2f& prev = poly[i == 0 ? n - 1 : i - 1];
        const Vector2f& next = poly[(i + 1) % n];
        const Vector2f s = next - prev;
        const Vector2f q = poly[i] - prev;
        const float s2 = s.x * s.x + s.y * s.y;
        float d;
        if (s2 == 0.0f)
        {
            d = q.x * q.x + q.y * q.y;
        }
        else
        {
            float t = (q.x * s.x + q.y * s.y) / s2;
            t = std::min(std::max(t, 0.0f), 1.0f);
            const Vector2f r = prev + s * t - poly[i];
            d = r.x * r.x + r.y * r.y;
        }
        if (d < tau)
            poly.erase(poly.begin() + i);
        else
            ++i;
    }
}

void CalculateHullWireMesh(dynamic_array<Vector3f>& lines, const NavMeshCarveData& data, float height, float radius)
{
    dynamic_array<Plane> hull(kMemDynamicArray);
    hull.reserve(32);
    const Vector3f origin(0.0f, 0.0f, 0.0f);
    bool built = false;
    if (data.m_Shape == 1)
        built = CalculateBoxHull(hull, data, origin, height, radius);
    else if (data.m_Shape == 0)
        built = CalculateCapsuleHull(hull, data, origin, height, radius);
    if (!built)
        return;
    const float s = 4.0f * Magnitude(data.m_Bounds.m_Max - data.m_Bounds.m_Min);
    dynamic_array<Vector3f> face(kMemTempAlloc), cut(kMemTempAlloc);
    for (size_t i = 0; i < hull.size(); ++i)
    {
        const Vector3f& n = hull[i].normal;
        // The point of the plane nearest to the obstacle's position, used as the middle of the
        // square.
        const Vector3f q = data.m_Position - n * (Dot(n, data.m_Position) + hull[i].distance);
        Vector3f u, w;
        if (std::fabs(n.y) <= std::fabs(n.z))
        {
            u = CarveHullNormalized(Cross(n, Vector3f(0.0f, 0.0f, 1.0f)), Vector3f(1.0f, 0.0f, 0.0f), 1e-5f);
            w = CarveHullNormalized(Cross(u, n), Vector3f(0.0f, 0.0f, 1.0f), 1e-5f);
        }
        else
        {
            w = CarveHullNormalized(Cross(Vector3f(1.0f, 0.0f, 0.0f), n), Vector3f(0.0f, 0.0f, 1.0f), 1e-5f);
            u = CarveHullNormalized(Cross(n, w), Vector3f(1.0f, 0.0f, 0.0f), 1e-5f);
        }
        face.clear();
        face.push_back(q - u * s - w * s);
        face.push_back(q + u * s - w * s);
        face.push_back(q + u * s + w * s);
        face.push_back(q - u * s + w * s);
        for (size_t j = 0; j < hull.size(); ++j)
        {
            if (j == i)
                continue;
            const int result = SplitPolyByPlane(cut, face, hull[j]);
            if (result == 1)
            {
                face.clear();
                break;
            }
            if (result == 0)
                face = cut;
        }
        // An edge where two faces meet is appended by both.
        for (size_t k = 0; k < face.size(); ++k)
        {
            lines.push_back(face[k]);
            lines.push_back(face[(k + 1) % face.size()]);
        }
    }
}
