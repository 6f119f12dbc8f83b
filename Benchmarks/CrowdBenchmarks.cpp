// Crowd pieces: adaptive velocity sampling against the same number of plain
// penalty evaluations (the cost of the pattern and the levels), a proximity
// grid rebuilt and queried for 1000 agents, and whole crowd updates of 1000
// agents on a 100 x 100-cell mesh with 1, 2, 4 and 8 threads, with the time
// of every update phase (ms per update) and its speed-up over the one-thread
// run (the "x" counters; the one-thread run comes first).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Crowd/CrowdUpdate.h"
#include "Runtime/AI/Crowd/ObstacleAvoidance.h"
#include "Runtime/AI/Crowd/ProximityGrid.h"
#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
// Surrounds the agent at the origin with eight circles at distance 2, all moving towards it, and
// eight wall segments at distance 3 behind them. For i = 0 the circle is at (2, 0, 0) with
// velocity (-1, 0, 0).
void FillQuery(dtObstacleAvoidanceQuery& q)
{
    const float origin[3] = { 0, 0, 0 };
    q.reset(origin, 0.5f, 2.0f);
    for (int i = 0; i < 8; ++i)
    {
        // An eighth of a full turn per step, so i = 2 is a quarter turn and puts the circle at
        // about (0, 0, 2).
        const float a = i * 0.785398f;
        const float p[3] = { 2.0f * std::cos(a), 0, 2.0f * std::sin(a) };
        const float v[3] = { -std::cos(a), 0, -std::sin(a) };
        q.addCircle(p, 0.5f, 0.5f, v);
        // The ends lie 0.3 radians to either side of the circle's direction; for i = 0 the segment
        // runs from about (2.87, 0, 0.89) to (2.87, 0, -0.89).
        const float w0[3] = { 3.0f * std::cos(a + 0.3f), 0, 3.0f * std::sin(a + 0.3f) };
        const float w1[3] = { 3.0f * std::cos(a - 0.3f), 0, 3.0f * std::sin(a - 0.3f) };
        q.addBoundarySegment(w0, w1);
    }
}

void BM_CrowdSampleVelocityAdaptive(benchmark::State& state)
{
    dtObstacleAvoidanceQuery q;
    FillQuery(q);
    const dtObstacleAvoidanceParams params = dtGetDefaultObstacleAvoidanceParams(4);
    const float vel[3] = { 1, 0, 0 }, dvel[3] = { 3.5f, 0, 0 };
    float nvel[3];
    int samples = 0;
    for (auto _ : state)
    {
        // Returns how many velocities were evaluated, which the plain loop below takes as its own
        // count.
        samples = q.sampleVelocityAdaptive(vel, dvel, 3.5f, nvel, 2.0f, params, nullptr);
        benchmark::DoNotOptimize(nvel);
    }
    state.counters["samples"] = samples;
}
BENCHMARK(BM_CrowdSampleVelocityAdaptive);

void BM_CrowdProcessSamplePlainLoop(benchmark::State& state)
{
    dtObstacleAvoidanceQuery q;
    FillQuery(q);
    const dtObstacleAvoidanceParams params = dtGetDefaultObstacleAvoidanceParams(4);
    // processSample works on what is set up here, so the call gets the same speed, 2.0 and
    // parameters as the adaptive sampling.
    q.prepare(3.5f, 2.0f, params);
    const float vel[3] = { 1, 0, 0 }, dvel[3] = { 3.5f, 0, 0 };
    float probe[3];
    // Run once, only to learn the number of samples; the velocity it finds is not used.
    const int samples = q.sampleVelocityAdaptive(vel, dvel, 3.5f, probe, 2.0f, params, nullptr);
    const float pos[2] = { 0, 0 }, vel2[2] = { 1, 0 }, dvel2[2] = { 3.5f, 0 };
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < samples; ++i)
        {
            // The samples lie on a circle of radius 3.5, the top speed. The cosine and sine are
            // computed inside the loop and are part of its time.
            const float vc[2] = { 3.5f * std::cos(i * 0.1f), 3.5f * std::sin(i * 0.1f) };
            sum += q.processSample(vc, pos, vel2, dvel2);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["samples"] = samples;
}
BENCHMARK(BM_CrowdProcessSamplePlainLoop);

void BM_CrowdProximityGrid1000(benchmark::State& state)
{
    const int agents = 1000;
    // A fixed seed gives the same positions in every run, so results can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(0.0f, 100.0f);
    std::vector<float> pos(agents * 2);
    for (float& c : pos)
        c = coord(rng);
    dtProximityGrid grid;
    // A box 1 unit wide on cells of 1.5 touches at most two cells along each axis, so at most 4
    // per agent; 8 leaves room to spare.
    grid.init(8 * agents);
    unsigned short ids[64];
    for (auto _ : state)
    {
        // The grid is emptied on every pass, so the timing covers building it as well as querying
        // it.
        grid.resetCellSize(1.5f, 1.5f);
        for (int i = 0; i < agents; ++i)
        {
            const float b[4] = { pos[i * 2] - 0.5f, pos[i * 2 + 1] - 0.5f, pos[i * 2] + 0.5f, pos[i * 2 + 1] + 0.5f };
            grid.addItem((unsigned short)i, b);
        }
        int found = 0;
        for (int i = 0; i < agents; ++i)
        {
            // An 8 x 8 square out of 100 x 100 holds about 6 of the 1000 agents on average, far
            // below the limit of 64 ids.
            const float b[4] = { pos[i * 2] - 4.0f, pos[i * 2 + 1] - 4.0f, pos[i * 2] + 4.0f, pos[i * 2 + 1] + 4.0f };
            found += grid.queryItems(b, ids, 64);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CrowdProximityGrid1000);

/// Args: worker threads (the calling thread makes one more) and the side of the mesh's square
/// polygons (1: a polygon per cell, so corridors of tens of polygons; 5: five times fewer).
void BM_CrowdUpdate1000(benchmark::State& state)
{
    // Set before the mesh is allocated and cleared only after everything has been freed, so memory
    // is taken and given back through the same hooks.
    SetNavMeshEngineAllocationHooks();
    // The queue must exist before the crowd updates run. The inner scope that follows makes sure
    // the mesh, crowd and tile data are gone before the queue is destroyed.
    CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    {
        // 100 cells in tiles of 50 make 2 x 2 tiles, so four are built.
        const int cells = 100, tile = 50;
        const NavTestWorld world(std::vector<std::string>(cells, std::string(cells, '.')), tile);
        // The mesh is handed pointers into these blobs, so all of them are built before the first
        // addTile call and they outlive the mesh.
        std::vector<NavTileBlob> blobs;
        for (int ty = 0; ty < cells / tile; ++ty)
            for (int tx = 0; tx < cells / tile; ++tx)
                blobs.emplace_back(world.BuildTile(tx, ty, true, (int)state.range(1)));
        dtNavMesh* mesh = dtAllocNavMesh();
        const dtNavMeshParams params = { (float)tile, 2, 0.5f, 0.5f, 0.2f };
        mesh->init(params);
        for (NavTileBlob& blob : blobs)
            mesh->addTile(blob.data(), blob.size(), 0, 1, nullptr);
        dtCrowd* crowd = new dtCrowd;
        crowd->init(4);
        crowd->setNavMesh(mesh, nullptr, 0.5f, 4096);
        // A very large budget, so the warm-up updates get through the path requests quickly; it is
        // lowered to 100 before timing starts.
        crowd->setPathfindingIterationsPerFrame(100000);
        std::mt19937 rng(11);
        // Keeps positions and targets at least one unit away from the edge of the mesh.
        std::uniform_real_distribution<float> coord(1.0f, cells - 1.0f);
        dtCrowdAgentParams p = {};
        p.radius = 0.5f;
        p.height = 2.0f;
        p.acceleration = 8.0f;
        p.speed = 3.5f;
        p.areaMask = 0xFFFFFFFF;
        p.priority = 49;
        p.behaviourFlags = 0x0F;
        p.obstacleAvoidanceType = 4;
        for (int i = 0; i < 1000; ++i)
        {
            const float pos[3] = { coord(rng), 0, coord(rng) }, target[3] = { coord(rng), 0, coord(rng) };
            dtCrowdHandle h = -1;
            // The handle is usable only if the agent was added, so a target is requested only
            // then.
            if (crowd->addAgent(h, pos, &p))
                crowd->requestMoveTarget(h, target);
        }
        // Every path served first, so the measured updates are the walking ones.
        for (int i = 0; i < 500 && (i < 5 || crowd->getMoveRequestCount() > 0); ++i)
            crowd->update(0.05f, nullptr, 0);
        crowd->setPathfindingIterationsPerFrame(100);
        CrowdPhaseTimes times = {};
        // Attached after the warm-up, so only timed updates are summed. It points to a local
        // variable and has to be detached before that goes out of scope.
        SetCrowdPhaseTimes(&times);
        for (auto _ : state)
            crowd->update(0.05f, nullptr, 0);
        SetCrowdPhaseTimes(nullptr);
        state.SetItemsProcessed(state.iterations() * 1000);
        // The names are matched to the phases by index, so their order must follow the order of
        // the phase times.
        static const char* const kPhases[kCrowdPhaseCount] = { "paths",      "requests", "neighbours",
                                                               "steering",   "avoidance", "collisions",
                                                               "move",       "links",     "velocity" };
        // Static, so the one-thread times last from one run to the next. Each polygon size has its
        // own row, as a speed-up makes sense only against the same mesh.
        static double oneThread[2][kCrowdPhaseCount] = {};
        double* base = oneThread[state.range(1) == 1 ? 0 : 1];
        for (int i = 0; i < kCrowdPhaseCount; ++i)
        {
            // Turns summed seconds into milliseconds per update: 0.5 seconds over 100 updates
            // gives 5.
            const double ms = 1000.0 * times.seconds[i] / (double)state.iterations();
            if (state.range(0) == 0)
                base[i] = ms;
            state.counters[kPhases[i]] = ms;
            // Leaves the speed-up out when there is no one-thread time yet or the phase took no
            // measurable time, which also avoids dividing by zero. With 8 ms on one thread and 2
            // ms now, the counter shows 4.
            if (base[i] > 0.0 && ms > 0.0)
                state.counters[std::string(kPhases[i]) + "_x"] = base[i] / ms;
        }
        // The crowd uses the mesh, so it is deleted first.
        delete crowd;
        dtFreeNavMesh(mesh);
    }
    DestroyJobQueue();
    ClearNavMeshAllocationHooks();
}
// Four worker counts times two polygon sizes make eight runs. Zero workers must stay first in its
// list, because the later runs are compared with it, and real time is used because worker threads
// share the work.
BENCHMARK(BM_CrowdUpdate1000)
    ->ArgsProduct({ { 0, 1, 3, 7 }, { 1, 5 } })
    ->ArgNames({ "workers", "polygon" })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
