// The heightmap's reads against hand-written loops over the same samples:
// interpolated heights at pseudo-random points of a 513 x 513 grid, and a
// 512 x 512 block of normalised heights. Compare each pair as a ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"

namespace
{
const int kTerrainBenchSide = 513;
const int kTerrainBenchPoints = 1000000;

/// A 513 x 513 heightmap of pseudo-random samples over 1000 x 100 x 1000.
Heightmap& TerrainBenchHeightmap()
{
    static Heightmap* heightmap = nullptr;
    if (heightmap == nullptr)
    {
        heightmap = new Heightmap(nullptr);
        heightmap->SetResolution(kTerrainBenchSide);
        std::mt19937 random(7);
        std::vector<float> heights((size_t)kTerrainBenchSide * kTerrainBenchSide);
        for (float& h : heights)
            h = (float)(random() % 32767) / 32766.0f;
        heightmap->SetHeights(0, 0, kTerrainBenchSide, kTerrainBenchSide, heights.data(), true);
        heightmap->SetSize(Vector3f(1000.0f, 100.0f, 1000.0f));
    }
    return *heightmap;
}

const std::vector<std::pair<float, float> >& TerrainBenchPoints()
{
    static std::vector<std::pair<float, float> > points;
    if (points.empty())
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kTerrainBenchPoints; ++i)
            points.emplace_back(unit(random), unit(random));
    }
    return points;
}

void BM_TerrainInterpolatedHeight(benchmark::State& state)
{
    const Heightmap& heightmap = TerrainBenchHeightmap();
    const auto& points = TerrainBenchPoints();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const auto& p : points)
            sum += heightmap.GetInterpolatedHeight(p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTerrainBenchPoints);
}
BENCHMARK(BM_TerrainInterpolatedHeight)->Unit(benchmark::kMillisecond);

/// The same two-triangle interpolation over a plain array of the samples.
void BM_TerrainInterpolatedHeightHandWritten(benchmark::State& state)
{
    const Heightmap& heightmap = TerrainBenchHeightmap();
    const std::vector<int16_t> samples(heightmap.m_Heights.begin(), heightmap.m_Heights.end());
    const int side = kTerrainBenchSide;
    const float scale = heightmap.GetScale().y / 32766.0f;
    const auto& points = TerrainBenchPoints();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const auto& p : points)
        {
            const float fx = (side - 1) * p.first, fy = (side - 1) * p.second;
            const int ix = (int)fx, iy = (int)fy;
            const float u = fx - ix, v = fy - iy;
            const int x1 = ix + 1 < side ? ix + 1 : side - 1, y1 = iy + 1 < side ? iy + 1 : side - 1;
            const float h00 = samples[ix * side + iy] * scale, h10 = samples[x1 * side + iy] * scale;
            const float h01 = samples[ix * side + y1] * scale, h11 = samples[x1 * side + y1] * scale;
            sum += u > v ? h00 + u * (h10 - h00) + v * (h11 - h10) : h00 + u * (h11 - h01) + v * (h01 - h00);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTerrainBenchPoints);
}
BENCHMARK(BM_TerrainInterpolatedHeightHandWritten)->Unit(benchmark::kMillisecond);

void BM_TerrainGetHeights(benchmark::State& state)
{
    const Heightmap& heightmap = TerrainBenchHeightmap();
    std::vector<float> out(512 * 512);
    for (auto _ : state)
    {
        heightmap.GetHeights(0, 0, 512, 512, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_TerrainGetHeights)->Unit(benchmark::kMicrosecond);

/// Transposing and scaling the same samples by hand.
void BM_TerrainGetHeightsHandWritten(benchmark::State& state)
{
    const Heightmap& heightmap = TerrainBenchHeightmap();
    const std::vector<int16_t> samples(heightmap.m_Heights.begin(), heightmap.m_Heights.end());
    std::vector<float> out(512 * 512);
    for (auto _ : state)
    {
        for (int j = 0; j < 512; ++j)
            for (int i = 0; i < 512; ++i)
                out[i + j * 512] = (float)samples[i * kTerrainBenchSide + j] / 32766.0f;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_TerrainGetHeightsHandWritten)->Unit(benchmark::kMicrosecond);
} // namespace
