// The crowd's proximity grid: storage per cell, single-cell and spanning
// queries, the spiral order and a full grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Runtime/AI/Crowd/ProximityGrid.h"
#include "Runtime/AI/Tests/NavAllocCounting.h"

class ProximityGridTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(0, NavAllocCounting::LiveBlocks()); }
    NavAllocCounting hooks;
};

TEST_F(ProximityGridTest, ItemOverNineCellsIsReturnedOnce)
{
    dtProximityGrid* grid = dtAllocProximityGrid();
    ASSERT_NE(nullptr, grid);
    ASSERT_TRUE(grid->init(64));
    grid->resetCellSize(2.0f, 2.0f);
    float size[2];
    grid->getCellSize(size);
    EXPECT_EQ(2.0f, size[0]);

    const float span[4] = { 0.5f, 0.5f, 5.5f, 5.5f }; // cells 0..2 in x and z
    grid->addItem(7, span);
    EXPECT_EQ(9, grid->getItemCount());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(1, grid->getItemCountAt(x, y));
    int bounds[4];
    grid->getBounds(bounds);
    EXPECT_EQ(0, bounds[0]);
    EXPECT_EQ(2, bounds[3]);

    unsigned short ids[8];
    const float one[4] = { 2.5f, 2.5f, 3.5f, 3.5f };
    ASSERT_EQ(1, grid->queryItems(one, ids, 8));
    EXPECT_EQ(7, ids[0]);
    const float all[4] = { -10.0f, -10.0f, 10.0f, 10.0f };
    ASSERT_EQ(1, grid->queryItems(all, ids, 8));
    EXPECT_EQ(7, ids[0]);

    // Negative cells, and an empty cell beside items.
    const float neg[4] = { -3.0f, -3.0f, -2.5f, -2.5f };
    grid->addItem(3, neg);
    const float both[4] = { -3.0f, -3.0f, 1.0f, 1.0f };
    std::set<unsigned short> found;
    const int n = grid->queryItems(both, ids, 8);
    found.insert(ids, ids + n);
    EXPECT_EQ(2, n);
    EXPECT_EQ((std::set<unsigned short>{ 3, 7 }), found);
    const float nothing[4] = { -1.0f, -1.0f, -0.5f, -0.5f };
    EXPECT_EQ(0, grid->queryItems(nothing, ids, 8));

    grid->clear();
    EXPECT_EQ(0, grid->queryItems(all, ids, 8));
    dtFreeProximityGrid(grid);
    dtFreeProximityGrid(nullptr);
}

TEST_F(ProximityGridTest, SpiralVisitsNearestCellsFirst)
{
    dtProximityGrid grid;
    ASSERT_TRUE(grid.init(64));
    int cells[50 * 2];
    int inRange = 0;
    // 5 x 3 cells: a 5 x 5 spiral whose rows outside the range are skipped.
    EXPECT_EQ(25, grid.spiralCells(0, 0, 4, 2, cells, 50, &inRange));
    EXPECT_EQ(15, inRange);
    EXPECT_EQ(2, cells[0]); // the centre first
    EXPECT_EQ(1, cells[1]);
    EXPECT_EQ(3, cells[2]); // the step turns at once: then (+1, 0)
    EXPECT_EQ(1, cells[3]);
    EXPECT_EQ(3, cells[4]); // and (+1, +1)
    EXPECT_EQ(2, cells[5]);
    std::set<std::pair<int, int>> unique;
    for (int i = 0; i < inRange; ++i)
        unique.insert({ cells[i * 2], cells[i * 2 + 1] });
    EXPECT_EQ(15u, unique.size());
    // Even sides round up to the next odd number.
    EXPECT_EQ(9, grid.spiralCells(0, 0, 1, 1, cells, 50, &inRange));
    EXPECT_EQ(4, inRange);

    // A full result keeps the items nearest the centre.
    grid.resetCellSize(1.0f, 1.0f);
    for (int x = 0; x < 5; ++x)
    {
        const float b[4] = { x + 0.5f, 0.5f, x + 0.5f, 0.5f };
        grid.addItem((unsigned short)x, b);
    }
    unsigned short ids[2];
    const float q[4] = { 0.0f, 0.0f, 4.9f, 0.9f };
    ASSERT_EQ(2, grid.queryItems(q, ids, 2));
    EXPECT_EQ(2, ids[0]);
}

TEST_F(ProximityGridTest, FullGridDropsTheRest)
{
    dtProximityGrid grid;
    ASSERT_TRUE(grid.init(4));
    EXPECT_EQ(4, grid.getItemCapacity());
    const float span[4] = { 0.0f, 0.0f, 2.5f, 0.5f }; // 3 cells
    grid.addItem(1, span);
    grid.addItem(2, span); // only its first cell fits
    EXPECT_EQ(4, grid.getItemCount());
    EXPECT_EQ(2, grid.getItemCountAt(0, 0));
    EXPECT_EQ(1, grid.getItemCountAt(1, 0));
    dtProximityGrid big;
    ASSERT_TRUE(big.init(100000));
    EXPECT_EQ(65535, big.getItemCapacity());
}

TEST_F(ProximityGridTest, LargeAndSmallResultsAgree)
{
    // 300 items over 2 x 2 cells each, plus one with the largest id: every id once, in the same
    // (nearest cells first) order whether the result is small or large.
    dtProximityGrid grid;
    ASSERT_TRUE(grid.init(4096));
    grid.resetCellSize(1.0f, 1.0f);
    for (int i = 0; i < 300; ++i)
    {
        const float x = (float)(i % 20), z = (float)(i / 20);
        const float b[4] = { x + 0.5f, z + 0.5f, x + 1.5f, z + 1.5f };
        grid.addItem((unsigned short)i, b);
    }
    const float last[4] = { 3.5f, 3.5f, 4.5f, 4.5f };
    grid.addItem(0xFFFF, last);
    const float all[4] = { 0.0f, 0.0f, 21.0f, 16.0f };
    std::vector<unsigned short> large(1000), small(64);
    const int n = grid.queryItems(all, large.data(), (int)large.size());
    ASSERT_EQ(301, n);
    large.resize(n);
    EXPECT_EQ(301u, std::set<unsigned short>(large.begin(), large.end()).size());
    ASSERT_EQ(64, grid.queryItems(all, small.data(), (int)small.size()));
    EXPECT_TRUE(std::equal(small.begin(), small.end(), large.begin()));
    const float near[4] = { 3.0f, 3.0f, 5.0f, 5.0f };
    const int m = grid.queryItems(near, small.data(), (int)small.size());
    EXPECT_EQ(1, std::count(small.begin(), small.begin() + m, 0xFFFF));
    EXPECT_EQ((size_t)m, std::set<unsigned short>(small.begin(), small.begin() + m).size());
}
