/*
 * Groups renderables that can share a draw call by giving each one a depth and sorting on it.
 * SortForBatching walks the input in draw order; flat elements get their depth from DepthSortGrid,
 * which compares them with the earlier elements in the cells they cover, while non-flat elements
 * and nested canvases take depths of their own and reset the grid. The resulting keys are sorted,
 * and the full records are copied to the output by index. This relies on orderIndex being the
 * element's position in the input array.
 */
#include "Runtime/UI/UIBatchSorting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
// The tolerance is absolute. From 16 upwards neighbouring floats are at least about 1.9e-6 apart,
// so there the test amounts to exact equality.
const float kClipRectTolerance = 1e-6f;

bool DiffersBeyondTolerance(float a, float b)
{
    // Written so that a NaN difference counts as beyond the tolerance.
    return !(std::fabs(a - b) <= kClipRectTolerance);
}

/// ⌊value / cell size⌋: rounded to nearest, one less where that went above the quotient.
int32_t FloorToCell(float value)
{
    const float quotient = value / (float)UI::kDepthSortCellSize;
    float rounded = std::nearbyint(quotient);
    // 200 gives 1.67, rounds to 2 and is pulled back to 1; -130 gives -1.08, rounds to -1 and
    // becomes -2, where a plain cast would stop at -1.
    if (rounded > quotient)
        rounded -= 1.0f;
    return (int32_t)rounded;
}
}

bool UI::ClipRectsDiffer(const Rectf& a, const Rectf& b)
{
    return DiffersBeyondTolerance(a.x, b.x) || DiffersBeyondTolerance(a.y, b.y) ||
           DiffersBeyondTolerance(a.width, b.width) || DiffersBeyondTolerance(a.height, b.height);
}

bool UI::BreaksBatch(const RenderableUIInstruction& a, const RenderableUIInstruction& b)
{
    if (&a == &b)
        return false;
    // Only b is tested here because the grid holds nothing but flat, non-nested elements, so an a
    // taken from it already qualifies.
    if (!b.isFlat || b.isNestedCanvas)
        return true;
    if (a.material != b.material || a.clipEnabled != b.clipEnabled || a.textureID != b.textureID ||
        a.isAlpha8Texture != b.isAlpha8Texture)
        return true;
    // Both clip flags are equal at this point; with clipping off, the stored rectangles have no
    // effect and must not split a batch.
    if (!a.clipEnabled)
        return false;
    return ClipRectsDiffer(a.clipRect, b.clipRect);
}

void UI::DepthSortLayer::AddWithDepth(const RenderableUIInstruction& r, int depth)
{
    // entries and rects are parallel arrays: slot e of one belongs to slot e of the other, so both
    // must grow together.
    entries.push_back(DepthSortEntry{r.orderIndex, depth, r.material, (uint32_t)r.textureID});
    RectPair rect;
    std::memcpy(rect.rectMin, r.rectMin, sizeof(rect.rectMin));
    std::memcpy(rect.rectMax, r.rectMax, sizeof(rect.rectMax));
    rects.push_back(rect);
}

int UI::DepthSortGrid::AddAndGetDepthFor(const RenderableUIInstruction& r, const RenderableUIInstruction* all)
{
    // rectMin holds (min x, min y, -max x, -max y): the last two floor to minus the ceilings.
    const int32_t x0 = FloorToCell(r.rectMin[0]);
    const int32_t y0 = FloorToCell(r.rectMin[1]);
    const int32_t x1 = -FloorToCell(r.rectMin[2]);
    const int32_t y1 = -FloorToCell(r.rectMin[3]);
    // The cell range is half-open: x from 100 to 250 gives x0 = 0 and x1 = 3, so cells 0, 1 and 2.
    // A range without cells is not added to the grid, so later elements never see it.
    if (x1 <= x0 || y1 <= y0)
        return baseDepth;

    // Map nodes keep their address when others are inserted, so these pointers stay valid while
    // the loop creates new cells.
    dynamic_array<DepthSortLayer*> visited(kMemTempAlloc);
    visited.reserve((size_t)(x1 - x0) * (size_t)(y1 - y0));
    int depth = 0;
    for (int32_t x = x0; x < x1; ++x)
    {
        for (int32_t y = y0; y < y1; ++y)
        {
            DepthSortLayer& layer = layers[CellKey(x, y)];
            int best = -1;
            for (size_t e = 0; e < layer.entries.size(); ++e)
            {
                if (!RectsOverlap(layer.rects[e].rectMin, r.rectMax))
                    continue;
                if (best < 0 || layer.entries[e].depth > layer.entries[best].depth)
                    best = (int)e;
            }
            if (best >= 0)
            {
                const DepthSortEntry& entry = layer.entries[best];
                // Above an entry of depth 2, r gets 2 if it can join that batch and 3 if not; the
                // largest result over all cells wins.
                const int cellDepth = entry.depth + (BreaksBatch(all[entry.index], r) ? 1 : 0);
                depth = std::max(depth, cellDepth);
            }
            visited.push_back(&layer);
        }
    }
    // Insertion waits until every cell has been searched, because each cell must store the final
    // depth. The stored depth excludes baseDepth, which is added only to the returned value.
    for (DepthSortLayer* layer : visited)
        layer->AddWithDepth(r, depth);
    return depth + baseDepth;
}

void UI::SortForBatching(const RenderableUIInstruction* in, int count, RenderableUIInstruction* out)
{
    if (count <= 0)
        return;
    DepthSortEntry* entries =
        (DepthSortEntry*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, sizeof(DepthSortEntry) * (size_t)count, 4);
    {
        DepthSortGrid grid;
        int maxDepth = 0;
        int i = 0;
        while (i < count)
        {
            const RenderableUIInstruction& r = in[i];
            if (r.isFlat && !r.isNestedCanvas)
            {
                const int d = grid.AddAndGetDepthFor(r, in);
                entries[i] = DepthSortEntry{r.orderIndex, d, r.material, (uint32_t)r.textureID};
                maxDepth = std::max(maxDepth, d);
                ++i;
                continue;
            }
            // A barrier run: each element takes the next depth of its own.
            for (int k = 0;; ++k)
            {
                const RenderableUIInstruction& b = in[i + k];
                if (k > 0 && b.isFlat && !b.isNestedCanvas)
                {
                    // With maxDepth 2, two barriers get 3 and 4; the flat element found at k = 2
                    // raises maxDepth to 5, so everything after the run sorts behind it.
                    maxDepth += k + 1;
                    grid.layers.clear();
                    grid.baseDepth = maxDepth;
                    i += k;
                    break;
                }
                entries[i + k] = DepthSortEntry{b.orderIndex, maxDepth + k + 1, 0, 0};
                if (i + k + 1 >= count)
                {
                    maxDepth += k + 1;
                    i = count;
                    break;
                }
            }
        }
        grid.layers.clear();
    }
    // The index breaks the last ties, so the result is repeatable although std::sort is not
    // stable. out must not overlap in, which is still being read during the copy.
    std::sort(entries, entries + count);
    for (int j = 0; j < count; ++j)
        out[j] = in[entries[j].index];
    ORVEL_FREE(kMemTempAlloc, entries);
}
