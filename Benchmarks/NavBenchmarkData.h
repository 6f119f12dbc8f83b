#pragma once

// A navigation data asset filled with every tile of a square map, as the
// navigation benchmarks load it (agent settings of height 2, radius 0.5).

#include <vector>

#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/Tests/NavTestWorld.h"

inline void FillNavBenchmarkData(NavMeshData& data, const NavTestWorld& world, int cells, int tileCells,
                                 float walkableClimb)
{
    data.m_NavMeshParams.tileSize = (float)tileCells;
    data.m_NavMeshParams.walkableHeight = 2.0f;
    data.m_NavMeshParams.walkableRadius = 0.5f;
    data.m_NavMeshParams.walkableClimb = walkableClimb;
    data.m_NavMeshParams.cellSize = 0.2f;
    for (int ty = 0; ty < cells / tileCells; ++ty)
        for (int tx = 0; tx < cells / tileCells; ++tx)
        {
            const std::vector<uint8_t> blob = world.BuildTile(tx, ty, true);
            NavMeshTileData tile;
            tile.m_MeshData.assign(blob.data(), blob.data() + blob.size());
            data.m_NavMeshTiles.push_back(tile);
        }
}
