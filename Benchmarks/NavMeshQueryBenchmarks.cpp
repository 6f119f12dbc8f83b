// Path searches across a 128 x 128-cell maze in 4 x 4 tiles (16384
// polygons; the maze's walls are cells of an area the filter excludes):
// the query object's sliced search with 65535 nodes against a reference A*
// written here over the same polygon graph (std::priority_queue and
// std::unordered_map, the same node placement, costs and heuristic). Both
// report searches/s and expanded nodes/s; the ratio of the two is the
// query's speed-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Benchmarks/NavMazeMap.h"
#include "Runtime/AI/Tests/NavTestWorld.h"

namespace
{
const int kCells = 128;
const int kTileCells = 32;

// The maze as a bare mesh and query object, without the manager. Both searches use this setup, so
// they share the tiles, the filter and the end polygons.
struct MazeWorld
{
    MazeWorld() : world(NavBenchmarkMaze(kCells), kTileCells)
    {
        SetNavMeshEngineAllocationHooks();
        mesh = dtAllocNavMesh();
        const dtNavMeshParams params = { (float)kTileCells, 2, 0.5f, 0.4f, 0.2f };
        mesh->init(params);
        for (int ty = 0; ty < kCells / kTileCells; ++ty)
            for (int tx = 0; tx < kCells / kTileCells; ++tx)
            {
                // Each blob is held by pointer, so its bytes stay at the address given to addTile
                // while the vector grows.
                blobs.emplace_back(new NavTileBlob(world.BuildTile(tx, ty, true)));
                mesh->addTile(blobs.back()->data(), blobs.back()->size(), 0, 1, nullptr);
            }
        query = dtAllocNavMeshQuery(mesh, 65535);
        // Clears bit 9 alone, which shuts out the '9' cells that form the maze's walls.
        filter.setIncludeFlags(~(1u << 9));
        // The start and end are the centres of cells 0 and 126, the first and last rooms, so a box
        // reaching 0.1 to each side stays within one cell. The snapped points in pt are not kept;
        // the searches use start and end themselves.
        const float extents[3] = { 0.1f, 1.0f, 0.1f };
        float pt[3];
        query->findNearestPoly(start, extents, &filter, &startRef, pt);
        query->findNearestPoly(end, extents, &filter, &endRef, pt);
    }
    ~MazeWorld()
    {
        // The query goes before the mesh it was made for, and the hooks are cleared only when both
        // are freed.
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        ClearNavMeshAllocationHooks();
    }

    NavTestWorld world;
    std::vector<std::unique_ptr<NavTileBlob>> blobs;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    float start[3] = { 0.5f, 0.0f, 0.5f };
    float end[3] = { kCells - 1.5f, 0.0f, kCells - 1.5f };
    dtPolygonRef startRef = 0, endRef = 0;
};

/// The reference search: textbook A* with a binary heap of (total, reference) entries and lazy deletion.
int ReferenceAStar(const MazeWorld& w, std::vector<dtPolygonRef>& path, int& expanded)
{
    struct Rec
    {
        float pos[3];
        float cost, total;
        dtPolygonRef parent;
        bool closed;
    };
    std::unordered_map<dtPolygonRef, Rec> nodes;
    typedef std::pair<float, dtPolygonRef> Entry;
    // std::greater puts the smallest total on top; equal totals are ordered by the smaller polygon
    // reference, which keeps the search repeatable.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const dtNavMeshQuery* q = w.query;
    const dtNavMesh* mesh = w.mesh;
    float closest[3];
    q->closestPointOnPoly(w.startRef, w.end, closest);
    Rec& s = nodes[w.startRef];
    dtVcopy(s.pos, w.start);
    s.cost = 0;
    // The estimate is the distance from the end to the nearest point of the polygon, scaled to lie
    // just below that distance.
    s.total = dtVdist(w.end, closest) * 0.999f;
    s.parent = 0;
    s.closed = false;
    open.push({ s.total, w.startRef });
    expanded = 0;
    dtPolygonRef reached = 0;
    while (!open.empty())
    {
        const Entry top = open.top();
        open.pop();
        Rec& cur = nodes[top.second];
        // An improved node is pushed again while its old entry stays in the heap. If a node was
        // pushed with 12 and later with 10, the 10 is expanded first, and the 12 is dropped here
        // when it surfaces.
        if (cur.closed || top.first > cur.total)
            continue;
        cur.closed = true;
        ++expanded;
        // Stops when the end polygon is taken from the heap, not when it is first reached, because
        // a cheaper way in may still be waiting.
        if (top.second == w.endRef)
        {
            reached = top.second;
            break;
        }
        const Rec curCopy = cur;
        for (const dtLink* link = mesh->getFirstLink(top.second); link; link = mesh->getLink(link->next))
        {
            const dtPolygonRef nei = link->ref;
            // Skips empty links, the step straight back to the parent and polygons the filter
            // excludes, here the walls.
            if (!nei || nei == curCopy.parent || !w.filter.passFilter(mesh->getPolyFlags(nei)))
                continue;
            auto found = nodes.find(nei);
            float pos[3];
            // A node gets its position when it is first reached and keeps it, so a later visit
            // changes only its cost and parent.
            if (found == nodes.end())
            {
                float l[3], r[3];
                if (dtStatusFailed(q->getPortalPoints(top.second, nei, l, r)))
                    continue;
                float d[3], rel[3];
                dtVsub(d, r, l);
                dtVsub(rel, curCopy.pos, l);
                const float len = dtVdot(d, d);
                // Places the node on the shared edge at the point closest to the current position,
                // kept between 5% and 95% of the edge so that it stays off the corners. An edge
                // shorter than 0.01 takes its left end instead, which avoids dividing by almost
                // zero.
                if (len > 0.0001f)
                    dtVmad(pos, l, d, dtClamp(dtVdot(rel, d) / len, 0.05f, 0.95f));
                else
                    dtVcopy(pos, l);
            }
            else
            {
                dtVcopy(pos, found->second.pos);
            }
            // The step runs through the polygon being left, so that polygon's area sets its price.
            float cost = curCopy.cost + dtVdist(pos, curCopy.pos) * w.filter.getAreaCost(mesh->getPolyArea(top.second));
            float h = 0;
            // For the end polygon the last stretch to the end point is added as real cost and the
            // estimate is 0, so its total is the full cost of the path.
            if (nei == w.endRef)
                cost += dtVdist(w.end, pos) * w.filter.getAreaCost(mesh->getPolyArea(nei));
            else
            {
                q->closestPointOnPolyBoundary(nei, w.end, closest);
                h = dtVdist(w.end, closest) * 0.999f;
            }
            const float total = cost + h;
            // A node's position is fixed and so is its estimate, hence comparing totals compares
            // costs. Ties are rejected too, so a node is pushed again only when it really
            // improves.
            if (found != nodes.end() && total >= found->second.total)
                continue;
            Rec& rec = nodes[nei];
            dtVcopy(rec.pos, pos);
            rec.cost = cost;
            rec.total = total;
            rec.parent = top.second;
            // A node that was already expanded is opened again when a cheaper way to it turns up.
            rec.closed = false;
            open.push({ total, nei });
        }
    }
    path.clear();
    // Follows the parents back to the start, whose parent is 0, so the path runs from end to
    // start. It stays empty, with length 0, when the end was not reached.
    for (dtPolygonRef ref = reached; ref; ref = nodes[ref].parent)
        path.push_back(ref);
    return (int)path.size();
}

void BM_NavSlicedFindPathMaze(benchmark::State& state)
{
    MazeWorld w;
    // 128 * 128 entries, one for each polygon of the map, so any path without repeats fits.
    std::vector<dtPolygonRef> path(16384);
    int64_t expanded = 0;
    int length = 0;
    for (auto _ : state)
    {
        w.query->initSlicedFindPath(w.startRef, w.endRef, w.start, w.end, &w.filter);
        int iters = 0;
        w.query->updateSlicedFindPath(65535, &iters);
        // The number of iterations done is taken as the number of nodes expanded and summed over
        // all searches for the rate below.
        expanded += iters;
        w.query->finalizeSlicedFindPath(&length);
        w.query->getPath(path.data(), &length, (int)path.size());
        benchmark::DoNotOptimize(path.data());
    }
    // A counter marked kIsRate is divided by the elapsed time when it is reported; the path length
    // below is a plain value from the last search.
    state.counters["searches/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["nodes/s"] = benchmark::Counter((double)expanded, benchmark::Counter::kIsRate);
    state.counters["path"] = length;
}
BENCHMARK(BM_NavSlicedFindPathMaze)->Unit(benchmark::kMillisecond);

void BM_NavReferenceAStarMaze(benchmark::State& state)
{
    MazeWorld w;
    std::vector<dtPolygonRef> path;
    int64_t expanded = 0;
    int length = 0;
    for (auto _ : state)
    {
        int n = 0;
        // Only the path vector is reused; the node map and the heap are built anew in each call,
        // and that cost is part of the reference's time.
        length = ReferenceAStar(w, path, n);
        expanded += n;
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["searches/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["nodes/s"] = benchmark::Counter((double)expanded, benchmark::Counter::kIsRate);
    state.counters["path"] = length;
}
BENCHMARK(BM_NavReferenceAStarMaze)->Unit(benchmark::kMillisecond);
} // namespace
