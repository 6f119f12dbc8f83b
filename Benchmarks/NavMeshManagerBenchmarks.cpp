// The navigation manager's queries against the same steps on the query object
// directly, on the 128 x 128-cell maze in 4 x 4 tiles loaded as one data set:
// - a corner-to-corner polygon path (two nearest-polygon lookups, the sliced
//   search with 65535 iterations, finalising and copying the path into a
//   preallocated buffer): the manager's overhead per path;
// - 10 000 seeded rays (nearest polygon, ray along the surface, polygon height).
// The ratio of each pair's times is the manager's overhead.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Benchmarks/NavManagerMaze.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
const int kManagerBenchCells = 128;
const int kManagerBenchTileCells = 32;
const int kManagerBenchRays = 10000;

void BM_NavManagerPolygonPathMaze(benchmark::State& state)
{
    ManagerMaze maze(kManagerBenchCells, kManagerBenchTileCells);
    // Ready has already marked the run as skipped with an error when it returns false, so the
    // function only has to leave before the loop.
    if (!maze.Ready(state))
        return;
    // One path object serves all iterations, so the path's own construction is not timed.
    NavMeshPath path;
    int count = 0;
    for (auto _ : state)
    {
        count = maze.manager->CalculatePolygonPath(&path, maze.start, maze.end, maze.filter);
        benchmark::DoNotOptimize(path.GetPolygonPath());
    }
    // Both halves of the pair report the path length; equal values show that they did the same
    // search.
    state.counters["path"] = count;
}
BENCHMARK(BM_NavManagerPolygonPathMaze)->Unit(benchmark::kMillisecond);

void BM_NavQueryPolygonPathStepsMaze(benchmark::State& state)
{
    ManagerMaze maze(kManagerBenchCells, kManagerBenchTileCells);
    if (!maze.Ready(state))
        return;
    dtNavMeshQuery* query = maze.manager->GetNavMeshQuery();
    // The manager's own lookup box, so that the nearest-polygon steps here search the same volume
    // as the manager's.
    const Vector3f extents = maze.manager->GetQueryExtents();
    // Allocated before the loop; getPath is told this size as its limit.
    std::vector<dtPolygonRef> path(65535);
    int count = 0;
    for (auto _ : state)
    {
        // Cleared in each iteration, so that a lookup that finds nothing cannot leave the previous
        // reference in place.
        dtPolygonRef startRef = 0, endRef = 0;
        Vector3f startPoint, endPoint;
        query->findNearestPoly(maze.start.GetPtr(), extents.GetPtr(), &maze.filter, &startRef, startPoint.GetPtr());
        query->findNearestPoly(maze.end.GetPtr(), extents.GetPtr(), &maze.filter, &endRef, endPoint.GetPtr());
        // Searches between the points the lookups returned on the mesh, not between the raw
        // corners.
        query->initSlicedFindPath(startRef, endRef, startPoint.GetPtr(), endPoint.GetPtr(), &maze.filter);
        int iterations = 0;
        query->updateSlicedFindPath(65535, &iterations);
        // The order matters: finalising comes after the search has run and sets count, and getPath
        // then copies the polygons out and updates count.
        query->finalizeSlicedFindPath(&count);
        query->getPath(path.data(), &count, (int)path.size());
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["path"] = count;
}
BENCHMARK(BM_NavQueryPolygonPathStepsMaze)->Unit(benchmark::kMillisecond);

/// The seeded rays: each starts in a random cell and runs up to 8 units in a random direction.
std::vector<std::pair<Vector3f, Vector3f> > ManagerBenchRays()
{
    std::mt19937 random(4321);
    std::uniform_real_distribution<float> position(0.0f, (float)kManagerBenchCells);
    std::uniform_real_distribution<float> offset(-8.0f, 8.0f);
    std::vector<std::pair<Vector3f, Vector3f> > rays;
    rays.reserve(kManagerBenchRays);
    for (int i = 0; i < kManagerBenchRays; ++i)
    {
        const Vector3f from(position(random), 0.0f, position(random));
        // Each axis is offset by up to 8 on its own, so a diagonal ray can be about 11.3 units
        // long. A ray may also start in a wall cell or end beyond the map: from x = 127 it can
        // reach 135.
        rays.emplace_back(from, from + Vector3f(offset(random), 0.0f, offset(random)));
    }
    return rays;
}

void BM_NavManagerRaycastMaze(benchmark::State& state)
{
    ManagerMaze maze(kManagerBenchCells, kManagerBenchTileCells);
    if (!maze.Ready(state))
        return;
    const std::vector<std::pair<Vector3f, Vector3f> > rays = ManagerBenchRays();
    int hits = 0;
    for (auto _ : state)
    {
        // Reset for each pass, so the counter gives the hits of one set of rays and does not grow
        // with the number of iterations.
        hits = 0;
        NavMeshHit hit;
        // The result of Raycast is added as a number, one for each ray that hits.
        for (const auto& ray : rays)
            hits += maze.manager->Raycast(&hit, ray.first, ray.second, maze.filter);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kManagerBenchRays);
}
BENCHMARK(BM_NavManagerRaycastMaze)->Unit(benchmark::kMillisecond);

void BM_NavQueryRaycastStepsMaze(benchmark::State& state)
{
    ManagerMaze maze(kManagerBenchCells, kManagerBenchTileCells);
    if (!maze.Ready(state))
        return;
    dtNavMeshQuery* query = maze.manager->GetNavMeshQuery();
    const Vector3f extents = maze.manager->GetQueryExtents();
    const std::vector<std::pair<Vector3f, Vector3f> > rays = ManagerBenchRays();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        float height = 0.0f;
        for (const auto& ray : rays)
        {
            dtPolygonRef startRef = 0;
            Vector3f start;
            query->findNearestPoly(ray.first.GetPtr(), extents.GetPtr(), &maze.filter, &startRef, start.GetPtr());
            // No polygon the filter accepts lies within the extents, for example for a start deep
            // in a wall. The ray then counts as no hit, yet it is still one of the items reported
            // below.
            if (startRef == 0)
                continue;
            dtRaycastResult result = {};
            query->raycast(startRef, start.GetPtr(), ray.second.GetPtr(), &maze.filter, &result, nullptr, nullptr, 0);
            // t is the fraction of the ray that was covered: from x = 2 to x = 10 with t = 0.25
            // the point is 2 * 0.75 + 10 * 0.25 = 4. The height is then taken on the last polygon
            // the ray reached.
            const Vector3f point = start * (1.0f - result.t) + ray.second * result.t;
            query->getPolyHeight(result.lastPoly, point.GetPtr(), &height);
            // A ray that runs its full length ends with t at 1 or above and is not a hit.
            hits += result.t < 1.0f;
        }
        benchmark::DoNotOptimize(height);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kManagerBenchRays);
}
BENCHMARK(BM_NavQueryRaycastStepsMaze)->Unit(benchmark::kMillisecond);
} // namespace
