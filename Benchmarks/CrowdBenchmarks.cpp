// Crowd pieces: adaptive velocity sampling against the same number of plain
// penalty evaluations (the cost of the pattern and the levels), and a
// proximity grid rebuilt and queried for 1000 agents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/AI/Crowd/ObstacleAvoidance.h"
#include "Runtime/AI/Crowd/ProximityGrid.h"

namespace
{
void FillQuery(dtObstacleAvoidanceQuery& q)
{
    const float origin[3] = { 0, 0, 0 };
    q.reset(origin, 0.5f, 2.0f);
    for (int i = 0; i < 8; ++i)
    {
        const float a = i * 0.785398f;
        const float p[3] = { 2.0f * std::cos(a), 0, 2.0f * std::sin(a) };
        const float v[3] = { -std::cos(a), 0, -std::sin(a) };
        q.addCircle(p, 0.5f, 0.5f, v);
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
    q.prepare(3.5f, 2.0f, params);
    const float vel[3] = { 1, 0, 0 }, dvel[3] = { 3.5f, 0, 0 };
    float probe[3];
    const int samples = q.sampleVelocityAdaptive(vel, dvel, 3.5f, probe, 2.0f, params, nullptr);
    const float pos[2] = { 0, 0 }, vel2[2] = { 1, 0 }, dvel2[2] = { 3.5f, 0 };
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < samples; ++i)
        {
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
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(0.0f, 100.0f);
    std::vector<float> pos(agents * 2);
    for (float& c : pos)
        c = coord(rng);
    dtProximityGrid grid;
    grid.init(8 * agents);
    unsigned short ids[64];
    for (auto _ : state)
    {
        grid.resetCellSize(1.5f, 1.5f);
        for (int i = 0; i < agents; ++i)
        {
            const float b[4] = { pos[i * 2] - 0.5f, pos[i * 2 + 1] - 0.5f, pos[i * 2] + 0.5f, pos[i * 2 + 1] + 0.5f };
            grid.addItem((unsigned short)i, b);
        }
        int found = 0;
        for (int i = 0; i < agents; ++i)
        {
            const float b[4] = { pos[i * 2] - 4.0f, pos[i * 2 + 1] - 4.0f, pos[i * 2] + 4.0f, pos[i * 2 + 1] + 4.0f };
            found += grid.queryItems(b, ids, 64);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_CrowdProximityGrid1000);
} // namespace
