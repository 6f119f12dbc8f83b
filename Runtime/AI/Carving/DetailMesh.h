#pragma once

// The detail surface of a tile being carved: a tile-centred copy of the source tile's detail triangles with a
// tree of float bounds per polygon of 7 triangles or more, the query that hands the triangles of one polygon
// under a horizontal box to a callback in batches of 32, and its users: the height of the source surface under
// a point and the source triangles cut to the outline of each rebuilt polygon. Everything uses TempAlloc and
// belongs to one carving call on one thread.

#include <cstdint>

#include "Runtime/AI/Carving/DynamicMesh.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

struct dtMeshTile;

struct DetailMeshPoly
{
    int m_VertexBase;
    int m_VertexCount;   ///< The polygon's corners followed by its detail vertices.
    int m_TriangleBase;  ///< The polygon's first detail triangle in the source tile.
    int m_TriangleCount;
    int m_NodeBase;
    int m_NodeCount;     ///< 0 without a tree.
};

struct DetailMeshBVNode
{
    Vector3f m_Min;
    Vector3f m_Max;
    int m_Index; ///< A leaf: its triangle counted from the polygon's first; an inner node: minus the nodes below it.
};

struct DetailMesh
{
    DetailMesh() : m_Vertices(kMemTempAlloc), m_Triangles(kMemTempAlloc), m_Polys(kMemTempAlloc), m_Nodes(kMemTempAlloc) {}
    dynamic_array<Vector3f> m_Vertices;  ///< Tile-centred; each polygon has its own copy of its corners.
    dynamic_array<uint16_t> m_Triangles; ///< 4 entries per triangle: 3 indices local to its polygon, source flags.
    dynamic_array<DetailMeshPoly> m_Polys;
    dynamic_array<DetailMeshBVNode> m_Nodes;
};

/// The detail surface made for one rebuilt polygon: tile-centred while built, world space once finished.
struct ClippedDetailMesh
{
    ClippedDetailMesh() : m_Polygon(-1), m_Vertices(kMemTempAlloc), m_Triangles(kMemTempAlloc) {}
    int m_Polygon;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<uint16_t> m_Triangles; ///< 3 indices into m_Vertices per triangle.
};

/// Receives absolute triangle indices of one polygon in batches of at most 32.
class QueryDetailBVTreeCallback
{
public:
    virtual ~QueryDetailBVTreeCallback() {}
    virtual void process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) = 0;
};

/// Copies the tile's detail surface relative to offset (the tile's centre) and builds the trees.
void BuildDetailMesh(DetailMesh& mesh, const dtMeshTile* tile, const Vector3f& offset);
/// Builds the subtree of items[imin, imax) (leaves, reordered) depth first into nodes.
void Subdivide(dynamic_array<DetailMeshBVNode>& nodes, dynamic_array<DetailMeshBVNode>& items, int imin, int imax);
/// Calls back with the polygon's triangles whose bounds meet the box in x and z (all of them without a tree).
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& bmin, const Vector3f& bmax,
                       QueryDetailBVTreeCallback* callback);
/// The height of polygon poly's source detail surface under position (position.y when no triangle is near).
float PickDetailPolyHeight(const DetailMesh& mesh, int poly, const Vector3f& position);
/// One entry per polygon of mesh: a clipped detail mesh (world space) for each rebuilt polygon whose source
/// polygon has detail vertices, null for the others.
void ClipDetailMeshes(dynamic_array<ClippedDetailMesh*>& out, const DynamicMesh& mesh, const DetailMesh& detail,
                      const dtMeshTile* tile, const Vector3f& offset, float weld);
/// Frees the clipped meshes and empties the array.
void FreeClippedDetailMeshes(dynamic_array<ClippedDetailMesh*>& meshes);
/// Bit k set when vertex lies within 0.01 of edge k of polygon horizontally.
unsigned int GetEdgeFlags(const Vector3f& vertex, const dynamic_array<Vector3f>& polygon);
