#pragma once

// The small editable polygon mesh in which carving rebuilds one navigation tile. Polygons are convex, hold at
// most 6 vertices and are wound so that every corner value K(a, b, c) = (c.x - a.x)(b.z - a.z) -
// (c.z - a.z)(b.x - a.x) is positive; convexity, winding and area are judged on x-z, lengths in 3D. Vertices are
// shared through a welder of the mesh's weld distance w. A mesh lives for one carving call on one thread and
// takes all its memory from TempAlloc. Order of use: construct, Reserve, AddVertex / AddPolygon (ids), ClipPolys,
// FindNeighbors; afterwards it is only read (vertices are renumbered without updating the welder).

#include <cstdint>
#include <vector>

#include "Runtime/AI/Carving/VertexWelder.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"

class DynamicMesh
{
public:
    typedef dynamic_array<Vector3f> Polygon;
    typedef std::vector<Polygon, stl_allocator<Polygon, kMemTempAlloc, 16> > PolygonContainer;
    typedef dynamic_array<Plane> Hull;
    typedef std::vector<Hull, stl_allocator<Hull, kMemTempAlloc, 16> > HullContainer;

    struct Poly
    {
        uint16_t m_Neighbors[6]; ///< Across edge k (vertex k to k + 1): polygon index + 1, 0 for a border.
        uint16_t m_VertexIDs[6];
        uint8_t m_VertexCount;
        uint8_t m_Status; ///< 0 taken over unchanged, 1 made by clipping or merging.
    };

    struct Edge
    {
        uint16_t m_VertexIDs[2]; ///< The smaller first.
        uint16_t m_Polys[2];     ///< The second is 0xFFFF while the edge has one polygon.
        uint16_t m_PolyEdges[2];
    };

    /// A hull that clips only the polygons whose data is listed.
    struct DetailHull
    {
        DetailHull() : m_Planes(kMemTempAlloc), m_Polys(kMemTempAlloc) {}
        dynamic_array<Plane> m_Planes;
        dynamic_array<int> m_Polys;
    };
    typedef std::vector<DetailHull, stl_allocator<DetailHull, kMemTempAlloc, 16> > DetailHullContainer;

    explicit DynamicMesh(float weldDistance);

    void Reserve(int vertexCount, int polygonCount);
    /// Appends a vertex without welding; its id.
    unsigned int AddVertex(const Vector3f& position);
    /// Appends a polygon of existing vertex ids (count <= 6), status 0.
    void AddPolygon(const uint16_t* ids, int data, unsigned long count);
    /// Appends a polygon whose positions (at most 6) are welded into the vertices.
    void AddPolygon(const Polygon& positions, int data) { AddPolygon(positions, data, 0); }
    void AddPolygon(const Polygon& positions, int data, unsigned int status);
    /// The polygon of the positions (welded into the vertices), not added to the mesh.
    Poly CreatePolygon(const Polygon& positions, unsigned int status);

    /// Every use of vertex id from becomes to.
    void CollapseEdge(int from, int to);
    /// The last polygon and data entry move into slot i.
    void RemovePolygonUnordered(unsigned long i);
    /// Collapses the polygon's edges shorter than w (shortest first), then removes it.
    void CollapsePolygonUnordered(unsigned long i);
    void FromPoly(Polygon& out, const Poly& polygon) const;

    /// Clips poly by the hull in place; labels: below 0x80 an input vertex, 0x80 | plane index a cut.
    void Intersection(Polygon& poly, const Hull& hull, Polygon& scratch, dynamic_array<unsigned char>& labels) const;
    /// The triangles of poly outside its intersection inter with the hull.
    void Subtract(PolygonContainer& out, const Polygon& poly, const Polygon& inter, Polygon& triangle,
                  const dynamic_array<unsigned char>& labels, const Hull& hull) const;
    /// Merges two convex polygons sharing an edge when the result stays convex (every K > 0.01) within 6.
    bool MergePolygons(Polygon& merged, const Polygon& a, const Polygon& b) const;
    /// Greedy merge of a list.
    void MergePolygons(PolygonContainer& polys) const;
    /// Greedy merge of the mesh's polygons of equal data; every polygon comes out rebuilt with status 1.
    void MergePolygons();

    /// Cuts every hull out of the polygons present when its pass starts; true when anything was cut.
    bool ClipPolys(const HullContainer& hulls);
    /// The same with hulls that apply only to the polygons whose data they list.
    bool ClipPolys(const DetailHullContainer& hulls);

    /// Drops degenerate polygons and edges and unused vertices, then links neighbours.
    void FindNeighbors();
    void RemoveDegeneratePolygons();
    void RemoveDegenerateEdges();
    void RemoveUnusedVertices();
    void ConnectPolygons();
    void BuildEdgeConnections(dynamic_array<Edge>& edges) const;

    size_t PolyCount() const { return m_Polygons.size(); }
    size_t VertCount() const { return m_Vertices.size(); }
    const Poly& GetPoly(size_t i) const { return m_Polygons[i]; }
    const Vector3f& GetVertex(size_t i) const { return m_Vertices[i]; }
    int GetData(size_t i) const { return m_Data[i]; }
    void SetVertexY(size_t i, float y) { m_Vertices[i].y = y; }
    float GetWeldDistance() const { return m_WeldDistance; }

    dynamic_array<Poly> m_Polygons;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int> m_Data;
    VertexWelder<2048> m_Welder;
    float m_WeldDistance;

private:
    /// One pass of ClipPolys: hull applies to polygon i when applies(i).
    template<class Applies>
    bool ClipPass(const Hull& hull, Applies applies, Polygon& poly, Polygon& inter, Polygon& triangle,
                  dynamic_array<unsigned char>& labels, PolygonContainer& result);
};

/// Twice the signed area of the corner a-b-c on x-z, positive for a convex corner in the mesh's winding.
inline float DynamicMeshCornerValue(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (c.x - a.x) * (b.z - a.z) - (c.z - a.z) * (b.x - a.x);
}
