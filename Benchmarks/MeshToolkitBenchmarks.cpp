// The mesh toolkit against hand-written references: the exact position weld
// against a std::unordered_map weld doing the same compaction and index
// rewrite; the vertex-cache optimiser against feeding the same triangles
// through the same 16-entry FIFO in input order (the ratio shows the cost of
// the optimiser's scan, quadratic in the triangle count); and the vertex
// transform's defaults loop (colour and texture coordinate added to bare
// positions) against a plain loop writing the same 24-byte vertices.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/VertexTransform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/MeshOptimization.h"
#include "Runtime/Meshes/VertexWeld.h"

namespace
{
// 16384 distinct positions, each four times, shuffled; indices over all.
struct WeldInput
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;

    WeldInput()
    {
        // The x and y pair is unique for each i, which keeps the 16384 positions distinct whatever
        // z is: i = 129 gives (1, 1, 1.0).
        for (int i = 0; i < 16384; ++i)
            for (int copy = 0; copy < 4; ++copy)
                positions.push_back(Vector3f((float)(i % 128), (float)(i / 128), 0.25f * (float)(i % 5)));
        std::mt19937 random(7);
        std::shuffle(positions.begin(), positions.end(), random);
        // The counter is 32 bits wide because there are 65536 positions: the last index, 65535,
        // just fits uint16_t, but a 16-bit counter would wrap to 0 and never end the loop.
        for (uint32_t i = 0; i < positions.size(); ++i)
            indices.push_back((uint16_t)i);
    }
};

const WeldInput& GetWeldInput()
{
    // Built on the first call and then shared, so both weld benchmarks read the same shuffled
    // order. Callers copy it before welding.
    static const WeldInput input;
    return input;
}

void BM_WeldVertexArray(benchmark::State& state)
{
    const WeldInput& input = GetWeldInput();
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> indices, remap;
    for (auto _ : state)
    {
        // The weld rewrites its arrays, so each iteration needs fresh copies; the timer is paused
        // to keep that copying out of the result.
        state.PauseTiming();
        positions.assign(input.positions.data(), input.positions.data() + input.positions.size());
        indices.assign(input.indices.data(), input.indices.data() + input.indices.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(WeldVertexArray(positions, indices, remap));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)input.positions.size());
}
BENCHMARK(BM_WeldVertexArray);

struct WeldKey
{
    // Comparing bits rather than floats makes 0.0 and -0.0 different keys, and lets a NaN match
    // another with the same bits.
    uint32_t x, y, z;
    bool operator==(const WeldKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct WeldKeyHash
{
    // The unsigned products wrap modulo 2^32, which is well defined. Collisions cost time but not
    // correctness, since operator== decides whether keys match.
    size_t operator()(const WeldKey& k) const { return k.x * 73856093u ^ k.y * 19349663u ^ k.z * 83492791u; }
};

// The reference: keyed by the three float bit patterns.
void BM_WeldVertexArrayUnorderedMap(benchmark::State& state)
{
    const WeldInput& input = GetWeldInput();
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices, remap;
    for (auto _ : state)
    {
        state.PauseTiming();
        positions = input.positions;
        indices = input.indices;
        state.ResumeTiming();
        // Created inside the timed part, so the map's allocations, and its destruction at the end
        // of the iteration, count towards the result.
        std::unordered_map<WeldKey, uint16_t, WeldKeyHash> seen;
        remap.resize(positions.size());
        uint16_t kept = 0;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            WeldKey key;
            std::memcpy(&key.x, &positions[i].x, 4);
            std::memcpy(&key.y, &positions[i].y, 4);
            std::memcpy(&key.z, &positions[i].z, 4);
            // Inserts kept as the new index only if the key is unseen; otherwise it returns the
            // earlier entry. If position 5 repeats the one kept in slot 2, remap[5] becomes 2 and
            // kept stays put. As kept never passes i, compacting in place overwrites no unread
            // position.
            auto found = seen.emplace(key, kept);
            if (found.second)
                positions[kept++] = positions[i];
            remap[i] = found.first->second;
        }
        positions.resize(kept);
        for (uint16_t& index : indices)
            index = remap[index];
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)input.positions.size());
}
BENCHMARK(BM_WeldVertexArrayUnorderedMap);

// A grid of quads, two triangles each, row by row.
std::vector<uint32_t> GridTriangles(size_t triangleCount, size_t& vertexCount)
{
    const size_t columns = 50;
    std::vector<uint32_t> out;
    // An odd triangle count ends with half a quad. For 1000 triangles, 500 quads fill 10 rows of
    // 50 and use 11 * 51 = 561 vertices.
    for (size_t q = 0; out.size() < triangleCount * 3; ++q)
    {
        const uint32_t row = (uint32_t)(q / columns), column = (uint32_t)(q % columns);
        // A row has 51 vertices, one more than its quads: q = 51 is row 1, column 1, giving a =
        // 52, b = 53, c = 103 and d = 104.
        const uint32_t a = row * (columns + 1) + column, b = a + 1, c = a + (uint32_t)columns + 1, d = c + 1;
        out.insert(out.end(), {a, b, c});
        if (out.size() < triangleCount * 3)
            out.insert(out.end(), {b, d, c});
    }
    // One past the highest index used; the FIFO reference sizes its per-vertex flags by it.
    vertexCount = 0;
    for (uint32_t v : out)
        vertexCount = std::max(vertexCount, (size_t)v + 1);
    return out;
}

void BM_OptimizeTriangles(benchmark::State& state)
{
    size_t vertexCount;
    const std::vector<uint32_t> input = GridTriangles((size_t)state.range(0), vertexCount);
    std::vector<uint32_t> out(input.size());
    for (auto _ : state)
    {
        // A new optimizer per iteration, so no state carries over; its construction is timed too.
        VertexCacheOptimizer<uint32_t, 16> optimizer;
        optimizer.OptimizeTriangles(out.data(), vertexCount, input.data(), input.size() / 3);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OptimizeTriangles)->Arg(1000)->Arg(10000);

// The reference: the same cache model over the triangles in input order.
void BM_OptimizeTrianglesFifoOnly(benchmark::State& state)
{
    size_t vertexCount;
    const std::vector<uint32_t> input = GridTriangles((size_t)state.range(0), vertexCount);
    std::vector<uint32_t> out(input.size());
    std::vector<uint8_t> inCache(vertexCount);
    for (auto _ : state)
    {
        // Every iteration starts with a cold cache: no flags set, and all slots holding
        // 0xFFFFFFFF, the mark for empty. From here on, inCache[v] is 1 exactly while v sits in
        // fifo.
        std::fill(inCache.begin(), inCache.end(), 0);
        uint32_t fifo[16];
        std::fill(fifo, fifo + 16, 0xFFFFFFFFu);
        uint32_t misses = 0;
        for (size_t i = 0; i < input.size(); ++i)
        {
            const uint32_t v = input[i];
            out[i] = v;
            // A hit leaves the order alone, so a vertex ages by when it entered, not by when it
            // was last used.
            if (inCache[v])
                continue;
            // Slot 0 holds the oldest entry. Its flag must be cleared before the shift overwrites
            // the slot, or that vertex would count as cached for the rest of the pass.
            if (fifo[0] != 0xFFFFFFFFu)
                inCache[fifo[0]] = 0;
            std::memmove(fifo, fifo + 1, 15 * sizeof(uint32_t));
            fifo[15] = v;
            inCache[v] = 1;
            ++misses;
        }
        benchmark::DoNotOptimize(misses);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OptimizeTrianglesFifoOnly)->Arg(1000)->Arg(10000);

const uint32_t kDefaultsVertices = 300;

std::vector<float> DefaultsSource()
{
    std::vector<float> source(kDefaultsVertices * 3);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (float)(i % 13) * 0.5f;
    return source;
}

Matrix4x4f DefaultsMatrix()
{
    Matrix4x4f matrix;
    matrix.Get(0, 0) = 2.0f;
    matrix.Get(1, 2) = 0.5f;
    matrix.Get(2, 3) = 3.0f;
    return matrix;
}

void BM_TransformVerticesDefaults(benchmark::State& state)
{
    const std::vector<float> source = DefaultsSource();
    // Each vertex takes 24 bytes: 12 for the position, 4 for the colour and 8 for the texture
    // coordinate.
    std::vector<uint8_t> destination(kDefaultsVertices * 24);
    const Matrix4x4f matrix = DefaultsMatrix();
    for (auto _ : state)
    {
        // The source stride is 12 bytes, three packed floats, so colour and texture coordinate
        // have to come from the two default flags.
        TransformVerticesStridedREF(destination.data(), matrix, kDefaultsVertices,
                                    reinterpret_cast<const uint8_t*>(source.data()), -1, -1, 12, nullptr, 0, 0,
                                    kGfxTransformDefaultColor | kGfxTransformDefaultTexCoord);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kDefaultsVertices);
}
BENCHMARK(BM_TransformVerticesDefaults);

// The reference: the same 24-byte vertices written directly.
void BM_TransformVerticesDefaultsPlainLoop(benchmark::State& state)
{
    const std::vector<float> source = DefaultsSource();
    std::vector<float> destination(kDefaultsVertices * 6);
    const Matrix4x4f matrix = DefaultsMatrix();
    const uint32_t white = 0xFFFFFFFFu;
    for (auto _ : state)
    {
        const float* in = source.data();
        float* out = destination.data();
        for (uint32_t i = 0; i < kDefaultsVertices; ++i, in += 3, out += 6)
        {
            const Vector3f p = matrix.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            // Copies the colour's bits as they are; assigning the integer to a float would convert
            // it to 4294967296.0 and store another pattern.
            std::memcpy(out + 3, &white, 4);
            out[4] = 0.0f, out[5] = 0.0f;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kDefaultsVertices);
}
BENCHMARK(BM_TransformVerticesDefaultsPlainLoop);
}
