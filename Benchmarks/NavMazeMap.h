/*
 * Carves a maze into a grid of characters with a depth-first walk from room (0, 0) that keeps its
 * own stack, so exactly one route joins any two rooms.
 */
#pragma once

// The maze map of the navigation benchmarks, the same for every run.

#include <random>
#include <string>
#include <vector>

/// A depth-first maze: rooms on even coordinates, walls ('9') elsewhere, passages opened between rooms.
inline std::vector<std::string> NavBenchmarkMaze(int cells)
{
    std::vector<std::string> rows(cells, std::string(cells, '9'));
    // Room r sits at cell 2r: 128 cells give 64 rooms a side, the last at cell 126, and row and
    // column 127 stay wall. cells must be at least 2, because room (0, 0) is marked without a
    // check.
    const int rooms = cells / 2;
    std::vector<bool> seen(rooms * rooms, false);
    std::mt19937 random(1234);
    std::vector<std::pair<int, int>> stack = { { 0, 0 } };
    seen[0] = true;
    rows[0][0] = '.';
    const int dirs[4][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    while (!stack.empty())
    {
        const auto cur = stack.back();
        int options[4], n = 0;
        for (int d = 0; d < 4; ++d)
        {
            const int x = cur.first + dirs[d][0], z = cur.second + dirs[d][1];
            if (x >= 0 && z >= 0 && x < rooms && z < rooms && !seen[z * rooms + x])
                options[n++] = d;
        }
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        const int d = options[random() % n];
        const int x = cur.first + dirs[d][0], z = cur.second + dirs[d][1];
        seen[z * rooms + x] = true;
        // Opens the cell between the two rooms: from room 1 to room 2 along x, that is cell 3.
        rows[cur.second * 2 + dirs[d][1]][cur.first * 2 + dirs[d][0]] = '.';
        rows[z * 2][x * 2] = '.';
        stack.push_back({ x, z });
    }
    return rows;
}
