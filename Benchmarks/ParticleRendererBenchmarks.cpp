// The billboard writer (mode 0, a rotation per particle, no texture sheet)
// over 100 000 particles against a hand-written loop over the same
// structure-of-arrays inputs writing the same 52-byte vertices with the same
// corner, normal, colour and uv arithmetic; and the distance sort of 100 000
// particles against std::sort of (key, index) pairs plus a gather of the same
// arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
const int kRendererBenchParticles = 100000;

// The records depend only on the index, so repeated calls give identical input and both sides of
// each comparison start from the same particles.
std::vector<ParticleSystemParticle> RendererBenchRecords()
{
    std::vector<ParticleSystemParticle> records(kRendererBenchParticles);
    for (int i = 0; i < kRendererBenchParticles; ++i)
    {
        ParticleSystemParticle& record = records[i];
        record = ParticleSystemParticle();
        // Positions form a 100 by 100 grid with a depth that cycles through 37 values from -5 to
        // -41. Particle 12345 lands at (45, 23, -29). Depths therefore repeat about 2700 times
        // each, and the sorts must deal with many ties.
        record.position = Vector3f((float)(i % 100), (float)(i / 100 % 100), -5.0f - (float)(i % 37));
        // The angle is in radians, as the hand loop hands it straight to std::cos, and runs up to
        // about 100, so it spans many full turns.
        record.rotation = Vector3f(0.0f, 0.0f, 0.001f * (float)i);
        record.size = 0.5f;
        record.color = ColorRGBA32(200, 100, 50, 255);
        record.lifetime = record.startLifetime = 5.0f;
    }
    return records;
}

// Expects an empty store and at least kRendererBenchParticles records. The ages are written by
// index, so they can only be set once AddParticles has given the store its elements.
void FillRendererStore(ParticleSystemParticles& ps, const std::vector<ParticleSystemParticle>& records)
{
    ps.AddParticles(records.data(), records.size(), Vector3f(0.0f, 0.0f, 0.0f));
    // Scatters the ages over 0 to 0.999 in a repeatable way: index 1 gets 0.919 and index 2 gets
    // 0.838. The product peaks near 792 million, which still fits a 32-bit int; a much larger
    // particle count would overflow it.
    for (int i = 0; i < kRendererBenchParticles; ++i)
        ps.agePercent[i] = (float)(i * 7919 % 1000) * 0.001f;
}

void FillRenderData(ParticleSystemTempData& data)
{
    // Has to come first, since it wipes the whole structure. Fields not assigned below stay zero,
    // among them the perspective size factors that the hand loop reads. The cast to void* tells
    // the compiler that overwriting a class type bytewise is intended.
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    data.worldToCamera.SetIdentity();
    data.cameraToWorld.SetIdentity();
    data.localToWorld.SetIdentity();
    data.localToCamera.SetIdentity();
    data.transformRotation.SetIdentity();
    data.tilesX = data.tilesY = 1;
    data.frameCount = 1.0f;
    data.inverseTiles[0] = data.inverseTiles[1] = 1.0f;
    // With zero perspective factors the size limit is 0 * z + 1000, or 500 once halved. The half
    // size of 0.25 stays below it, so the clamp is calculated but does not alter the quads.
    data.orthographicSizes[1] = 1000.0f;
    data.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    data.baseNormal = Vector3f(0.0f, 0.0f, 1.0f);
    data.normalBend = 0.3f;
}

void BM_ParticleDrawParticles(benchmark::State& state)
{
    ParticleSystemParticles ps;
    FillRendererStore(ps, RendererBenchRecords());
    ParticleSystemTempData data;
    FillRenderData(data);
    ParticleSystemRendererData settings;
    // Colours and sizes are copied out of the store before timing starts, so the loop measures
    // only the vertex writing.
    ParticleSystemParticlesTempData values(kRendererBenchParticles, false);
    for (int i = 0; i < kRendererBenchParticles; ++i)
    {
        values.color[i] = ps.color[i];
        values.size[i] = ps.size[i];
    }
    // Four vertices per particle, allocated once and overwritten by each iteration; at 52 bytes
    // each that is about 20.8 MB of output.
    std::vector<ParticleSystemVertex> vertices(4 * kRendererBenchParticles);
    for (auto _ : state)
    {
        DrawParticles(data, settings, ps, values, vertices.data());
        // Exposes the buffer's address, and ClobberMemory then makes the compiler assume that
        // memory is read. Without the pair it could drop vertex writes whose results are not used.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRendererBenchParticles);
}
// One iteration covers all 100 000 particles, so 1000 microseconds here means 10 nanoseconds per
// particle.
BENCHMARK(BM_ParticleDrawParticles)->Unit(benchmark::kMicrosecond);

// Scales to length one, so (3, 4, 0) becomes (0.6, 0.8, 0). A zero vector, as a particle of size
// zero would produce, comes back as zero instead of being divided by zero.
inline Vector3f UnitOrZero(const Vector3f& d)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return length > 0.0f ? d * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The same vertices by hand: camera-aligned basis (identity here), a z turn
// per particle, the clamped half size, normals bent towards the corners.
void BM_ParticleDrawParticles_HandLoop(benchmark::State& state)
{
    ParticleSystemParticles ps;
    FillRendererStore(ps, RendererBenchRecords());
    ParticleSystemTempData data;
    FillRenderData(data);
    // Plain copies stand in for the temporary colour and size arrays that the other benchmark
    // passes to DrawParticles.
    std::vector<ColorRGBA32> colors(ps.color.begin(), ps.color.end());
    std::vector<float> sizes(ps.size.begin(), ps.size.end());
    std::vector<ParticleSystemVertex> vertices(4 * kRendererBenchParticles);
    // The uv pairs follow the corner order used below: (0,1), (1,1), (1,0), (0,0), which is top
    // left, top right, bottom right, bottom left for an unrotated quad.
    const float us[4] = { 0.0f, 1.0f, 1.0f, 0.0f };
    const float vs[4] = { 1.0f, 1.0f, 0.0f, 0.0f };
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererBenchParticles; ++i)
        {
            const Vector3f c = data.localToWorld.MultiplyPoint3(ps.position[i]);
            const Matrix4x4f& m = data.localToCamera;
            // Only the depth in camera space is needed for the size limit, so just the third
            // matrix row is multiplied out.
            const float z = m.Get(2, 0) * ps.position[i].x + m.Get(2, 1) * ps.position[i].y +
                            m.Get(2, 2) * ps.position[i].z + m.Get(2, 3);
            const float maxLimit = data.perspectiveSizeFactors[1] * z + data.orthographicSizes[1];
            float h = sizes[i] * 0.5f;
            h = std::min(maxLimit * 0.5f, h);
            const float co = std::cos(ps.rotation[2][i]), si = std::sin(ps.rotation[2][i]);
            // The quad's axes after the turn. At angle 0 they are (1,0,0) and (0,1,0), which with
            // h = 0.25 puts corner 0 at the centre plus (-0.25, 0.25, 0).
            const Vector3f x(co, -si, 0.0f), y(si, co, 0.0f);
            const Vector3f corners[4] = { c + (y - x) * h, c + (x + y) * h, c - (y - x) * h, c - (x + y) * h };
            // Corners 2 and 3 lie opposite 0 and 1, so two normalisations serve four normals by
            // flipping the sign. For an unrotated quad n0 is about (-0.212, 0.212, 0), giving the
            // normal (-0.212, 0.212, 1), which is not renormalised.
            const Vector3f n0 = UnitOrZero(corners[0] - c) * data.normalBend;
            const Vector3f n1 = UnitOrZero(corners[1] - c) * data.normalBend;
            const Vector3f normals[4] = { data.baseNormal + n0, data.baseNormal + n1, data.baseNormal - n0,
                                          data.baseNormal - n1 };
            ParticleSystemVertex* out = &vertices[4 * i];
            for (int v = 0; v < 4; ++v)
            {
                out[v].position = corners[v];
                out[v].normal = normals[v];
                out[v].color = colors[i];
                out[v].uv[0] = us[v];
                out[v].uv[1] = vs[v];
                // The tangent repeats the uv and ends in zeros, but is still written so that the
                // loop fills the whole vertex: 12 + 12 + 4 + 8 + 16 = 52 bytes.
                out[v].tangent[0] = us[v];
                out[v].tangent[1] = vs[v];
                out[v].tangent[2] = 0.0f;
                out[v].tangent[3] = 0.0f;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRendererBenchParticles);
}
BENCHMARK(BM_ParticleDrawParticles_HandLoop)->Unit(benchmark::kMicrosecond);

void BM_ParticleSort_Distance(benchmark::State& state)
{
    const std::vector<ParticleSystemParticle> records = RendererBenchRecords();
    Matrix4x4f identity;
    identity.SetIdentity();
    for (auto _ : state)
    {
        // Sorting reorders the store in place, so each iteration needs a fresh unsorted one.
        // Reusing it would time the sorting of already sorted data. The refill is kept off the
        // clock.
        state.PauseTiming();
        ParticleSystemParticles ps;
        FillRendererStore(ps, records);
        state.ResumeTiming();
        // Identity matrices leave the positions as they are, which matches the std::sort version
        // taking its key directly from the stored z.
        ParticleSystemRenderer::Sort(identity, identity, ps, kParticleSortModeDistance);
        benchmark::DoNotOptimize(ps.position.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererBenchParticles);
}
BENCHMARK(BM_ParticleSort_Distance)->Unit(benchmark::kMicrosecond);

// std::sort of (key, index) pairs, then a gather of every array the store sorts.
void BM_ParticleSort_StdSortGather(benchmark::State& state)
{
    const std::vector<ParticleSystemParticle> records = RendererBenchRecords();
    for (auto _ : state)
    {
        state.PauseTiming();
        ParticleSystemParticles ps;
        FillRendererStore(ps, records);
        state.ResumeTiming();
        const size_t n = ps.array_size();
        std::vector<std::pair<float, uint32_t> > keys(n);
        // Ascending keys put the most negative z first, so -41 comes before -5. The std::min keeps
        // keys below zero, though here no z is above -5. Equal depths fall back to the index, so
        // particle 0 precedes particle 37 and the result is deterministic.
        for (size_t i = 0; i < n; ++i)
            keys[i] = std::make_pair(std::min(ps.position[i].z, -1.1920929e-7f), (uint32_t)i);
        std::sort(keys.begin(), keys.end());
        // A generic lambda, because the arrays hold different element types. Indexing yields a
        // reference, which has to be stripped before the type can be used for a vector.
        auto gather = [&](auto& values) {
            using Value = typename std::remove_reference<decltype(values[0])>::type;
            if (values.size() != n)
                return; // an attribute the store does not carry
            // Gathers into a scratch array, since writing in place would destroy elements still to
            // be read. Slot 0 receives particle 36, the first at depth -41, and slot 1 receives
            // particle 73.
            std::vector<Value> sorted(n);
            for (size_t i = 0; i < n; ++i)
                sorted[i] = values[keys[i].second];
            std::memcpy(values.data(), sorted.data(), n * sizeof(Value));
        };
        // The keys are already copies of the depths, so overwriting the positions first does no
        // harm. An array left out of this list would keep its old order and pair its values with
        // the wrong particles.
        gather(ps.position);
        gather(ps.velocity);
        gather(ps.animatedVelocity);
        gather(ps.rotation[0]);
        gather(ps.rotation[1]);
        gather(ps.rotation[2]);
        gather(ps.size);
        gather(ps.color);
        gather(ps.randomSeed);
        gather(ps.agePercent);
        gather(ps.invStartLifetime);
        benchmark::DoNotOptimize(ps.position.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererBenchParticles);
}
BENCHMARK(BM_ParticleSort_StdSortGather)->Unit(benchmark::kMicrosecond);
}
