/*
 * Finds the ground height under a position by looking at a small x/z square and taking the highest
 * surface strictly below a raised ceiling. SetPositionHeight asks the height meshes and the
 * terrains separately and keeps the answer nearer the ceiling. Mesh queries narrow the work by
 * mesh bounds, then by a walk over a flat bounding-volume tree, then by clipping each triangle to
 * the square. BuildBVTree writes the node and index layout which that walk depends on.
 */
#include "Runtime/AI/HeightMeshQuery.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
const float kMinSamplingHalfSize = 0.001f;
// A triangle gains at most one vertex per clipping plane, so the four clips give at most 7, well
// inside this limit.
const int kMaxClipVertices = 16;

/// Inclusive overlap of the sampling square (x, z) and the height range [lo, hi] with a box.
bool Overlaps(const Vector3f& bmin, const Vector3f& bmax, const Vector3f& q, float s, float lo, float hi)
{
    // Callers pass the best height so far as lo, so a box that tops out below it is skipped.
    // Before the first hit lo is minus infinity and rejects nothing.
    return bmin.x <= q.x + s && bmax.x >= q.x - s && bmin.z <= q.z + s && bmax.z >= q.z - s && bmin.y <= hi &&
           bmax.y >= lo;
}

/// Samples triangles [first, first + count) of a mesh, skipping any whose indices leave the vertex array.
void SampleTriangles(const HeightMeshData& mesh, int64_t first, int64_t count, const Vector3f& q, float s,
                     float& best)
{
    const int64_t triangles = (int64_t)mesh.m_Indices.size() / 3;
    const int64_t vertexCount = (int64_t)mesh.m_Vertices.size();
    // Clamping in 64 bits keeps 32-bit node values from overflowing or leading outside the index
    // array.
    const int64_t begin = std::max<int64_t>(first, 0);
    const int64_t end = std::min<int64_t>(first + std::max<int64_t>(count, 0), triangles);
    for (int64_t t = begin; t < end; ++t)
    {
        const int32_t* idx = &mesh.m_Indices[(size_t)(t * 3)];
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= vertexCount || idx[1] >= vertexCount ||
            idx[2] >= vertexCount)
            continue;
        float h;
        // A triangle is judged by its highest point inside the square: if that reaches q.y the
        // whole triangle is skipped, even if part of it lies lower.
        if (HeightMeshQuery::ClosestHeightPointTriangle(q, s, mesh.m_Vertices[idx[0]], mesh.m_Vertices[idx[1]],
                                                        mesh.m_Vertices[idx[2]], &h) &&
            h > best && h < q.y)
            best = h;
    }
}
} // namespace

HeightMeshQuery::HeightMeshQuery() : m_VerticalRange(0.0f), m_SamplingHalfSize(kMinSamplingHalfSize) {}

HeightMeshQuery::~HeightMeshQuery() {}

void HeightMeshQuery::Init(float verticalRange, float samplingSize)
{
    m_VerticalRange = verticalRange;
    // A NaN size fails the comparison and so also ends up as the minimum.
    m_SamplingHalfSize = samplingSize > kMinSamplingHalfSize ? samplingSize : kMinSamplingHalfSize;
}

void HeightMeshQuery::AddHeightData(int dataSetId, const dynamic_array<HeightMeshData>* heightMeshes,
                                    const dynamic_array<HeightmapData>* heightmaps)
{
    const bool noMeshes = !heightMeshes || heightMeshes->empty();
    const bool noHeightmaps = !heightmaps || heightmaps->empty();
    if (noMeshes && noHeightmaps)
        return;
    m_HeightData[dataSetId] = HeightData(heightMeshes, heightmaps);
}

void HeightMeshQuery::RemoveHeightData(int dataSetId)
{
    m_HeightData.erase(dataSetId);
}

bool HeightMeshQuery::SetPositionHeight(Vector3f* position) const
{
    if (m_HeightData.empty())
        return false;
    // Height is searched downward from a ceiling. With y = 2 and a range of 1 the ceiling is 3: a
    // floor at 2.5 is found, one at exactly 3 is not.
    const Vector3f q(position->x, position->y + m_VerticalRange, position->z);
    float geometry, terrain;
    const bool hasGeometry = GetGeometryHeight(q, &geometry);
    const bool hasTerrain = GetTerrainHeight(q, &terrain);
    float height;
    // Both heights lie below the ceiling, so the nearer one is also the higher. With ceiling 3,
    // geometry 2.5 and terrain 2.2, 0.5 < 0.8 picks geometry; a tie goes to the terrain.
    if (hasGeometry && hasTerrain)
        height = std::fabs(q.y - geometry) < std::fabs(q.y - terrain) ? geometry : terrain;
    else if (hasGeometry)
        height = geometry;
    else if (hasTerrain)
        height = terrain;
    else
        return false;
    position->y = height;
    return true;
}

bool HeightMeshQuery::GetGeometryHeight(const Vector3f& q, float* height) const
{
    const float s = m_SamplingHalfSize;
    // Shared by all data sets and meshes; as it rises, the overlap tests reject more boxes.
    float best = -std::numeric_limits<float>::infinity();
    for (const auto& entry : m_HeightData)
    {
        const dynamic_array<HeightMeshData>* meshes = entry.second.first;
        if (!meshes)
            continue;
        for (const HeightMeshData& mesh : *meshes)
        {
            if (!Overlaps(mesh.m_Bounds.CalculateMin(), mesh.m_Bounds.CalculateMax(), q, s, best, q.y))
                continue;
            // A mesh without a tree has each of its triangles tested.
            if (mesh.m_Nodes.empty())
            {
                SampleTriangles(mesh, 0, (int64_t)mesh.m_Indices.size() / 3, q, s, best);
                continue;
            }
            const int64_t count = (int64_t)mesh.m_Nodes.size();
            int64_t k = 0;
            // Walks the tree without a stack, since nodes lie parent first. A rejected inner node
            // jumps ahead by its number of descendants, landing on the last leaf below it; that
            // leaf's box lies inside the rejected one, so it fails too and the next step leaves
            // the subtree. For a root with two leaves, i is -2: k goes 0, 2, 3.
            while (k < count)
            {
                const HeightMeshBVNode& node = mesh.m_Nodes[(size_t)k];
                const bool overlap = Overlaps(node.min, node.max, q, s, best, q.y);
                const bool leaf = node.i >= 0;
                if (leaf && overlap)
                    SampleTriangles(mesh, node.i, node.n, q, s, best);
                if (overlap || leaf)
                    k++;
                else
                    k += -(int64_t)node.i;
            }
        }
    }
    const bool found = best != -std::numeric_limits<float>::infinity();
    *height = found ? best : q.y;
    return found;
}

bool HeightMeshQuery::GetTerrainHeight(const Vector3f& q, float* height) const
{
    *height = q.y;
    ITerrainManager* terrain = GetITerrainManager();
    if (!terrain || m_HeightData.empty())
        return false;
    float best = -std::numeric_limits<float>::infinity();
    for (const auto& entry : m_HeightData)
    {
        const dynamic_array<HeightmapData>* heightmaps = entry.second.second;
        if (!heightmaps)
            continue;
        for (const HeightmapData& heightmap : *heightmaps)
        {
            const Object* terrainData = Object::IDToPointer(heightmap.terrainData.GetInstanceID());
            float h;
            // h is read only after the call has returned true; the order of these tests matters.
            if (terrain->GetInterpolatedHeight(terrainData, heightmap.position, q, h) && h > best && h < q.y)
                best = h;
        }
    }
    if (best == -std::numeric_limits<float>::infinity())
        return false;
    *height = best;
    return true;
}

bool HeightMeshQuery::ClosestHeightPointTriangle(const Vector3f& q, float s, const Vector3f& a, const Vector3f& b,
                                                 const Vector3f& c, float* height)
{
    // The clips alternate between the two buffers, as ClipPoly cannot work in place; after the
    // fourth the result is in bufA.
    Vector3f bufA[kMaxClipVertices], bufB[kMaxClipVertices];
    bufA[0] = a;
    bufA[1] = b;
    bufA[2] = c;
    int n = 3;
    // Keeps x >= q.x - s. With q.x = 5 and s = 1 the offset is -4, so a vertex at x = 4.5 gives
    // 0.5 and is inside.
    n = ClipPoly(bufA, n, bufB, Vector3f(1, 0, 0), -(q.x - s));
    if (n < 3)
        return false;
    n = ClipPoly(bufB, n, bufA, Vector3f(-1, 0, 0), q.x + s);
    if (n < 3)
        return false;
    n = ClipPoly(bufA, n, bufB, Vector3f(0, 0, 1), -(q.z - s));
    if (n < 3)
        return false;
    n = ClipPoly(bufB, n, bufA, Vector3f(0, 0, -1), q.z + s);
    if (n < 3)
        return false;
    // The polygon is flat, so its highest point is at one of its vertices.
    float top = bufA[0].y;
    for (int i = 1; i < n; ++i)
        top = std::max(top, bufA[i].y);
    *height = top;
    return true;
}

int HeightMeshQuery::ClipPoly(const Vector3f* in, int n, Vector3f* out, const Vector3f& normal, float offset)
{
    float d[kMaxClipVertices];
    n = std::min(n, kMaxClipVertices);
    for (int i = 0; i < n; ++i)
        d[i] = normal.x * in[i].x + normal.y * in[i].y + normal.z * in[i].z + offset;
    int m = 0;
    // Starting j at the last vertex handles the closing edge first. Each edge adds its crossing
    // point, if there is one, and then its end vertex if that is inside; points on the plane count
    // as inside.
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const bool prevInside = d[j] >= 0.0f;
        const bool curInside = d[i] >= 0.0f;
        if (prevInside != curInside && m < kMaxClipVertices)
        {
            // One distance is negative and the other is not, so the divisor is not zero. Distances
            // 3 and -1 give t = 0.75.
            const float t = d[j] / (d[j] - d[i]);
            out[m++] = in[j] + (in[i] - in[j]) * t;
        }
        if (curInside && m < kMaxClipVertices)
            out[m++] = in[i];
    }
    return m;
}

bool HeightMeshQuery::BuildBVTree(const dynamic_array<Vector3f>& vertices, dynamic_array<int32_t>& indices,
                                  dynamic_array<HeightMeshBVNode>& nodes, int leafSize)
{
    // Every index is checked before anything is changed, so a false return leaves indices and
    // nodes as they were.
    const int triangles = (int)(indices.size() / 3);
    for (int k = 0; k < triangles * 3; ++k)
        if (indices[k] < 0 || (size_t)indices[k] >= vertices.size())
            return false;
    dynamic_array<BVItem> items;
    items.resize_uninitialized(triangles);
    for (int t = 0; t < triangles; ++t)
    {
        BVItem& item = items[t];
        item.i = t;
        item.min = item.max = vertices[indices[t * 3]];
        for (int k = 1; k < 3; ++k)
        {
            const Vector3f& v = vertices[indices[t * 3 + k]];
            item.min = Vector3f(std::min(item.min.x, v.x), std::min(item.min.y, v.y), std::min(item.min.z, v.z));
            item.max = Vector3f(std::max(item.max.x, v.x), std::max(item.max.y, v.y), std::max(item.max.z, v.z));
        }
    }
    // The leaves are written back into indices, so the old order has to be read from a copy.
    dynamic_array<int32_t> source(indices);
    indices.clear();
    nodes.clear();
    // Subdivide reads items[first] at once and needs a range that is not empty.
    if (triangles > 0)
        Subdivide(items.data(), 0, triangles, leafSize, nodes, indices, source.data());
    return true;
}

void HeightMeshQuery::Subdivide(BVItem* items, int first, int end, int leafSize,
                                dynamic_array<HeightMeshBVNode>& nodes, dynamic_array<int32_t>& outIndices,
                                const int32_t* sourceIndices)
{
    const int count = end - first;
    // The node is kept by index, since the recursive calls push to nodes and may move its storage.
    const size_t index = nodes.size();
    HeightMeshBVNode node;
    node.min = items[first].min;
    node.max = items[first].max;
    for (int k = first; k < end; ++k)
    {
        const BVItem& it = items[k];
        node.min = Vector3f(std::min(node.min.x, it.min.x), std::min(node.min.y, it.min.y),
                            std::min(node.min.z, it.min.z));
        node.max = Vector3f(std::max(node.max.x, it.max.x), std::max(node.max.y, it.max.y),
                            std::max(node.max.z, it.max.z));
    }
    nodes.push_back(node);

    // The lower limit of 1 ends the recursion even for a zero or negative leafSize.
    if (count <= std::max(leafSize, 1))
    {
        // A leaf's triangles are written together, so their start and count describe them fully.
        nodes[index].i = (int32_t)(outIndices.size() / 3);
        nodes[index].n = count;
        for (int k = first; k < end; ++k)
            for (int v = 0; v < 3; ++v)
                outIndices.push_back(sourceIndices[items[k].i * 3 + v]);
        return;
    }

    const Vector3f extent = node.max - node.min;
    int axis;
    if (extent.z > extent.x && extent.z > extent.y)
        axis = 2;
    else if (extent.y > extent.x)
        axis = 1;
    else
        axis = 0;
    // Sorts by min + max, which is twice the box centre. The stable sort keeps triangles with
    // equal centres in their previous order.
    std::stable_sort(items + first, items + end, [axis](const BVItem& a, const BVItem& b) {
        return (a.min[axis] + a.max[axis]) < (b.min[axis] + b.max[axis]);
    });
    // At least two items are left here, so neither half is empty; 5 items split into 2 and 3.
    const int split = first + count / 2;
    Subdivide(items, first, split, leafSize, nodes, outIndices, sourceIndices);
    Subdivide(items, split, end, leafSize, nodes, outIndices, sourceIndices);
    // The negated number of descendants. It is at most -2, so it cannot be mistaken for a leaf's
    // start, which is 0 or more.
    nodes[index].i = -(int32_t)(nodes.size() - index - 1);
    nodes[index].n = 0;
}
