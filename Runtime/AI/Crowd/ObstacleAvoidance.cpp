/*
 * Picks a velocity for one agent that steers around nearby obstacles while staying close to the
 * velocity it wants. A query is reset with the agent's position and size, filled with circles,
 * walls, capsules and boxes, then sampled; reset has to come first because the add methods use the
 * stored position, radius and height. Obstacles are flattened to the xz plane and most are grown
 * by the agent's radius, so the agent can be tested as a moving point. Sampling scores candidate
 * velocities by time to impact and by distance from the desired and current velocities, then
 * repeats around the best one with a smaller pattern.
 */
#include "Runtime/AI/Crowd/ObstacleAvoidance.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"

namespace
{
const float kPi = 3.14159265358979323846f;
const float kTouchDistSqr = 0.0025f; // within 0.05

inline float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

// Squared distance from point (x, z) to segment p-q, the parameter clamped to [0, 1].
float DistPtSegSqr(const float* pt, const float* p, const float* q, float* tOut)
{
    const float dx = q[0] - p[0], dz = q[1] - p[1];
    const float d = dx * dx + dz * dz;
    float t = 0.0f;
    if (d > 0.0f)
        t = dtClamp(((pt[0] - p[0]) * dx + (pt[1] - p[1]) * dz) / d, 0.0f, 1.0f);
    const float ex = p[0] + t * dx - pt[0], ez = p[1] + t * dz - pt[1];
    if (tOut)
        *tOut = t;
    return ex * ex + ez * ez;
}

// The ray pos + v t against segment p-q: t when it hits (t >= 0, on the segment), else FLT_MAX.
float RaySegment(const float* pos, const float* v, const float* p, const float* q)
{
    const float sx = q[0] - p[0], sz = q[1] - p[1];
    const float denom = v[0] * sz - v[1] * sx;
    if (fabsf(denom) < 1e-6f)
        return FLT_MAX;
    const float wx = p[0] - pos[0], wz = p[1] - pos[1];
    const float t = (wx * sz - wz * sx) / denom;
    const float s = (wx * v[1] - wz * v[0]) / denom;
    return (t >= 0.0f && s >= 0.0f && s <= 1.0f) ? t : FLT_MAX;
}

// The interval of t where the ray coordinate s + v t stays within [-extent, extent].
bool SlabInterval(float s, float v, float extent, float* lo, float* hi)
{
    if (fabsf(v) <= 1e-6f)
        return false;
    float a = -(extent + s) / v;
    float b = -(s - extent) / v;
    if (a > b)
    {
        const float t = a;
        a = b;
        b = t;
    }
    *lo = dtClamp(a, -FLT_MAX, FLT_MAX);
    *hi = dtClamp(b, -FLT_MAX, FLT_MAX);
    return true;
}
} // namespace

dtObstacleAvoidanceParams dtGetDefaultObstacleAvoidanceParams(int type)
{
    static const unsigned char kSampling[5][3] = { { 7, 3, 3 }, { 5, 2, 1 }, { 5, 2, 2 }, { 7, 2, 3 }, { 7, 3, 3 } };
    // An out-of-range type falls back to slot 0. The slots differ in sampling effort and share the
    // weights below: slot 0 scores at most (7 * 3 + 1) * 3 = 66 candidates, slot 1 at most 11.
    const int slot = type < 0 || type > 4 ? 0 : type;
    dtObstacleAvoidanceParams params;
    params.velocityBias = 0.7f;
    params.desiredVelocityWeight = 0.2f;
    params.currentVelocityWeight = 0.1f;
    params.impactTimeWeight = 2.0f;
    params.adaptiveDivs = kSampling[slot][0];
    params.adaptiveRings = kSampling[slot][1];
    params.adaptiveDepth = kSampling[slot][2];
    return params;
}

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery()
{
    void* mem = dtAlloc((int)sizeof(dtObstacleAvoidanceQuery));
    // The object is built in place in dtAlloc memory, so it must be released through
    // dtFreeObstacleAvoidanceQuery, which runs the destructor by hand, and not with delete.
    return mem ? new (mem) dtObstacleAvoidanceQuery : nullptr;
}

void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query)
{
    if (!query)
        return;
    query->~dtObstacleAvoidanceQuery();
    dtFree(query);
}

// The obstacle arrays are not filled here; the zero counts keep the loops from reading them.
dtObstacleAvoidanceQuery::dtObstacleAvoidanceQuery()
    : m_params(dtGetDefaultObstacleAvoidanceParams(0)), m_radius(0.0f), m_height(0.0f), m_horizonTime(0.0f),
      m_invHorizonTime(0.0f), m_invVmax(0.0f), m_ncircles(0), m_nsegments(0), m_nmovingSegments(0)
{
    m_pos[0] = m_pos[1] = m_pos[2] = 0.0f;
}

void dtObstacleAvoidanceQuery::reset(const float* pos, float radius, float height)
{
    // Setting the counts to zero is enough to drop the old obstacles, since later adds overwrite
    // the slots from the start.
    m_ncircles = m_nsegments = m_nmovingSegments = 0;
    dtVcopy(m_pos, pos);
    m_radius = radius;
    m_height = height;
}

void dtObstacleAvoidanceQuery::addCircle(const float* pos, float rad, float weight, const float* vel)
{
    // A full array drops the new obstacle silently, here and in the other add methods, so callers
    // should add the most important ones first.
    if (m_ncircles >= kMaxCircles)
        return;
    Circle& c = m_circles[m_ncircles++];
    c.p[0] = pos[0];
    c.p[1] = pos[2];
    c.vel[0] = vel[0];
    c.vel[1] = vel[2];
    // Growing the circle by the agent's radius reduces the agent to a point: an obstacle of 0.5
    // and an agent of 0.6 give 1.1.
    c.rad = rad + m_radius;
    c.weight = weight;
}

void dtObstacleAvoidanceQuery::addBoundarySegment(const float* p, const float* q)
{
    if (m_nsegments >= kMaxSegments)
        return;
    const float pos2[2] = { m_pos[0], m_pos[2] };
    const float p2[2] = { p[0], p[2] }, q2[2] = { q[0], q[2] };
    // The touch test comes before the side test so that an agent standing on the wall, or slightly
    // past it, still keeps it. Otherwise the order of p and q decides the side: for p = (0, 0) and
    // q = (1, 0) in xz, an agent at z = -1 keeps the wall and one at z = 1 ignores it.
    const bool touch = DistPtSegSqr(pos2, p2, q2, nullptr) < kTouchDistSqr;
    // A wall seen from behind does not stop the agent.
    if (!touch && (m_pos[0] - p[0]) * (q[2] - p[2]) - (m_pos[2] - p[2]) * (q[0] - p[0]) < 0.0f)
        return;
    Segment& s = m_segments[m_nsegments++];
    s.p[0] = p2[0];
    s.p[1] = p2[1];
    s.q[0] = q2[0];
    s.q[1] = q2[1];
    // processSample divides the hit time by this weight, so a wall hit at 1 counts as 2 and
    // presses less than an obstacle at the same time.
    s.weight = 0.5f;
    s.touch = touch;
}

// p and q are xz pairs, while vel has three components. Unlike addCircle, rad is stored as given,
// so the caller must already have included the agent's radius.
void dtObstacleAvoidanceQuery::addMovingSegment(const float* p, const float* q, const float* vel, float rad)
{
    if (m_nmovingSegments >= kMaxMovingSegments)
        return;
    MovingSegment& s = m_movingSegments[m_nmovingSegments++];
    s.p[0] = p[0];
    s.p[1] = p[1];
    s.q[0] = q[0];
    s.q[1] = q[1];
    s.vel[0] = vel[0];
    s.vel[1] = vel[2];
    // Placeholders until prepare derives them from p and q, which has to happen before
    // processSample reads them.
    s.centre[0] = s.centre[1] = 0.0f;
    s.dir[0] = s.dir[1] = 0.0f;
    s.halfLength = 0.0f;
    s.rad = rad;
    s.weight = 1.0f;
}

void dtObstacleAvoidanceQuery::addCapsule(const float* centre, const float* extents, const float* axis,
                                          const float* vel)
{
    float pts[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float r = 0.0f;
    // Cuts the capsule to the height span of the agent, from its feet to m_pos[1] + m_height, and
    // yields n points as xz pairs with a radius.
    int n = CalculateClippedCapsule(pts, &r, centre, extents, axis, m_pos[1], m_pos[1] + m_height);
    // An upright core cut to the span has both ends at one point seen from above: one circle.
    const float ex = pts[2] - pts[0], ez = pts[3] - pts[1];
    if (n == 2 && ex * ex + ez * ez < 1e-8f)
        n = 1;
    for (int i = 0; i < n; ++i)
    {
        const float p3[3] = { pts[i * 2], 0.0f, pts[i * 2 + 1] };
        addCircle(p3, r, 1.0f, vel);
    }
    if (n == 2)
        addMovingSegment(&pts[0], &pts[2], vel, r + m_radius);
}

void dtObstacleAvoidanceQuery::addBox(const float* centre, const float* extents, const float* axisX,
                                      const float* axisY, const float* axisZ, const float* vel)
{
    float corners[24];
    CalculateOrientedBoxCorners(corners, centre, extents, axisX, axisY, axisZ);
    float edges[32 * 4];
    float hull[32 * 2];
    const int n =
        CalculateExpandedClippedBoxConvexHull(edges, hull, corners, m_pos[1], m_pos[1] + m_height, m_radius);
    if (n == 0)
        return;
    const float pos2[2] = { m_pos[0], m_pos[2] };
    bool facing[32];
    for (int k = 0; k < n; ++k)
    {
        const float* a = &hull[k * 2];
        const float* b = &hull[((k + 1) % n) * 2];
        // An edge is kept when the agent is on its outer side or exactly on its line, or within
        // touching distance of the matching edge in edges. The edges turned away are left out, as
        // the agent would meet a facing one first.
        facing[k] = (b[1] - a[1]) * (m_pos[0] - a[0]) - (b[0] - a[0]) * (m_pos[2] - a[1]) <= 0.0f ||
                    DistPtSegSqr(pos2, &edges[k * 4], &edges[k * 4 + 2], nullptr) < kTouchDistSqr;
    }
    for (int i = 0; i < n; ++i)
    {
        // Edge k ends at corner i, and edge i starts there. A corner gets its circle when either
        // neighbour faces the agent, which closes the gap between two thickened edges; the modulo
        // makes corner 0 follow the last edge.
        const int k = (i + n - 1) % n;
        if (facing[k])
            addMovingSegment(&hull[k * 2], &hull[i * 2], vel, m_radius);
        if (facing[k] || facing[i])
        {
            const float p3[3] = { hull[i * 2], 0.0f, hull[i * 2 + 1] };
            addCircle(p3, 0.0f, 1.0f, vel); // radius: the agent's own
        }
    }
}

// Derives what processSample needs and must run after the last obstacle is added. It divides by
// horizon and vmax, so the caller has to rule out values near zero beforehand.
void dtObstacleAvoidanceQuery::prepare(float vmax, float horizon, const dtObstacleAvoidanceParams& params)
{
    for (int i = 0; i < m_nmovingSegments; ++i)
    {
        MovingSegment& s = m_movingSegments[i];
        s.centre[0] = (s.p[0] + s.q[0]) * 0.5f;
        s.centre[1] = (s.p[1] + s.q[1]) * 0.5f;
        const float dx = s.q[0] - s.p[0], dz = s.q[1] - s.p[1];
        const float len = sqrtf(dx * dx + dz * dz);
        // Too short to have a direction: a zero halfLength tells processSample to treat the
        // segment as a disc around its centre.
        if (len < 1e-6f)
        {
            s.dir[0] = s.dir[1] = 0.0f;
            s.halfLength = 0.0f;
        }
        else
        {
            s.dir[0] = dx / len;
            s.dir[1] = dz / len;
            s.halfLength = len * 0.5f;
        }
    }
    m_params = params;
    m_horizonTime = horizon;
    m_invHorizonTime = 1.0f / horizon;
    m_invVmax = 1.0f / vmax;
}

// Returns the penalty of candidate vc, lower being better. Vectors are xz pairs. It changes no
// member, so candidates can be scored in any order.
float dtObstacleAvoidanceQuery::processSample(const float* vc, const float* pos, const float* vel,
                                              const float* dvel) const
{
    // Starting from the horizon means later impacts are ignored, and a clear path scores as an
    // impact at the horizon.
    float tmin = m_horizonTime;

    for (int i = 0; i < m_ncircles; ++i)
    {
        const Circle& cir = m_circles[i];
        // Velocity relative to the obstacle, which can then be treated as standing still. Weight 1
        // subtracts the obstacle's velocity alone; weight 0.5 subtracts the mean of its velocity
        // and the agent's current one, sharing the avoidance between both.
        const float vab[2] = { vc[0] - (cir.weight * cir.vel[0] + (1.0f - cir.weight) * vel[0]),
                               vc[1] - (cir.weight * cir.vel[1] + (1.0f - cir.weight) * vel[1]) };
        // Solves a t^2 - 2 b t + c = 0 for entry and exit times. A relative speed below 0.01 is
        // skipped, which also keeps the division by a sound.
        const float a = Dot2(vab, vab);
        if (a < 0.0001f)
            continue;
        const float rel[2] = { cir.p[0] - pos[0], cir.p[1] - pos[1] };
        const float b = Dot2(vab, rel);
        const float c = Dot2(rel, rel) - cir.rad * cir.rad;
        const float disc = b * b - a * c;
        if (disc < 0.0f)
            continue;
        const float sq = sqrtf(disc);
        float t0 = (b - sq) / a;
        const float t1 = (b + sq) / a;
        // Already overlapping: the deeper, the sooner.
        if (t0 < 0.0f && t1 > 0.0f)
            t0 = -2.0f * t0 / t1;
        if (t0 >= 0.0f && t0 < tmin)
            tmin = t0;
    }

    for (int i = 0; i < m_nmovingSegments; ++i)
    {
        const MovingSegment& seg = m_movingSegments[i];
        const float vab[2] = { vc[0] - (seg.weight * seg.vel[0] + (1.0f - seg.weight) * vel[0]),
                               vc[1] - (seg.weight * seg.vel[1] + (1.0f - seg.weight) * vel[1]) };
        float t0 = -FLT_MAX, t1 = FLT_MAX;
        if (seg.halfLength >= 1e-6f)
        {
            // Here rel runs from the segment to the agent, as SlabInterval expects, opposite to
            // the circle tests. The segment is a rectangle of halfLength by rad in its own axes,
            // and the point is inside while both intervals overlap.
            const float rel[2] = { pos[0] - seg.centre[0], pos[1] - seg.centre[1] };
            const float normal[2] = { -seg.dir[1], seg.dir[0] };
            float lo, hi;
            bool any = false;
            if (SlabInterval(Dot2(rel, seg.dir), Dot2(vab, seg.dir), seg.halfLength, &lo, &hi))
            {
                t0 = dtMax(t0, lo);
                t1 = dtMin(t1, hi);
                any = true;
            }
            if (SlabInterval(Dot2(rel, normal), Dot2(vab, normal), seg.rad, &lo, &hi))
            {
                t0 = dtMax(t0, lo);
                t1 = dtMin(t1, hi);
                any = true;
            }
            // Without a bound on either axis there is no usable time; an empty overlap means the
            // path misses the rectangle.
            if (!any || t0 > t1)
                continue;
        }
        else
        {
            const float a = Dot2(vab, vab);
            if (a < 0.0001f)
                continue;
            const float rel[2] = { seg.centre[0] - pos[0], seg.centre[1] - pos[1] };
            const float b = Dot2(vab, rel);
            const float c = Dot2(rel, rel) - seg.rad * seg.rad;
            const float disc = b * b - a * c;
            if (disc < 0.0f)
                continue;
            const float sq = sqrtf(disc);
            t0 = (b - sq) / a;
            t1 = (b + sq) / a;
        }
        if (t1 > 0.0f && t0 < 0.0f)
            t0 = -2.0f * t0 / t1;
        float u = 0.0f;
        if (seg.halfLength >= 1e-6f)
        {
            const float hit[2] = { pos[0] + vab[0] * t0, pos[1] + vab[1] * t0 };
            DistPtSegSqr(hit, seg.p, seg.q, &u);
        }
        // A hit near the middle of the segment counts as sooner, down to half.
        t0 = t0 * ((1.0f - 2.0f * u) * (1.0f - 2.0f * u) * 0.5f + 0.5f);
        if (t0 >= 0.0f && t0 < tmin)
            tmin = t0;
    }

    for (int i = 0; i < m_nsegments; ++i)
    {
        const Segment& seg = m_segments[i];
        if (seg.touch)
        {
            // Touching: every candidate moving toward the wall is stopped at once.
            if (vc[0] * (seg.q[1] - seg.p[1]) - vc[1] * (seg.q[0] - seg.p[0]) <= 0.0f)
            {
                tmin = 0.0f;
                break;
            }
            continue;
        }
        // Walls do not move, so the candidate itself is used and not a relative velocity. A miss
        // stays huge after the division and leaves tmin alone.
        const float hit = RaySegment(pos, vc, seg.p, seg.q);
        tmin = dtMin(tmin, hit / seg.weight);
    }

    const float dvx = dvel[0] - vc[0], dvz = dvel[1] - vc[1];
    const float vx = vel[0] - vc[0], vz = vel[1] - vc[1];
    const float vpen = m_params.desiredVelocityWeight * sqrtf(dvx * dvx + dvz * dvz) * m_invVmax;
    const float vcpen = m_params.currentVelocityWeight * sqrtf(vx * vx + vz * vz) * m_invVmax;
    // The 0.1 keeps the penalty finite at tmin = 0. With a weight of 2, an immediate impact costs
    // 20, one at half the horizon about 3.3 and a clear path about 1.8.
    const float tpen = m_params.impactTimeWeight / (tmin * m_invHorizonTime + 0.1f);
    return vpen + vcpen + tpen;
}

// Returns the number of candidates scored, and writes the chosen velocity to nvel with y set to 0,
// except where dvel is copied whole.
int dtObstacleAvoidanceQuery::sampleVelocityAdaptive(const float* vel, const float* dvel, float vmax, float* nvel,
                                                     float horizon, const dtObstacleAvoidanceParams& params,
                                                     dtObstacleAvoidanceDebugData* debug)
{
    (void)debug;
    // With nothing to avoid the desired velocity passes through unchanged, without a limit to
    // vmax. Segments from addCapsule and addBox come with circles, so the circle count covers them
    // too.
    if (horizon < 1e-5f || (m_ncircles == 0 && m_nsegments == 0))
    {
        dtVcopy(nvel, dvel);
        return 0;
    }
    nvel[0] = nvel[1] = nvel[2] = 0.0f;
    if (vmax < 1e-5f)
        return 0;
    prepare(vmax, horizon, params);

    // The clamps keep the pattern within its array of 1 + 7 * 3 points. Depth is not clamped; at 0
    // no candidate is scored and the biased starting centre is returned.
    const int nd = dtClamp((int)params.adaptiveDivs, 1, 7);
    const int nr = dtClamp((int)params.adaptiveRings, 1, 3);
    const int depth = (int)params.adaptiveDepth;

    float pattern[(1 + 7 * 3) * 2];
    int npat = 0;
    pattern[npat * 2] = 0.0f;
    pattern[npat * 2 + 1] = 0.0f;
    ++npat;
    const float da = 2.0f * kPi / (float)nd;
    const float a0 = atan2f(dvel[2], dvel[0]);
    for (int j = 0; j < nr; ++j)
    {
        const float r = (float)(nr - j) / (float)nr;
        // Rings run from the outside in, at radii 1, 2/3 and 1/3 for three rings. Odd ones are
        // turned by half a step so that their points fall between those of their neighbours.
        float a = a0 + ((j & 1) ? 0.5f : 0.0f) * da;
        for (int i = 0; i < nd; ++i)
        {
            pattern[npat * 2] = cosf(a) * r;
            pattern[npat * 2 + 1] = sinf(a) * r;
            ++npat;
            a += da;
        }
    }

    const float pos2[2] = { m_pos[0], m_pos[2] };
    const float vel2[2] = { vel[0], vel[2] };
    const float dvel2[2] = { dvel[0], dvel[2] };
    // The side bias makes two agents meeting head-on both pass on the same hand.
    float centre[2] = { dvel[0] * params.velocityBias + 0.04f * dvel[2],
                        dvel[2] * params.velocityBias - 0.04f * dvel[0] };
    // With vmax = 2 and a bias of 0.7 the first radius is 0.6, so for an agent wanting full speed
    // the pattern reaches about vmax. The radius then halves on each pass: 0.6, 0.3, 0.15.
    float cr = vmax * (1.0f - params.velocityBias);
    const float vmaxSqr = (vmax + 0.001f) * (vmax + 0.001f);
    int ns = 0;
    for (int k = 0; k < depth; ++k)
    {
        float minPenalty = FLT_MAX;
        float best[2] = { 0.0f, 0.0f };
        for (int i = 0; i < npat; ++i)
        {
            float vcand[2];
            // The first candidate is the desired velocity itself, exempt from the speed limit. As
            // a later candidate must be strictly better, it wins ties in this pass.
            if (k == 0 && i == 0)
            {
                vcand[0] = dvel2[0];
                vcand[1] = dvel2[1];
            }
            else
            {
                vcand[0] = centre[0] + pattern[i * 2] * cr;
                vcand[1] = centre[1] + pattern[i * 2 + 1] * cr;
                if (vcand[0] * vcand[0] + vcand[1] * vcand[1] > vmaxSqr)
                    continue;
            }
            const float penalty = processSample(vcand, pos2, vel2, dvel2);
            ++ns;
            if (penalty < minPenalty)
            {
                minPenalty = penalty;
                best[0] = vcand[0];
                best[1] = vcand[1];
            }
        }
        // The next pass searches around this winner, and its pattern point 0 is the winner again,
        // so a finer pass can keep it.
        centre[0] = best[0];
        centre[1] = best[1];
        cr *= 0.5f;
    }
    nvel[0] = centre[0];
    nvel[1] = 0.0f;
    nvel[2] = centre[1];
    return ns;
}
