// The editable polygon mesh of tile carving: welding, clipping hulls out of polygons, merging and finishing.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AI/Carving/DynamicMesh.h"
#include "Runtime/AI/Tests/CarveTestSupport.h"

namespace
{
// Exercises the vertex welder and DynamicMesh on small flat shapes whose results can be worked out
// by hand. The helpers build polygons in one shared winding and hulls with outward planes; tests
// add polygons with a data value, clip, merge or link them, and then compare counts, status, data
// and total area. Area is the main check on clipping, since it does not depend on how the
// remainder is split into pieces. The order of calls matters for neighbours, which are read only
// after FindNeighbors has rebuilt the mesh.
DynamicMesh::Polygon MeshTestPoly(std::initializer_list<Vector3f> list)
{
    DynamicMesh::Polygon out(kMemTempAlloc);
    for (const Vector3f& p : list)
        out.push_back(p);
    return out;
}

/// The square prism [x0, x1] x [z0, z1] (vertical sides only).
DynamicMesh::Hull MeshTestSquareHull(float x0, float z0, float x1, float z1)
{
    // Normals point outward and a point is inside where dot(n, p) + d is negative on all four
    // planes. For x0 = 1 the first plane gives -2 + 1 = -1 at x = 2 (inside) and 0 + 1 = 1 at x =
    // 0 (outside).
    DynamicMesh::Hull hull(kMemTempAlloc);
    hull.push_back(Plane(Vector3f(-1, 0, 0), x0));
    hull.push_back(Plane(Vector3f(0, 0, 1), -z1));
    hull.push_back(Plane(Vector3f(1, 0, 0), -x1));
    hull.push_back(Plane(Vector3f(0, 0, -1), z0));
    return hull;
}

void MeshTestAddQuad(DynamicMesh& mesh, float x0, float z0, float x1, float z1, int data)
{
    // The corner order fixes the edge numbers that the neighbour test relies on: edge 0 lies at
    // x0, edge 1 at z1, edge 2 at x1 and edge 3 at z0.
    mesh.AddPolygon(MeshTestPoly({ Vector3f(x0, 0, z0), Vector3f(x0, 0, z1), Vector3f(x1, 0, z1), Vector3f(x1, 0, z0) }), data);
}

float MeshTestArea(const DynamicMesh& mesh)
{
    // Adds up the pieces one by one, so an overlap counts twice and a gap is missing; either moves
    // the sum away from the expected area.
    float area = 0.0f;
    DynamicMesh::Polygon poly(kMemTempAlloc);
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
    {
        mesh.FromPoly(poly, mesh.GetPoly(i));
        area += CarvePolygonArea(poly);
    }
    return area;
}
} // namespace

TEST(DynamicMesh, WelderJoinsAcrossCellsButNotAtTheRadius)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    VertexWelder<2048> welder(&vertices, 0.1f);
    struct Case
    {
        Vector3f a, b;
        bool welded;
    };
    // With a radius of 0.1 the distances are 0.07, 0.07, 0.2 and about 0.071. The last is 0.05 on
    // two axes, so the length of the offset is what counts.
    const Case cases[] = {
        { Vector3f(0.95f, 0, 0), Vector3f(1.02f, 0, 0), true },   // cell 0 and cell 1
        { Vector3f(-0.95f, 0, 0), Vector3f(-1.02f, 0, 0), true }, // cell 0 and cell -1
        { Vector3f(5, 0, 0), Vector3f(5.2f, 0, 0), false },
        { Vector3f(0, 3, 7), Vector3f(0, 3.05f, 7.05f), true },
    };
    for (const Case& c : cases)
    {
        // Starts each case without the vertices of the one before, which could otherwise be welded
        // to.
        welder.Reset(&vertices);
        const unsigned a = welder.AddUnique(c.a);
        const unsigned b = welder.AddUnique(c.b);
        EXPECT_EQ(c.welded, a == b) << c.a.x;
    }
    // Exactly the radius apart on a representable grid.
    welder.Reset(&vertices);
    VertexWelder<64> quarter(&vertices, 0.25f);
    // 0.25 and 1.25 are exact in binary, so the distance equals the radius with no rounding and
    // shows that the comparison is strict.
    EXPECT_NE(quarter.AddUnique(Vector3f(1, 0, 0)), quarter.AddUnique(Vector3f(1.25f, 0, 0)));
    // Push never looks.
    EXPECT_NE(quarter.Push(Vector3f(9, 9, 9)), quarter.Push(Vector3f(9, 9, 9)));
    // Two from AddUnique and two from Push: none was welded, and nothing is left from the cases
    // above.
    EXPECT_EQ(4u, vertices.size());
}

TEST(DynamicMesh, HullInsideQuadLeavesConvexPiecesAroundTheHole)
{
    DynamicMesh mesh(0.001f);
    MeshTestAddQuad(mesh, 0, 0, 4, 4, 7);
    DynamicMesh::HullContainer hulls;
    hulls.push_back(MeshTestSquareHull(1, 1, 3, 3));
    ASSERT_TRUE(mesh.ClipPolys(hulls));
    // What remains is a square ring, which no single convex polygon can cover.
    ASSERT_GT(mesh.PolyCount(), 1u);
    DynamicMesh::Polygon poly(kMemTempAlloc);
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
    {
        const DynamicMesh::Poly& p = mesh.GetPoly(i);
        // Status 1 marks a polygon produced by clipping; the untouched quad further down keeps 0.
        // The data value passes on to each piece.
        EXPECT_EQ(1, p.m_Status);
        EXPECT_EQ(7, mesh.GetData(i));
        EXPECT_LE(p.m_VertexCount, 6);
        mesh.FromPoly(poly, p);
        // Adding size - 1 before the modulo gives the previous corner without taking the unsigned
        // index below zero at k = 0. A value above 0.01 demands a true corner, so collinear points
        // fail as well.
        for (size_t k = 0; k < poly.size(); ++k)
            EXPECT_GT(DynamicMeshCornerValue(poly[(k + poly.size() - 1) % poly.size()], poly[k],
                                             poly[(k + 1) % poly.size()]),
                      0.01f);
    }
    // The 4 x 4 quad less the 2 x 2 hole: 16 - 4 = 12.
    EXPECT_NEAR(12.0f, MeshTestArea(mesh), 1e-4f);

    // Outside one plane of a hull: untouched; wholly inside: gone.
    DynamicMesh other(0.001f);
    MeshTestAddQuad(other, 10, 10, 11, 11, 1);
    // Lies within the hull but has two sides exactly on its planes x = 1 and z = 1; it must still
    // vanish whole, without leaving slivers.
    MeshTestAddQuad(other, 1, 1, 2, 2, 2);
    EXPECT_TRUE(other.ClipPolys(hulls));
    ASSERT_EQ(1u, other.PolyCount());
    EXPECT_EQ(0, other.GetPoly(0).m_Status);
    EXPECT_EQ(1, other.GetData(0));
    DynamicMesh::HullContainer far;
    far.push_back(MeshTestSquareHull(20, 20, 21, 21));
    EXPECT_FALSE(other.ClipPolys(far));
}

TEST(DynamicMesh, TouchingHullCutsAtTheVertex)
{
    // A hull meeting the quad's corner (3, 3) within the weld distance.
    DynamicMesh mesh(0.01f);
    MeshTestAddQuad(mesh, 0, 0, 3, 3, 4);
    DynamicMesh::HullContainer hulls;
    // The gap is 0.005 on each axis, about 0.007 in all, and so below the weld distance of 0.01.
    hulls.push_back(MeshTestSquareHull(3.005f, 3.005f, 5, 5));
    ASSERT_TRUE(mesh.ClipPolys(hulls));
    ASSERT_GE(mesh.PolyCount(), 1u);
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
        EXPECT_EQ(1, mesh.GetPoly(i).m_Status);
    // No area is lost although ClipPolys returned true and the status is 1: a reported cut does
    // not mean that the shape got smaller.
    EXPECT_NEAR(9.0f, MeshTestArea(mesh), 1e-3f);
}

TEST(DynamicMesh, MergesOnlyConvexUnions)
{
    DynamicMesh mesh(0.001f);
    DynamicMesh::Polygon merged(kMemTempAlloc);
    const DynamicMesh::Polygon a = MeshTestPoly({ Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1) });
    const DynamicMesh::Polygon b = MeshTestPoly({ Vector3f(0, 0, 0), Vector3f(1, 0, 1), Vector3f(1, 0, 0) });
    // The two triangles share the diagonal from (0, 0) to (1, 1); without it the unit square's
    // four corners remain.
    ASSERT_TRUE(mesh.MergePolygons(merged, a, b));
    EXPECT_EQ(4u, merged.size());
    EXPECT_NEAR(1.0f, CarvePolygonArea(merged), 1e-6f);

    const DynamicMesh::Polygon left = MeshTestPoly({ Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0) });
    const DynamicMesh::Polygon right = MeshTestPoly({ Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(2, 0, 1), Vector3f(2, 0, 0) });
    EXPECT_FALSE(mesh.MergePolygons(merged, left, right)); // corners with K = 0 at x = 1
    // merged still held the square from the successful call, so a refused merge has to empty its
    // output.
    EXPECT_TRUE(merged.empty());
    const DynamicMesh::Polygon apart = MeshTestPoly({ Vector3f(5, 0, 5), Vector3f(5, 0, 6), Vector3f(6, 0, 6) });
    EXPECT_FALSE(mesh.MergePolygons(merged, a, apart));

    DynamicMesh::PolygonContainer list;
    list.push_back(a);
    // Placed between the two that fit together, so the merge must look beyond direct neighbours in
    // the list.
    list.push_back(apart);
    list.push_back(b);
    mesh.MergePolygons(list);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(4u, list[0].size());

    // The whole-mesh form merges polygons of equal data only.
    DynamicMesh whole(0.001f);
    whole.AddPolygon(a, 1);
    whole.AddPolygon(b, 1);
    whole.AddPolygon(MeshTestPoly({ Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(2, 0, 0) }), 2);
    whole.MergePolygons();
    ASSERT_EQ(2u, whole.PolyCount());
    EXPECT_EQ(4, whole.GetPoly(0).m_VertexCount);
    // A merged polygon gets status 1 too, although nothing was clipped here.
    EXPECT_EQ(1, whole.GetPoly(0).m_Status);
}

TEST(DynamicMesh, FindNeighborsLinksSharedEdgesAndDropsUnusedVertices)
{
    DynamicMesh mesh(0.001f);
    mesh.AddVertex(Vector3f(9, 9, 9)); // unused
    MeshTestAddQuad(mesh, 0, 0, 1, 1, 0);
    MeshTestAddQuad(mesh, 1, 0, 2, 1, 1);
    // A sliver of three nearly collinear points collapses.
    mesh.AddPolygon(MeshTestPoly({ Vector3f(5, 0, 5), Vector3f(5.0000001f, 0, 5.5f), Vector3f(5, 0, 6) }), 2);
    mesh.FindNeighbors();
    ASSERT_EQ(2u, mesh.PolyCount());
    // Two quads have 8 corners, of which 2 are shared. The unused vertex and those of the
    // collapsed sliver are gone, and the vertex IDs must be renumbered to 0 to 5 for the indexing
    // below.
    EXPECT_EQ(6u, mesh.VertCount());
    std::vector<int> used(mesh.VertCount(), 0);
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
        for (int k = 0; k < mesh.GetPoly(i).m_VertexCount; ++k)
            used[mesh.GetPoly(i).m_VertexIDs[k]] = 1;
    for (int u : used)
        EXPECT_EQ(1, u);
    // Edge 2 of the left quad (x = 1) is edge 0 of the right one.
    EXPECT_EQ(2, mesh.GetPoly(0).m_Neighbors[2]);
    EXPECT_EQ(1, mesh.GetPoly(1).m_Neighbors[0]);
    EXPECT_EQ(0, mesh.GetPoly(0).m_Neighbors[0]);

    dynamic_array<DynamicMesh::Edge> edges(kMemTempAlloc);
    mesh.BuildEdgeConnections(edges);
    int shared = 0;
    for (const DynamicMesh::Edge& edge : edges)
        shared += edge.m_Polys[1] != 0xFFFF;
    EXPECT_EQ(1, shared);
}

TEST(DynamicMesh, ManyPlaneFootprintKeepsItsCut)
{
    // A hexagon clipped by a 40-sided footprint: the clipped polygon outgrows 32 vertices.
    DynamicMesh mesh(0.0001f);
    DynamicMesh::Polygon hexagon(kMemTempAlloc);
    for (int k = 0; k < 6; ++k)
    {
        // The negative angle makes the ring run the same way round as the quads; the footprint
        // below does the same.
        const float a = -2.0f * 3.14159265f * (float)k / 6.0f;
        hexagon.push_back(Vector3f(4.0f * std::cos(a), 0, 4.0f * std::sin(a)));
    }
    mesh.AddPolygon(hexagon, 3);
    DynamicMesh::DetailHullContainer hulls(1);
    for (int k = 0; k < 40; ++k)
    {
        const float a0 = -2.0f * 3.14159265f * (float)k / 40.0f;
        const float a1 = -2.0f * 3.14159265f * (float)(k + 1) / 40.0f;
        const Vector3f p(std::cos(a0), 0, std::sin(a0)), q(std::cos(a1), 0, std::sin(a1));
        const float dx = q.x - p.x, dz = q.z - p.z, l = std::sqrt(dx * dx + dz * dz);
        // The edge direction turned a quarter so that it points outward. For k = 0 the normal is
        // about (0.997, 0, -0.078) and the plane constant about -0.997, so the centre lies on the
        // negative, inner side.
        const Vector3f n(-dz / l, 0, dx / l);
        hulls[0].m_Planes.push_back(Plane(n, -Dot(n, p)));
    }
    // Names the polygon by its data value 3, not by its index, which is 0.
    hulls[0].m_Polys.push_back(3);
    const float before = CarvePolygonArea(hexagon);
    ASSERT_TRUE(mesh.ClipPolys(hulls));
    EXPECT_GT(mesh.PolyCount(), 1u);
    // The hexagon has an area of about 41.57 and contains the whole footprint, so about 38.44 must
    // remain.
    EXPECT_NEAR(before - 3.1286893f, MeshTestArea(mesh), 2e-2f); // minus the 40-gon's area
    // A footprint listing other polygons cuts nothing.
    DynamicMesh untouched(0.0001f);
    // The same shape at the same index, but with data 4, which the footprint does not list.
    untouched.AddPolygon(hexagon, 4);
    EXPECT_FALSE(untouched.ClipPolys(hulls));
}
