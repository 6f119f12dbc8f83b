#pragma once

// Reordering of one canvas run's renderables for batching: every renderable
// gets a depth (one above the deepest earlier element it overlaps and cannot
// share a draw with), and the renderables are sorted by depth, material and
// texture. Flat elements find their overlaps through a coarse grid of cells
// 120 canvas units wide; a non-flat element or a nested canvas is a barrier
// after which the grid starts afresh.

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/UI/UIInstruction.h"

namespace UI
{
/// The sort key of one renderable; ordered by depth, material (signed),
/// texture (unsigned) and index, which makes the order total.
struct DepthSortEntry
{
    int32_t index;
    int32_t depth;
    int32_t material;
    uint32_t textureID;

    bool operator<(const DepthSortEntry& other) const
    {
        if (depth != other.depth)
            return depth < other.depth;
        if (material != other.material)
            return material < other.material;
        if (textureID != other.textureID)
            return textureID < other.textureID;
        return index < other.index;
    }
};

/// The elements placed in one grid cell with their rectangles, in insertion order.
struct DepthSortLayer
{
    struct RectPair
    {
        alignas(16) float rectMin[4];
        alignas(16) float rectMax[4];
    };
    dynamic_array<DepthSortEntry, 4> entries;
    dynamic_array<RectPair, 16> rects;

    DepthSortLayer() : entries(kMemTempAlloc), rects(kMemTempAlloc) {}
    void AddWithDepth(const RenderableUIInstruction& r, int depth);
};

/// The cell grid of one sorting run.
struct DepthSortGrid
{
    typedef std::pair<int32_t, int32_t> CellKey;
    typedef std::map<CellKey, DepthSortLayer, std::less<CellKey>,
                     stl_allocator<std::pair<const CellKey, DepthSortLayer>, kMemTempAlloc, 16> >
        LayerMap;

    LayerMap layers;
    int32_t baseDepth = 0;

    /// The depth of the flat element r (all: the input array, indexed by entry
    /// index); adds r to every cell it covers.
    int AddAndGetDepthFor(const RenderableUIInstruction& r, const RenderableUIInstruction* all);
};

enum { kDepthSortCellSize = 120 };

/// Whether b, overlapping the earlier element a, must be drawn in a later batch than a.
bool BreaksBatch(const RenderableUIInstruction& a, const RenderableUIInstruction& b);
/// Whether two clip rectangles differ by more than 1e-6 in any value (NaN counts as more).
bool ClipRectsDiffer(const Rectf& a, const Rectf& b);
/// Writes the count valid renderables of in (orderIndex 0 to count - 1) into out in batching order.
void SortForBatching(const RenderableUIInstruction* in, int count, RenderableUIInstruction* out);
}
