// Particle bounds, collision plane cache and ray budgets, each against a
// hand-written reference of the same work: UpdateBounds with stretched tails
// over 100 000 particles against a structure-of-arrays min/max loop with the
// same tail arithmetic; the plane cache's Find/Replace against
// std::unordered_map with the same keys; AssignRayBudgets over 1000 systems
// against a loop of the same arithmetic over plain records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "Benchmarks/ParticleModuleSetup.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/PlaneColliderCache.h"
#include "Runtime/Settings/QualitySettings.h"

namespace
{
const int kBoundsParticles = 100000;
const int kCacheQueries = 4096;
const int kBudgetSystems = 1000;

// The three moduli are pairwise coprime, so no two of the 100 000 indices share a position: the
// pattern repeats only after 97 * 89 * 83 = 716 539 particles. x runs from 0 to 35.52, y from -5
// to 13.48 and z from 0 to 43.46.
Vector3f BenchPosition(int i)
{
    return Vector3f((float)(i % 97) * 0.37f, (float)(i % 89) * 0.21f - 5.0f, (float)(i % 83) * 0.53f);
}

// Small whole-number velocities that repeat every 105 particles. One index in each period, such as
// 87 (87 % 7 = 3, 87 % 5 = 2, 87 % 3 = 0), gives exactly zero, so particles without a direction
// for their tail are part of the load.
Vector3f BenchVelocity(int i)
{
    return Vector3f((float)(i % 7) - 3.0f, (float)(i % 5) - 2.0f, (float)(i % 3));
}

// Hands the object back through go. The returned component lives on that object, so the caller
// keeps go and destroys it when done. The classes are registered first because the component is
// created by class ID.
ParticleSystem& NewBoundsSystem(Orvel::GameObject*& go)
{
    EnsureParticleClassesForBenchmarks();
    go = NewBenchmarkGameObject();
    ParticleSystem* system = static_cast<ParticleSystem*>(
        AddComponentUnchecked(*go, ClassTraits_ParticleSystem::kClassID, nullptr, nullptr));
    system->SetMaxNumParticles(kBoundsParticles);
    system->AddParticleSystemRenderer();
    return *system;
}

void BM_UpdateBoundsStretched(benchmark::State& state)
{
    Orvel::GameObject* go;
    ParticleSystem& system = NewBoundsSystem(go);
    GetParticleSystemRenderer(system)->SetRenderMode(kParticleRenderModeStretch);
    ParticleSystemParticles& ps = system.GetParticles();
    // Emptying the store first makes the new particles occupy indices 0 to kBoundsParticles - 1,
    // the range the fill loop writes.
    ps.array_resize(0);
    system.AddNewParticles(ps, kBoundsParticles);
    for (int i = 0; i < kBoundsParticles; ++i)
    {
        ps.position[i] = BenchPosition(i);
        ps.velocity[i] = BenchVelocity(i);
        // Zero here leaves the tail to depend on velocity alone, as in BM_SoABoundsLoop, which has
        // no animated term.
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.size[i] = 1.0f;
    }
    for (auto _ : state)
    {
        ParticleSystem::UpdateBounds(system, ps, system.GetState());
        benchmark::DoNotOptimize(system.GetState().bounds);
    }
    state.SetItemsProcessed(state.iterations() * kBoundsParticles);
    DestroyObjectHighLevel(go, true);
}
BENCHMARK(BM_UpdateBoundsStretched);

void BM_SoABoundsLoop(benchmark::State& state)
{
    std::vector<float> px(kBoundsParticles), py(kBoundsParticles), pz(kBoundsParticles);
    std::vector<float> vx(kBoundsParticles), vy(kBoundsParticles), vz(kBoundsParticles), size(kBoundsParticles, 1.0f);
    for (int i = 0; i < kBoundsParticles; ++i)
    {
        const Vector3f p = BenchPosition(i), v = BenchVelocity(i);
        px[i] = p.x, py[i] = p.y, pz[i] = p.z;
        vx[i] = v.x, vy[i] = v.y, vz[i] = v.z;
    }
    // With a velocity scale of 0 the tail is 2 * size long whatever the speed. Particle 27 moves
    // at (3, 0, 0): s = 1/3 * 2 * 1 + 0 = 0.667, so its tail ends 3 * 0.667 = 2 units behind it in
    // x.
    const float lengthScale = 2.0f, velocityScale = 0.0f;
    for (auto _ : state)
    {
        // Seeding both corners from particle 0 avoids sentinel values, but needs at least one
        // particle.
        float lo[3] = { px[0], py[0], pz[0] }, hi[3] = { px[0], py[0], pz[0] };
        for (int i = 0; i < kBoundsParticles; ++i)
        {
            lo[0] = std::min(lo[0], px[i]), hi[0] = std::max(hi[0], px[i]);
            lo[1] = std::min(lo[1], py[i]), hi[1] = std::max(hi[1], py[i]);
            lo[2] = std::min(lo[2], pz[i]), hi[2] = std::max(hi[2], pz[i]);
        }
        for (int i = 0; i < kBoundsParticles; ++i)
        {
            const float s2 = vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i];
            // A particle at rest has no direction, and the reciprocal square root below would
            // divide by zero. Its head was already counted in the first pass.
            if (s2 <= 0.00001f)
                continue;
            const float s = (1.0f / std::sqrt(s2)) * lengthScale * size[i] + velocityScale;
            const float tx = px[i] - vx[i] * s, ty = py[i] - vy[i] * s, tz = pz[i] - vz[i] * s;
            lo[0] = std::min(lo[0], tx), hi[0] = std::max(hi[0], tx);
            lo[1] = std::min(lo[1], ty), hi[1] = std::max(hi[1], ty);
            lo[2] = std::min(lo[2], tz), hi[2] = std::max(hi[2], tz);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations() * kBoundsParticles);
}
BENCHMARK(BM_SoABoundsLoop);

// Positions are distinct over the 4096 queries, since 61 * 13 * 37 = 29 341, but neighbours 0.7 or
// 0.9 apart are closer than the 1.0f passed to the lookups.
Vector3f CachePosition(int i)
{
    return Vector3f((float)(i % 61) * 0.9f, (float)(i % 13) * 2.1f, (float)(i % 37) * 0.7f);
}

const Vector3f kCacheDirections[] = { Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1) };

void BM_PlaneCacheFindReplace(benchmark::State& state)
{
    // The cache outlives the iterations, so the first one starts empty and later ones find what
    // earlier ones stored. The time is therefore mainly that of a warmed cache, not of filling it.
    PlaneColliderCache_dense_hashmap cache;
    Plane plane(Vector3f(0.0f, 1.0f, 0.0f), 1.0f);
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kCacheQueries; ++i)
        {
            const Vector3f p = CachePosition(i);
            const Vector3f& d = kCacheDirections[i % 3];
            Plane found;
            int collider, receiver;
            if (cache.Find(p, d, found, collider, receiver, 1.0f))
                ++hits;
            else
                cache.Replace(p, d, plane, i, i, 1.0f);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCacheQueries);
}
BENCHMARK(BM_PlaneCacheFindReplace);

void BM_UnorderedMapFindReplace(benchmark::State& state)
{
    std::unordered_map<uint64_t, PlaneData> map;
    PlaneData data = { Plane(Vector3f(0.0f, 1.0f, 0.0f), 1.0f), 0, 0 };
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kCacheQueries; ++i)
        {
            const uint64_t key = CalculatePlaneCacheKey(CachePosition(i), kCacheDirections[i % 3], 1.0f);
            // A miss searches twice, once here and once in operator[], as the cache benchmark
            // calls Find and then Replace. Nothing is erased, so from the second iteration on
            // every query is a hit.
            if (map.find(key) != map.end())
                ++hits;
            else
                map[key] = data;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCacheQueries);
}
BENCHMARK(BM_UnorderedMapFindReplace);

void BM_AssignRayBudgets(benchmark::State& state)
{
    EnsureParticleClassesForBenchmarks();
    // The quality settings are global, so the current pointer is kept and put back at the end;
    // other benchmarks in the same process would otherwise run with this budget.
    QualitySettings* previousQuality = GetQualitySettingsPtr();
    QualitySettings* quality =
        static_cast<QualitySettings*>(Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject,
                                                      kCreateObjectDefault));
    quality->Reset();
    // Set after Reset so that the reset cannot overwrite it. It has to match total in
    // BM_RayBudgetLoop for the pair to share out the same number of rays.
    quality->SetParticleRaycastBudget(4096);
    SetQualitySettingsPtr(quality);
    std::vector<Orvel::GameObject*> objects;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < kBudgetSystems; ++i)
    {
        Orvel::GameObject* go;
        ParticleSystem& system = NewBoundsSystem(go);
        go->Activate();
        system.GetCollisionModule().enabled = true;
        system.GetCollisionModule().type = 1;
        // Spreads the systems over the three qualities: 334 get quality 0, 333 get quality 1 and
        // 333 get quality 2, the same mix as in BM_RayBudgetLoop.
        system.GetCollisionModule().quality = i % 3;
        system.AddToManager();
        objects.push_back(go);
        systems.push_back(&system);
    }
    for (auto _ : state)
    {
        ParticleSystem::AssignRayBudgets();
        benchmark::DoNotOptimize(systems.back()->GetRayBudget());
    }
    state.SetItemsProcessed(state.iterations() * kBudgetSystems);
    // Systems leave the manager while their objects still exist; destroying the objects first
    // would leave this loop calling through dangling pointers.
    for (ParticleSystem* system : systems)
        system->RemoveFromManager();
    for (Orvel::GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    // The global pointer is switched back before the temporary settings are destroyed, so it does
    // not point at a dead object.
    SetQualitySettingsPtr(previousQuality);
    DestroySingleObject(quality);
}
BENCHMARK(BM_AssignRayBudgets);

struct PlainRaySystem
{
    bool enabled, world, active;
    int quality, lastQuality, interval, countdown, budget, particles;
};

void BM_RayBudgetLoop(benchmark::State& state)
{
    std::vector<PlainRaySystem> systems(kBudgetSystems);
    // The initialiser follows the field order of PlainRaySystem. particles is 0, like the empty
    // systems of BM_AssignRayBudgets, so the passes below do their arithmetic but hand out no
    // rays.
    for (int i = 0; i < kBudgetSystems; ++i)
        systems[i] = { true, true, true, i % 3, 0, 0, 0, 0, 0 };
    std::vector<PlainRaySystem*> candidates(kBudgetSystems);
    for (auto _ : state)
    {
        size_t n = 0;
        for (PlainRaySystem& s : systems)
        {
            // A change of quality restarts the wait. Quality 2 gets interval 4: it sits out four
            // passes while countdown falls from 4 to 0, takes part in the fifth, then reloads 4.
            if (s.quality != s.lastQuality)
            {
                s.interval = s.quality == 2 ? 4 : 0;
                s.countdown = s.interval;
                s.lastQuality = s.quality;
            }
            s.budget = 0;
            if (s.enabled && s.world && s.countdown == 0 && s.active)
            {
                if (s.quality > 0)
                    candidates[n++] = &s;
                else
                    s.budget = s.particles;
            }
            s.countdown = s.countdown != 0 ? s.countdown - 1 : s.interval;
        }
        if (n > 0)
        {
            const int total = 4096;
            // Integer division, guarded by n > 0. With the 333 quality 1 systems alone the share
            // is 4096 / 333 = 12; when the quality 2 systems join, it is 4096 / 666 = 6.
            const int share = std::max(total / (int)n, 0);
            int remaining = total;
            for (size_t i = 0; i < n; ++i)
            {
                candidates[i]->budget = std::min(share, candidates[i]->particles);
                remaining = std::max(remaining - candidates[i]->budget, 0);
            }
            // Rays left by systems below their share go to the others in list order. Two
            // candidates with 3000 and 100 particles first get 2048 and 100, leaving 1948; the
            // first then takes 952 more and reaches 3000.
            for (size_t i = 0; i < n; ++i)
            {
                const int extra = std::min(candidates[i]->particles - candidates[i]->budget, remaining);
                candidates[i]->budget += extra;
                remaining -= extra;
            }
        }
        benchmark::DoNotOptimize(systems.back().budget);
    }
    state.SetItemsProcessed(state.iterations() * kBudgetSystems);
}
BENCHMARK(BM_RayBudgetLoop);
}
