#pragma once

// The index lists of a terrain patch: a 17 x 17 vertex grid (vertex (x, y) at
// index y + 17 x) whose borders are either drawn at full resolution or
// stitched with slivers to a neighbour of half the resolution. Edge mask bits:
// 0 left (x = 0), 1 right (x = 16), 2 top (y = 16), 3 bottom (y = 0); a set
// bit is a full border.

#include <cstdint>

namespace TerrainIndexGenerator
{
/// Vertices along a patch side.
const int kPatchSize = 17;
/// Room of a triangle list of any mask.
const unsigned kMaxPatchIndices = 1734;

/// A new triangle list (label VertexData, the caller frees it with
/// ORVEL_FREE(kMemVertexData, ...)) for edgeMask and its length.
uint32_t* GetIndexBuffer(int edgeMask, unsigned int& indexCount, int unused);
/// The cached strip of edgeMask & 15 (owned by the cache) and its length.
const uint16_t* GetOptimizedIndexStrip(int edgeMask, unsigned int& indexCount);

/// Append the slivers of one stitched edge (0-3) or the triangles of one
/// corner (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) from
/// position count; return the new count.
unsigned int AddSliverTriangles(uint32_t* indices, unsigned int count, int edge, int edgeMask);
unsigned int AddSliverCorner(uint32_t* indices, unsigned int count, int corner, int edgeMask);

/// Create the 16 empty cache entries; free every strip and the table.
void InitializeCachedStrip(void* = nullptr);
void DestroyCachedStrip(void* = nullptr);
}
