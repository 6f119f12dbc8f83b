/*
 * A hashed uniform grid that finds which ids lie near a rectangle. Adding an item writes one pool
 * entry for each cell its bounds touch, chained by index into a bucket; queries clip to the
 * occupied cell range and walk cells in a spiral from the middle, so nearer cells fill a limited
 * result first. Buckets can mix cells, so readers compare the stored coordinates. Set the cell
 * size before adding items, as changing it empties the grid.
 */
#include "Runtime/AI/Crowd/ProximityGrid.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"

namespace
{
// Ends a bucket chain and marks a free slot in the query's id set.
const unsigned short kEmpty = 0xFFFF;
} // namespace

dtProximityGrid* dtAllocProximityGrid()
{
    void* mem = dtAlloc((int)sizeof(dtProximityGrid));
    return mem ? new (mem) dtProximityGrid : nullptr;
}

void dtFreeProximityGrid(dtProximityGrid* grid)
{
    if (!grid)
        return;
    grid->~dtProximityGrid();
    dtFree(grid);
}

dtProximityGrid::dtProximityGrid()
    : m_invCellSizeX(1.0f), m_invCellSizeZ(1.0f), m_pool(nullptr), m_itemCount(0), m_itemCapacity(0),
      m_buckets(nullptr), m_bucketCount(0)
{
    m_bounds[0] = m_bounds[1] = 65535;
    m_bounds[2] = m_bounds[3] = -65535;
}

dtProximityGrid::~dtProximityGrid()
{
    dtFree(m_buckets);
    dtFree(m_pool);
}

// maxItems counts cell entries, not ids: an item covering 2 by 2 cells uses four. On failure the
// previous buffers remain untouched.
bool dtProximityGrid::init(int maxItems)
{
    // With at most 65535 entries the highest index is 65534, so no index equals kEmpty.
    const int capacity = maxItems < 0 ? 0 : (maxItems > 65535 ? 65535 : maxItems);
    // bucketOf masks with the count minus one, which needs a power of two: a capacity of 100 gives
    // 128 buckets.
    int buckets = 1;
    while (buckets < capacity)
        buckets <<= 1;
    unsigned short* newBuckets = (unsigned short*)dtAlloc((int)sizeof(unsigned short) * buckets);
    Item* newPool = (Item*)dtAlloc((int)sizeof(Item) * (capacity ? capacity : 1));
    if (!newBuckets || !newPool)
    {
        dtFree(newBuckets);
        dtFree(newPool);
        return false;
    }
    dtFree(m_buckets);
    dtFree(m_pool);
    m_buckets = newBuckets;
    m_pool = newPool;
    m_bucketCount = buckets;
    m_itemCapacity = capacity;
    m_invCellSizeX = m_invCellSizeZ = 1.0f;
    clear();
    return true;
}

void dtProximityGrid::clear()
{
    for (int i = 0; i < m_bucketCount; ++i)
        m_buckets[i] = kEmpty;
    m_itemCount = 0;
    // Inverted bounds: the first item replaces them, and a query on an empty grid clips to an
    // empty range.
    m_bounds[0] = m_bounds[1] = 65535;
    m_bounds[2] = m_bounds[3] = -65535;
}

void dtProximityGrid::resetCellSize(float cellSizeX, float cellSizeZ)
{
    // Stored entries hold cell coordinates of the old size, so they cannot be kept. Both sizes
    // must be non-zero.
    clear();
    m_invCellSizeX = 1.0f / cellSizeX;
    m_invCellSizeZ = 1.0f / cellSizeZ;
}

// Unsigned arithmetic makes overflow and negative cells well defined. Needs a non-zero bucket
// count.
int dtProximityGrid::bucketOf(int x, int y) const
{
    const uint32_t h = ((uint32_t)x * 73856093u) ^ ((uint32_t)y * 19349663u);
    return (int)(h & (uint32_t)(m_bucketCount - 1));
}

// Takes minimum x, minimum z, maximum x, maximum z and gives inclusive cells. Flooring matters
// below zero: with cell size 2, -1 falls in cell -1, where a plain cast would give 0.
void dtProximityGrid::cellRange(const float* bounds, int* range) const
{
    range[0] = (int)floorf(bounds[0] * m_invCellSizeX);
    range[1] = (int)floorf(bounds[1] * m_invCellSizeZ);
    range[2] = (int)floorf(bounds[2] * m_invCellSizeX);
    range[3] = (int)floorf(bounds[3] * m_invCellSizeZ);
}

void dtProximityGrid::addItem(unsigned short id, const float* bounds)
{
    int r[4];
    cellRange(bounds, r);
    if (r[0] < m_bounds[0])
        m_bounds[0] = r[0];
    if (r[1] < m_bounds[1])
        m_bounds[1] = r[1];
    if (r[2] > m_bounds[2])
        m_bounds[2] = r[2];
    if (r[3] > m_bounds[3])
        m_bounds[3] = r[3];
    for (int y = r[1]; y <= r[3]; ++y)
    {
        for (int x = r[0]; x <= r[2]; ++x)
        {
            // A full pool ends the insertion, leaving the remaining cells without this id. Before
            // init the capacity is 0, so the null buckets are not touched.
            if (m_itemCount >= m_itemCapacity)
                return;
            const int h = bucketOf(x, y);
            const unsigned short idx = (unsigned short)m_itemCount++;
            Item& item = m_pool[idx];
            item.id = id;
            item.x = (short)x;
            item.y = (short)y;
            // Pushed at the head, so a chain lists the newest entries first.
            item.next = m_buckets[h];
            m_buckets[h] = idx;
        }
    }
}

// Visits the cells of an inclusive rectangle from its centre outwards until visit returns false.
// The result counts spiral positions stepped through, including those outside the rectangle.
template <class Visit>
int dtProximityGrid::visitSpiral(int x0, int y0, int x1, int y1, Visit visit) const
{
    // The spiral covers a square of odd side, so it must span the longer dimension. A 4 by 2 range
    // gives side 5: 25 positions, 8 of them visited.
    const int side = ((x1 - x0 + 1) | 1) > ((y1 - y0 + 1) | 1) ? ((x1 - x0 + 1) | 1) : ((y1 - y0 + 1) | 1);
    const int cx = (x0 + x1) / 2;
    const int cy = (y0 + y1) / 2;
    int x = 0, y = 0, dx = 0, dy = -1;
    for (int i = 0; i < side * side; ++i)
    {
        const int gx = cx + x, gy = cy + y;
        if (gx >= x0 && gx <= x1 && gy >= y0 && gy <= y1)
        {
            if (!visit(gx, gy))
                return i + 1;
        }
        // Turns at the corners of each ring. Offsets run (0,0), (1,0), (1,1), (0,1), (-1,1),
        // (-1,0), (-1,-1), (0,-1), (1,-1), then (2,-1) starts the next ring.
        if (x == y || (x < 0 && x == -y) || (x > 0 && x == 1 - y))
        {
            const int t = dx;
            dx = -dy;
            dy = t;
        }
        x += dx;
        y += dy;
    }
    return side * side;
}

int dtProximityGrid::queryItems(const float* bounds, unsigned short* ids, int maxIds) const
{
    if (maxIds <= 0 || !m_bucketCount)
        return 0;
    int r[4];
    cellRange(bounds, r);
    const int x0 = r[0] > m_bounds[0] ? r[0] : m_bounds[0];
    const int y0 = r[1] > m_bounds[1] ? r[1] : m_bounds[1];
    const int x1 = r[2] < m_bounds[2] ? r[2] : m_bounds[2];
    const int y1 = r[3] < m_bounds[3] ? r[3] : m_bounds[3];
    if (x0 > x1 || y0 > y1)
        return 0;

    int n = 0;
    // One cell needs no duplicate check, only the coordinate test against other cells in the
    // bucket.
    if (x0 == x1 && y0 == y1)
    {
        for (unsigned short i = m_buckets[bucketOf(x0, y0)]; i != kEmpty && n < maxIds; i = m_pool[i].next)
            if (m_pool[i].x == x0 && m_pool[i].y == y0)
                ids[n++] = m_pool[i].id;
        return n;
    }

    // Ids collected from earlier cells: a small open-addressed set for the usual small results, a scan
    // of the result otherwise. An item lies in one entry per cell, so only earlier cells can hold it.
    const int kSetSize = 256;
    unsigned short held[kSetSize];
    // At most 128 ids in 256 slots leaves free slots, so the probing in slotOf always ends.
    const bool hashed = maxIds <= kSetSize / 2;
    if (hashed)
        memset(held, 0xFF, sizeof(held));
    const auto slotOf = [&held](unsigned short id) {
        // Takes bits 8 to 15 of the product: id 1 starts at slot 158, id 2 at slot 60.
        unsigned int slot = ((id * 40503u) >> 8) & (kSetSize - 1);
        while (held[slot] != kEmpty && held[slot] != id)
            slot = (slot + 1) & (kSetSize - 1);
        return slot;
    };
    visitSpiral(x0, y0, x1, y1, [&](int x, int y) {
        const int before = n;
        bool full = false;
        for (unsigned short i = m_buckets[bucketOf(x, y)]; i != kEmpty && !full; i = m_pool[i].next)
        {
            const Item& item = m_pool[i];
            if (item.x != x || item.y != y)
                continue;
            bool seen = false;
            if (hashed && item.id != kEmpty)
                seen = held[slotOf(item.id)] == item.id;
            else // (an id of 0xFFFF is the set's empty mark: scanned)
                for (int k = 0; k < before && !seen; ++k)
                    seen = ids[k] == item.id;
            if (seen)
                continue;
            ids[n++] = item.id;
            full = n >= maxIds;
        }
        // Added after the cell is finished, when its ids become those of an earlier cell.
        if (hashed)
            for (int k = before; k < n; ++k)
                if (ids[k] != kEmpty)
                    held[slotOf(ids[k])] = ids[k];
        return !full;
    });
    return n;
}

// inRange receives the full number of cells even when cells, holding x and y pairs, has room for
// only maxCells of them.
int dtProximityGrid::spiralCells(int x0, int y0, int x1, int y1, int* cells, int maxCells, int* inRange) const
{
    int n = 0;
    const int positions = visitSpiral(x0, y0, x1, y1, [&](int x, int y) {
        if (n < maxCells)
        {
            cells[n * 2] = x;
            cells[n * 2 + 1] = y;
        }
        ++n;
        return true;
    });
    if (inRange)
        *inRange = n;
    return positions;
}

void dtProximityGrid::getCellSize(float* size) const
{
    size[0] = 1.0f / m_invCellSizeX;
    size[1] = 1.0f / m_invCellSizeZ;
}

void dtProximityGrid::getBounds(int* bounds) const
{
    for (int i = 0; i < 4; ++i)
        bounds[i] = m_bounds[i];
}

// Counts entries in this exact cell, skipping others that share its bucket.
int dtProximityGrid::getItemCountAt(int x, int y) const
{
    if (!m_bucketCount)
        return 0;
    int n = 0;
    for (unsigned short i = m_buckets[bucketOf(x, y)]; i != kEmpty; i = m_pool[i].next)
        if (m_pool[i].x == x && m_pool[i].y == y)
            ++n;
    return n;
}
