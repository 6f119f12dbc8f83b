/*
 * Turns the opaque pixels of an image into simplified outlines and a triangle mesh. MakeShape
 * builds two equal masks of lattice points; contour walks a loop in m_work, erases it and takes
 * its sign from m_reference, so holes surface once the loop around them is consumed. Each loop
 * becomes a path, which is fitted on construction and loses more vertices in simplify. Decompose,
 * FindBounds and TriangleCount read the paths that MakeShape added. Outer loops and holes wind in
 * opposite directions, which the offsets, corner costs and tessellation rely on.
 */
#include "Runtime/Geometry/SpriteMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <vector>

#include "Platform/libtess2/tesselator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"

static_assert(sizeof(SpriteMeshGenerator::vertex) == 32, "the tessellator reads vertices with a 32-byte stride");

namespace
{
const float kFloatMax = 3.4028235e38f;
const float kFloatMinNormal = 1.1754944e-38f;

/// Neighbour steps by direction code.
const int kStep[8][2] = { { -1, 0 }, { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 } };
/// Direction code of a step, indexed by a - b with a = 1, 4, 7 for a negative,
/// zero, positive x and b = -1, 0, 1 for a negative, zero, positive y.
const int kSignCode[9] = { 7, 0, 1, 6, -1, 2, 5, 4, 3 };
/// Start code of the neighbour search for a backward step (its code plus one).
const int kStartCode[9] = { 0, 1, 2, 7, -1, 3, 6, 5, 4 };

// Packs the signs of a step into 0 to 8. The step (1, 0) gives 7 - 0 = 7, where kSignCode holds 4,
// the entry { 1, 0 } of kStep. A zero step gives 4, where both tables hold -1.
int SignIndex(float dx, float dy)
{
    const int a = dx < 0.0f ? 1 : (dx > 0.0f ? 7 : 4);
    const int b = dy < 0.0f ? -1 : (dy > 0.0f ? 1 : 0);
    return a - b;
}

/// The direction code of a step, -1 for a zero step.
int StepCode(const Vector2f& step)
{
    return kSignCode[SignIndex(step.x, step.y)];
}

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

/// Float bit patterns in an order where neighbouring floats differ by one.
int32_t OrderedBits(float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    // Negative floats are mirrored below zero: -0.0 (0x80000000) becomes 0 like +0.0, and
    // 0x80000001 becomes -1, one step below.
    return bits < 0 ? (int32_t)(0x80000000u - (uint32_t)bits) : bits;
}

bool WithinUlps(float a, float b, int32_t ulps)
{
    const int64_t difference = (int64_t)OrderedBits(a) - (int64_t)OrderedBits(b);
    return difference <= ulps && difference >= -ulps;
}

/// Twice the signed area swept by the corner u, v, w.
float SweptArea(const Vector2f& u, const Vector2f& v, const Vector2f& w)
{
    return (u.y - v.y) * (w.x - v.x) - (v.y - w.y) * (v.x - u.x);
}

float DistanceToSegment(const Vector2f& point, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const Vector2f ap = point - a;
    const float along = Dot(ap, ab);
    // Also catches a segment of zero length, where along is 0, so the division by length2 never
    // meets a zero.
    if (along <= 0.0f)
        return Magnitude(ap);
    const float length2 = Dot(ab, ab);
    if (along >= length2)
        return Magnitude(point - b);
    return Magnitude(point - (a + ab * (along / length2)));
}

float RoundToPixel(float value)
{
    return std::floor(value + 0.5f);
}
}

// ---------------------------------------------------------------------------
// Masks

SpriteMeshGenerator::mask::mask(const ColorRGBA32* image, int width, int height, unsigned char alphaTolerance,
                                unsigned int extrude)
    : w(0), h(0), m()
{
    if (image == nullptr || width <= 0 || height <= 0)
        return;
    dynamic_bitset pixels((size_t)width * height, kMemDefault);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image[(size_t)y * width + x].a > alphaTolerance)
                pixels.set((size_t)y * width + x);
    if (extrude > 0)
        dilate(pixels, width, height, extrude);

    // The mask holds pixel corners, not pixels, so it is one wider and higher than the image. One
    // opaque pixel sets 2 x 2 points, and the outline through them has the area 1.
    w = width + 1;
    h = height + 1;
    m.resize((size_t)w * h);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (!pixels.test((size_t)y * width + x))
                continue;
            m.set((size_t)y * w + x);
            m.set((size_t)y * w + x + 1);
            m.set((size_t)(y + 1) * w + x);
            m.set((size_t)(y + 1) * w + x + 1);
        }
    }
}

void SpriteMeshGenerator::mask::mdist(const dynamic_bitset& pixels, int width, int height, std::vector<int>& d)
{
    // City-block distances to the nearest set pixel in two sweeps: the first carries them from
    // smaller x and y, the second from larger. A row of 5 with only x = 2 set gives 2 1 0 1 2.
    d.assign((size_t)width * height, 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const size_t i = (size_t)y * width + x;
            if (pixels.test(i))
            {
                d[i] = 0;
                continue;
            }
            d[i] = width + height;
            if (y > 0)
                d[i] = std::min(d[i], d[i - width] + 1);
            if (x > 0)
                d[i] = std::min(d[i], d[i - 1] + 1);
        }
    }
    for (int y = height - 1; y >= 0; --y)
    {
        for (int x = width - 1; x >= 0; --x)
        {
            const size_t i = (size_t)y * width + x;
            if (y + 1 < height)
                d[i] = std::min(d[i], d[i + width] + 1);
            if (x + 1 < width)
                d[i] = std::min(d[i], d[i + 1] + 1);
        }
    }
}

// With nothing set it stops early: the distances would then be the filler width + height, and a
// large extrude would fill the whole image.
bool SpriteMeshGenerator::mask::dilate(dynamic_bitset& pixels, int width, int height, unsigned int extrude)
{
    if (width <= 0 || height <= 0 || !pixels.any())
        return false;
    std::vector<int> distances;
    mdist(pixels, width, height, distances);
    for (size_t i = 0; i < distances.size(); ++i)
        if ((unsigned int)distances[i] <= extrude)
            pixels.set(i);
    return true;
}

// ---------------------------------------------------------------------------
// Tracing

bool SpriteMeshGenerator::trace(const Vector2f& previous, const Vector2f& current, Vector2f& next) const
{
    next = Vector2f(-1.0f, -1.0f);
    // Looks up the step back to the previous point. The search starts one code after it, so the
    // eight probes turn about current and reach the previous point last: the walk keeps to the rim
    // and can still turn back out of a spur one point wide.
    const int start = kStartCode[SignIndex(previous.x - current.x, previous.y - current.y)];
    if (start < 0)
        return false;
    const int cx = (int)current.x;
    const int cy = (int)current.y;
    for (int k = 0; k < 8; ++k)
    {
        const int code = (start + k) % 8;
        const int x = cx + kStep[code][0];
        const int y = cy + kStep[code][1];
        if (m_work.test(x, y))
        {
            next = Vector2f((float)x, (float)y);
            return true;
        }
    }
    return false;
}

// Flips the points enclosed by a traced loop, then clears the loop itself. Each row the loop
// crosses flips the span from column x0 to the crossing, so outside points are flipped an even
// number of times. Solid interiors become clear and hole points become set, which lets contour
// trace the hole next.
void SpriteMeshGenerator::invmask(const std::vector<vertex>& v)
{
    const int n = (int)v.size();
    if (n == 0)
        return;
    const int x0 = (int)v[0].p.x;
    auto toggleSpan = [&](float runX, float runY) {
        const int row = (int)runY;
        const int from = std::min(x0, (int)runX);
        const int to = std::max(x0, (int)runX);
        if (row < 0 || row >= m_work.h)
            return;
        for (int x = std::max(from, 0); x < to && x < m_work.w; ++x)
            m_work.m.flip((size_t)row * m_work.w + x);
    };

    float prevY = v[n - 1].p.y;
    int i = 0;
    while (i < n)
    {
        float runX = v[i].p.x;
        const float runY = v[i].p.y;
        int j = i + 1;
        for (; j < n && v[j].p.y == runY; ++j)
        {
            // Vertices in one row act as a single crossing, placed at the rightmost x when entered
            // from a smaller y and at the leftmost when entered from a larger one.
            if ((v[j].p.x > runX && prevY < runY) || (v[j].p.x < runX && runY < prevY))
                runX = v[j].p.x;
        }
        toggleSpan(runX, runY);
        // A run left towards the row it came from is a turning point, so the second flip undoes
        // the first. In a 4 x 4 block of points, rows 0 and 3 cancel and rows 1 and 2 flip x = 0
        // to 2.
        if (j < n && runY != prevY && v[j].p.y == prevY)
            toggleSpan(runX, runY);
        prevY = runY;
        i = j;
    }
    for (const vertex& point : v)
    {
        const int x = (int)point.p.x;
        const int y = (int)point.p.y;
        if (x >= 0 && y >= 0 && x < m_work.w && y < m_work.h)
            m_work.m.reset((size_t)y * m_work.w + x);
    }
}

bool SpriteMeshGenerator::contour(std::vector<vertex>& vertices, int& sign, float& area)
{
    for (;;)
    {
        vertices.clear();
        const size_t first = m_work.m.find_first();
        if (first >= m_work.m.size() || m_work.w <= 0)
            return false;
        const Vector2f start((float)(first % m_work.w), (float)(first / m_work.w));
        // A point that m_reference lacks was set by the flips in invmask, so the loop there bounds
        // a hole.
        sign = m_reference.test((int)start.x, (int)start.y) ? '+' : '-';
        area = 0.0f;

        // The first set index is the leftmost point of the first occupied row, so nothing is set
        // to its left or in the row before, and the walk can start as if it came from the left.
        Vector2f previous(start.x - 1.0f, start.y);
        Vector2f current = start;
        // A closed outline visits each lattice point at most a few times; the
        // bound only guards against a walk that never returns.
        const size_t limit = m_work.m.size() * 4 + 8;
        for (size_t steps = 0; steps < limit; ++steps)
        {
            vertices.push_back(vertex(current));
            Vector2f next;
            if (!trace(previous, current, next))
                break;
            area += (current.x * next.y - current.y * next.x) * 0.5f;
            if (next == start)
                break;
            previous = current;
            current = next;
        }
        // Done before the area test, so that a loop too small to keep is erased and not found
        // again.
        invmask(vertices);
        // One pixel has the area 1 and is dropped; a block of 2 x 2 pixels has the area 4 and
        // stays.
        if (std::fabs(area) < 4.0f)
            continue;
        if ((area < 0.0f && sign == '+') || (area > 0.0f && sign == '-'))
            std::reverse(vertices.begin(), vertices.end());
        area = std::fabs(area);
        return true;
    }
}

// ---------------------------------------------------------------------------
// Paths

SpriteMeshGenerator::path::path(const std::vector<vertex>& vertices, int width, int height, int sign, float area,
                                float tolerance)
    : m_path(vertices), m_w(width), m_h(height), m_sign(sign), m_area(area),
      m_minX(0.0f), m_minY(0.0f), m_maxX(0.0f), m_maxY(0.0f)
{
    // The order matters: opt replaces m_path with the fitted, offset outline, bbox measures that
    // one, and m_opt keeps it as the state simplify restores on each call.
    opt(tolerance);
    bbox();
    m_opt = m_path;
}

void SpriteMeshGenerator::path::bbox()
{
    float minX = kFloatMax, minY = kFloatMax, maxX = kFloatMinNormal, maxY = kFloatMinNormal;
    for (const vertex& v : m_path)
    {
        minX = std::min(minX, v.p.x);
        minY = std::min(minY, v.p.y);
        maxX = std::max(maxX, v.p.x);
        maxY = std::max(maxY, v.p.y);
    }
    // Clamped to the size of the path. simplify does not measure again, so clip and FindBounds use
    // the box taken here, before simplify drops any vertices.
    m_minX = minX < 0.0f ? 0.0f : std::min((float)m_w, minX);
    m_minY = minY < 0.0f ? 0.0f : std::min((float)m_h, minY);
    m_maxX = maxX < 0.0f ? 0.0f : std::min((float)m_w, maxX);
    m_maxY = maxY < 0.0f ? 0.0f : std::min((float)m_h, maxY);
}

void SpriteMeshGenerator::path::SetSizeUnOptimized(int width, int height)
{
    m_w = width;
    m_h = height;
    bbox();
}

bool SpriteMeshGenerator::path::opt(float tolerance)
{
    const int n = size();
    if (n < 3)
        return false;

    // Corners: where the outline leaves a run of steps in one general direction.
    std::vector<int> corners(1, 0);
    int runFirst = -1;
    unsigned int runCodes = 0;
    for (int i = 0; i < n; ++i)
    {
        const int code = StepCode(m_path[i].p - m_path[(i + 1) % n].p);
        if (code < 0)
            continue;
        if (runFirst < 0)
        {
            runFirst = code;
            runCodes = 1u << code;
            continue;
        }
        runCodes |= 1u << code;
        const bool near = code == runFirst || code == (runFirst + 1) % 8 || code == (runFirst + 7) % 8;
        // A run may hold its first direction and one direct neighbour of it. Codes 4, 5, 4 go on;
        // a 3 after them is also near 4 but is the third distinct code, so vertex i becomes a
        // corner and the next step starts a new run.
        if (!near || __builtin_popcount(runCodes) >= 3)
        {
            if (i != 0)
                corners.push_back(i);
            runFirst = -1;
            runCodes = 0;
        }
    }

    std::vector<int> picked;
    const int cornerCount = (int)corners.size();
    // fit adds the end of its span but not the start, so going round the corners picks each once;
    // the last call closes the loop at corner 0.
    for (int j = 1; j <= cornerCount; ++j)
        fit(corners[j - 1], corners[j % cornerCount], m_path, picked);

    std::vector<vertex> fitted;
    fitted.reserve(picked.size());
    for (int index : picked)
        fitted.push_back(m_path[index]);
    m_path.swap(fitted);

    // Normals are all taken before any vertex moves, because dec reads both neighbours. They point
    // out of the solid for either winding, so a positive tolerance grows the solid and shrinks the
    // holes.
    for (int i = 0; i < size(); ++i)
        dec(i);
    for (vertex& v : m_path)
        v.p += v.n * tolerance;
    return true;
}

// Splits the span at the vertex farthest from its chord until the chord fits, as in
// Douglas-Peucker. Recursion takes the part before the split and the loop the part after it, so
// indices are added in outline order.
void SpriteMeshGenerator::path::fit(int a, int b, const std::vector<vertex>& source, std::vector<int>& picked) const
{
    const int n = (int)source.size();
    for (;;)
    {
        if (a == b || (a + 1) % n == b)
            break;
        const Vector2f& va = source[a].p;
        const Vector2f& vb = source[b].p;
        const Vector2f nrm(va.y - vb.y, vb.x - va.x);
        const float c0 = -Dot(nrm, va);
        float largest = 0.0f;
        int k = a;
        for (int j = (a + 1) % n;; j = (j + 1) % n)
        {
            const float d = std::fabs(Dot(nrm, source[j].p) + c0);
            if (d > largest)
            {
                largest = d;
                k = j;
            }
            if (j == b)
                break;
        }
        // d is the distance times the chord length, so the limit means half a unit along the minor
        // axis. For a = (0, 0) and b = (4, 1) it is 2: (2, 1) gives 2 and passes, (2, 2) gives 6
        // and splits. Splitting at a or b would repeat the same span without end.
        if (0.5f * std::max(std::fabs(nrm.x), std::fabs(nrm.y)) >= largest || k == a || k == b)
            break;
        fit(a, k, source, picked);
        a = k;
    }
    picked.push_back(b);
}

// Normalises the sum of the unit normals of both edges. An edge of zero length adds nothing, and
// on a spike that runs back on itself the two cancel, so the normal is zero and offsets leave the
// vertex in place.
void SpriteMeshGenerator::path::dec(int i)
{
    if (size() < 3)
        return;
    i = wrap(i);
    const Vector2f e1 = m_path[wrap(i - 1)].p - m_path[i].p;
    const Vector2f e2 = m_path[i].p - m_path[wrap(i + 1)].p;
    Vector2f normal;
    const float l1 = Magnitude(e1);
    if (l1 > Vector2f::epsilon)
        normal += Vector2f(-e1.y, e1.x) / l1;
    const float l2 = Magnitude(e2);
    if (l2 > Vector2f::epsilon)
        normal += Vector2f(-e2.y, e2.x) / l2;
    const float length = Magnitude(normal);
    m_path[i].n = length > Vector2f::epsilon ? normal / length : Vector2f(0.0f, 0.0f);
}

// Sets s to 1 where the outline bends into the solid and -1 where it bulges out, for outer loops
// and holes alike because their windings differ. A straight corner is settled by the direction
// from p to q.
void SpriteMeshGenerator::path::inf(int i)
{
    if (size() < 3)
        return;
    i = wrap(i);
    const Vector2f& p = m_path[wrap(i - 1)].p;
    const Vector2f& c = m_path[i].p;
    const Vector2f& q = m_path[wrap(i + 1)].p;
    const float s = (c.x - p.x) * (p.y - q.y) + (c.y - p.y) * (q.x - p.x);
    if (s > 0.0f)
        m_path[i].s = 1;
    else if (s < 0.0f)
        m_path[i].s = -1;
    else
        m_path[i].s = (p.y - q.y < 0.0f || (p.y == q.y && q.x - p.x < 0.0f)) ? 1 : -1;
}

// Prices the removal of a bulging vertex. Dropping it alone would cut solid away, so both
// neighbours slide out along their normals by one shared distance, chosen so that the line between
// them passes through the vertex. The cost is twice the area added; -1 marks a vertex that cannot
// go.
void SpriteMeshGenerator::path::cvx_cost(int i)
{
    if (size() < 5)
        return;
    i = wrap(i);
    vertex& vc = m_path[i];
    const Vector2f& p = m_path[wrap(i - 1)].p;
    const Vector2f& c = vc.p;
    const Vector2f& q = m_path[wrap(i + 1)].p;
    const Vector2f& pp = m_path[wrap(i - 2)].p;
    const Vector2f& qq = m_path[wrap(i + 2)].p;
    const Vector2f& np = m_path[wrap(i - 1)].n;
    const Vector2f& nq = m_path[wrap(i + 1)].n;

    const float dot = Dot(np, nq);
    if (dot < 0.0f || WithinUlps(dot, 0.0f, 10) || WithinUlps(dot, 1.0f, 10) || dot != dot)
    {
        vc.c = -1.0f;
        return;
    }

    const Vector2f A = q - p;
    const Vector2f B = nq - np;
    const Vector2f C = c - p;
    // The moved line meets c when a * t * t - b * t + c0 = 0. With p = (0, 0), c = (2, -1), q =
    // (4, 0), np = (-0.6, -0.8) and nq = (0.6, -0.8), a is -0.96, b is 2 and c0 is 4. The roots
    // are -3.33 and 1.25; at 1.25 both neighbours reach y = -1, level with c.
    const float a = Cross(nq, np);
    const float b = Cross(B, C) - Cross(A, np);
    const float c0 = -Cross(A, C);
    float t;
    if (std::fabs(a) < 1e-5f)
    {
        if (std::fabs(b) <= 1e-5f)
        {
            vc.c = -1.0f;
            return;
        }
        t = c0 / b;
    }
    else
    {
        const float disc = b * b - 4.0f * a * c0;
        if (disc < 0.0f)
        {
            vc.c = -1.0f;
            return;
        }
        const float root = std::sqrt(disc);
        const float t1 = (b + root) * (0.5f / a);
        const float t2 = (b - root) * (0.5f / a);
        // Takes the shorter of two outward moves; otherwise the larger root, which is refused
        // below if negative.
        if (t1 > 0.0f && t2 > 0.0f)
            t = std::min(t1, t2);
        else
            t = std::max(t1, t2);
    }
    if (!(t >= 0.0f))
    {
        vc.c = -1.0f;
        return;
    }
    const Vector2f pMoved = p + np * t;
    const Vector2f qMoved = q + nq * t;
    vc.c = SweptArea(p, pMoved, c) + SweptArea(p, pp, pMoved) + SweptArea(q, c, qMoved) + SweptArea(q, qMoved, qq);
    vc.m = t;
}

// Prices the removal of a vertex that bends into the solid. Joining its neighbours directly cuts
// nothing away, so they need not move. The cost is twice the area filled in, the same unit as in
// cvx_cost, so min_cost can compare both kinds.
void SpriteMeshGenerator::path::cve_cost(int i)
{
    if (size() < 3)
        return;
    i = wrap(i);
    const Vector2f& p = m_path[wrap(i - 1)].p;
    const Vector2f& c = m_path[i].p;
    const Vector2f& q = m_path[wrap(i + 1)].p;
    const float cost = (c.y - p.y) * (q.x - p.x) - (c.x - p.x) * (q.y - p.y);
    m_path[i].c = (cost < 0.0f || cost != cost) ? -1.0f : cost;
    m_path[i].m = 0.0f;
}

int SpriteMeshGenerator::path::min_cost() const
{
    float best = kFloatMax;
    int found = -1;
    for (int i = 0; i < size(); ++i)
    {
        const vertex& v = m_path[i];
        // The weight w sums the costs of earlier removals next to the vertex, which steers the
        // choice away from places already cut. On a tie the lowest index wins.
        if (v.c >= 0.0f && v.c + v.w < best)
        {
            best = v.c + v.w;
            found = i;
        }
    }
    return found;
}

// Tells whether the segment from a to b meets an edge of the current outline. Edges sharing an end
// point with it are skipped, as they meet there anyway, and so are parallel ones. Touching at an
// end counts as a hit.
bool SpriteMeshGenerator::path::self_intersect(const Vector2f& a, const Vector2f& b) const
{
    const int n = size();
    const Vector2f r = b - a;
    for (int i = 0; i < n; ++i)
    {
        const Vector2f& e0 = m_path[i].p;
        const Vector2f& e1 = m_path[(i + 1) % n].p;
        if (e0 == a || e0 == b || e1 == a || e1 == b)
            continue;
        const Vector2f s = e1 - e0;
        const Vector2f qp = e0 - a;
        const float denominator = Cross(r, s);
        const float along = Cross(qp, r);
        if (std::fabs(denominator) < 1e-5f && std::fabs(along) < 1e-5f)
            continue; // collinear
        if (std::fabs(denominator) < 1e-5f)
            continue; // parallel
        const double d = (double)r.x * s.y - (double)r.y * s.x;
        const double t = ((double)qp.x * s.y - (double)qp.y * s.x) / d;
        const double u = ((double)qp.x * r.y - (double)qp.y * r.x) / d;
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0)
            return true;
    }
    return false;
}

// Removes the cheapest vertex whose removal passes the crossing tests, and refuses once four or
// fewer are left. A rejected candidate gets the cost -1, so min_cost offers the next one; it stays
// out until simplify prices it again.
bool SpriteMeshGenerator::path::select()
{
    const int n = size();
    if (n <= 4)
        return false;
    for (int attempt = 0;; ++attempt)
    {
        const int k = min_cost();
        if (k < 0)
            return false;
        vertex& candidate = m_path[k];
        const int ip = wrap(k - 1), iq = wrap(k + 1);
        bool removed = false;
        if (candidate.s < 1)
        {
            const Vector2f pMoved = m_path[ip].p + m_path[ip].n * candidate.m;
            const Vector2f qMoved = m_path[iq].p + m_path[iq].n * candidate.m;
            const Vector2f& pp = m_path[wrap(k - 2)].p;
            const Vector2f& qq = m_path[wrap(k + 2)].p;
            if (!self_intersect(pp, pMoved) && !self_intersect(pMoved, qMoved) && !self_intersect(qMoved, qq))
            {
                m_path[ip].p = pMoved;
                m_path[iq].p = qMoved;
                m_path[ip].w += candidate.c;
                m_path[iq].w += candidate.c;
                // Moving the neighbours also bends the corners two places away, so four vertices
                // need new normals and costs; the branch without a move marks two.
                m_dirty.push_back(wrap(k - 2));
                m_dirty.push_back(ip);
                m_dirty.push_back(iq);
                m_dirty.push_back(wrap(k + 2));
                removed = true;
            }
        }
        else if (!self_intersect(m_path[ip].p, m_path[iq].p))
        {
            m_path[ip].w += candidate.c;
            m_path[iq].w += candidate.c;
            m_dirty.push_back(ip);
            m_dirty.push_back(iq);
            removed = true;
        }
        if (removed)
        {
            m_path.erase(m_path.begin() + k);
            // The erase moves later vertices down by one: with k = 3, the marked 1, 2, 4, 5 become
            // 1, 2, 3, 4.
            for (int& index : m_dirty)
                if (index > k)
                    --index;
            return true;
        }
        candidate.c = -1.0f;
        if (attempt >= n)
            return false;
    }
}

int SpriteMeshGenerator::path::find_max_distance(int i) const
{
    int found = -1;
    float best = -1.0f;
    for (int j = 0; j < size(); ++j)
    {
        const float d = SqrMagnitude(m_path[j].p - m_path[i].p);
        if (d >= best)
        {
            best = d;
            found = j;
        }
    }
    return found;
}

SpriteMeshGenerator::path_segment::path_segment(const std::vector<vertex>& vertices, int startIndex, int endIndex)
    : start(startIndex), end(endIndex), farthest(-1), span(0)
{
    max_distance(vertices);
}

// Looks for the vertex farthest from the chord, strictly between start and end and wrapping past
// the end of the list. farthest stays -1 if there is none, and simplify does not queue such a
// segment. From 8 to 2 among 10 vertices, span is 4.
void SpriteMeshGenerator::path_segment::max_distance(const std::vector<vertex>& vertices)
{
    farthest = -1;
    span = 0;
    if (start == end)
        return;
    const int n = (int)vertices.size();
    float best = -1.0f;
    for (int i = start; i != end; i = (i + 1) % n)
    {
        ++span;
        // The start is kept already: only the vertices after it can be picked.
        if (i == start)
            continue;
        const float d = DistanceToSegment(vertices[i].p, vertices[start].p, vertices[end].p);
        if (d >= best)
        {
            best = d;
            farthest = i;
        }
    }
}

// Starts from m_opt again, so calls do not build on each other. A larger detail keeps fewer
// vertices: 0.75 of 40 gives a target of 10. Mode 1 removes vertices one at a time and may move
// their neighbours; any other mode picks a subset of the existing vertices.
void SpriteMeshGenerator::path::simplify(float detail, int mode)
{
    m_path = m_opt;
    m_dirty.clear();
    const float d = clamp(detail, 0.0f, 1.0f);
    const int n = size();
    if (n >= 5)
    {
        const int target = (int)((1.0f - d) * (float)n);
        if (mode == 1)
        {
            for (int i = 0; i < n; ++i)
                m_dirty.push_back(i);
            int count;
            bool removed;
            do
            {
                count = size();
                // Normals of all marked vertices come before the costs, because cvx_cost reads the
                // normals of both neighbours.
                for (int index : m_dirty)
                {
                    dec(index);
                    inf(index);
                }
                for (int index : m_dirty)
                {
                    if (m_path[wrap(index)].s > 0)
                        cve_cost(index);
                    else
                        cvx_cost(index);
                }
                m_dirty.clear();
                removed = select();
            } while (count > std::max(target, 5) && removed);
            m_dirty.clear();
        }
        else
        {
            const int keep = std::max(target, 4);
            // The vertex farthest from vertex 0 and the one farthest from that are kept as
            // anchors; they cut the loop into the two segments that seed the heap.
            const int a = find_max_distance(0);
            const int b = a >= 0 ? find_max_distance(a) : -1;
            if (a >= 0 && b >= 0 && a != b)
            {
                std::vector<bool> kept(n, false);
                kept[a] = kept[b] = true;
                int keptCount = 2;
                std::priority_queue<path_segment> heap;
                path_segment ab(m_path, a, b), ba(m_path, b, a);
                if (ab.farthest >= 0)
                    heap.push(ab);
                if (ba.farthest >= 0)
                    heap.push(ba);
                while (!heap.empty() && keptCount < keep)
                {
                    const path_segment top = heap.top();
                    heap.pop();
                    if (!kept[top.farthest])
                    {
                        kept[top.farthest] = true;
                        ++keptCount;
                    }
                    if (keptCount >= keep)
                        break;
                    path_segment left(m_path, top.start, top.farthest), right(m_path, top.farthest, top.end);
                    if (left.farthest >= 0)
                        heap.push(left);
                    if (right.farthest >= 0)
                        heap.push(right);
                }
                std::vector<vertex> result;
                for (int i = 0; i < n; ++i)
                    if (kept[i])
                        result.push_back(m_path[i]);
                m_path.swap(result);
            }
        }
    }
    // Mode 1 can push vertices past the stored box; outer loops are cut back to it, holes are not.
    if (mode == 1 && m_sign == '+')
        clip();
}

bool SpriteMeshGenerator::path::clip_test(const Vector2f& point, int code, float minX, float minY, float maxX,
                                          float maxY)
{
    switch (code)
    {
        case 1: return point.x >= minX;
        case 2: return point.x <= maxX;
        case 4: return point.y <= maxY;
        case 8: return point.y >= minY;
        default: return true;
    }
}

// Finds where an edge meets one side of the box. clip_edge passes ends on opposite sides of that
// line, so the edge is not vertical for codes 1 and 2. For 4 and 8 it may be: the slope is then
// infinite and x comes from a.
Vector2f SpriteMeshGenerator::path::clip_isec(const Vector2f& a, const Vector2f& b, int code, float minX, float minY,
                                              float maxX, float maxY)
{
    const float slope = (b.y - a.y) / (b.x - a.x);
    const double m = slope;
    const double offset = (double)a.y - (double)a.x * m;
    if (code == 1 || code == 2)
    {
        const double x = code == 1 ? minX : maxX;
        return Vector2f((float)x, (float)(offset + m * x));
    }
    const double y = code == 8 ? minY : maxY;
    if (std::isinf(slope))
        return Vector2f(a.x, (float)y);
    return Vector2f((float)((y - offset) / m), (float)y);
}

// One Sutherland-Hodgman pass: an entering edge adds the crossing and its end, a leaving edge the
// crossing alone. Vertices are rebuilt from positions, so normals and costs are not carried over.
void SpriteMeshGenerator::path::clip_edge(int code)
{
    const int n = size();
    if (n == 0)
        return;
    std::vector<vertex> result;
    result.reserve(n + 4);
    for (int i = 0; i < n; ++i)
    {
        const Vector2f& cur = m_path[(i + n - 1) % n].p;
        const Vector2f& next = m_path[i].p;
        const bool curInside = clip_test(cur, code, m_minX, m_minY, m_maxX, m_maxY);
        const bool nextInside = clip_test(next, code, m_minX, m_minY, m_maxX, m_maxY);
        if (nextInside)
        {
            if (!curInside)
                result.push_back(vertex(clip_isec(cur, next, code, m_minX, m_minY, m_maxX, m_maxY)));
            result.push_back(vertex(next));
        }
        else if (curInside)
        {
            result.push_back(vertex(clip_isec(cur, next, code, m_minX, m_minY, m_maxX, m_maxY)));
        }
    }
    m_path.swap(result);
}

void SpriteMeshGenerator::path::clip()
{
    clip_edge(1);
    clip_edge(2);
    clip_edge(8);
    clip_edge(4);
}

// ---------------------------------------------------------------------------
// Near-collinear removal

void ProcessVertices(std::vector<SpriteMeshGenerator::vertex>& v)
{
    const float kTolerance = 0.0001f;
    for (size_t i = 0; i + 2 < v.size(); ++i)
    {
        while (i + 2 < v.size() && DistanceToSegment(v[i + 1].p, v[i].p, v[i + 2].p) <= kTolerance)
            v.erase(v.begin() + (ptrdiff_t)(i + 1));
    }
    // The loop above treats the list as open; these two tests cover the first and last vertices.
    if (v.size() >= 3 && DistanceToSegment(v[0].p, v[v.size() - 1].p, v[1].p) <= kTolerance)
        v.erase(v.begin());
    if (v.size() >= 3 && DistanceToSegment(v[v.size() - 1].p, v[v.size() - 2].p, v[0].p) <= kTolerance)
        v.pop_back();
}

// ---------------------------------------------------------------------------
// The generator

SpriteMeshGenerator::SpriteMeshGenerator() {}
SpriteMeshGenerator::~SpriteMeshGenerator() {}

// An outer loop of n vertices counts n - 2 and a hole a flat 2, so 12 vertices and one hole give
// 10 + 2 = 12.
float SpriteMeshGenerator::TriangleCount() const
{
    float total = 0.0f;
    for (const path& p : m_paths)
        total += p.m_sign == '-' ? 2.0f : (float)(p.size() - 2);
    return total;
}

float SpriteMeshGenerator::evaluateLOD(float a, float b) const
{
    return clamp(1.0f - a * b / TriangleCount(), 0.0f, 1.0f);
}

void SpriteMeshGenerator::MakeShape(const ColorRGBA32* image, int width, int height, float detail,
                                    unsigned char alphaTolerance, bool holeDetection, unsigned int extrude,
                                    float tolerance, int mode)
{
    m_reference = mask(image, width, height, alphaTolerance, extrude);
    m_work = mask(image, width, height, alphaTolerance, extrude);

    // Paths of earlier calls stay in m_paths and are not simplified again, though TriangleCount
    // below still includes them.
    const size_t firstNew = m_paths.size();
    const float smallHole = (float)(int)((float)width * (float)height * 0.25f);
    float total = 0.0f;
    std::vector<vertex> vertices;
    int sign;
    float area;
    while (contour(vertices, sign, area))
    {
        if (sign == '-' && !holeDetection)
            continue;
        // A negative detail asks for a computed one and also drops small holes: in a 10 x 10
        // image, those with an area under 25.
        if (detail < 0.0f && sign == '-' && area < smallHole)
            continue;
        m_paths.push_back(path(vertices, width, height, sign, area, tolerance));
        total += sign == '+' ? area : -area;
    }

    // Detail falls as the net area per triangle grows, so large shapes keep more vertices. An area
    // of 24576 with a TriangleCount of 40 gives 1 - 10 / 40 = 0.75.
    if (detail < 0.0f)
        detail = clamp(1.0f + total * -0.00040690103f / TriangleCount(), 0.0f, 1.0f);

    for (size_t i = firstNew; i < m_paths.size(); ++i)
    {
        m_paths[i].simplify(detail, mode);
        for (vertex& v : m_paths[i].m_path)
            v.p = Vector2f(RoundToPixel(v.p.x), RoundToPixel(v.p.y));
    }
}

SpriteMeshGenerator::path SpriteMeshGenerator::GetOptimizedPath(int index) const
{
    path result = m_paths[index];
    ProcessVertices(result.m_path);
    return result;
}

namespace
{
/// Indices are 16-bit: this many positions at most.
const size_t kMaxDecomposedPositions = 65536;

/// The output positions of a triangulation, found again by position: the
/// first (lowest index) within Vector2f::epsilon on both axes, as a scan from
/// the first position finds it. Positions sit in square cells twice that
/// wide, so every match lies in the cell of the position looked up or one of
/// its eight neighbours; a position with a coordinate that is not finite
/// matches nothing and is not entered.
class PositionLookup
{
public:
    // Holds a reference, so the array must outlive the lookup and its entries must keep their
    // indices while it is in use.
    explicit PositionLookup(const dynamic_array<Vector2f, 4>& positions) : m_Positions(positions) {}

    /// The index of the first position within the distance of p, or the position count.
    size_t Find(const Vector2f& p) const
    {
        size_t found = m_Positions.size();
        Cell cell;
        if (!CellOf(p, cell))
            return found;
        for (double dx = -1.0; dx <= 1.0; dx += 1.0)
            for (double dy = -1.0; dy <= 1.0; dy += 1.0)
            {
                const auto entry = m_Cells.find(Cell{cell.x + dx, cell.y + dy});
                if (entry == m_Cells.end())
                    continue;
                for (uint32_t index : entry->second)
                {
                    const Vector2f& existing = m_Positions[index];
                    if (index < found && std::fabs(existing.x - p.x) <= Vector2f::epsilon &&
                        std::fabs(existing.y - p.y) <= Vector2f::epsilon)
                        found = index;
                }
            }
        return found;
    }

    /// Enters the position at index (the last one of the output).
    void Add(size_t index)
    {
        Cell cell;
        if (CellOf(m_Positions[index], cell))
            m_Cells[cell].push_back((uint32_t)index);
    }

private:
    struct Cell
    {
        double x, y;
        bool operator==(const Cell& other) const { return x == other.x && y == other.y; }
    };
    struct CellHash
    {
        size_t operator()(const Cell& cell) const
        {
            return std::hash<double>()(cell.x) * 31 + std::hash<double>()(cell.y);
        }
    };

    static bool CellOf(const Vector2f& p, Cell& cell)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        const double width = 2.0 * (double)Vector2f::epsilon;
        // Adding 0 turns a negative zero into the zero that hashes alike.
        cell = Cell{std::floor((double)p.x / width) + 0.0, std::floor((double)p.y / width) + 0.0};
        return true;
    }

    const dynamic_array<Vector2f, 4>& m_Positions;
    std::unordered_map<Cell, std::vector<uint32_t>, CellHash> m_Cells;
};
}

void SpriteMeshGenerator::Decompose(dynamic_array<Vector2f, 4>* positions, dynamic_array<unsigned short, 2>* indices,
                                    bool snap)
{
    // With no paths the outputs keep what they held; past this point they are cleared, so a
    // failure leaves them empty.
    if (m_paths.empty())
        return;
    positions->clear();
    indices->clear();

    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return;
    for (const path& p : m_paths)
    {
        std::vector<vertex> copy = p.m_path;
        ProcessVertices(copy);
        if (!copy.empty())
            tessAddContour(tess, 2, copy.data(), (int)sizeof(vertex), (int)copy.size());
    }
    // Holes wind against the outer loops, so inside a hole the windings add up to 1 - 1 = 0 and
    // the nonzero rule leaves it unfilled. Each output element is a triangle of three indices.
    if (tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
    {
        const TESSreal* coords = tessGetVertices(tess);
        const TESSindex* elements = tessGetElements(tess);
        const int elementCount = tessGetElementCount(tess);
        PositionLookup lookup(*positions);
        for (int e = 0; e < elementCount * 3; ++e)
        {
            const int corner = elements[e];
            const Vector2f position(coords[corner * 2], coords[corner * 2 + 1]);
            const size_t found = lookup.Find(position);
            if (found == positions->size())
            {
                // Index 65535 is the last that fits; 65536 would wrap to 0. The break, unlike a
                // return, still reaches the call that frees the tessellator.
                if (found == kMaxDecomposedPositions)
                {
                    // A larger mesh cannot be indexed: give none rather than wrapped indices.
                    DebugStringToFile("The sprite's outline triangulates into more than 65536 vertices, more than "
                                      "16-bit indices address: no tight mesh was made.",
                                      0, __FILE__, __LINE__, kLogModeWarning);
                    positions->clear();
                    indices->clear();
                    break;
                }
                positions->push_back(position);
                lookup.Add(found);
            }
            indices->push_back((unsigned short)found);
        }
    }
    // Snapping follows the lookup, so positions that round to the same pixel stay separate entries
    // and the indices remain valid.
    if (snap)
    {
        for (Vector2f& position : *positions)
            position = Vector2f(RoundToPixel(position.x), RoundToPixel(position.y));
    }
    tessDeleteTess(tess);
}

bool SpriteMeshGenerator::FindBounds(RectT<float>& rect) const
{
    if (m_paths.empty())
        return false;
    // The minimum over all paths must be settled first, because the size is measured from it.
    // Paths spanning x from 2 to 6 and from 5 to 9 give the minimum 2 and the width 7.
    float minX = kFloatMax, minY = kFloatMax;
    for (const path& p : m_paths)
    {
        minX = std::min(minX, p.m_minX);
        minY = std::min(minY, p.m_minY);
    }
    float width = -kFloatMax, height = -kFloatMax;
    for (const path& p : m_paths)
    {
        width = std::max(width, p.m_maxX - minX);
        height = std::max(height, p.m_maxY - minY);
    }
    rect = RectT<float>(minX, minY, width, height);
    return true;
}
