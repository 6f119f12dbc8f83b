// Speed of the vectorised matrix products, box transforms and prepared-plane tests
// against their plain forms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/Float4.h"

namespace
{
// Small repeatable generator: a given seed yields the same sequence on every run, so paired
// benchmarks can be fed equal data.
class Lcg
{
public:
    explicit Lcg(uint32_t seed) : m_State(seed) {}
    float Range(float lo, float hi)
    {
        // The unsigned state wraps at 32 bits by definition. Its upper 24 bits, which a float
        // holds exactly, become a fraction from 0 to just below 1. Seed 5 first gives state
        // 1022226848 and fraction 0.238, so Range(-200, 200) returns about -104.8.
        m_State = m_State * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(m_State >> 8) / 16777216.0f;
    }
    // C++ does not fix the order in which arguments are evaluated, so which axis gets which draw
    // can differ between compilers. Within one build, benchmarks using the same seed still see the
    // same values.
    Vector3f InBox(float extent) { return Vector3f(Range(-extent, extent), Range(-extent, extent), Range(-extent, extent)); }

private:
    uint32_t m_State;
};

std::vector<Matrix4x4f> MakeMatrices(size_t count, uint32_t seed)
{
    Lcg rnd(seed);
    std::vector<Matrix4x4f> result(count);
    // Normalising turns four random numbers into a unit rotation, and the scale stays between 0.5
    // and 2, so no axis collapses to zero.
    for (Matrix4x4f& m : result)
        m.SetTRS(rnd.InBox(10), Normalize(Quaternionf(rnd.Range(-1, 1), rnd.Range(-1, 1), rnd.Range(-1, 1), rnd.Range(-1, 1))),
            Vector3f(rnd.Range(0.5f, 2), rnd.Range(0.5f, 2), rnd.Range(0.5f, 2)));
    return result;
}

// The seed is fixed, so two calls with the same count return identical boxes. Centres lie within
// 200 of the origin on each axis and extents run from 0.1 to 5.
std::vector<AABB> MakeBoxes(size_t count)
{
    Lcg rnd(5);
    std::vector<AABB> boxes(count);
    for (AABB& box : boxes)
        box = AABB(rnd.InBox(200), Vector3f(rnd.Range(0.1f, 5), rnd.Range(0.1f, 5), rnd.Range(0.1f, 5)));
    return boxes;
}

// A frustum-like set of six planes around the origin, about a third of the boxes inside.
std::vector<Plane> MakePlanes()
{
    // The 0.3 in z tilts the side planes so that the volume widens towards +z: the left plane
    // crosses the x axis at about -104 for z = 0, at -59 for z = -150 and at -149 for z = 150.
    return {Plane(Normalize(Vector3f(1, 0, 0.3f)), 100), Plane(Normalize(Vector3f(-1, 0, 0.3f)), 100),
        Plane(Normalize(Vector3f(0, 1, 0.3f)), 100), Plane(Normalize(Vector3f(0, -1, 0.3f)), 100),
        Plane(Vector3f(0, 0, 1), 150), Plane(Vector3f(0, 0, -1), 150)};
}
}

static void BM_Matrix4x4MultiplyAssign(benchmark::State& state)
{
    const std::vector<Matrix4x4f> m = MakeMatrices(2, 1);
    Matrix4x4f a = m[0];
    for (auto _ : state)
    {
        // Starting from m[0] again keeps the values from growing or shrinking over millions of
        // products, which could end in infinities or denormals and change the timing. The copy is
        // therefore part of the measured time.
        a = m[0];
        a *= m[1];
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Matrix4x4MultiplyAssign);

// The same work as the one above: copy, then multiply in place.
static void BM_MultiplyMatrices4x4REF(benchmark::State& state)
{
    const std::vector<Matrix4x4f> m = MakeMatrices(2, 1);
    Matrix4x4f a = m[0];
    for (auto _ : state)
    {
        a = m[0];
        // The result goes back into the first operand, as with the operator form, so this call
        // depends on the function accepting an output that is also its input.
        MultiplyMatrices4x4REF(&a, &m[1], &a);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_MultiplyMatrices4x4REF);

static void BM_MultiplyMatrixArray4x4(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Matrix4x4f> a = MakeMatrices(count, 2), b = MakeMatrices(count, 3);
    std::vector<Matrix4x4f> res(count);
    for (auto _ : state)
    {
        MultiplyMatrixArray4x4(a.data(), b.data(), res.data(), count);
        // Makes the compiler assume that memory is read here, so the writes to res count as used.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
// At 16 floats a matrix, the three arrays take 12 KiB for 64 matrices and 768 KiB for 4096, so the
// larger run also shows the cost of memory traffic.
BENCHMARK(BM_MultiplyMatrixArray4x4)->Arg(64)->Arg(4096);

static void BM_MultiplyMatrixArray4x4REF(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Matrix4x4f> a = MakeMatrices(count, 2), b = MakeMatrices(count, 3);
    std::vector<Matrix4x4f> res(count);
    for (auto _ : state)
    {
        MultiplyMatrixArray4x4REF(a.data(), b.data(), res.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_MultiplyMatrixArray4x4REF)->Arg(64)->Arg(4096);

static void BM_MultiplyMatrixArrayWithBase4x4(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Matrix4x4f> a = MakeMatrices(count, 2), b = MakeMatrices(count, 3), base = MakeMatrices(1, 4);
    std::vector<Matrix4x4f> res(count);
    for (auto _ : state)
    {
        // base holds a single matrix that serves the whole batch; count applies to a, b and res
        // only.
        MultiplyMatrixArrayWithBase4x4(base.data(), a.data(), b.data(), res.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_MultiplyMatrixArrayWithBase4x4)->Arg(4096);

static void BM_MultiplyMatrixArrayWithBase4x4REF(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Matrix4x4f> a = MakeMatrices(count, 2), b = MakeMatrices(count, 3), base = MakeMatrices(1, 4);
    std::vector<Matrix4x4f> res(count);
    for (auto _ : state)
    {
        MultiplyMatrixArrayWithBase4x4REF(base.data(), a.data(), b.data(), res.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_MultiplyMatrixArrayWithBase4x4REF)->Arg(4096);

// Two algorithms, not a fast and a slow form of one: the centre-and-extents
// transform against the box around the eight transformed corners.
static void BM_TransformAABB_CenterExtents(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes(4096);
    // Copies the matrix out of the temporary vector, which is gone after this line. The
    // eight-corner benchmark uses the same seed and so the same matrix.
    const Matrix4x4f m = MakeMatrices(1, 9)[0];
    AABB out;
    for (auto _ : state)
    {
        for (const AABB& box : boxes)
        {
            TransformAABB(box, m, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_TransformAABB_CenterExtents);

static void BM_TransformAABB_EightCorners(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes(4096);
    const Matrix4x4f m = MakeMatrices(1, 9)[0];
    AABB out;
    for (auto _ : state)
    {
        for (const AABB& box : boxes)
        {
            TransformAABBSlow(box, m, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_TransformAABB_EightCorners);

// At six floats a box this is about 24 MB of input, so reading the boxes from memory is part of
// both cull timings.
static const size_t kCullBoxes = 1000000;

static void BM_IntersectAABBPlaneBoundsOptimized(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes(kCullBoxes);
    const std::vector<Plane> planes = MakePlanes();
    math::_float4 prepared[8];
    // Preparation happens once, before the timed loop, so its cost is not in the result. The tests
    // below need the returned count, which belongs to the prepared array, not the number of
    // planes.
    const int count = PrepareOptimizedPlanes(planes.data(), static_cast<int>(planes.size()), prepared);
    for (auto _ : state)
    {
        // Summing the results and handing the sum to DoNotOptimize keeps the compiler from
        // dropping the tests.
        int visible = 0;
        for (const AABB& box : boxes)
            visible += IntersectAABBPlaneBoundsOptimized(box, prepared, count);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_IntersectAABBPlaneBoundsOptimized)->Unit(benchmark::kMillisecond);

static void BM_IntersectAABBPlaneBounds(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes(kCullBoxes);
    // Same boxes and planes as the prepared form, but passed as they are, so any per-plane work is
    // repeated for each box.
    const std::vector<Plane> planes = MakePlanes();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : boxes)
            visible += IntersectAABBPlaneBounds(box, planes.data(), static_cast<int>(planes.size()));
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_IntersectAABBPlaneBounds)->Unit(benchmark::kMillisecond);
