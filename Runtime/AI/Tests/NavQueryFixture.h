#pragma once

// A navigation mesh built from an ASCII map (NavTestWorld) with a query
// object over it, for the query tests: the test filter (all area costs 1,
// every flag), a 4096-node query, cell size 0.2, walkable radius 0.5 and
// walkable climb 0.4.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/Tests/NavAllocCounting.h"
#include "Runtime/AI/Tests/NavTestWorld.h"

// The maps the query tests share.
inline const std::vector<std::string> kOpenRoom = { "........", "........", "........", "........", "........" };
inline const std::vector<std::string> kSRoute = { "########", "........", "#######.", "........" };
inline const std::vector<std::string> kCorridor3 = { "........", ".######.", ".333333.", ".######.", "........" };

class NavQueryWorld
{
public:
    /// tileSize 0: one tile covering the whole map.
    explicit NavQueryWorld(std::vector<std::string> rows, int tileSize = 0, int maxNodes = 4096, int cellSize = 1,
                           std::function<float(float, float)> height = nullptr)
        : world(rows, tileSize ? tileSize : MapSize(rows))
    {
        world.height = height;
        mesh = dtAllocNavMesh();
        dtNavMeshParams params;
        params.tileSize = (float)world.TileSize();
        params.walkableHeight = 2.0f;
        params.walkableRadius = 0.5f;
        params.walkableClimb = 0.4f;
        params.cellSize = 0.2f;
        EXPECT_EQ(DT_SUCCESS, mesh->init(params));
        const int ts = world.TileSize();
        for (int ty = 0; ty * ts < world.Depth(); ++ty)
            for (int tx = 0; tx * ts < world.Width(); ++tx)
                AddTile(tx, ty, cellSize);
        query = dtAllocNavMeshQuery(mesh, maxNodes);
        EXPECT_NE(nullptr, query);
    }

    ~NavQueryWorld()
    {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }

    static int MapSize(const std::vector<std::string>& rows)
    {
        size_t size = rows.size();
        for (const std::string& row : rows)
            size = std::max(size, row.size());
        return (int)size;
    }

    dtPolygonRef AddTile(int tx, int ty, int cellSize = 1)
    {
        blobs.emplace_back(new NavTileBlob(world.BuildTile(tx, ty, false, cellSize)));
        dtPolygonRef ref = 0;
        EXPECT_EQ(DT_SUCCESS, mesh->addTile(blobs.back()->data(), blobs.back()->size(), 0, 1, &ref));
        return ref;
    }

    /// The polygon under (x, z) with the test filter, 0 if none.
    dtPolygonRef Poly(float x, float z) const
    {
        const float center[3] = { x, 0.0f, z };
        const float extents[3] = { 0.01f, 100.0f, 0.01f };
        dtPolygonRef ref = 0;
        float pt[3];
        query->findNearestPoly(center, extents, &filter, &ref, pt);
        return ref;
    }

    /// The cell polygon whose minimum corner is (x, z).
    dtPolygonRef Cell(int x, int z) const { return Poly(x + 0.5f, z + 0.5f); }

    struct Search
    {
        dtQueryStatus init = 0, update = 0, finalize = 0, get = 0;
        std::vector<dtPolygonRef> path;
    };

    /// A whole sliced search from a to b, with path capacity maxPath.
    Search FindPath(const float* a, const float* b, int maxPath = 256, int iterations = 65535)
    {
        Search s;
        s.init = query->initSlicedFindPath(Poly(a[0], a[2]), Poly(b[0], b[2]), a, b, &filter);
        s.update = query->updateSlicedFindPath(iterations, nullptr);
        int n = 0;
        s.finalize = query->finalizeSlicedFindPath(&n);
        s.path.resize(maxPath);
        s.get = query->getPath(s.path.data(), &n, maxPath);
        s.path.resize(n);
        return s;
    }

    NavTestWorld world;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    std::vector<std::unique_ptr<NavTileBlob>> blobs;
};

/// Every test of a query installs the counting hooks for its whole life.
class NavQueryTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(0, NavAllocCounting::LiveBlocks()); }
    NavAllocCounting hooks;
};
