#pragma once

// A hashed grid of item bounds in x and z; returns the items overlapping a
// rectangle, nearest cells first. Rebuilt by the crowd every update.

class dtProximityGrid
{
public:
    dtProximityGrid();
    ~dtProximityGrid();
    dtProximityGrid(const dtProximityGrid&) = delete;
    dtProximityGrid& operator=(const dtProximityGrid&) = delete;

    /// Capacity min(maxItems, 65535) cell entries; false when the buffers cannot be allocated.
    bool init(int maxItems);
    void clear();
    void resetCellSize(float cellSizeX, float cellSizeZ);

    /// bounds: min x, min z, max x, max z. The item is stored once per cell it covers.
    void addItem(unsigned short id, const float* bounds);
    /// Ids of the items overlapping bounds, each once, nearest cells to the centre first.
    int queryItems(const float* bounds, unsigned short* ids, int maxIds) const;

    void getCellSize(float* size) const;
    void getBounds(int* bounds) const;
    int getItemCountAt(int x, int y) const;
    int getItemCount() const { return m_itemCount; }
    int getItemCapacity() const { return m_itemCapacity; }

    /// Test seam: the spiral positions a query of the cell range steps through; the cells inside the
    /// range are written in visiting order (inRange of them).
    int spiralCells(int x0, int y0, int x1, int y1, int* cells, int maxCells, int* inRange) const;

private:
    struct Item
    {
        unsigned short id;
        unsigned short next;
        short x, y;
    };

    int bucketOf(int x, int y) const;
    void cellRange(const float* bounds, int* range) const;
    template <class Visit>
    int visitSpiral(int x0, int y0, int x1, int y1, Visit visit) const;

    float m_invCellSizeX;
    float m_invCellSizeZ;
    Item* m_pool;
    int m_itemCount;
    int m_itemCapacity;
    unsigned short* m_buckets;
    int m_bucketCount;
    int m_bounds[4];
};

dtProximityGrid* dtAllocProximityGrid();
void dtFreeProximityGrid(dtProximityGrid* grid);
