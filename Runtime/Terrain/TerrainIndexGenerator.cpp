/*
 * Builds the triangle indices of a terrain patch, a grid of 16 by 16 cells, for each combination
 * of full and stitched borders. In an edge mask, bits 0 to 3 stand for the borders x = 0, x = 16,
 * y = 16 and y = 0; a set bit keeps every border vertex, a clear one uses only every second.
 * GetIndexBuffer joins border slivers, corners and the regular inner cells into a triangle list.
 * GetOptimizedIndexStrip turns that list into a strip once per mask and keeps it in a table of 16
 * entries until DestroyCachedStrip.
 */
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/MeshTopology.h"

namespace TerrainIndexGenerator
{
namespace
{
struct CachedStrip
{
    // An entry with null indices has not been built yet; count means something only once indices
    // is set.
    unsigned int count;
    uint16_t* indices;
};

// Null means that there is no table, which is how both the creation and the destruction function
// recognise that they have nothing to undo or repeat.
CachedStrip* s_CachedStrips = nullptr;

RegisterRuntimeInitializeAndCleanup s_TerrainStripCache(&InitializeCachedStrip, &DestroyCachedStrip, 0);

/// One vertex of the grid.
struct PatchVertex
{
    int x, y;
};

// Numbers vertices with y running fastest, so (2, 16) becomes 16 + 2 * kPatchSize. It returns the
// new count and checks no bounds: the caller's buffer must have room for three more indices.
inline unsigned int PushTriangle(uint32_t* indices, unsigned int count, PatchVertex a, PatchVertex b, PatchVertex c)
{
    indices[count++] = (uint32_t)(a.y + kPatchSize * a.x);
    indices[count++] = (uint32_t)(b.y + kPatchSize * b.x);
    indices[count++] = (uint32_t)(c.y + kPatchSize * c.x);
    return count;
}

/// A corner's triangles as nine (x, y) pairs or twelve for four triangles.
struct CornerTriangles
{
    // Limits how much of vertices is read: with three triangles the last three slots are
    // zero-filled and must not be drawn.
    int triangleCount;
    PatchVertex vertices[12];
};

// [corner][0 both stitched, 1 side border full, 2 top or bottom border full]
const CornerTriangles kCornerTable[4][3] = {
    {
        {4, {{0, 14}, {1, 15}, {1, 14}, {1, 15}, {2, 16}, {2, 15}, {0, 16}, {1, 15}, {0, 14}, {2, 16}, {1, 15}, {0, 16}}},
        {3, {{0, 16}, {1, 15}, {0, 15}, {1, 15}, {2, 16}, {2, 15}, {2, 16}, {1, 15}, {0, 16}}},
        {3, {{1, 15}, {1, 14}, {0, 14}, {0, 16}, {1, 15}, {0, 14}, {1, 15}, {0, 16}, {1, 16}}},
    },
    {
        {4, {{15, 15}, {16, 14}, {15, 14}, {14, 16}, {15, 15}, {14, 15}, {15, 15}, {16, 16}, {16, 14}, {15, 15}, {14, 16}, {16, 16}}},
        {3, {{15, 15}, {16, 16}, {16, 15}, {14, 16}, {15, 15}, {14, 15}, {15, 15}, {14, 16}, {16, 16}}},
        {3, {{15, 14}, {15, 15}, {16, 14}, {15, 15}, {16, 16}, {16, 14}, {16, 16}, {15, 15}, {15, 16}}},
    },
    {
        {4, {{1, 1}, {0, 2}, {1, 2}, {2, 0}, {1, 1}, {2, 1}, {1, 1}, {0, 0}, {0, 2}, {1, 1}, {2, 0}, {0, 0}}},
        {3, {{1, 1}, {0, 0}, {0, 1}, {2, 0}, {1, 1}, {2, 1}, {1, 1}, {2, 0}, {0, 0}}},
        {3, {{1, 2}, {1, 1}, {0, 2}, {1, 1}, {0, 0}, {0, 2}, {0, 0}, {1, 1}, {1, 0}}},
    },
    {
        {4, {{16, 2}, {15, 1}, {15, 2}, {15, 1}, {14, 0}, {14, 1}, {16, 0}, {15, 1}, {16, 2}, {14, 0}, {15, 1}, {16, 0}}},
        {3, {{16, 0}, {15, 1}, {16, 1}, {15, 1}, {14, 0}, {14, 1}, {14, 0}, {15, 1}, {16, 0}}},
        {3, {{15, 1}, {15, 2}, {16, 2}, {16, 0}, {15, 1}, {16, 2}, {15, 1}, {16, 0}, {15, 0}}},
    },
};

// The side (bit 0 or 1) and top/bottom (bit 2 or 3) borders of each corner.
const int kCornerSideBit[4] = {1, 2, 1, 2};
// Corner 0 lies at x = 0, y = 16, so its bits are 1 and 4; corner 3 lies at x = 16, y = 0, with
// bits 2 and 8. The order must match the rows of kCornerTable.
const int kCornerRowBit[4] = {4, 4, 8, 8};
}

// Fills the strip one cell wide along a stitched border, from 2 to 14; the corners cover the rest.
// Six steps of three triangles add 54 indices. The unnamed last parameter has no effect, and an
// unknown edge adds nothing.
unsigned int AddSliverTriangles(uint32_t* indices, unsigned int count, int edge, int)
{
    for (int m = 2; m <= 12; m += 2)
    {
        switch (edge)
        {
            case 0:
                // For m = 2 the three triangles span the border from (0, 2) to (0, 4) and meet at
                // (1, 3). The border vertex (0, 3) is left out, so the border matches a neighbour
                // with half as many vertices.
                count = PushTriangle(indices, count, {1, m}, {0, m}, {1, m + 1});
                count = PushTriangle(indices, count, {0, m}, {0, m + 2}, {1, m + 1});
                count = PushTriangle(indices, count, {0, m + 2}, {1, m + 2}, {1, m + 1});
                break;
            case 1:
                count = PushTriangle(indices, count, {15, m}, {15, m + 1}, {16, m});
                count = PushTriangle(indices, count, {16, m}, {15, m + 1}, {16, m + 2});
                count = PushTriangle(indices, count, {16, m + 2}, {15, m + 1}, {15, m + 2});
                break;
            case 2:
                count = PushTriangle(indices, count, {m, 16}, {m + 1, 15}, {m, 15});
                count = PushTriangle(indices, count, {m + 1, 15}, {m, 16}, {m + 2, 16});
                count = PushTriangle(indices, count, {m + 2, 16}, {m + 2, 15}, {m + 1, 15});
                break;
            case 3:
                count = PushTriangle(indices, count, {m, 0}, {m, 1}, {m + 1, 1});
                count = PushTriangle(indices, count, {m + 1, 1}, {m + 2, 0}, {m, 0});
                count = PushTriangle(indices, count, {m + 2, 0}, {m + 1, 1}, {m + 2, 1});
                break;
            default:
                return count;
        }
    }
    return count;
}

// Fills the two-cell corner where the slivers stop. If both borders are full, the regular cells
// reach into the corner and nothing is added, since more triangles would overlap them.
unsigned int AddSliverCorner(uint32_t* indices, unsigned int count, int corner, int edgeMask)
{
    if (corner < 0 || corner > 3)
        return count;
    const bool sideFull = (edgeMask & kCornerSideBit[corner]) != 0;
    const bool rowFull = (edgeMask & kCornerRowBit[corner]) != 0;
    if (sideFull && rowFull)
        return count;
    // Both borders are not full here, so the three remaining cases select the column. For corner
    // 0, mask 1 has the side full and takes column 1, mask 4 takes column 2 and mask 0 takes
    // column 0.
    const CornerTriangles& t = kCornerTable[corner][sideFull ? 1 : (rowFull ? 2 : 0)];
    for (int i = 0; i < t.triangleCount; ++i)
        count = PushTriangle(indices, count, t.vertices[3 * i], t.vertices[3 * i + 1], t.vertices[3 * i + 2]);
    return count;
}

// Returns a triangle list that the caller must free with the kMemVertexData label. The largest
// case is mask 15 with 16 * 16 * 6 = 1536 indices, so kMaxPatchIndices must not be below that.
// Mask 0 gives 216 for the slivers, 48 for the corners and 1176 for the inner cells, 1440 in all.
uint32_t* GetIndexBuffer(int edgeMask, unsigned int& indexCount, int)
{
    uint32_t* indices = (uint32_t*)ORVEL_MALLOC(kMemVertexData, kMaxPatchIndices * sizeof(uint32_t));
    unsigned int count = 0;
    for (int edge = 0; edge < 4; ++edge)
        if ((edgeMask & (1 << edge)) == 0)
            count = AddSliverTriangles(indices, count, edge, edgeMask);
    for (int corner = 0; corner < 4; ++corner)
        count = AddSliverCorner(indices, count, corner, edgeMask);
    // A stitched border takes its row or column of cells out of the regular grid, because slivers
    // and corners already cover it. With mask 14 only x = 0 is stitched, so x starts at 1 and the
    // other limits stay full.
    const int yStart = (edgeMask & 8) ? 0 : 1, yEnd = (edgeMask & 4) ? 16 : 15;
    const int xStart = (edgeMask & 1) ? 0 : 1, xEnd = (edgeMask & 2) ? 16 : 15;
    for (int y = yStart; y < yEnd; ++y)
        for (int x = xStart; x < xEnd; ++x)
        {
            count = PushTriangle(indices, count, {x, y}, {x, y + 1}, {x + 1, y + 1});
            count = PushTriangle(indices, count, {x, y}, {x + 1, y + 1}, {x + 1, y});
        }
    indexCount = count;
    return indices;
}

// The returned strip belongs to the cache: callers must not free it or use it after
// DestroyCachedStrip.
const uint16_t* GetOptimizedIndexStrip(int edgeMask, unsigned int& indexCount)
{
    // Drops higher bits so the value is a valid table index: 21 becomes 5.
    const int mask = edgeMask & 15;
    if (s_CachedStrips == nullptr)
        InitializeCachedStrip();
    CachedStrip& entry = s_CachedStrips[mask];
    if (entry.indices == nullptr)
    {
        unsigned int listCount = 0;
        uint32_t* list = GetIndexBuffer(mask, listCount, 0);
        dynamic_array<uint32_t> strip(kMemTempAlloc);
        Stripify(list, (int)listCount, strip);
        ORVEL_FREE(kMemVertexData, list);
        entry.count = (unsigned int)strip.size();
        // The extra element keeps the size above zero even for an empty strip. It is not written
        // and not counted.
        entry.indices = (uint16_t*)ORVEL_MALLOC(kMemVertexData, (strip.size() + 1) * sizeof(uint16_t));
        // Narrowing to 16 bits loses nothing as long as the largest index, 16 + 16 * kPatchSize,
        // is below 65536.
        for (size_t i = 0; i < strip.size(); ++i)
            entry.indices[i] = (uint16_t)(strip[i] & 0xFFFF);
    }
    indexCount = entry.count;
    return entry.indices;
}

void InitializeCachedStrip(void*)
{
    // This runs both as the registered callback and on first use, so a second call must leave the
    // existing table and its strips alone.
    if (s_CachedStrips != nullptr)
        return;
    s_CachedStrips = (CachedStrip*)ORVEL_MALLOC(kMemDefault, 16 * sizeof(CachedStrip));
    // ORVEL_MALLOC returns raw memory, so each entry has to be cleared; otherwise
    // GetOptimizedIndexStrip would take garbage for a finished strip.
    for (int i = 0; i < 16; ++i)
        s_CachedStrips[i] = CachedStrip{0, nullptr};
}

void DestroyCachedStrip(void*)
{
    if (s_CachedStrips == nullptr)
        return;
    // The strips go before the table, which holds the only pointers to them. Masks never requested
    // still have null entries.
    for (int i = 0; i < 16; ++i)
        if (s_CachedStrips[i].indices != nullptr)
            ORVEL_FREE(kMemVertexData, s_CachedStrips[i].indices);
    ORVEL_FREE(kMemDefault, s_CachedStrips);
    // With the pointer reset, a second call does nothing and a later request builds a new table.
    s_CachedStrips = nullptr;
}
}
