/*
 * Carves one baked tile by turning obstacle records into footprints, cutting those out of an
 * editable copy of the tile's polygons, and writing the result as a new tile blob.
 * CarveNavMeshTile drives everything: CarveTileView maps the source bytes, BuildDetailHulls adds
 * footprints for each record, and DynamicMesh does the cutting and linking. The integer data
 * attached to each mesh polygon is its source polygon index; area, heights and detail surface are
 * looked up through it. Work happens relative to the tile centre c, which is added back on output.
 * Output takes two passes, one that chooses a detail kind per polygon and sums sizes, and one that
 * writes by the same kinds.
 */
#include "Runtime/AI/Carving/NavMeshTileCarving.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/AI/Carving/CarveHulls.h"
#include "Runtime/AI/Carving/DetailMesh.h"
#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/Geometry/Intersection.h"

namespace
{
// Welds the parts of source detail triangles inside an obstacle's hull.
class FootprintClipCallback : public QueryDetailBVTreeCallback
{
public:
    // The callback owns none of these pointers. The two polygon buffers are scratch space that the
    // caller reuses between queries, so their contents mean nothing after process returns.
    FootprintClipCallback(const dynamic_array<Plane>* hull, VertexWelder<64>* welder, dynamic_array<Vector3f>* polyA,
                          dynamic_array<Vector3f>* polyB)
        : m_Hull(hull), m_Welder(welder), m_PolyA(polyA), m_PolyB(polyB), m_Hit(false)
    {
    }

    // Clips each reported triangle by all hull planes in turn and welds the corners of what
    // remains. The points of a whole group gather in one welder, and m_Hit tells whether this
    // polygon contributed.
    void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            dynamic_array<Vector3f>& current = *m_PolyA;
            current.resize_uninitialized(3);
            // Triangle entries are four apart, with the three corner indices first. They are local
            // to the polygon, so m_VertexBase is added: triangle 5 of a polygon with base 100
            // reads entries 20 to 22 and adds 100 to each.
            for (int k = 0; k < 3; ++k)
                current[k] = mesh.m_Vertices[(size_t)poly.m_VertexBase + mesh.m_Triangles[(size_t)triangles[i] * 4 + k]];
            for (const Plane& plane : *m_Hull)
            {
                // Result 1 discards the triangle and 0 replaces it with the piece in m_PolyB; with
                // other results it stays as it is. Copying the piece back lets the next plane cut
                // what the earlier planes left.
                const int result = SplitPolyByPlane(*m_PolyB, current, plane);
                if (result == 1)
                {
                    current.clear();
                    break;
                }
                if (result == 0)
                    current.assign(m_PolyB->begin(), m_PolyB->end());
            }
            for (const Vector3f& p : current)
                m_Welder->AddUnique(p);
            if (!current.empty())
                m_Hit = true;
        }
    }

    const dynamic_array<Plane>* m_Hull;
    VertexWelder<64>* m_Welder;
    dynamic_array<Vector3f>* m_PolyA;
    dynamic_array<Vector3f>* m_PolyB;
    // Set by the first triangle that leaves a part inside the hull and not reset, so a fresh
    // callback is needed for each polygon tested.
    bool m_Hit;
};

inline unsigned int CarveAreaFlags(unsigned char area)
{
    // Areas are read modulo 32 everywhere (loader, query filter); a shift of 32 or more is undefined.
    return 1u << (area % 32u);
}

inline bool CarveNear(float a, float b)
{
    return std::fabs(a - b) < 0.01f;
}

// Gives the external link code of a border edge lying on a side of the tile, or 0 for an ordinary
// border. Both ends must be within 0.01 of the side, and the edge must run in the direction the
// mesh's winding gives to a polygon inside the tile. With bmax x = 64, an edge from z = 10 to z =
// 4 at x = 64 has dz = -6 and yields side 0; the reverse direction does not match there.
unsigned short CarvePortal(const Vector3f& a, const Vector3f& b, const dtTileHeader& header)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    if (dz < 0.0f && CarveNear(a.x, header.bmax[0]) && CarveNear(b.x, header.bmax[0]))
        return DT_EXT_LINK | 0;
    if (dx > 0.0f && CarveNear(a.z, header.bmax[2]) && CarveNear(b.z, header.bmax[2]))
        return DT_EXT_LINK | 2;
    if (dz > 0.0f && CarveNear(a.x, header.bmin[0]) && CarveNear(b.x, header.bmin[0]))
        return DT_EXT_LINK | 4;
    if (dx < 0.0f && CarveNear(a.z, header.bmin[2]) && CarveNear(b.z, header.bmin[2]))
        return DT_EXT_LINK | 6;
    return 0;
}

// How one polygon of the carved mesh writes its detail surface.
enum CarveDetailKind
{
    kCarveDetailCopy,
    kCarveDetailFan,
    kCarveDetailClipped
};

// Frees the clipped detail meshes however the call ends.
struct CarveClippedMeshes
{
    dynamic_array<ClippedDetailMesh*> meshes;
    CarveClippedMeshes() : meshes(kMemTempAlloc) {}
    // CarveNavMeshTile has several returns after the clipping, and the destructor covers them all.
    ~CarveClippedMeshes() { FreeClippedDetailMeshes(meshes); }
};
} // namespace

// Sections follow each other without gaps in a fixed order, each starting where the counts in the
// header say the previous one ends. CarveNavMeshTile writes its blob in this same order, so a
// change here must be made there too. The const_cast only fits the view's pointer types; a view of
// source data must not be written through.
void CarveTileView(dtMeshTile& view, const unsigned char* data)
{
    memset(&view, 0, sizeof(view));
    unsigned char* p = const_cast<unsigned char*>(data);
    dtTileHeader* header = reinterpret_cast<dtTileHeader*>(p);
    view.header = header;
    view.data = p;
    p += sizeof(dtTileHeader);
    view.verts = reinterpret_cast<float*>(p);
    p += (size_t)header->vertCount * 12;
    view.polys = reinterpret_cast<dtPoly*>(p);
    p += (size_t)header->polyCount * sizeof(dtPoly);
    view.detailMeshes = reinterpret_cast<dtDetailSubMesh*>(p);
    p += (size_t)header->detailMeshCount * sizeof(dtDetailSubMesh);
    view.detailVerts = reinterpret_cast<float*>(p);
    p += (size_t)header->detailVertCount * 12;
    view.detailTris = reinterpret_cast<dtDetailTriangle*>(p);
    p += (size_t)header->detailTriCount * sizeof(dtDetailTriangle);
    // A carved tile is written with bvNodeCount 0, so its view gets a null tree instead of a
    // pointer past the last section.
    view.bvTree = header->bvNodeCount ? reinterpret_cast<dtTileBVNode*>(p) : nullptr;
}

// Works in three steps: select polygons by bounding box, flood them into connected groups, then
// turn each group's clipped surface into a convex outline with vertical planes. Grouping keeps
// surfaces at different heights apart, so each gets an outline of its own.
void BuildDetailHulls(DynamicMesh::DetailHullContainer& footprints, const dynamic_array<Plane>& hull,
                      const MinMaxAABB& box, const DetailMesh& detail, const dtMeshTile* tile)
{
    const int polyCount = tile->header->polyCount;
    // 0 means the box misses the polygon, 1 selected but not grouped yet, 2 already in a group.
    dynamic_array<unsigned char> state((size_t)polyCount, 0, kMemTempAlloc);
    int selected = 0;
    for (int p = 0; p < polyCount; ++p)
    {
        const DetailMeshPoly& dp = detail.m_Polys[p];
        if (dp.m_VertexCount <= 0)
            continue;
        MinMaxAABB bounds;
        for (int k = 0; k < dp.m_VertexCount; ++k)
            bounds.Encapsulate(detail.m_Vertices[(size_t)dp.m_VertexBase + k]);
        if (IntersectAABBAABB(box, bounds))
        {
            state[p] = 1;
            ++selected;
        }
    }
    if (selected == 0)
        return;

    DynamicMesh::DetailHullContainer groups;
    groups.reserve((size_t)selected);
    dynamic_array<int> stack(kMemTempAlloc);
    stack.reserve((size_t)selected);
    for (int p = 0; p < polyCount; ++p)
    {
        if (state[p] != 1)
            continue;
        groups.push_back(DynamicMesh::DetailHull());
        dynamic_array<int>& members = groups.back().m_Polys;
        // Marking on push rather than on pop keeps a polygon from being pushed twice when two
        // members link to it. Each selected polygon therefore enters exactly one group.
        state[p] = 2;
        stack.push_back(p);
        while (!stack.empty())
        {
            const int q = stack[stack.size() - 1];
            stack.pop_back();
            members.push_back(q);
            const dtPoly& poly = tile->polys[q];
            for (int k = 0; k < poly.vertCount; ++k)
            {
                const unsigned short link = poly.neis[k];
                // Links to other tiles and plain borders end the flood. Internal links store index
                // + 1, so link 5 leads to polygon 4.
                if (link == 0 || (link & DT_EXT_LINK) != 0)
                    continue;
                const int neighbour = link - 1;
                if (neighbour < polyCount && state[neighbour] == 1)
                {
                    state[neighbour] = 2;
                    stack.push_back(neighbour);
                }
            }
        }
    }

    dynamic_array<Vector3f> welded(kMemTempAlloc);
    VertexWelder<64> welder(&welded, 0.01f);
    dynamic_array<Vector3f> polyA(kMemTempAlloc), polyB(kMemTempAlloc);
    polyA.reserve(32);
    polyB.reserve(32);
    dynamic_array<Vector2f> projected(kMemTempAlloc), outline(kMemTempAlloc);
    for (DynamicMesh::DetailHull& group : groups)
    {
        // Points left from the previous group would widen this group's outline, so the welder
        // starts over.
        welder.Reset(&welded);
        dynamic_array<int>& members = group.m_Polys;
        for (size_t i = 0; i < members.size();)
        {
            FootprintClipCallback callback(&hull, &welder, &polyA, &polyB);
            QueryDetailBVTree(detail, detail.m_Polys[members[i]], box.m_Min, box.m_Max, &callback);
            if (callback.m_Hit)
            {
                ++i;
                continue;
            }
            // The last member fills the gap and i stays put, because the moved one is still
            // untested. With members 4, 7, 9 and a miss on 4, the list becomes 9, 7 and slot 0 is
            // tested again.
            members[i] = members[members.size() - 1];
            members.pop_back();
        }
        if (welded.empty())
        {
            // A footprint applies only to the polygons it lists, so an emptied list makes this
            // group cut nothing even though it is still appended below.
            members.clear();
            continue;
        }
        projected.resize_uninitialized(welded.size());
        // Height is dropped here: the y of a projected point holds the mesh's z, which the plane
        // code below relies on.
        for (size_t k = 0; k < welded.size(); ++k)
            projected[k] = Vector2f(welded[k].x, welded[k].z);
        CalculateConvexHull(outline, projected);
        SimplifyPolyline(outline, 0.01f);
        // Fewer than three corners enclose no area, as when the hull only grazes the surface along
        // a line.
        if (outline.size() < 3)
        {
            members.clear();
            continue;
        }
        group.m_Planes.reserve(outline.size());
        for (size_t k = 0; k < outline.size(); ++k)
        {
            const Vector2f& a = outline[k];
            const Vector2f& b = outline[(k + 1) % outline.size()];
            const float dx = b.x - a.x, dz = b.y - a.y;
            const float length = std::sqrt(dx * dx + dz * dz);
            Vector3f normal(0.0f, 0.0f, 0.0f);
            // The edge direction turned by 90 degrees on x-z, with no y part so that the plane is
            // vertical. For a = (0, 3) and b = (2, 3) the normal is (0, 0, 1) and the plane
            // constant -3. A tiny edge keeps the zero normal, which avoids dividing by its length.
            if (length > Vector3f::epsilon)
                normal = Vector3f(-dz / length, 0.0f, dx / length);
            group.m_Planes.push_back(Plane(normal, -(normal.x * a.x + normal.z * a.y)));
        }
    }
    // Appending instead of assigning keeps the footprints of earlier records. The groups are not
    // read again, so their arrays can be moved.
    for (DynamicMesh::DetailHull& group : groups)
        footprints.push_back(std::move(group));
}

int CarveNavMeshTile(unsigned char** outData, int* outSize, const unsigned char* sourceData, int sourceSize,
                     unsigned long recordCount, const NavMeshCarveData* records, float walkableHeight,
                     float walkableRadius, float tileSize)
{
    (void)sourceSize; // The source is a tile the mesh accepted when its surface loaded; its header gives the sizes.
    *outData = nullptr;
    *outSize = 0;
    // Tested before the source, so a call without records reports an unchanged tile even when the
    // source is null.
    if (recordCount == 0 || records == nullptr)
        return kCarveTileUnchanged;
    if (sourceData == nullptr)
        return kCarveTileBadSource;
    const dtTileHeader* source = reinterpret_cast<const dtTileHeader*>(sourceData);
    if (source->magic != DT_NAVMESH_MAGIC || source->version != DT_NAVMESH_VERSION)
        return kCarveTileBadSource;

    dtMeshTile tile;
    CarveTileView(tile, sourceData);
    // Centre of the tile bounds. Coordinates taken relative to it stay small, which keeps float
    // precision in tiles far from the world origin.
    const Vector3f c = (Vector3f(source->bmin[0], source->bmin[1], source->bmin[2]) +
                        Vector3f(source->bmax[0], source->bmax[1], source->bmax[2])) *
                       0.5f;
    DetailMesh detail;
    BuildDetailMesh(detail, &tile, c);

    // Footprints of every usable record.
    DynamicMesh::DetailHullContainer footprints;
    dynamic_array<Plane> hull(kMemTempAlloc);
    hull.reserve(32);
    const float grow = 1.415f * walkableRadius;
    for (unsigned long r = 0; r < recordCount; ++r)
    {
        const NavMeshCarveData& record = records[r];
        // A rejected record is skipped on its own; the others still carve. The same goes for a
        // shape other than 0 or 1 and for a hull that could not be built.
        if (!NavMeshCarveDataFinite(record))
            continue;
        bool built = false;
        if (record.m_Shape == 1)
            built = CalculateBoxHull(hull, record, c, walkableHeight, walkableRadius);
        else if (record.m_Shape == 0)
            built = CalculateCapsuleHull(hull, record, c, walkableHeight, walkableRadius);
        if (!built)
            continue;
        MinMaxAABB box(record.m_Bounds.m_Min - c, record.m_Bounds.m_Max - c);
        // BuildDetailHulls looks only at polygons this box meets, so it must be enlarged along
        // with the hull. A radius of 0.5 widens each side by 0.7075. In y it grows downward only,
        // by 2.83 for a height of 2, to reach floors beneath the obstacle.
        box.m_Min.x -= grow;
        box.m_Min.z -= grow;
        box.m_Max.x += grow;
        box.m_Max.z += grow;
        box.m_Min.y -= 1.415f * walkableHeight;
        BuildDetailHulls(footprints, hull, box, detail, &tile);
    }

    // The source polygons in an editable mesh, cut by the footprints.
    const float weld = tileSize * 6.1035156e-05f;
    // The weld distance scales with the tile: a tileSize of 64 gives about 0.0039.
    DynamicMesh mesh(weld);
    mesh.Reserve(source->vertCount, source->polyCount);
    // AddVertex does not weld, so mesh ids equal source vertex indices and the polygons' index
    // arrays can be passed on unchanged below. Welding here would shift the ids.
    for (int v = 0; v < source->vertCount; ++v)
        mesh.AddVertex(Vector3f(tile.verts[v * 3], tile.verts[v * 3 + 1], tile.verts[v * 3 + 2]) - c);
    for (int p = 0; p < source->polyCount; ++p)
        mesh.AddPolygon(tile.polys[p].verts, p, tile.polys[p].vertCount);
    if (!mesh.ClipPolys(footprints))
        return kCarveTileUnchanged;
    // Everything was carved away: the result counts as new data, with the outputs left null and 0.
    if (mesh.PolyCount() == 0)
        return kCarveTileNewData;
    // Ids are 16-bit in the tile format; a cut that outgrows them leaves the baked tile in place.
    if (mesh.VertCount() > 0xFFFF || mesh.PolyCount() >= 0xFFFF)
        return kCarveTileUnchanged;

    // Rebuilt polygons take their heights from their source polygon's detail surface.
    {
        // Maps each vertex of a rebuilt polygon to a source polygon; -1 marks vertices that keep
        // their height. Where rebuilt polygons share a vertex, the last one visited decides. This
        // has to run before FindNeighbors, which renumbers vertices and judges edge lengths in 3D,
        // heights included.
        dynamic_array<int> sourceOf(mesh.VertCount(), -1, kMemTempAlloc);
        for (size_t i = 0; i < mesh.PolyCount(); ++i)
        {
            const DynamicMesh::Poly& poly = mesh.GetPoly(i);
            if (poly.m_Status != 1)
                continue;
            for (int k = 0; k < poly.m_VertexCount; ++k)
                sourceOf[poly.m_VertexIDs[k]] = mesh.GetData(i);
        }
        for (size_t v = 0; v < mesh.VertCount(); ++v)
            if (sourceOf[v] >= 0)
                mesh.SetVertexY(v, PickDetailPolyHeight(detail, sourceOf[v], mesh.GetVertex(v)));
    }
    // This can remove polygons and vertices, so the counts P and V and the detail clipping come
    // after it.
    mesh.FindNeighbors();

    CarveClippedMeshes clipped;
    ClipDetailMeshes(clipped.meshes, mesh, detail, &tile, c, weld);

    // How each polygon writes its detail surface, and the totals.
    const size_t P = mesh.PolyCount();
    const size_t V = mesh.VertCount();
    dynamic_array<unsigned char> kinds(P, (unsigned char)kCarveDetailFan, kMemTempAlloc);
    // Totals of detail vertices and triangles. They fix the section offsets and the allocation, so
    // the writing loop must emit exactly what is counted here for each kind.
    size_t DV = 0, DT = 0;
    for (size_t i = 0; i < P; ++i)
    {
        const DynamicMesh::Poly& poly = mesh.GetPoly(i);
        const int src = mesh.GetData(i);
        const dtDetailSubMesh& sourceDetail = tile.detailMeshes[src];
        ClippedDetailMesh* own = clipped.meshes[i];
        // A taken-over polygon that lost a corner to a collapse no longer matches its source's local indices.
        if (poly.m_Status == 0 && poly.m_VertexCount == tile.polys[src].vertCount)
        {
            kinds[i] = kCarveDetailCopy;
            DV += sourceDetail.vertCount;
            DT += sourceDetail.triCount;
        }
        else if (own != nullptr && own->m_Vertices.size() + poly.m_VertexCount <= 0xFFFF &&
                 own->m_Triangles.size() / 3 <= 0xFFFF)
        {
            kinds[i] = kCarveDetailClipped;
            DV += own->m_Vertices.size();
            DT += own->m_Triangles.size() / 3;
        }
        else
        {
            kinds[i] = kCarveDetailFan;
            // A convex polygon of n corners splits into n - 2 triangles and needs no detail
            // vertices of its own.
            DT += poly.m_VertexCount - 2;
        }
    }

    const size_t size = sizeof(dtTileHeader) + 12 * V + sizeof(dtPoly) * P + sizeof(dtDetailSubMesh) * P + 12 * DV +
                        sizeof(dtDetailTriangle) * DT;
    if (size > 0x7FFFFFFF)
        return kCarveTileNewData;
    unsigned char* data = (unsigned char*)dtAlloc((int)size);
    if (data == nullptr)
        return kCarveTileNewData;
    memset(data, 0, size);

    dtTileHeader* header = reinterpret_cast<dtTileHeader*>(data);
    unsigned char* cursor = data + sizeof(dtTileHeader);
    float* verts = reinterpret_cast<float*>(cursor);
    cursor += 12 * V;
    dtPoly* polys = reinterpret_cast<dtPoly*>(cursor);
    cursor += sizeof(dtPoly) * P;
    dtDetailSubMesh* details = reinterpret_cast<dtDetailSubMesh*>(cursor);
    cursor += sizeof(dtDetailSubMesh) * P;
    float* detailVerts = reinterpret_cast<float*>(cursor);
    cursor += 12 * DV;
    dtDetailTriangle* detailTris = reinterpret_cast<dtDetailTriangle*>(cursor);

    for (size_t v = 0; v < V; ++v)
    {
        const Vector3f world = mesh.GetVertex(v) + c;
        verts[v * 3 + 0] = world.x;
        verts[v * 3 + 1] = world.y;
        verts[v * 3 + 2] = world.z;
    }
    for (size_t i = 0; i < P; ++i)
    {
        const DynamicMesh::Poly& poly = mesh.GetPoly(i);
        dtPoly& out = polys[i];
        for (int k = 0; k < 6; ++k)
        {
            out.verts[k] = poly.m_VertexIDs[k];
            out.neis[k] = poly.m_Neighbors[k];
        }
        out.vertCount = poly.m_VertexCount;
        out.area = tile.polys[mesh.GetData(i)].area;
        out.flags = CarveAreaFlags(out.area);
        // Only edges without an internal neighbour are tested against the tile sides, so links
        // found by FindNeighbors are kept. The modulo closes the last edge back to corner 0.
        for (int k = 0; k < poly.m_VertexCount; ++k)
        {
            if (out.neis[k] != 0)
                continue;
            // The header bounds are in world space, so c is added before comparing.
            const Vector3f a = mesh.GetVertex(poly.m_VertexIDs[k]) + c;
            const Vector3f b = mesh.GetVertex(poly.m_VertexIDs[(k + 1) % poly.m_VertexCount]) + c;
            out.neis[k] = CarvePortal(a, b, *source);
        }
    }

    dynamic_array<Vector3f> corners(kMemTempAlloc);
    dynamic_array<unsigned int> masks(kMemTempAlloc);
    // Next free detail vertex and triangle in the new blob, advanced by what each polygon writes.
    uint32_t vb = 0, tb = 0;
    for (size_t i = 0; i < P; ++i)
    {
        const DynamicMesh::Poly& poly = mesh.GetPoly(i);
        const int n = poly.m_VertexCount;
        dtDetailSubMesh& record = details[i];
        if (kinds[i] == kCarveDetailCopy)
        {
            const dtDetailSubMesh& sourceDetail = tile.detailMeshes[mesh.GetData(i)];
            record.vertBase = vb;
            record.vertCount = sourceDetail.vertCount;
            record.triBase = tb;
            record.triCount = sourceDetail.triCount;
            // Triangle indices are local to their polygon, so both blocks can be copied as they
            // are and only the bases change.
            memcpy(detailVerts + (size_t)vb * 3, tile.detailVerts + (size_t)sourceDetail.vertBase * 3,
                   (size_t)sourceDetail.vertCount * 12);
            memcpy(detailTris + tb, tile.detailTris + sourceDetail.triBase,
                   (size_t)sourceDetail.triCount * sizeof(dtDetailTriangle));
            vb += sourceDetail.vertCount;
            tb += sourceDetail.triCount;
        }
        else if (kinds[i] == kCarveDetailFan)
        {
            record.vertBase = 0;
            record.vertCount = 0;
            record.triBase = tb;
            record.triCount = (uint16_t)(n - 2);
            for (int k = 0; k + 2 < n; ++k)
            {
                dtDetailTriangle& tri = detailTris[tb++];
                tri.v[0] = 0;
                tri.v[1] = (uint16_t)(k + 1);
                tri.v[2] = (uint16_t)(k + 2);
                // Each bit marks a triangle side on the polygon's border: 0x01 for v0-v1, 0x04 for
                // v1-v2, 0x10 for v2-v0. In a fan the middle side is always one, the others only
                // in the first and last triangle. Five corners give 0x05, 0x04, 0x14; a single
                // triangle gives 0x15.
                tri.flags = (uint16_t)(0x04 | (k == 0 ? 0x01 : 0) | (k == n - 3 ? 0x10 : 0));
            }
        }
        else
        {
            const ClippedDetailMesh& own = *clipped.meshes[i];
            const size_t cv = own.m_Vertices.size();
            const size_t ct = own.m_Triangles.size() / 3;
            record.vertBase = vb;
            record.vertCount = (uint16_t)cv;
            record.triBase = tb;
            record.triCount = (uint16_t)ct;
            corners.resize_uninitialized((size_t)n);
            // Clipped detail vertices are already in world space: they are stored below without
            // adding c, so the corners they are compared with need it.
            for (int k = 0; k < n; ++k)
                corners[k] = mesh.GetVertex(poly.m_VertexIDs[k]) + c;
            masks.resize_uninitialized(cv);
            for (size_t v = 0; v < cv; ++v)
            {
                detailVerts[((size_t)vb + v) * 3 + 0] = own.m_Vertices[v].x;
                detailVerts[((size_t)vb + v) * 3 + 1] = own.m_Vertices[v].y;
                detailVerts[((size_t)vb + v) * 3 + 2] = own.m_Vertices[v].z;
                masks[v] = GetEdgeFlags(own.m_Vertices[v], corners);
            }
            for (size_t t = 0; t < ct; ++t)
            {
                const uint16_t a = own.m_Triangles[t * 3 + 0];
                const uint16_t b = own.m_Triangles[t * 3 + 1];
                const uint16_t d = own.m_Triangles[t * 3 + 2];
                dtDetailTriangle& tri = detailTris[tb + t];
                // Local indices below n mean the polygon's own corners, so detail vertices start
                // at n: in a quad, own vertex 0 becomes 4. The limit checked when the kind was
                // chosen keeps the sum within 16 bits.
                tri.v[0] = (uint16_t)(a + n);
                tri.v[1] = (uint16_t)(b + n);
                tri.v[2] = (uint16_t)(d + n);
                uint16_t flags = 0;
                // A mask has a bit for each polygon edge its vertex lies on. A common bit puts
                // both ends on the same edge, so this side is border: 3 & 2 = 2 sets the flag, 1 &
                // 2 = 0 does not.
                if (masks[a] & masks[b])
                    flags |= 0x01;
                if (masks[b] & masks[d])
                    flags |= 0x04;
                if (masks[a] & masks[d])
                    flags |= 0x10;
                tri.flags = flags;
            }
            vb += (uint32_t)cv;
            tb += (uint32_t)ct;
        }
    }

    // Copying the source header keeps the bounds and other tile fields; only the counts are
    // replaced.
    memcpy(header, source, sizeof(dtTileHeader));
    header->polyCount = (int32_t)P;
    header->vertCount = (int32_t)V;
    header->detailMeshCount = (int32_t)P;
    header->detailVertCount = (int32_t)DV;
    header->detailTriCount = (int32_t)DT;
    // The source tree refers to the old polygons, and no tree section was sized or written.
    header->bvNodeCount = 0;
    *outData = data;
    *outSize = (int)size;
    // The outputs are set only once the blob is complete, so earlier returns leave them null and
    // 0. The caller now owns the dtAlloc block.
    return kCarveTileNewData;
}
