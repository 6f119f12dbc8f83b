// The SpeedTree wind manager's per-frame work against hand-written loops doing
// the same arithmetic over plain arrays: one Update over 1000 global and 1000
// local winds in use (transition factors, ten curve samples and the sixty
// table floats per wind), and one tree's TickWind plus FillWindProperties on a
// shared global wind (the copy of the prepared sheet's 61 floats and the ten
// times, then the rehash).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Trees/SpeedTreeWindManager.h"
#include "Runtime/Trees/WindZone.h"

namespace
{
// Runs two pairs of benchmarks, the wind manager first and its plain-array counterpart second. In
// the Update pair, 2000 trees ask for their winds while the clock is stopped, and only the advance
// of those winds is timed. In the tick pair, one tree's wind is set up once and the loop then
// refills one property sheet again and again. Both manager benchmarks depend on the zones that
// EnsureWindZones puts into shared state before a manager is used; the plain ones carry their own
// numbers and need no zones.
const int kWindCount = 1000;

/// A directional zone (so that global winds are in use) and a wide spherical one at the origin.
void EnsureWindZones()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, so without this flag further zones would pile up and change the work measured.
    static bool made = false;
    if (made)
        return;
    made = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Skipped when the class already has its type record, so it does not matter whether another
    // benchmark in the program registered the classes first.
    if (Object::ClassIDToRTTI(ClassTraits_WindZone::kClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    WindZone* directional = static_cast<WindZone*>(
        Object::Produce(ClassTraits_WindZone::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    directional->SetWindMain(0.8f);
    directional->AddToManager();
    WindZone* sphere = static_cast<WindZone*>(
        Object::Produce(ClassTraits_WindZone::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    sphere->SetMode(WindZone::Spherical);
    sphere->SetRadius(100.0f);
    sphere->SetWindMain(0.3f);
    sphere->AddToManager();
}

SpeedTreeWind MakeBenchWind(int seed)
{
    SpeedTreeWind wind;
    for (int k = 0; k < SpeedTreeWind::kOscillationComponents; ++k)
        for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
            wind.m_sParams.m_afOscillation[k][i] = 0.1f * (float)(k + i + seed % 7);
    for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
        wind.m_sParams.m_afGlobalDistance[i] = wind.m_sParams.m_asBranchLevel[0].m_afDistance[i] = 0.05f * (float)i;
    wind.m_sParams.m_fStrengthResponse = 2.0f + 0.001f * (float)seed;
    return wind;
}

struct BenchTree
{
    AABB bounds;
    SpeedTreeLocalWind* local = nullptr;
    SpeedTreeWindTimes times;
};

void BM_SpeedTreeWindManagerUpdate(benchmark::State& state)
{
    EnsureWindZones();
    SpeedTreeWindManager manager;
    std::vector<SpeedTreeWind> winds;
    winds.reserve(kWindCount);
    for (int i = 0; i < kWindCount; ++i)
        winds.push_back(MakeBenchWind(i));
    // Registering waits until the vector is full, so no wind moves in memory between here and its
    // unregistering at the end.
    for (SpeedTreeWind& wind : winds)
        manager.RegisterGlobalWind(wind);
    // Trees beyond the spherical zone share their global wind; those within it get local winds.
    std::vector<BenchTree> trees(2 * kWindCount);
    // The first 1000 trees stand at x = 1000 to 1999, outside the sphere's radius of 100. The
    // others have x from 0 to 29 and z from 3 to 36, at most about 46 from the origin, so they are
    // inside it.
    for (int i = 0; i < 2 * kWindCount; ++i)
    {
        const bool local = i >= kWindCount;
        const float x = local ? (float)(i % 30) : 1000.0f + (float)i;
        trees[i].bounds = AABB(Vector3f(x, 0.0f, (float)(i / 30) - 30.0f), Vector3f(1.0f, 2.0f, 1.0f));
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The winds are asked for again before each Update, as a frame's drawing would do. Trees 5
        // and 1005 both pass winds[5], one as a far tree and one as a near tree.
        for (int i = 0; i < 2 * kWindCount; ++i)
            manager.GetWind(trees[i].bounds, trees[i].local, winds[i % kWindCount]);
        state.ResumeTiming();
        manager.Update(t += 1.0f / 60.0f);
    }
    state.counters["local winds"] = (double)manager.GetLocalWinds().size();
    // An item is one wind, 2000 to an iteration, the same count as in the plain loop, so the two
    // rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * 2 * kWindCount);
    for (BenchTree& tree : trees)
        manager.DeleteLocalWind(tree.local);
    for (SpeedTreeWind& wind : winds)
        manager.UnregisterGlobalWind(wind);
}

/// One wind's state and settings as plain arrays.
struct PlainWind
{
    float curves[25][10]; // ten oscillation curves, then fifteen table curves
    float scalars[20];
    float direction[3], from[3], mid[3], target[3];
    double directionStart, directionEnd, strengthStart, strengthEnd;
    float strength, strengthFrom, targetStrength;
    float steps[10], times[10];
    float table[60];
};

// Maps e from 0..1 onto ten points and blends the two neighbours: e = 0.5 gives f = 4.5, halfway
// between c[4] and c[5]. The early return at 9 keeps c[i + 1] inside the array; the caller must
// clamp e so that it is not negative.
inline float PlainSample(const float* c, float e)
{
    const float f = 9.0f * e;
    const int i = (int)f;
    if (i >= 9)
        return c[9];
    const float t = f - (float)i;
    return c[i] * (1.0f - t) + c[i + 1] * t;
}

inline float PlainFactor(double time, double start, double end)
{
    if (end == start)
        return 1.0f;
    const double p = (time - start) / (end - start);
    return p <= 0.0 ? 0.0f : p >= 1.0 ? 1.0f : (float)p;
}

void PlainAdvance(PlainWind& w, double time, double dt)
{
    float x = PlainFactor(time, w.directionStart, w.directionEnd);
    // Half linear, half smoothstep: x = 0.25 gives 0.125 + 0.078 = 0.203, and x = 0.5 gives
    // exactly 0.5.
    float s = 0.5f * x + 0.5f * x * x * (3.0f - 2.0f * x);
    float d[3];
    // The direction goes by way of mid: s = 0.25 is an even mix of from and mid, s = 0.75 an even
    // mix of mid and target.
    for (int c = 0; c < 3; ++c)
        d[c] = s < 0.5f ? w.from[c] * (1.0f - 2.0f * s) + w.mid[c] * 2.0f * s
                        : w.mid[c] * (1.0f - 2.0f * (s - 0.5f)) + w.target[c] * 2.0f * (s - 0.5f);
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int c = 0; c < 3; ++c)
        w.direction[c] = length == 0.0f ? 0.0f : d[c] / length;
    // Here an empty interval gives 0, not PlainFactor's 1, so the strength stays at strengthFrom.
    x = w.strengthEnd == w.strengthStart ? 0.0f : PlainFactor(time, w.strengthStart, w.strengthEnd);
    s = x * x * (3.0f - 2.0f * x);
    w.strength = w.targetStrength * s + w.strengthFrom * (1.0f - s);
    // The strength itself stays unclamped; only the sampling position is limited, as PlainSample
    // requires. A strength of 1.1 samples the last point.
    const float e = std::fmin(std::fmax(w.strength, 0.0f), 1.0f);
    for (int k = 0; k < 10; ++k)
    {
        w.steps[k] = (float)((double)PlainSample(w.curves[k], e) * dt);
        w.times[k] += w.steps[k];
    }
    // Fifteen rows of four floats. Only ten times exist, so rows 10 to 14 take a scalar in the
    // first column instead.
    for (int n = 0; n < 15; ++n)
    {
        w.table[4 * n + 0] = n < 10 ? w.times[n] : w.scalars[n];
        w.table[4 * n + 1] = PlainSample(w.curves[10 + n], e);
        w.table[4 * n + 2] = w.scalars[n + 1] * (n == 5 ? w.direction[2] : 1.0f);
        w.table[4 * n + 3] = n == 0 ? e : w.scalars[n + 2];
    }
}

void BM_SpeedTreeWindPlainUpdate(benchmark::State& state)
{
    std::vector<PlainWind> winds(2 * kWindCount);
    for (size_t i = 0; i < winds.size(); ++i)
    {
        PlainWind& w = winds[i];
        // PlainWind holds nothing but floats and doubles, so zero bytes make a valid state; the
        // scalars and the running times keep that zero start.
        std::memset(&w, 0, sizeof(w));
        for (int c = 0; c < 25; ++c)
            for (int p = 0; p < 10; ++p)
                w.curves[c][p] = 0.1f * (float)(c + p + (int)i % 7);
        w.from[0] = 1.0f;
        w.target[2] = w.mid[0] = w.mid[2] = 0.7071f;
        w.directionEnd = 1.875;
        w.strengthEnd = 2.0;
        w.targetStrength = 1.1f;
    }
    double t = 0.0;
    for (auto _ : state)
    {
        t += 1.0 / 60.0;
        for (PlainWind& w : winds)
            PlainAdvance(w, t, 1.0 / 60.0);
        benchmark::DoNotOptimize(winds.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kWindCount);
}

void BM_SpeedTreeWindTickAndFill(benchmark::State& state)
{
    EnsureWindZones();
    SpeedTreeWindManager manager;
    SpeedTreeWind wind = MakeBenchWind(1);
    manager.RegisterGlobalWind(wind);
    BenchTree tree;
    tree.bounds = AABB(Vector3f(5000.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 1.0f));
    manager.GetWind(tree.bounds, tree.local, wind);
    // Asking for the wind and updating once before the loop means the timed ticks find a global
    // wind that has already been advanced.
    manager.Update(0.5f);
    ShaderPropertySheet sheet;
    SpeedTreeWindManager::PrepareWindProperties(sheet, false);
    for (auto _ : state)
    {
        SpeedTreeWind* ticked = manager.TickWind(tree.times, tree.local, tree.bounds, wind);
        SpeedTreeWindManager::FillWindProperties(sheet, false, ticked, tree.times);
        benchmark::DoNotOptimize(sheet.GetHash());
    }
    manager.UnregisterGlobalWind(wind);
}

void BM_SpeedTreeWindPlainSheetCopy(benchmark::State& state)
{
    SpeedTreeWind wind = MakeBenchWind(1);
    wind.Advance(true, 0.0);
    SpeedTreeWindTimes times;
    ShaderPropertySheet sheet;
    SpeedTreeWindManager::PrepareWindProperties(sheet, false);
    // Positions in the sheet, one higher than in the table because values[0] comes before it: slot
    // 5 replaces table float 4.
    const int slots[10] = {5, 9, 11, 33, 37, 43, 45, 49, 55, 57};
    for (auto _ : state)
    {
        float* values = reinterpret_cast<float*>(sheet.GetValues().data());
        values[0] = 1.0f;
        std::memcpy(values + 1, wind.GetShaderTable(), 60 * sizeof(float));
        // Must come after the copy, which would otherwise overwrite the tree's own times with the
        // table's.
        for (int k = 0; k < 10; ++k)
            values[slots[k]] = times.m_Times[k];
        benchmark::DoNotOptimize(sheet.ComputeHash());
    }
}
}

BENCHMARK(BM_SpeedTreeWindManagerUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeedTreeWindPlainUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeedTreeWindTickAndFill);
BENCHMARK(BM_SpeedTreeWindPlainSheetCopy);
