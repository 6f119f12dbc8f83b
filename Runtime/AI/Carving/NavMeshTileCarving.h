#pragma once

// Cuts carving obstacles out of one navigation tile. For each obstacle the polygons its carve hull may touch are
// grouped into connected surfaces; the horizontal outline of the hull's intersection with each group's detail
// surface (a footprint) is cut out of that group's polygons as a vertical prism, so a floor passing above an
// obstacle keeps its polygons. Runs on worker threads, one tile per call; the source bytes are only read.

#include "Runtime/AI/Carving/DynamicMesh.h"
#include "Runtime/AI/NavMeshCarveData.h"
#include "Runtime/Geometry/AABB.h"

struct DetailMesh;
struct dtMeshTile;

enum CarveTileResult
{
    kCarveTileNewData = 0,   ///< New data (null with size 0 when nothing of the tile is left).
    kCarveTileUnchanged = 1, ///< Nothing was cut: the baked tile stays.
    kCarveTileBadSource = 2  ///< The source is not a tile of this format.
};

/// The new tile (allocated with dtAlloc, zero-filled) in outData, or one of the codes above.
int CarveNavMeshTile(unsigned char** outData, int* outSize, const unsigned char* sourceData, int sourceSize,
                     unsigned long recordCount, const NavMeshCarveData* records, float walkableHeight,
                     float walkableRadius, float tileSize);

/// Appends the footprints of one obstacle's hull (tile-centred) on the polygons whose detail vertices the box
/// meets, one per group of such polygons connected by internal links.
void BuildDetailHulls(DynamicMesh::DetailHullContainer& footprints, const dynamic_array<Plane>& hull,
                      const MinMaxAABB& box, const DetailMesh& detail, const dtMeshTile* tile);

/// Points the view's section pointers into a tile blob whose header is native (no other checks).
void CarveTileView(dtMeshTile& view, const unsigned char* data);
