/*
 * Keeps a mesh of convex polygons with at most six corners, cuts hulls out of it and links the
 * remaining polygons to their neighbours. For each hull, a clipping pass intersects a polygon with
 * the hull, triangulates what lies outside, merges those triangles greedily and appends the pieces
 * under the source polygon's data value. m_Polygons and m_Data are parallel arrays, so an
 * insertion, move or removal in one is repeated in the other. FindNeighbors belongs after clipping
 * and merging, because those steps create polygons with cleared neighbour entries and change
 * polygon indices.
 */
#include "Runtime/AI/Carving/DynamicMesh.h"

#include <algorithm>
#include <cstring>

namespace
{
// A fixed buffer of N elements that falls back to TempAlloc memory for larger requests (a footprint of many
// planes can grow a clipped polygon past 32 vertices).
template<class T, size_t N>
struct DynamicMeshScratch
{
    T local[N];
    dynamic_array<T> heap;
    DynamicMeshScratch() : heap(kMemTempAlloc) {}
    // The memory is uninitialised, and a later call with a larger n may move the heap block and
    // invalidate the earlier pointer.
    T* Get(size_t n)
    {
        if (n <= N)
            return local;
        heap.resize_uninitialized(n);
        return heap.data();
    }
};

// Tests for exactly zero area, so thin slivers pass here and are left to RemoveDegeneratePolygons.
inline bool DynamicMeshDegenerate(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return SqrMagnitude(Cross(b - a, c - a)) == 0.0f;
}

// Needed because % keeps the sign of a negative operand: for i = -1 and n = 4, -1 % 4 is -1,
// adding 4 gives 3, and the last % leaves 3.
inline size_t DynamicMeshWrap(long i, size_t n)
{
    const long m = (long)n;
    return (size_t)(((i % m) + m) % m);
}

void DynamicMeshEmitTriangle(DynamicMesh::PolygonContainer& out, DynamicMesh::Polygon& triangle, const Vector3f& a,
                             const Vector3f& b, const Vector3f& c)
{
    triangle.resize_uninitialized(3);
    triangle[0] = a;
    triangle[1] = b;
    triangle[2] = c;
    out.push_back(triangle);
}
} // namespace

// The welder gets the address of m_Vertices, so the vertices have to stay in this member object.
DynamicMesh::DynamicMesh(float weldDistance)
    : m_Polygons(kMemTempAlloc)
    , m_Vertices(kMemTempAlloc)
    , m_Data(kMemTempAlloc)
    , m_Welder(&m_Vertices, weldDistance)
    , m_WeldDistance(weldDistance)
{
}

void DynamicMesh::Reserve(int vertexCount, int polygonCount)
{
    m_Vertices.reserve((size_t)std::max(vertexCount, 0));
    m_Polygons.reserve((size_t)std::max(polygonCount, 0));
    m_Data.reserve((size_t)std::max(polygonCount, 0));
}

unsigned int DynamicMesh::AddVertex(const Vector3f& position)
{
    return m_Welder.Push(position);
}

// Ids past the sixth are dropped. The memset also zeroes the neighbour entries, and zero means no
// neighbour to ConnectPolygons.
void DynamicMesh::AddPolygon(const uint16_t* ids, int data, unsigned long count)
{
    Poly poly;
    memset(&poly, 0, sizeof(poly));
    count = std::min<unsigned long>(count, 6);
    for (unsigned long k = 0; k < count; ++k)
        poly.m_VertexIDs[k] = ids[k];
    poly.m_VertexCount = (uint8_t)count;
    poly.m_Status = 0;
    m_Polygons.push_back(poly);
    m_Data.push_back(data);
}

// Positions past the sixth are dropped, and ids are narrowed to 16 bits, which bounds the number
// of vertices a mesh can address.
DynamicMesh::Poly DynamicMesh::CreatePolygon(const Polygon& positions, unsigned int status)
{
    Poly poly;
    memset(&poly, 0, sizeof(poly));
    const size_t count = std::min<size_t>(positions.size(), 6);
    for (size_t k = 0; k < count; ++k)
        poly.m_VertexIDs[k] = (uint16_t)m_Welder.AddUnique(positions[k]);
    poly.m_VertexCount = (uint8_t)count;
    poly.m_Status = (uint8_t)status;
    return poly;
}

void DynamicMesh::AddPolygon(const Polygon& positions, int data, unsigned int status)
{
    const Poly poly = CreatePolygon(positions, status);
    m_Polygons.push_back(poly);
    m_Data.push_back(data);
}

// Rewrites the id in the whole mesh, so polygons around the collapsed edge stay joined. A polygon
// that used both ids is left with a repeat, which RemoveDegenerateEdges takes out.
void DynamicMesh::CollapseEdge(int from, int to)
{
    for (Poly& poly : m_Polygons)
        for (int k = 0; k < poly.m_VertexCount; ++k)
            if (poly.m_VertexIDs[k] == from)
                poly.m_VertexIDs[k] = (uint16_t)to;
}

// The last polygon fills the gap, so a loop that removes index i must look at i again instead of
// advancing. The mesh must not be empty.
void DynamicMesh::RemovePolygonUnordered(unsigned long i)
{
    const size_t last = m_Polygons.size() - 1;
    if (i != last)
    {
        m_Polygons[i] = m_Polygons[last];
        m_Data[i] = m_Data[last];
    }
    m_Polygons.pop_back();
    m_Data.pop_back();
}

// Removes the polygon and narrows the slit it would leave by first collapsing its edges no longer
// than the weld distance, shortest first. Longer edges stay as they are.
void DynamicMesh::CollapsePolygonUnordered(unsigned long i)
{
    uint16_t ids[6];
    float lengths[6];
    int count = m_Polygons[i].m_VertexCount;
    for (int k = 0; k < count; ++k)
        ids[k] = m_Polygons[i].m_VertexIDs[k];
    for (int k = 0; k < count; ++k)
        lengths[k] = SqrMagnitude(m_Vertices[ids[(k + 1) % count]] - m_Vertices[ids[k]]);
    const float w2 = m_WeldDistance * m_WeldDistance;
    while (count > 2)
    {
        int shortest = 0;
        for (int k = 1; k < count; ++k)
            if (lengths[k] < lengths[shortest])
                shortest = k;
        if (lengths[shortest] > w2)
            break;
        const int a = ids[shortest];
        const int b = ids[(shortest + 1) % count];
        if (a != b)
            CollapseEdge(a, b);
        // The entry of a drops out. The edge before it now ends at b but keeps the squared length
        // measured at the start.
        for (int k = shortest; k + 1 < count; ++k)
        {
            ids[k] = ids[k + 1];
            lengths[k] = lengths[k + 1];
        }
        --count;
    }
    RemovePolygonUnordered(i);
}

void DynamicMesh::FromPoly(Polygon& out, const Poly& polygon) const
{
    out.resize_uninitialized(polygon.m_VertexCount);
    for (int k = 0; k < polygon.m_VertexCount; ++k)
        out[k] = m_Vertices[polygon.m_VertexIDs[k]];
}

// Clips poly in place to the side of every plane where the distance is zero or less. Each label
// describes the edge arriving at its vertex: below 0x80 it is the input edge ending at that index,
// or part of it; with the high bit set it runs along the hull plane numbered in the low seven
// bits. Subtract depends on this. A mere touch can leave one or two vertices, not an empty result.
void DynamicMesh::Intersection(Polygon& poly, const Hull& hull, Polygon& scratch,
                               dynamic_array<unsigned char>& labels) const
{
    const float w = m_WeldDistance;
    labels.resize_uninitialized(poly.size());
    for (size_t k = 0; k < poly.size(); ++k)
        labels[k] = (unsigned char)k;
    DynamicMeshScratch<float, 32> distanceBuffer;
    dynamic_array<unsigned char> newLabels(kMemTempAlloc);
    for (size_t p = 0; p < hull.size(); ++p)
    {
        const size_t n = poly.size();
        if (n == 0)
            return;
        float* dist = distanceBuffer.Get(n);
        float lo = 0.0f, hi = 0.0f;
        for (size_t k = 0; k < n; ++k)
        {
            float d = hull[p].GetDistanceToPoint(poly[k]);
            // Corners within the weld distance count as lying on the plane, so no crossing point
            // is made right beside an existing corner.
            if (std::fabs(d) < w)
                d = 0.0f;
            dist[k] = d;
            lo = k == 0 ? d : std::min(lo, d);
            hi = k == 0 ? d : std::max(hi, d);
        }
        if (hi < 0.0f)
            continue;
        if (lo > 0.0f)
        {
            poly.clear();
            labels.clear();
            return;
        }
        // A single point has no edge to cut, but later planes can still reject it.
        if (n == 1)
            continue;
        const unsigned char cut = (unsigned char)(0x80 | (p & 0x7F));
        newLabels.clear();
        newLabels.reserve(n + 1);
        scratch.clear();
        scratch.reserve(n + 1);
        for (size_t k = 0, prev = n - 1; k < n; prev = k++)
        {
            const float dp = dist[prev], dc = dist[k];
            if ((dp > 0.0f && dc < 0.0f) || (dp < 0.0f && dc > 0.0f))
            {
                // With dp = 1 and dc = -3, t is 0.25, a quarter of the way from prev to k. The
                // signs differ, so the divisor is not zero.
                const float t = dp / (dp - dc);
                scratch.push_back(poly[prev] + (poly[k] - poly[prev]) * t);
                // Coming in from outside, the edge to this point runs along the plane; going out,
                // it is still the input edge towards k.
                newLabels.push_back(dp > 0.0f ? cut : labels[k]);
            }
            if (dc <= 0.0f)
            {
                scratch.push_back(poly[k]);
                // A corner on the plane reached from outside stands in for the crossing point, so
                // it takes the cut label.
                newLabels.push_back((dp > 0.0f && dc == 0.0f) ? cut : labels[k]);
            }
        }
        poly.assign(scratch.begin(), scratch.end());
        labels.assign(newLabels.begin(), newLabels.end());
    }
}

// Triangulates the part of poly outside inter: each cut edge is joined to the corner farthest
// beyond its plane, then fans fill the rest. Take the square (0,0), (2,0), (2,2), (0,2) cut at x =
// 1 with larger x outside. inter is (0,0), (1,0), (1,2), (0,2), and its third label is a cut. The
// first step gives (1,2), (1,0), (2,0); the fan from (1,2) adds (1,2), (2,0), (2,2). When inter is
// all of poly, no label is a cut and out stays empty.
void DynamicMesh::Subtract(PolygonContainer& out, const Polygon& poly, const Polygon& inter, Polygon& triangle,
                           const dynamic_array<unsigned char>& labels, const Hull& hull) const
{
    out.clear();
    const size_t n = poly.size();
    const size_t m = inter.size();
    if (m == 0 || n == 0)
        return;
    DynamicMeshScratch<bool, 32> usedBuffer;
    bool* used = usedBuffer.Get(n);
    for (size_t k = 0; k < n; ++k)
        used[k] = false;
    triangle.resize_uninitialized(3);
    // used[v] stands for the input edge ending at v and is set when inter runs along at least part
    // of it. The fans below stop at such edges.
    for (size_t k = 0; k < m; ++k)
        if (labels[k] < 0x80 && labels[k] < n)
            used[labels[k]] = true;

    // Contact in one point removes no area, so the polygon is rebuilt as a fan around it. At a
    // corner of a quad, the two edges meeting there give degenerate triangles and two triangles
    // remain.
    if (m == 1)
    {
        for (size_t k = 0; k < n; ++k)
        {
            if (used[k])
                continue;
            const Vector3f& b = poly[k];
            const Vector3f& c = poly[(k + 1) % n];
            if (!DynamicMeshDegenerate(inter[0], b, c))
                DynamicMeshEmitTriangle(out, triangle, inter[0], b, c);
        }
        return;
    }

    // start[k] is the corner joined to the cut edge arriving at inter[k], end[k] the one joined to
    // the cut edge leaving it; -1 means there is none.
    DynamicMeshScratch<int, 32> startBuffer, endBuffer;
    int* start = startBuffer.Get(m);
    int* end = endBuffer.Get(m);
    for (size_t k = 0; k < m; ++k)
        start[k] = end[k] = -1;
    const float w = m_WeldDistance;
    for (size_t k = 0; k < m; ++k)
    {
        const size_t prev = k == 0 ? m - 1 : k - 1;
        if ((labels[k] & 0x80) == 0)
            continue;
        const size_t planeIndex = labels[k] & 0x7F;
        if (planeIndex >= hull.size())
            continue;
        const Plane& plane = hull[planeIndex];
        int farthest = -1;
        float best = w;
        for (size_t v = 0; v < n; ++v)
        {
            const float d = plane.GetDistanceToPoint(poly[v]);
            if (d > w && (farthest < 0 || d > best))
            {
                farthest = (int)v;
                best = d;
            }
        }
        if (farthest < 0)
            continue;
        start[k] = farthest;
        end[prev] = farthest;
        if (!DynamicMeshDegenerate(inter[k], inter[prev], poly[farthest]))
            DynamicMeshEmitTriangle(out, triangle, inter[k], inter[prev], poly[farthest]);
    }

    // Fans from inter[k] forward along the outline from start[k], then backward from end[k]. With
    // both set, the fan spans the gap around a hull corner; with one set, it runs until a used
    // edge or a degenerate triangle stops it.
    for (size_t k = 0; k < m; ++k)
    {
        if (start[k] != -1)
        {
            // Each step marks one more vertex used, so the walk ends within n steps.
            for (int c = start[k]; c != end[k];)
            {
                const int next = (int)((c + 1) % n);
                if (used[next] || DynamicMeshDegenerate(inter[k], poly[c], poly[next]))
                    break;
                DynamicMeshEmitTriangle(out, triangle, inter[k], poly[c], poly[next]);
                used[next] = true;
                c = next;
            }
        }
        if (end[k] != -1)
        {
            for (int c = end[k]; c != start[k];)
            {
                // The edge walked here ends at c, so c's own flag is tested, where the forward
                // walk tests next.
                if (used[c])
                    break;
                const int previous = c == 0 ? (int)n - 1 : c - 1;
                if (DynamicMeshDegenerate(inter[k], poly[previous], poly[c]))
                    break;
                DynamicMeshEmitTriangle(out, triangle, inter[k], poly[previous], poly[c]);
                used[c] = true;
                c = previous;
            }
        }
    }
}

// Joins a and b across an edge they traverse in opposite directions, and fails unless the result
// is convex with at most six corners. Both shared corners are counted twice, hence na + nb - 2:
// two quads give 6 and may merge, a pentagon and a quad give 7 and fail. merged is cleared first,
// so it must not be a or b.
bool DynamicMesh::MergePolygons(Polygon& merged, const Polygon& a, const Polygon& b) const
{
    merged.clear();
    const size_t na = a.size(), nb = b.size();
    if (na < 3 || nb < 3 || na + nb - 2 > 6)
        return false;
    long ia = -1, jb = -1;
    for (size_t i = 0; i < na && ia < 0; ++i)
    {
        const Vector3f& a0 = a[i];
        const Vector3f& a1 = a[(i + 1) % na];
        // Starting at 1 keeps j - 1 from going below zero; j = nb wraps to corner 0 and tests b's
        // closing edge.
        for (size_t j = 1; j <= nb; ++j)
        {
            if (a0 == b[j % nb] && a1 == b[j - 1])
            {
                ia = (long)i;
                jb = (long)(j % nb);
                break;
            }
        }
    }
    if (ia < 0)
        return false;
    // Only the two ends of the shared edge get new neighbours, so they are tested before merged is
    // built. The negated comparison also rejects NaN.
    if (!(DynamicMeshCornerValue(a[DynamicMeshWrap(ia - 1, na)], a[ia], b[DynamicMeshWrap(jb + 1, nb)]) > 0.0f))
        return false;
    if (!(DynamicMeshCornerValue(b[DynamicMeshWrap(jb - 2, nb)], a[DynamicMeshWrap(ia + 1, na)],
                                 a[DynamicMeshWrap(ia + 2, na)]) > 0.0f))
        return false;
    // a supplies its corners from the end of the shared edge round to the one before its start,
    // and b continues from that start, so each shared corner appears once.
    for (size_t k = 1; k < na; ++k)
        merged.push_back(a[DynamicMeshWrap(ia + (long)k, na)]);
    for (size_t k = 0; k + 1 < nb; ++k)
        merged.push_back(b[DynamicMeshWrap(jb + (long)k, nb)]);
    const size_t n = merged.size();
    for (size_t k = 0; k < n; ++k)
    {
        // Stricter than the two tests above and applied to all corners, so a merge that leaves a
        // nearly straight corner is refused.
        if (!(DynamicMeshCornerValue(merged[(k + n - 1) % n], merged[k], merged[(k + 1) % n]) > 0.01f))
        {
            merged.clear();
            return false;
        }
    }
    return true;
}

void DynamicMesh::MergePolygons(PolygonContainer& polys) const
{
    Polygon current(kMemTempAlloc), merged(kMemTempAlloc);
    current.reserve(6);
    merged.reserve(6);
    for (size_t i = 0; i < polys.size(); ++i)
    {
        current = polys[i];
        // Going from the back, an erase shifts only entries already tried. Those are not retried
        // after current has grown.
        for (size_t j = polys.size() - 1; j > i; --j)
        {
            if (MergePolygons(merged, current, polys[j]))
            {
                current = merged;
                polys.erase(polys.begin() + (long)j);
            }
        }
        polys[i] = current;
    }
}

void DynamicMesh::MergePolygons()
{
    Polygon current(kMemTempAlloc), other(kMemTempAlloc), merged(kMemTempAlloc);
    current.reserve(6);
    other.reserve(6);
    merged.reserve(6);
    for (size_t i = 0; i < m_Polygons.size(); ++i)
    {
        FromPoly(current, m_Polygons[i]);
        // A polygon with six corners cannot grow, since even a triangle would add one.
        for (size_t j = m_Polygons.size() - 1; j > i && current.size() < 6; --j)
        {
            if (m_Data[j] != m_Data[i])
                continue;
            FromPoly(other, m_Polygons[j]);
            if (MergePolygons(merged, current, other))
            {
                current = merged;
                m_Polygons.erase(m_Polygons.begin() + j);
                m_Data.erase(m_Data.begin() + j);
            }
        }
        // Written back even without a merge, so every polygon ends with status 1 and cleared
        // neighbour entries.
        m_Polygons[i] = CreatePolygon(current, 1);
    }
}

// Cuts hull out of the polygons that applies accepts and returns whether any were replaced. count
// is fixed up front, so the pieces appended behind it are not tested against the same hull. A
// polygon that only touches the hull is rebuilt too and counts as cut; one wholly inside yields no
// pieces and disappears.
template<class Applies>
bool DynamicMesh::ClipPass(const Hull& hull, Applies applies, Polygon& poly, Polygon& inter, Polygon& triangle,
                           dynamic_array<unsigned char>& labels, PolygonContainer& result)
{
    bool cut = false;
    const size_t count = m_Polygons.size();
    size_t wpos = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (!applies(i))
            continue;
        FromPoly(inter, m_Polygons[i]);
        Intersection(inter, hull, triangle, labels);
        if (inter.empty())
            continue;
        const int data = m_Data[i];
        // Intersection has overwritten inter with the clipped shape, so the full polygon is loaded
        // separately.
        FromPoly(poly, m_Polygons[i]);
        Subtract(result, poly, inter, triangle, labels, hull);
        MergePolygons(result);
        // Replaced polygons give up a slot at the front for one erase at the end, and the uncut
        // polygon at wpos moves to i. For A, B, C with only B cut into p and q, the array becomes
        // A, A, C, p, q, and dropping the first leaves A, C, p, q.
        if (i != wpos)
        {
            m_Polygons[i] = m_Polygons[wpos];
            m_Data[i] = m_Data[wpos];
        }
        ++wpos;
        for (const Polygon& piece : result)
            AddPolygon(piece, data, 1);
        cut = true;
    }
    if (wpos > 0)
    {
        m_Polygons.erase(m_Polygons.begin(), m_Polygons.begin() + wpos);
        m_Data.erase(m_Data.begin(), m_Data.begin() + wpos);
    }
    return cut;
}

namespace
{
// The working buffers of one clipping run over a set of hulls, sized for the
// common polygon so that most passes allocate nothing more.
struct DynamicMeshClipScratch
{
    DynamicMeshClipScratch()
        : poly(kMemTempAlloc), inter(kMemTempAlloc), triangle(kMemTempAlloc), labels(kMemTempAlloc)
    {
        poly.reserve(6);
        inter.reserve(32);
        // Also serves as Intersection's output buffer, hence room for more than three corners.
        triangle.reserve(32);
        labels.reserve(32);
        result.reserve(12);
    }
    DynamicMesh::Polygon poly, inter, triangle;
    dynamic_array<unsigned char> labels;
    DynamicMesh::PolygonContainer result;
};
} // namespace

bool DynamicMesh::ClipPolys(const HullContainer& hulls)
{
    DynamicMeshClipScratch scratch;
    bool cut = false;
    // Each hull cuts what the earlier ones left. The |= does not short-circuit, so later hulls
    // still run after a cut.
    for (const Hull& hull : hulls)
        cut |= ClipPass(hull, [](size_t) { return true; }, scratch.poly, scratch.inter, scratch.triangle, scratch.labels,
                        scratch.result);
    return cut;
}

// A hull cuts only polygons whose data value is in its m_Polys. Pieces inherit that value, so
// later hulls listing it find them too.
bool DynamicMesh::ClipPolys(const DetailHullContainer& hulls)
{
    DynamicMeshClipScratch scratch;
    bool cut = false;
    for (const DetailHull& hull : hulls)
    {
        if (hull.m_Polys.empty())
            continue;
        const dynamic_array<int>& polys = hull.m_Polys;
        cut |= ClipPass(
            hull.m_Planes,
            [&](size_t i) { return std::find(polys.begin(), polys.end(), m_Data[i]) != polys.end(); }, scratch.poly,
            scratch.inter, scratch.triangle, scratch.labels, scratch.result);
    }
    return cut;
}

// The order matters: collapsing thin polygons leaves repeated ids for the edge step, both steps
// can orphan vertices, and the links store polygon indices, which removals would change.
void DynamicMesh::FindNeighbors()
{
    RemoveDegeneratePolygons();
    RemoveDegenerateEdges();
    RemoveUnusedVertices();
    ConnectPolygons();
}

void DynamicMesh::RemoveDegeneratePolygons()
{
    const float limit = 0.01f * m_WeldDistance;
    for (size_t i = 0; i < m_Polygons.size();)
    {
        const Poly& poly = m_Polygons[i];
        bool keep = false;
        if (poly.m_VertexCount >= 3)
        {
            const Vector3f& p0 = m_Vertices[poly.m_VertexIDs[0]];
            float s = 0.0f, m = 0.0f;
            for (int k = 2; k < poly.m_VertexCount; ++k)
                s += DynamicMeshCornerValue(p0, m_Vertices[poly.m_VertexIDs[k - 1]], m_Vertices[poly.m_VertexIDs[k]]);
            for (int k = 1; k < poly.m_VertexCount; ++k)
                m = std::max(m, SqrMagnitude(m_Vertices[poly.m_VertexIDs[k]] - p0));
            // Compares s with limit times the longest distance from p0, squared to avoid a root.
            // With a weld distance of 0.1 and a corner 2 away, s must exceed 0.001 * 2 = 0.002.
            // Squaring would hide a negative s, so the sign is tested first.
            keep = s > 0.0f && s * s > limit * limit * m;
        }
        if (keep)
            ++i;
        else
            CollapsePolygonUnordered(i);
    }
}

// Removes consecutive repeated ids, then polygons left with fewer than three. Ids 5, 5, 7, 5
// become 5, 7, 5; the closing edge then drops the first entry, leaving 7, 5, and the polygon goes.
void DynamicMesh::RemoveDegenerateEdges()
{
    for (size_t i = 0; i < m_Polygons.size();)
    {
        Poly& poly = m_Polygons[i];
        for (int k = 0; k < poly.m_VertexCount && poly.m_VertexCount > 1;)
        {
            const int next = (k + 1) % poly.m_VertexCount;
            if (poly.m_VertexIDs[k] != poly.m_VertexIDs[next])
            {
                ++k;
                continue;
            }
            for (int j = next; j + 1 < poly.m_VertexCount; ++j)
                poly.m_VertexIDs[j] = poly.m_VertexIDs[j + 1];
            --poly.m_VertexCount;
            // On the closing edge entry 0 was removed and the rest moved down, so k follows its
            // corner.
            if (next < k)
                --k;
        }
        if (poly.m_VertexCount <= 2)
            RemovePolygonUnordered(i);
        else
            ++i;
    }
}

// Renumbers vertices in order of first use and drops those no polygon refers to. Each corner is
// visited once, so a new id is never looked up in remap.
void DynamicMesh::RemoveUnusedVertices()
{
    dynamic_array<uint32_t> remap(m_Vertices.size(), 0xFFFFFFFFu, kMemTempAlloc);
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    vertices.reserve(m_Vertices.size());
    for (Poly& poly : m_Polygons)
    {
        for (int k = 0; k < poly.m_VertexCount; ++k)
        {
            uint32_t& id = remap[poly.m_VertexIDs[k]];
            if (id == 0xFFFFFFFFu)
            {
                id = (uint32_t)vertices.size();
                vertices.push_back(m_Vertices[poly.m_VertexIDs[k]]);
            }
            poly.m_VertexIDs[k] = (uint16_t)id;
        }
    }
    m_Vertices = std::move(vertices);
}

// Relies on neighbours traversing their shared edge in opposite directions. The first pass records
// edges running from lower to higher id, chained by the lower one; the second matches the reverse
// runs. If polygon 0 has 3 to 7 and polygon 4 has 7 to 3, the edge (3, 7) gets m_Polys 0 and 4.
void DynamicMesh::BuildEdgeConnections(dynamic_array<Edge>& edges) const
{
    const uint32_t kNone = 0xFFFFFFFFu;
    edges.resize_uninitialized(m_Polygons.size() * 6);
    // Chains of edges per vertex (32-bit links: a tile's edge count may pass 16 bits).
    dynamic_array<uint32_t> firstEdge(m_Vertices.size(), kNone, kMemTempAlloc);
    dynamic_array<uint32_t> nextEdge(edges.size(), kNone, kMemTempAlloc);
    size_t edgeCount = 0;
    for (size_t p = 0; p < m_Polygons.size(); ++p)
    {
        const Poly& poly = m_Polygons[p];
        for (int k = 0; k < poly.m_VertexCount; ++k)
        {
            const uint16_t v0 = poly.m_VertexIDs[k];
            const uint16_t v1 = poly.m_VertexIDs[(k + 1) % poly.m_VertexCount];
            if (v0 < v1)
            {
                Edge& edge = edges[edgeCount];
                edge.m_VertexIDs[0] = v0;
                edge.m_VertexIDs[1] = v1;
                edge.m_Polys[0] = (uint16_t)p;
                edge.m_Polys[1] = 0xFFFF;
                edge.m_PolyEdges[0] = (uint16_t)k;
                edge.m_PolyEdges[1] = 0xFFFF;
                nextEdge[edgeCount] = firstEdge[v0];
                firstEdge[v0] = (uint32_t)edgeCount;
                ++edgeCount;
            }
        }
    }
    edges.resize_uninitialized(edgeCount);
    for (size_t p = 0; p < m_Polygons.size(); ++p)
    {
        const Poly& poly = m_Polygons[p];
        for (int k = 0; k < poly.m_VertexCount; ++k)
        {
            const uint16_t v0 = poly.m_VertexIDs[k];
            const uint16_t v1 = poly.m_VertexIDs[(k + 1) % poly.m_VertexCount];
            if (!(v1 < v0))
                continue;
            for (uint32_t e = firstEdge[v1]; e != kNone; e = nextEdge[e])
            {
                Edge& edge = edges[e];
                if (edge.m_VertexIDs[1] == v0)
                {
                    edge.m_Polys[1] = (uint16_t)p;
                    edge.m_PolyEdges[1] = (uint16_t)k;
                    break;
                }
            }
        }
    }
}

// Neighbours are stored as index plus one, leaving zero for a border: polygons 0 and 4 sharing an
// edge store 5 and 1. Unmatched edges are not written, so their zero comes from the polygon's
// creation.
void DynamicMesh::ConnectPolygons()
{
    dynamic_array<Edge> edges(kMemTempAlloc);
    BuildEdgeConnections(edges);
    for (const Edge& edge : edges)
    {
        if (edge.m_Polys[1] == 0xFFFF)
            continue;
        m_Polygons[edge.m_Polys[0]].m_Neighbors[edge.m_PolyEdges[0]] = (uint16_t)(edge.m_Polys[1] + 1);
        m_Polygons[edge.m_Polys[1]].m_Neighbors[edge.m_PolyEdges[1]] = (uint16_t)(edge.m_Polys[0] + 1);
    }
}
