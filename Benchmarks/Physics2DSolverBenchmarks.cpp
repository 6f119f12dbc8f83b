// The 2D solver's hot paths: block allocation against malloc/free, the broad
// phase's pair update against a brute-force search, and polygon manifolds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2BroadPhase.h"
#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

namespace
{
// Three independent micro-benchmarks of solver parts, run without a world or the physics module.
// The allocator pair takes and frees the same 256 blocks. The pair-update benchmarks build
// identical scenes from a fixed seed, shift a tenth of the boxes out and back on alternate rounds,
// and look for overlaps with the tree or by testing all boxes. The last one collides one fixed
// pair of octagons again and again.
const int kBlocks = 256;

void BM_b2BlockAllocator64(benchmark::State& state)
{
    b2BlockAllocator allocator;
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
            blocks[i] = allocator.Allocate(64);
        // Frees in reverse, so that a last-in, first-out free list hands out the blocks in the
        // same order next round. The size must match the one given to Allocate, since it selects
        // the free list.
        for (int i = kBlocks - 1; i >= 0; --i)
            allocator.Free(blocks[i], 64);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_b2BlockAllocator64);

void BM_Malloc64(benchmark::State& state)
{
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
            blocks[i] = std::malloc(64);
        for (int i = kBlocks - 1; i >= 0; --i)
            std::free(blocks[i]);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_Malloc64);

// Proxies scattered so that each overlaps a handful of others.
struct Scene
{
    explicit Scene(int count)
    {
        // The fixed seed gives both pair benchmarks the same boxes and moves for a given count.
        std::mt19937 rng(17);
        // The square's area is 4 * count, one unit box per 4 square units, so the density and the
        // neighbours per box stay the same from 1000 to 10000 boxes.
        float side = 2.0f * std::sqrt((float)count);
        std::uniform_real_distribution<float> coord(0.0f, side);
        for (int i = 0; i < count; ++i)
        {
            float x = coord(rng), y = coord(rng);
            b2AABB box;
            box.lowerBound.Set(x, y);
            box.upperBound.Set(x + 1.0f, y + 1.0f);
            boxes.push_back(box);
        }
        std::uniform_real_distribution<float> step(-0.4f, 0.4f);
        // Move i belongs to box i * 10: for 1000 boxes there are 100 moves and the last touches
        // box 990, so the index stays in range.
        for (int i = 0; i < count / 10; ++i)
            moves.push_back(b2Vec2(step(rng), step(rng)));
    }
    std::vector<b2AABB> boxes;
    std::vector<b2Vec2> moves;
};

// The callback that UpdatePairs needs, reduced to a count so that the search itself dominates the
// time.
struct PairCounter
{
    void AddPair(void*, void*) { ++pairs; }
    int64_t pairs = 0;
};

void BM_UpdatePairs(benchmark::State& state)
{
    Scene scene((int)state.range(0));
    b2BroadPhase bp;
    std::vector<int32> ids;
    for (const b2AABB& box : scene.boxes)
        ids.push_back(bp.CreateProxy(box, nullptr));
    PairCounter counter;
    // Reports the pairs of the freshly created proxies before timing, so the first timed round
    // deals with moved proxies alone.
    bp.UpdatePairs(&counter);

    // Every round moves 10% of the proxies back and forth by displacements
    // that take them out of their fat boxes, then updates the pairs.
    float sign = 1.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < scene.moves.size(); ++i)
        {
            int32 index = (int32)(i * 10);
            b2Vec2 d = sign * scene.moves[i];
            b2AABB& box = scene.boxes[index];
            box.lowerBound += d;
            box.upperBound += d;
            bp.MoveProxy(ids[index], box, d);
            // Queues the proxy for the pair search even when MoveProxy left it in place in the
            // tree, so each round queries the same number of proxies.
            bp.TouchProxy(ids[index]);
        }
        bp.UpdatePairs(&counter);
        // The next round undoes this one, so the boxes do not drift away and the density holds
        // over any number of rounds.
        sign = -sign;
    }
    benchmark::DoNotOptimize(counter.pairs);
    state.SetItemsProcessed(state.iterations() * (int64_t)scene.moves.size());
}
BENCHMARK(BM_UpdatePairs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_UpdatePairsBruteForce(benchmark::State& state)
{
    Scene scene((int)state.range(0));
    std::vector<std::pair<int, int>> pairs;
    float sign = 1.0f;
    for (auto _ : state)
    {
        pairs.clear();
        for (size_t i = 0; i < scene.moves.size(); ++i)
        {
            int index = (int)(i * 10);
            b2Vec2 d = sign * scene.moves[i];
            scene.boxes[index].lowerBound += d;
            scene.boxes[index].upperBound += d;
        }
        // The moved proxies against every other box.
        for (size_t i = 0; i < scene.moves.size(); ++i)
        {
            int index = (int)(i * 10);
            // For 1000 boxes this makes 100 * 999 = 99,900 tests a round, and a hundred times as
            // many for 10000. Two moved boxes that overlap are recorded twice, once from each
            // side.
            for (int j = 0; j < (int)scene.boxes.size(); ++j)
                if (j != index && b2TestOverlap(scene.boxes[index], scene.boxes[j]))
                    pairs.emplace_back(index, j);
        }
        benchmark::DoNotOptimize(pairs.data());
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)scene.moves.size());
}
BENCHMARK(BM_UpdatePairsBruteForce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_b2CollidePolygons8(benchmark::State& state)
{
    b2Vec2 pts[8];
    for (int i = 0; i < 8; ++i)
        pts[i].Set(std::cos(i * b2_pi / 4.0f), std::sin(i * b2_pi / 4.0f));
    b2PolygonShape octagon;
    octagon.Set(pts, 8);
    b2Transform xfA(b2Vec2(0.0f, 0.0f), b2Rotation(0.1f));
    // The centres are about 1.92 apart, less than two unit circumradii, and the octagons overlap
    // slightly. The call therefore cannot return early on a separating axis and goes on to clip
    // the edges.
    b2Transform xfB(b2Vec2(0.3f, 1.9f), b2Rotation(0.35f));
    b2Manifold manifold;
    for (auto _ : state)
    {
        b2CollidePolygons(&manifold, &octagon, xfA, &octagon, xfB);
        benchmark::DoNotOptimize(manifold.pointCount);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_b2CollidePolygons8);
}
