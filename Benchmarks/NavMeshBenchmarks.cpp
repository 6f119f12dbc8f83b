// The navigation mesh: adding a 64 x 64-cell tile (internal links), a 3 x 3
// block of them (external links too), and polygon box queries with and
// without a tile's BV tree.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/Tests/NavTestWorld.h"

namespace
{
const int kCells = 64;

// The map is tiles x tiles tiles of open floor, and the tile size given to NavTestWorld is the one
// NewMesh uses.
NavTestWorld OpenWorld(int tiles)
{
    return NavTestWorld(std::vector<std::string>(kCells * tiles, std::string(kCells * tiles, '.')), kCells);
}

dtNavMesh* NewMesh()
{
    dtNavMesh* mesh = dtAllocNavMesh();
    const dtNavMeshParams params = { (float)kCells, 2, 0.5f, 0.5f, 1 };
    mesh->init(params);
    return mesh;
}

void BM_NavMeshAddTile(benchmark::State& state)
{
    SetNavMeshEngineAllocationHooks();
    const int tiles = (int)state.range(0);
    const NavTestWorld world = OpenWorld(tiles);
    // The tiles are built before timing starts, and the same blobs are added to a new mesh in each
    // iteration, so they have to outlive those meshes.
    std::vector<NavTileBlob> blobs;
    for (int ty = 0; ty < tiles; ++ty)
        for (int tx = 0; tx < tiles; ++tx)
            blobs.emplace_back(world.BuildTile(tx, ty, true));
    for (auto _ : state)
    {
        dtNavMesh* mesh = NewMesh();
        for (NavTileBlob& blob : blobs)
            mesh->addTile(blob.data(), blob.size(), 0, 1, nullptr);
        benchmark::DoNotOptimize(mesh->getUsedLinkCount());
        // Freeing the mesh is kept out of the time; creating it in NewMesh is part of it.
        state.PauseTiming();
        dtFreeNavMesh(mesh);
        state.ResumeTiming();
    }
    // An item is one cell, so the run with argument 3 counts 3 * 3 * 64 * 64 = 36864 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * tiles * tiles * kCells * kCells);
    ClearNavMeshAllocationHooks();
}
BENCHMARK(BM_NavMeshAddTile)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// Adds up the counts because one query may report its polygons in several calls. The sum is never
// reset; it runs over all iterations and only gives the queries a visible result.
class CountCallback : public dtQueryCallback
{
public:
    void processPolygons(const dtMeshTile*, const dtPoly**, const dtPolygonRef*, int count) override { found += count; }
    int found = 0;
};

/// Boxes of 4 x 4 cells (under 1% of the tile's area) over one tile, with or without its BV tree.
void BM_NavMeshQueryPolygons(benchmark::State& state)
{
    SetNavMeshEngineAllocationHooks();
    const bool tree = state.range(0) != 0;
    NavTileBlob blob(OpenWorld(1).BuildTile(0, 0, tree));
    dtNavMesh* mesh = NewMesh();
    mesh->addTile(blob.data(), blob.size(), 0, 1, nullptr);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0, (float)kCells);
    std::vector<float> centres;
    // 256 centres stored as x, z pairs in 512 floats, drawn up front so that the random generator
    // is not timed.
    for (int i = 0; i < 256; ++i)
    {
        centres.push_back(position(random));
        centres.push_back(position(random));
    }
    // Half sizes: a centre at x = 10 covers 8 to 12.
    const float extents[3] = { 2, 1, 2 };
    size_t next = 0;
    CountCallback callback;
    for (auto _ : state)
    {
        const float centre[3] = { centres[next], 0, centres[next + 1] };
        // Steps one pair at a time and wraps from 510 to 0, so next stays even and next + 1 stays
        // inside the array.
        next = (next + 2) % centres.size();
        mesh->queryPolygons(centre, extents, &callback);
    }
    benchmark::DoNotOptimize(callback.found);
    // The mesh was allocated with the hooks set, so it is freed before they are cleared.
    dtFreeNavMesh(mesh);
    ClearNavMeshAllocationHooks();
}
BENCHMARK(BM_NavMeshQueryPolygons)->Arg(0)->Arg(1);
} // namespace
