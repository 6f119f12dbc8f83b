// Speed of the radix sort against std::sort, of stripifying a grid mesh, and of
// tracing and triangulating a large alpha image.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "Runtime/Geometry/RadixSort.h"
#include "Runtime/Geometry/SpriteMeshGenerator.h"
#include "Runtime/Geometry/Striper.h"
#include "Runtime/Math/Color.h"

namespace
{
// A linear congruential generator with a fixed seed: both sort benchmarks get the same values on
// each run, so their times can be compared. With sorted set, the same values come back in
// ascending order.
std::vector<float> RandomFloats(size_t count, bool sorted)
{
    std::vector<float> values(count);
    uint32_t state = 12345u;
    for (float& v : values)
    {
        state = state * 1664525u + 1013904223u;
        // Reading the state as signed spreads the values over both signs, from -32768 to 32768. A
        // state of 0x80000000 becomes -2147483648 / 65536 = -32768.
        v = (float)(int32_t)state / 65536.0f;
    }
    if (sorted)
        std::sort(values.begin(), values.end());
    return values;
}

// Argument 0 times input in random order, argument 1 input that is already ascending. The values
// are made before the loop and so are not timed.
void BM_RadixSortFloats(benchmark::State& state)
{
    const std::vector<float> values = RandomFloats(1000000, state.range(0) != 0);
    RadixSorter sorter;
    for (auto _ : state)
    {
        // A fresh order each time, so that the unsorted case really sorts.
        sorter.ResetIndices();
        benchmark::DoNotOptimize(sorter.Sort(values.data(), (uint32_t)values.size()).GetRanks());
    }
}
BENCHMARK(BM_RadixSortFloats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StdSortFloatIndices(benchmark::State& state)
{
    const std::vector<float> values = RandomFloats(1000000, state.range(0) != 0);
    std::vector<uint32_t> ranks(values.size());
    for (auto _ : state)
    {
        // Back to the identity order; otherwise each iteration after the first would sort ranks
        // that are already in order.
        std::iota(ranks.begin(), ranks.end(), 0u);
        // Sorts the indices by the values they refer to and leaves the values in place, so
        // ranks[0] ends as the index of the smallest value.
        std::stable_sort(ranks.begin(), ranks.end(), [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
        benchmark::DoNotOptimize(ranks.data());
    }
}
BENCHMARK(BM_StdSortFloatIndices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StripifyGrid(benchmark::State& state)
{
    const uint32_t n = 200;
    std::vector<uint32_t> faces;
    faces.reserve(n * n * 6);
    for (uint32_t y = 0; y < n; ++y)
    {
        for (uint32_t x = 0; x < n; ++x)
        {
            // A row has n + 1 vertices, so the vertex below a is a + n + 1. For the first cell a =
            // 0, b = 1, c = 201, d = 202, giving triangles (0, 1, 201) and (201, 1, 202). They run
            // through the shared edge in opposite directions, which keeps the winding consistent.
            const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            faces.insert(faces.end(), { a, b, c, c, b, d });
        }
    }
    for (auto _ : state)
    {
        // Built anew in each iteration, so construction and Init are timed along with Compute.
        // DFaces points into faces, which outlives the loop.
        STRIPERCREATE create;
        create.NbFaces = (uint32_t)faces.size() / 3;
        create.DFaces = faces.data();
        Striper striper;
        striper.Init(create);
        STRIPERRESULT result;
        striper.Compute(result);
        benchmark::DoNotOptimize(result.StripRuns);
    }
}
BENCHMARK(BM_StripifyGrid)->Unit(benchmark::kMillisecond);

/// Three discs with a round hole each, one of them with an island in its hole.
std::vector<ColorRGBA32> ShapesImage(int size)
{
    std::vector<ColorRGBA32> pixels((size_t)size * size, ColorRGBA32(0, 0, 0, 0));
    const struct
    {
        float cx, cy, outer, hole, island;
    } shapes[] = { { 260, 260, 220, 90, 40 }, { 760, 300, 200, 120, 0 }, { 520, 760, 230, 60, 0 } };
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            for (const auto& s : shapes)
            {
                const float dx = x - s.cx, dy = y - s.cy, d2 = dx * dx + dy * dy;
                // Compares squared distances, which saves the square root. In the first disc a
                // pixel 100 to the right of the centre has d2 = 10000, above 90 * 90 and below 220
                // * 220, so it is opaque; at 60 it lies in the hole, and at 30 on the island.
                if ((d2 <= s.outer * s.outer && d2 > s.hole * s.hole) || d2 <= s.island * s.island)
                    pixels[(size_t)y * size + x] = ColorRGBA32(255, 255, 255, 255);
            }
        }
    }
    return pixels;
}

void BM_SpriteMeshShapeAndDecompose(benchmark::State& state)
{
    const int size = 1024;
    const std::vector<ColorRGBA32> pixels = ShapesImage(size);
    size_t positionCount = 0;
    for (auto _ : state)
    {
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), size, size, 0.5f, 0, true, 1, 1.0f, 1);
        dynamic_array<Vector2f, 4> positions;
        dynamic_array<unsigned short, 2> indices;
        generator.Decompose(&positions, &indices, false);
        // Kept from the last iteration to report the mesh size beside the time, since a change in
        // speed may come from a change in the number of vertices.
        positionCount = positions.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["positions"] = (double)positionCount;
}
BENCHMARK(BM_SpriteMeshShapeAndDecompose)->Unit(benchmark::kMillisecond);
}
