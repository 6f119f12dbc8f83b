/*
 * Answers closest-point, crossing, containment and overlap questions on raw float triples and
 * keeps no state between calls. The convex tests for a segment and for a point share one winding,
 * in which the interior gives edge.z * diff.x - edge.x * diff.z >= 0 for each edge. The per-edge
 * distances build on the 2D segment distance, and the polygon overlap test on two file-local
 * projection helpers.
 */
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"

#include <cfloat>
#include <cmath>

// Tests the corner, edge and interior regions in turn from six dot products and returns at the
// first match; the interior formula at the end relies on the others having been ruled out.
void dtClosestPtPointTriangle(float* closest, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3], bp[3], cp[3];
    dtVsub(ab, b, a);
    dtVsub(ac, c, a);
    dtVsub(ap, p, a);
    const float d1 = dtVdot(ab, ap);
    const float d2 = dtVdot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        dtVcopy(closest, a);
        return;
    }
    dtVsub(bp, p, b);
    const float d3 = dtVdot(ab, bp);
    const float d4 = dtVdot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        dtVcopy(closest, b);
        return;
    }
    // vc, vb and va are unscaled barycentric weights of c, b and a; a weight of zero or less puts
    // p on the outer side of the opposite edge.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        const float v = d1 / (d1 - d3);
        for (int i = 0; i < 3; ++i)
            closest[i] = a[i] + ab[i] * v;
        return;
    }
    dtVsub(cp, p, c);
    const float d5 = dtVdot(ab, cp);
    const float d6 = dtVdot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        dtVcopy(closest, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float w = d2 / (d2 - d6);
        for (int i = 0; i < 3; ++i)
            closest[i] = a[i] + ac[i] * w;
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        for (int i = 0; i < 3; ++i)
            closest[i] = b[i] + (c[i] - b[i]) * w;
        return;
    }
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    for (int i = 0; i < 3; ++i)
        closest[i] = a[i] + ab[i] * v + ac[i] * w;
}

// Clips the range 0 to 1 against each edge line: edges crossed inwards raise tmin, outward ones
// lower tmax. With the square (0,0), (0,1), (1,1), (1,0) in x/z, a segment from (-1,0.5) to
// (3,0.5) enters through edge 0 at 0.25 and leaves through edge 2 at 0.5. An edge index of -1
// means that end was not clipped.
bool dtIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin,
                              float& tmax, int& segMin, int& segMax)
{
    const float kEps = 1e-8f;
    tmin = 0.0f;
    tmax = 1.0f;
    segMin = -1;
    segMax = -1;
    float dir[3];
    dtVsub(dir, p1, p0);
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        float edge[3], diff[3];
        dtVsub(edge, &verts[i * 3], &verts[j * 3]);
        dtVsub(diff, p0, &verts[j * 3]);
        const float n = edge[2] * diff[0] - edge[0] * diff[2];
        const float d = dir[2] * edge[0] - dir[0] * edge[2];
        // A segment parallel to the edge does not cross it, so n alone decides: outside this edge
        // means outside the polygon, otherwise the edge sets no limit.
        if (std::fabs(d) < kEps)
        {
            if (n < 0.0f)
                return false;
            continue;
        }
        const float t = n / d;
        if (d < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                segMax = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

float dtDistancePtSegSqr2D(const float* pt, const float* p, const float* q, float& t)
{
    const float pqx = q[0] - p[0];
    const float pqz = q[2] - p[2];
    const float dx = pt[0] - p[0];
    const float dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    if (d == 0.0f)
    {
        t = 0.0f;
        return dx * dx + dz * dz;
    }
    // For p (0,0), q (4,0) and pt (6,3) the raw parameter 24 / 16 = 1.5 is clamped to 1, which
    // gives 4 + 9 = 13.
    t = dtClamp((pqx * dx + pqz * dz) / d, 0.0f, 1.0f);
    const float ex = pqx * t - dx;
    const float ez = pqz * t - dz;
    return ex * ex + ez * ez;
}

float dtDistancePtSegSqr(const float* pt, const float* p, const float* q, float& t)
{
    float pq[3], d[3];
    dtVsub(pq, q, p);
    dtVsub(d, pt, p);
    const float len = dtVdot(pq, pq);
    if (len == 0.0f)
    {
        t = 0.0f;
        return dtVdot(d, d);
    }
    t = dtClamp(dtVdot(pq, d) / len, 0.0f, 1.0f);
    float e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = pq[i] * t - d[i];
    return dtVdot(e, e);
}

bool dtClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h)
{
    const float ecx = c[0] - a[0], ecz = c[2] - a[2];
    const float ebx = b[0] - a[0], ebz = b[2] - a[2];
    const float epx = p[0] - a[0], epz = p[2] - a[2];
    const float dot00 = ecx * ecx + ecz * ecz;
    const float dot01 = ecx * ebx + ecz * ebz;
    const float dot02 = ecx * epx + ecz * epz;
    const float dot11 = ebx * ebx + ebz * ebz;
    const float dot12 = ebx * epx + ebz * epz;
    const float denom = dot00 * dot11 - dot01 * dot01;
    // No area on x/z, as in a vertical triangle, means no single height.
    if (denom == 0.0f)
        return false;
    // u weighs c and v weighs b, the rest falls to a: heights 1, 5 and 3 at a, b and c with u =
    // 0.25 and v = 0.5 give 1 + 0.5 + 2 = 3.5.
    const float u = (dot11 * dot02 - dot01 * dot12) / denom;
    const float v = (dot00 * dot12 - dot01 * dot02) / denom;
    const float kEps = 1e-4f;
    if (u >= -kEps && v >= -kEps && (u + v) <= 1.0f + kEps)
    {
        h = a[1] + (c[1] - a[1]) * u + (b[1] - a[1]) * v;
        return true;
    }
    return false;
}

bool dtPointInPolygon(const float* pt, const float* verts, int nverts)
{
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((pt[2] - vj[2]) * (vi[0] - vj[0]) > (pt[0] - vj[0]) * (vi[2] - vj[2]))
            return false;
    }
    return true;
}

bool dtDistancePtPolyEdgesSqr(const float* pt, const float* verts, int nverts, float* ed, float* et)
{
    bool inside = false;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // Using the same strict comparison for both ends makes two edges agree on the vertex they
        // share, and skips edges with equal z, so the division has a non-zero divisor.
        if (((vi[2] > pt[2]) != (vj[2] > pt[2])) &&
            (pt[0] < (vj[0] - vi[0]) * (pt[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        // Slot j describes the edge that starts at vertex j, with the parameter measured from
        // there; ed and et need nverts entries.
        ed[j] = dtDistancePtSegSqr2D(pt, vj, vi, et[j]);
    }
    return inside;
}

namespace
{
void ProjectPoly(const float* axis, const float* poly, int npoly, float& rmin, float& rmax)
{
    rmin = rmax = axis[0] * poly[0] + axis[2] * poly[2];
    for (int i = 1; i < npoly; ++i)
    {
        const float d = axis[0] * poly[i * 3] + axis[2] * poly[i * 3 + 2];
        rmin = dtMin(rmin, d);
        rmax = dtMax(rmax, d);
    }
}

bool SeparatedOnEdgesOf(const float* poly, int npoly, const float* polya, int npolya, const float* polyb, int npolyb)
{
    const float kEps = 1e-4f;
    for (int i = 0, j = npoly - 1; i < npoly; j = i++)
    {
        const float* va = &poly[j * 3];
        const float* vb = &poly[i * 3];
        // The perpendicular is not normalised, so projections grow with the edge length: on an
        // edge of length 2 the 0.0001 slack is 0.00005 in world distance.
        const float n[3] = { vb[2] - va[2], 0.0f, -(vb[0] - va[0]) };
        float amin, amax, bmin, bmax;
        ProjectPoly(n, polya, npolya, amin, amax);
        ProjectPoly(n, polyb, npolyb, bmin, bmax);
        // The slack makes polygons that merely share an edge count as separated.
        if (amin + kEps > bmax || amax - kEps < bmin)
            return true;
    }
    return false;
}
} // namespace

bool dtOverlapPolyPoly2D(const float* polya, int npolya, const float* polyb, int npolyb)
{
    if (SeparatedOnEdgesOf(polya, npolya, polya, npolya, polyb, npolyb))
        return false;
    return !SeparatedOnEdgesOf(polyb, npolyb, polya, npolya, polyb, npolyb);
}

unsigned char classifyPoint(const float* pt, const float* bmin, const float* bmax)
{
    static const unsigned char kSides[16] = { 255, 0, 2, 1, 4, 255, 3, 255, 6, 7, 255, 255, 5, 255, 255, 255 };
    int code = 0;
    // Upper bounds count as outside and lower bounds as inside. A point past bmax on both x and z
    // gets code 1 | 2 = 3, which the table turns into side 1.
    code |= (pt[0] >= bmax[0]) ? 1 : 0;
    code |= (pt[2] >= bmax[2]) ? 2 : 0;
    code |= (pt[0] < bmin[0]) ? 4 : 0;
    code |= (pt[2] < bmin[2]) ? 8 : 0;
    return kSides[code];
}

void CalculateOrientedBoxCorners(float* corners, const float* centre, const float* extents, const float* axisX,
                                 const float* axisY, const float* axisZ)
{
    // Corner k = 5 takes +x, -y and +z. The axes are used at their given length, so they must be
    // unit vectors for extents to be half sizes.
    for (int k = 0; k < 8; ++k)
    {
        const float sx = (k & 1) ? extents[0] : -extents[0];
        const float sy = (k & 2) ? extents[1] : -extents[1];
        const float sz = (k >= 4) ? extents[2] : -extents[2];
        for (int i = 0; i < 3; ++i)
            corners[k * 3 + i] = centre[i] + axisX[i] * sx + axisY[i] * sy + axisZ[i] * sz;
    }
}

float dtDistancePtAABB(const float* p, const float* bmin, const float* bmax)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float q = dtClamp(p[i], bmin[i], bmax[i]);
        sum += dtSqr(q - p[i]);
    }
    return std::sqrt(sum);
}

float dtVdist(const float* a, const float* b)
{
    return std::sqrt(dtVdistSqr(a, b));
}
