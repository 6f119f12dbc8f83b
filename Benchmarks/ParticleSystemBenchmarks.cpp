// The particle update's per-particle loops over the structure-of-arrays store
// against an array-of-structures loop doing the same arithmetic (100 000
// particles), and MinMaxCurve evaluation in its two fitted forms against the
// animation curve's own evaluation.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ParticleBenchmarkSetup.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
const int kParticles = 100000;
// Small enough that no particle dies during a benchmark run.
const float kStep = 1e-9f;

// Fills the store for both the simulation and the pre-simulation benchmark. Particle i starts at x
// = i, and all share one velocity and spin.
void FillStore(ParticleSystemParticles& ps)
{
    ps.SetUsesRotationalSpeed();
    std::vector<ParticleSystemParticle> records(kParticles);
    for (int i = 0; i < kParticles; ++i)
    {
        ParticleSystemParticle& record = records[i];
        record = ParticleSystemParticle();
        record.position = Vector3f((float)i, 0.0f, 0.0f);
        record.velocity = Vector3f(1.0f, 2.0f, 3.0f);
        record.rotationalSpeed = Vector3f(0.0f, 0.0f, 1.0f);
        // A start lifetime of 5 corresponds to the inverse of 0.2 that the array-of-structures
        // benchmark writes directly.
        record.lifetime = record.startLifetime = 5.0f;
    }
    ps.AddParticles(records.data(), records.size(), Vector3f(0.0f, 0.0f, 0.0f));
}

// One particle's values side by side, with a single rotation angle. The benchmark below fills it
// with a positional brace list, so reordering or inserting fields means changing that list too.
struct AOSParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    float rotation;
    float rotationalSpeed;
    float agePercent;
    float invStartLifetime;
};

void BM_SimulateParticles(benchmark::State& state)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState systemState;
    ParticleSystemParticles ps;
    FillStore(ps);
    for (auto _ : state)
    {
        // The same store is advanced on every iteration without a refill, so the work stays
        // constant only as long as no particle dies.
        ParticleSystem::SimulateParticles(roState, systemState, ps, 0, kStep);
        benchmark::DoNotOptimize(ps.position.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_SimulateParticles);

void BM_SimulateParticlesArrayOfStructures(benchmark::State& state)
{
    std::vector<AOSParticle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i)
        particles[i] = { Vector3f((float)i, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f),
                         0.0f, 1.0f, 0.0f, 0.2f };
    for (auto _ : state)
    {
        // Ageing and removal run as a pass of their own, and the second loop then moves only the
        // survivors.
        size_t count = particles.size();
        for (size_t i = 0; i < count;)
        {
            // Adds 0.2 * 100 * 1e-9 = 2e-8 per iteration, so passing 100 would take at least five
            // billion iterations.
            particles[i].agePercent += particles[i].invStartLifetime * 100.0f * kStep;
            // A dead particle is replaced by the last live one, and i stays put so that the moved
            // one is tested as well. With three particles and index 1 dead, particle 2 moves into
            // slot 1 and count drops to 2. Order is not preserved.
            if (particles[i].agePercent > 100.0f)
                particles[i] = particles[--count];
            else
                ++i;
        }
        particles.resize(count);
        for (AOSParticle& p : particles)
        {
            // For particles with x of 1 or more, a step of 1e-9 is too small to change a float, so
            // x stays the same while the arithmetic is still carried out.
            p.position += (p.velocity + p.animatedVelocity) * kStep;
            p.rotation += p.rotationalSpeed * kStep;
        }
        benchmark::DoNotOptimize(particles.data());
    }
    // Counting kParticles per iteration is right only because the removal branch never shrinks the
    // vector during a run.
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_SimulateParticlesArrayOfStructures);

void BM_PreSimulationPass(benchmark::State& state)
{
    EnsureParticleClassesForBenchmarks();
    Orvel::GameObject* go = NewBenchmarkGameObject();
    // The cast relies on the class ID passed here, which asks for a ParticleSystem component.
    ParticleSystem* system = static_cast<ParticleSystem*>(
        AddComponentUnchecked(*go, ClassTraits_ParticleSystem::kClassID, nullptr, nullptr));
    // Fills the component's own store, so the pass below runs on the system's own particles and
    // state.
    FillStore(system->GetParticles());
    for (auto _ : state)
    {
        ParticleSystem::UpdateModulesPreSimulationIncremental(*system, system->GetReadOnlyState(),
                                                              system->GetState(), system->GetParticles(), 0,
                                                              kParticles, kStep);
        benchmark::DoNotOptimize(system->GetParticles().velocity.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    // Done after the loop and therefore untimed. The system pointer must not be used past this
    // point, as the component goes with its game object.
    DestroyObjectHighLevel(go, true);
}
BENCHMARK(BM_PreSimulationPass);

/// A three-key curve from 0 up to 2 and down to 1.
AnimationCurve MakeCurve()
{
    // Each key is a time and a value. The times cover 0 to 1, the range from which the benchmarks
    // take their ages.
    const Keyframe keys[3] = { Keyframe(0.0f, 0.0f), Keyframe(0.4f, 2.0f), Keyframe(1.0f, 1.0f) };
    AnimationCurve curve;
    curve.Assign(keys, keys + 3);
    return curve;
}

// Shared body for the fitted forms. Form is anything callable with a curve, an age and a random
// value; as a template parameter, a lambda can be inlined into the loop.
template<class Form>
void EvaluateCurves(benchmark::State& state, short minMaxState, Form form)
{
    MinMaxCurve curve;
    curve.minMaxState = minMaxState;
    curve.animationCurves.max = MakeCurve();
    curve.animationCurves.min = MakeCurve();
    // Has to follow the assignment of the mode and both curves, because it builds the fitted form
    // from them.
    curve.BuildCurves();
    std::vector<float> ages(kParticles), randoms(kParticles), out(kParticles);
    for (int i = 0; i < kParticles; ++i)
    {
        // Ages step through 0 to 0.999 and repeat every 1000 particles. The random value depends
        // on the same remainder, so there are 1000 distinct pairs; index 2 gives 0.002 and 0.838.
        ages[i] = (float)(i % 1000) / 1000.0f;
        randoms[i] = (float)((i * 7919) % 1000) / 1000.0f;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kParticles; ++i)
            out[i] = form(curve, ages[i], randoms[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_MinMaxCurveOptimized(benchmark::State& state)
{
    // The lambda drops the random value, which a single curve has no use for, to fit the
    // three-argument call.
    EvaluateCurves(state, kMMCCurve, [](const MinMaxCurve& c, float t, float) { return EvaluateOptimized(c, t); });
}
BENCHMARK(BM_MinMaxCurveOptimized);

void BM_MinMaxCurveOptimizedMinMax(benchmark::State& state)
{
    // Passed as a function pointer, so its parameters must stay in the order curve, age, random
    // value.
    EvaluateCurves(state, kMMCTwoCurves, &EvaluateOptimizedMinMax);
}
BENCHMARK(BM_MinMaxCurveOptimizedMinMax);

void BM_AnimationCurveEvaluate(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve();
    std::vector<float> ages(kParticles), out(kParticles);
    // The same ages as in EvaluateCurves, so the rates can be compared directly.
    for (int i = 0; i < kParticles; ++i)
        ages[i] = (float)(i % 1000) / 1000.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kParticles; ++i)
            out[i] = curve.Evaluate(ages[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_AnimationCurveEvaluate);
}
