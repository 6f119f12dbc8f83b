/*
 * Carries the height detail of a navigation tile over to polygons rebuilt from it. BuildDetailMesh
 * copies the tile's detail triangles into a frame with offset subtracted and gives the larger
 * polygons a flattened tree of bounding boxes. QueryDetailBVTree finds the triangles near a box
 * and passes them in batches to a callback, which either picks a height or clips the triangles to
 * a polygon's outline. ClipDetailMeshes moves its results back by offset; they stay allocated
 * until FreeClippedDetailMeshes is called.
 */
#include "Runtime/AI/Carving/DetailMesh.h"

#include <algorithm>

#include "Runtime/AI/Carving/CarveHulls.h"
#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"

namespace
{
inline float DetailNodeCentre(const DetailMeshBVNode& node, int axis)
{
    return (node.m_Min[axis] + node.m_Max[axis]) * 0.5f;
}

struct DetailNodeXSorter
{
    bool operator()(const DetailMeshBVNode& a, const DetailMeshBVNode& b) const
    {
        return DetailNodeCentre(a, 0) < DetailNodeCentre(b, 0);
    }
};
struct DetailNodeYSorter
{
    bool operator()(const DetailMeshBVNode& a, const DetailMeshBVNode& b) const
    {
        return DetailNodeCentre(a, 1) < DetailNodeCentre(b, 1);
    }
};
struct DetailNodeZSorter
{
    bool operator()(const DetailMeshBVNode& a, const DetailMeshBVNode& b) const
    {
        return DetailNodeCentre(a, 2) < DetailNodeCentre(b, 2);
    }
};

// triangle counts over the whole mesh, four entries each, while the stored corner numbers count
// from the poly's own first vertex, so a triangle must be read with the poly that owns it.
inline const Vector3f& DetailTriangleVertex(const DetailMesh& mesh, const DetailMeshPoly& poly, int triangle, int k)
{
    return mesh.m_Vertices[(size_t)poly.m_VertexBase + mesh.m_Triangles[(size_t)triangle * 4 + k]];
}

// Keeps the best height so far; m_Best is the squared horizontal distance to the nearest triangle
// met and drops to 0 once the point lies over one. m_Height starts as the point's own y, which is
// the answer when no triangle is reported.
class PickHeightCallback : public QueryDetailBVTreeCallback
{
public:
    explicit PickHeightCallback(const Vector3f& point) : m_Point(point), m_Height(point.y), m_Best(3.4028235e38f) {}

    void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const Vector3f* v[3] = { &DetailTriangleVertex(mesh, poly, triangles[i], 0),
                                     &DetailTriangleVertex(mesh, poly, triangles[i], 1),
                                     &DetailTriangleVertex(mesh, poly, triangles[i], 2) };
            float h = 0.0f;
            // A triangle directly over or under the point beats any distance. If several qualify,
            // the last one reported wins.
            if (dtClosestHeightPointTriangle(m_Point.GetPtr(), v[0]->GetPtr(), v[1]->GetPtr(), v[2]->GetPtr(), h))
            {
                m_Height = h;
                m_Best = 0.0f;
                continue;
            }
            if (!(m_Best > 0.0f))
                continue;
            float nearest = 3.4028235e38f, height = m_Point.y;
            bool found = false;
            for (int e = 0; e < 3; ++e)
            {
                const Vector3f& a = *v[e];
                const Vector3f& b = *v[(e + 1) % 3];
                float t = 0.0f;
                const float d = dtDistancePtSegSqr2D(m_Point.GetPtr(), a.GetPtr(), b.GetPtr(), t);
                if (!found || d < nearest)
                {
                    nearest = d;
                    // Height along the edge at its nearest point: a.y = 1, b.y = 3 and t = 0.25
                    // give 1.5.
                    height = a.y + t * (b.y - a.y);
                    found = true;
                }
            }
            if (nearest < m_Best)
            {
                m_Height = height;
                m_Best = nearest;
            }
        }
    }

    Vector3f m_Point;
    float m_Height;
    float m_Best;
};

// Cuts source triangles to a rebuilt polygon's prism and fans what is left into its clipped mesh.
class ClipDetailPolyCallback : public QueryDetailBVTreeCallback
{
public:
    ClipDetailPolyCallback(ClippedDetailMesh* target, const dynamic_array<Plane>* planes, VertexWelder<64>* welder,
                           dynamic_array<Vector3f>* polyA, dynamic_array<Vector3f>* polyB)
        : m_Target(target), m_Planes(planes), m_Welder(welder), m_PolyA(polyA), m_PolyB(polyB)
    {
    }

    void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            dynamic_array<Vector3f>& current = *m_PolyA;
            current.resize_uninitialized(3);
            for (int k = 0; k < 3; ++k)
                current[k] = DetailTriangleVertex(mesh, poly, triangles[i], k);
            // Each plane cuts what the earlier ones left; a piece wholly outside one of them ends
            // the loop and yields nothing.
            for (const Plane& plane : *m_Planes)
            {
                const int result = SplitPolyByPlane(*m_PolyB, current, plane);
                if (result == 1)
                {
                    current.clear();
                    break;
                }
                if (result == 0)
                    current.assign(m_PolyB->begin(), m_PolyB->end());
            }
            const size_t n = current.size();
            if (n < 2)
                continue;
            const unsigned int i0 = m_Welder->AddUnique(current[0]);
            unsigned int previous = m_Welder->AddUnique(current[1]);
            // Fans the convex piece from its first point: 5 points give 0 1 2, 0 2 3 and 0 3 4.
            for (size_t k = 2; k < n; ++k)
            {
                const unsigned int ik = m_Welder->AddUnique(current[k]);
                // Welding may give two corners the same index; such a triangle has no area and is
                // dropped.
                if (i0 != previous && previous != ik && i0 != ik)
                {
                    m_Target->m_Triangles.push_back((uint16_t)i0);
                    m_Target->m_Triangles.push_back((uint16_t)previous);
                    m_Target->m_Triangles.push_back((uint16_t)ik);
                }
                previous = ik;
            }
        }
    }

private:
    ClippedDetailMesh* m_Target;
    const dynamic_array<Plane>* m_Planes;
    VertexWelder<64>* m_Welder;
    dynamic_array<Vector3f>* m_PolyA;
    dynamic_array<Vector3f>* m_PolyB;
};
} // namespace

void BuildDetailMesh(DetailMesh& mesh, const dtMeshTile* tile, const Vector3f& offset)
{
    const dtTileHeader& header = *tile->header;
    mesh.m_Vertices.clear();
    mesh.m_Nodes.clear();
    mesh.m_Vertices.reserve((size_t)std::max(header.detailVertCount + header.vertCount, 0));
    mesh.m_Triangles.resize_initialized((size_t)std::max(header.detailTriCount, 0) * 4, 0);
    mesh.m_Polys.resize_uninitialized((size_t)std::max(header.detailMeshCount, 0));
    int treeTriangles = 0, largest = 0;
    const int polyCount = std::min(header.polyCount, header.detailMeshCount);
    for (int p = 0; p < polyCount; ++p)
    {
        const dtPoly& poly = tile->polys[p];
        const dtDetailSubMesh& pd = tile->detailMeshes[p];
        DetailMeshPoly& dp = mesh.m_Polys[p];
        // The poly's corners are stored first and its extra vertices straight after, because the
        // triangle corners are numbered that way: with 4 corners, number 4 is the first extra
        // vertex. A corner shared by several polys is copied for each of them.
        dp.m_VertexBase = (int)mesh.m_Vertices.size();
        dp.m_VertexCount = poly.vertCount + pd.vertCount;
        dp.m_TriangleBase = (int)pd.triBase;
        dp.m_TriangleCount = pd.triCount;
        dp.m_NodeBase = 0;
        dp.m_NodeCount = 0;
        for (int k = 0; k < poly.vertCount; ++k)
        {
            const float* v = &tile->verts[poly.verts[k] * 3];
            mesh.m_Vertices.push_back(Vector3f(v[0], v[1], v[2]) - offset);
        }
        for (int k = 0; k < pd.vertCount; ++k)
        {
            const float* v = &tile->detailVerts[((size_t)pd.vertBase + k) * 3];
            mesh.m_Vertices.push_back(Vector3f(v[0], v[1], v[2]) - offset);
        }
        for (int t = 0; t < pd.triCount; ++t)
        {
            const dtDetailTriangle& tri = tile->detailTris[pd.triBase + t];
            uint16_t* out = &mesh.m_Triangles[((size_t)pd.triBase + t) * 4];
            out[0] = tri.v[0];
            out[1] = tri.v[1];
            out[2] = tri.v[2];
            out[3] = tri.flags;
        }
        // Polys with fewer than 7 triangles get no tree and are scanned whole by
        // QueryDetailBVTree; the loop that builds the trees has to use the same limit.
        if (pd.triCount >= 7)
        {
            treeTriangles += pd.triCount;
            largest = std::max(largest, (int)pd.triCount);
        }
    }
    // Entries beyond the tile's polygons were resized without being set, so they are made empty
    // here.
    for (int p = polyCount; p < (int)mesh.m_Polys.size(); ++p)
        mesh.m_Polys[p] = DetailMeshPoly{ (int)mesh.m_Vertices.size(), 0, 0, 0, 0, 0 };
    if (treeTriangles <= 0)
        return;

    // A tree over n triangles has 2n - 1 nodes (7 give 13), so this holds all the trees.
    mesh.m_Nodes.reserve((size_t)treeTriangles * 2);
    dynamic_array<DetailMeshBVNode> leaves(kMemTempAlloc);
    dynamic_array<DetailMeshBVNode> nodes(kMemTempAlloc);
    for (DetailMeshPoly& dp : mesh.m_Polys)
    {
        if (dp.m_TriangleCount < 7)
            continue;
        leaves.resize_uninitialized((size_t)dp.m_TriangleCount);
        for (int j = 0; j < dp.m_TriangleCount; ++j)
        {
            DetailMeshBVNode& leaf = leaves[j];
            leaf.m_Min = leaf.m_Max = DetailTriangleVertex(mesh, dp, dp.m_TriangleBase + j, 0);
            for (int k = 1; k < 3; ++k)
            {
                const Vector3f& v = DetailTriangleVertex(mesh, dp, dp.m_TriangleBase + j, k);
                leaf.m_Min = Vector3f(std::min(leaf.m_Min.x, v.x), std::min(leaf.m_Min.y, v.y), std::min(leaf.m_Min.z, v.z));
                leaf.m_Max = Vector3f(std::max(leaf.m_Max.x, v.x), std::max(leaf.m_Max.y, v.y), std::max(leaf.m_Max.z, v.z));
            }
            // Relative to the poly's first triangle; a value of 0 or more also marks the node as a
            // leaf, since inner nodes get a negative one.
            leaf.m_Index = j;
        }
        nodes.clear();
        nodes.reserve((size_t)largest);
        Subdivide(nodes, leaves, 0, dp.m_TriangleCount);
        dp.m_NodeBase = (int)mesh.m_Nodes.size();
        dp.m_NodeCount = (int)nodes.size();
        mesh.m_Nodes.insert(mesh.m_Nodes.end(), nodes.begin(), nodes.end());
    }
}

// Appends the tree over items imin to imax - 1 in depth-first order, a parent ahead of its two
// halves, and reorders that range of items on the way. An empty range adds nothing.
void Subdivide(dynamic_array<DetailMeshBVNode>& nodes, dynamic_array<DetailMeshBVNode>& items, int imin, int imax)
{
    const int n = imax - imin;
    if (n < 1)
        return;
    // The position is remembered, not a reference, because the recursive calls append to nodes and
    // may move its storage.
    const size_t i = nodes.size();
    DetailMeshBVNode node = items[imin];
    for (int k = imin + 1; k < imax; ++k)
    {
        const DetailMeshBVNode& item = items[k];
        node.m_Min = Vector3f(std::min(node.m_Min.x, item.m_Min.x), std::min(node.m_Min.y, item.m_Min.y),
                              std::min(node.m_Min.z, item.m_Min.z));
        node.m_Max = Vector3f(std::max(node.m_Max.x, item.m_Max.x), std::max(node.m_Max.y, item.m_Max.y),
                              std::max(node.m_Max.z, item.m_Max.z));
    }
    nodes.push_back(node);
    if (n == 1)
    {
        nodes[i].m_Index = items[imin].m_Index;
        return;
    }
    const Vector3f size = node.m_Max - node.m_Min;
    DetailMeshBVNode* first = items.begin() + imin;
    DetailMeshBVNode* last = items.begin() + imax;
    if (size.x >= size.y && size.x >= size.z)
        std::sort(first, last, DetailNodeXSorter());
    else if (size.y >= size.z)
        std::sort(first, last, DetailNodeYSorter());
    else
        std::sort(first, last, DetailNodeZSorter());
    // With n = 7 the halves get 3 and 4 items; from n = 2 on neither is empty, so the recursion
    // ends at single leaves.
    const int split = imin + n / 2;
    Subdivide(nodes, items, imin, split);
    Subdivide(nodes, items, split, imax);
    nodes[i].m_Index = -(int)(nodes.size() - i - 1);
}

// Reports the triangles whose boxes overlap in x and z; y is not tested. The callback gets them in
// batches of at most 32, so it can run several times or not at all: 40 triangles arrive as 32 and
// 8.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& bmin, const Vector3f& bmax,
                       QueryDetailBVTreeCallback* callback)
{
    int batch[32];
    int count = 0;
    auto add = [&](int triangle) {
        if (count == 32)
        {
            callback->process(mesh, poly, batch, 32);
            count = 0;
        }
        batch[count++] = triangle;
    };
    // Without a tree all triangles are reported, whatever the box, so a callback has to cope with
    // ones that lie outside it.
    if (poly.m_NodeCount <= 0)
    {
        for (int k = 0; k < poly.m_TriangleCount; ++k)
            add(poly.m_TriangleBase + k);
    }
    else
    {
        const DetailMeshBVNode* nodes = mesh.m_Nodes.data() + poly.m_NodeBase;
        for (int k = 0; k < poly.m_NodeCount;)
        {
            const DetailMeshBVNode& node = nodes[k];
            const bool overlap = bmin.x <= node.m_Max.x && node.m_Min.x <= bmax.x && bmin.z <= node.m_Max.z &&
                                 node.m_Min.z <= bmax.z;
            const bool leaf = node.m_Index >= 0;
            if (leaf && overlap)
                add(poly.m_TriangleBase + node.m_Index);
            if (overlap || leaf)
                ++k;
            else
                k += -node.m_Index;
        }
    }
    if (count > 0)
        callback->process(mesh, poly, batch, count);
}

// The 0.1 margin lets a point just outside the poly still find triangles near it. Where a tree is
// searched and nothing overlaps, position.y comes back unchanged.
float PickDetailPolyHeight(const DetailMesh& mesh, int poly, const Vector3f& position)
{
    PickHeightCallback callback(position);
    const Vector3f bmin(position.x - 0.1f, position.y, position.z - 0.1f);
    const Vector3f bmax(position.x + 0.1f, position.y, position.z + 0.1f);
    QueryDetailBVTree(mesh, mesh.m_Polys[poly], bmin, bmax, &callback);
    return callback.m_Height;
}

// Bit k stands for the edge from corner k to the next one, judged from above. A vertex at corner 1
// of a square is on edges 0 and 1 and gives binary 11. The mask has room for 32 edges.
unsigned int GetEdgeFlags(const Vector3f& vertex, const dynamic_array<Vector3f>& polygon)
{
    // Compared with squared distances, so the reach is 0.01.
    static const float thrSqr = 0.0001f;
    unsigned int mask = 0;
    const size_t n = polygon.size();
    for (size_t k = 0; k < n; ++k)
    {
        float t = 0.0f;
        if (dtDistancePtSegSqr2D(vertex.GetPtr(), polygon[k].GetPtr(), polygon[(k + 1) % n].GetPtr(), t) < thrSqr)
            mask |= 1u << k;
    }
    return mask;
}

void ClipDetailMeshes(dynamic_array<ClippedDetailMesh*>& out, const DynamicMesh& mesh, const DetailMesh& detail,
                      const dtMeshTile* tile, const Vector3f& offset, float weld)
{
    out.resize_initialized(mesh.PolyCount(), nullptr);
    VertexWelder<64> welder(nullptr, weld);
    dynamic_array<Vector3f> polyA(kMemTempAlloc), polyB(kMemTempAlloc), outline(kMemTempAlloc);
    polyA.reserve(32);
    polyB.reserve(32);
    dynamic_array<Plane> planes(kMemTempAlloc);
    planes.reserve(8);
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
    {
        const DynamicMesh::Poly& poly = mesh.GetPoly(i);
        if (poly.m_Status != 1)
            continue;
        const int source = mesh.GetData(i);
        // Without a valid source polygon there is no detail surface to cut, and the entry in out
        // stays null.
        if (source < 0 || (size_t)source >= detail.m_Polys.size())
            continue;
        // A source polygon with detail vertices has a surface its corners alone do not follow.
        const DetailMeshPoly& sourcePoly = detail.m_Polys[source];
        if (sourcePoly.m_VertexCount <= tile->polys[source].vertCount)
            continue;
        mesh.FromPoly(outline, poly);
        planes.clear();
        Vector3f bmin = outline[0], bmax = outline[0];
        for (size_t k = 0; k < outline.size(); ++k)
        {
            const Vector3f& a = outline[k];
            const Vector3f& b = outline[(k + 1) % outline.size()];
            const float dx = b.x - a.x, dz = b.z - a.z;
            const float length = std::sqrt(dx * dx + dz * dz);
            Vector3f normal(0.0f, 0.0f, 0.0f);
            if (length > Vector3f::epsilon)
                normal = Vector3f(-dz / length, 0.0f, dx / length);
            // outline must run clockwise in (x, z) for these normals to point outwards, since the
            // clipping keeps the side behind them.
            planes.push_back(Plane(normal, -Dot(normal, a)));
            bmin = Vector3f(std::min(bmin.x, a.x), std::min(bmin.y, a.y), std::min(bmin.z, a.z));
            bmax = Vector3f(std::max(bmax.x, a.x), std::max(bmax.y, a.y), std::max(bmax.z, a.z));
        }
        // The margin just widens the choice of triangles; the planes still cut them to the
        // outline. y needs none because the query ignores it.
        bmin.x -= 2.0f * weld;
        bmin.z -= 2.0f * weld;
        bmax.x += 2.0f * weld;
        bmax.z += 2.0f * weld;
        // out owns the mesh; it has to be released with the same allocator label, as
        // FreeClippedDetailMeshes does.
        ClippedDetailMesh* clipped = ORVEL_NEW(ClippedDetailMesh, kMemTempAlloc)();
        clipped->m_Polygon = (int)i;
        out[i] = clipped;
        // The welder is shared by all polygons, so it is pointed at the new vertex array first;
        // the indices it returns then refer to this mesh.
        welder.Reset(&clipped->m_Vertices);
        ClipDetailPolyCallback callback(clipped, &planes, &welder, &polyA, &polyB);
        QueryDetailBVTree(detail, sourcePoly, bmin, bmax, &callback);
        // Moved back only after the query, because clipping and welding work in the frame with
        // offset subtracted.
        for (Vector3f& v : clipped->m_Vertices)
            v += offset;
    }
}

// Null entries are skipped, and the pointers are reset and the array's storage released, so a
// second call finds nothing to free.
void FreeClippedDetailMeshes(dynamic_array<ClippedDetailMesh*>& meshes)
{
    for (ClippedDetailMesh*& clipped : meshes)
    {
        if (clipped != nullptr)
            ORVEL_DELETE(clipped, kMemTempAlloc);
        clipped = nullptr;
    }
    meshes.clear_dealloc();
}
