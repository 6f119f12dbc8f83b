// The motion and render-time particle modules over 100 000 particles, one
// benchmark per evaluation path (constant, fitted, random between two fits,
// general), each paired with a hand-written loop over plain arrays doing the
// same arithmetic ("Hand" in the name): report the ratio of each pair. The
// pre-simulation pass with the velocity, force, limit and rotation modules on
// is paired with a hand-written loop of the same steps over the store's arrays,
// and the particle start with velocity, force and rotation on (which run their
// updates one new particle at a time) is reported beside BM_StartModules.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/ParticleModuleSetup.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
const int kMotionParticles = 100000;

// Used as a template argument, so each benchmark is compiled for one path and the hand-written
// loops carry no branch on it.
enum MotionPath
{
    kPathConstant,
    kPathFitted,
    kPathRandomFitted,
    kPathGeneral
};

// Evenly spaced keys over 0 to 1 whose values alternate between 1.0 and 1.5. Three keys give (0,
// 1), (0.5, 1.5), (1, 1). At least two keys are needed, as the spacing divides by keys - 1.
AnimationCurve MotionBenchCurve(int keys)
{
    std::vector<Keyframe> k;
    for (int i = 0; i < keys; ++i)
    {
        const float t = (float)i / (float)(keys - 1);
        k.push_back(Keyframe(t, 1.0f + 0.5f * (float)(i % 2)));
    }
    AnimationCurve curve;
    curve.Assign(k.data(), k.data() + k.size());
    return curve;
}

/// The curve whose state and fit take the path.
MinMaxCurve MotionBenchCurveFor(MotionPath path)
{
    MinMaxCurve curve;
    curve.scalar = 1.5f;
    switch (path)
    {
    case kPathConstant:
        curve.minMaxState = kMMCScalar;
        break;
    case kPathFitted:
        curve.minMaxState = kMMCCurve;
        curve.animationCurves.max = MotionBenchCurve(3);
        break;
    case kPathRandomFitted:
        // Both ends are fitted: the upper curve has three keys and so two segments, the lower has
        // two keys and so one. Neither exceeds the two-segment fit.
        curve.minMaxState = kMMCTwoCurves;
        curve.animationCurves.max = MotionBenchCurve(3);
        curve.animationCurves.min = MotionBenchCurve(2);
        break;
    case kPathGeneral:
        curve.minMaxState = kMMCCurve;
        curve.animationCurves.max = MotionBenchCurve(6); // more keys than the two-segment fit takes
        break;
    }
    // Runs last, once the state, the scalar and the keys are in place. The hand-written loops read
    // optimizedCurves from the result, so both sides of a pair use the same fit.
    curve.BuildCurves();
    return curve;
}

// Evaluates a cubic by Horner's rule, highest power first. The second segment takes its time from
// the split: with a split at 0.5, t = 0.75 is evaluated at x = 0.25. A time equal to the split
// belongs to the first segment.
inline float HandPolynomial(const OptimizedPolynomialCurve& c, float t)
{
    const Polynomial& p = t <= c.splitTime ? c.segments[0] : c.segments[1];
    const float x = t <= c.splitTime ? t : t - c.splitTime;
    return ((p.coeff[0] * x + p.coeff[1]) * x + p.coeff[2]) * x + p.coeff[3];
}

// The hand-written counterpart of a curve evaluation. t is the normalised age from 0 to 1. r
// matters only on the random path, where 0.25 gives three quarters of the lower curve and one
// quarter of the upper. The general path multiplies by the scalar here; the fitted paths use the
// polynomials as they are.
template<MotionPath path>
inline float HandValue(const MinMaxCurve& c, float t, float r)
{
    if constexpr (path == kPathConstant)
        return c.scalar;
    else if constexpr (path == kPathFitted)
        return HandPolynomial(c.optimizedCurves.max, t);
    else if constexpr (path == kPathRandomFitted)
        return (1.0f - r) * HandPolynomial(c.optimizedCurves.min, t) + r * HandPolynomial(c.optimizedCurves.max, t);
    else
        return c.animationCurves.max.Evaluate(t) * c.scalar;
}

// The first draw of a generator seeded for this one particle, so a particle gets the same factor
// in every iteration without storing it.
inline float HandFactor(uint32_t seed)
{
    Rand random(seed);
    return random.GetFloat();
}

// Holds the particles twice, in the module's own store and as plain arrays, with the same values.
// A benchmark builds its own instance, so no changes leak from one to the next.
struct MotionBenchStore
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    // The same values as plain arrays for the hand-written loops.
    std::vector<float> vx, vy, vz, ax, ay, az, age, size, spin;
    std::vector<uint32_t> seed;

    MotionBenchStore()
    {
        // Asked for before the resize, since the loop below writes rotationalSpeed for every
        // particle.
        ps.SetUsesRotationalSpeed();
        ps.array_resize(kMotionParticles);
        for (int i = 0; i < kMotionParticles; ++i)
        {
            ps.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
            ps.velocity[i] = Vector3f(1.0f, 2.0f, 3.0f);
            ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            ps.rotation[2][i] = 0.0f;
            ps.rotationalSpeed[2][i] = 0.0f;
            ps.size[i] = 1.0f;
            // Scatters the seeds. The multiplier is odd, so the product modulo 2^32 differs for
            // each index, and the wrap-around is intended.
            ps.randomSeed[i] = (uint32_t)i * 2654435761u;
            // Ages run from 0 to 99.9 percent in steps of 0.1 and repeat every 1000 particles, so
            // curves are sampled over nearly their whole length and on both sides of a split.
            // Particle 250 is at 25 percent, t = 0.25.
            ps.agePercent[i] = (float)(i % 1000) * 0.1f;
            ps.invStartLifetime[i] = 0.2f;
        }
        vx.assign(kMotionParticles, 1.0f);
        vy.assign(kMotionParticles, 2.0f);
        vz.assign(kMotionParticles, 3.0f);
        ax.assign(kMotionParticles, 0.0f);
        ay = az = ax;
        size.assign(kMotionParticles, 1.0f);
        spin.assign(kMotionParticles, 0.0f);
        // Copied from the store after it is filled, so both sides see the same ages and seeds.
        age.assign(ps.agePercent.begin(), ps.agePercent.end());
        seed.assign(ps.randomSeed.begin(), ps.randomSeed.end());
    }
};

template<MotionPath path>
void BM_VelocityModule(benchmark::State& bench)
{
    MotionBenchStore s;
    VelocityModule module;
    // The three axes share one curve and so take the same path; mixed axes are left to
    // BM_StartModulesWithMotionModules.
    module.x = module.y = module.z = MotionBenchCurveFor(path);
    for (auto _ : bench)
    {
        module.Update(s.roState, s.state, s.ps, 0, kMotionParticles);
        benchmark::DoNotOptimize(s.ps.animatedVelocity.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_VelocityModuleHand(benchmark::State& bench)
{
    MotionBenchStore s;
    const MinMaxCurve cx = MotionBenchCurveFor(path), cy = cx, cz = cx;
    for (auto _ : bench)
    {
        for (int i = 0; i < kMotionParticles; ++i)
        {
            const float t = s.age[i] * 0.01f;
            float rx = 0.0f, ry = 0.0f, rz = 0.0f;
            // The constant and fitted paths need no random number, so they skip seeding a
            // generator. The general path draws as well, though HandValue ignores r there.
            if constexpr (path == kPathRandomFitted || path == kPathGeneral)
            {
                // One generator per particle supplies x, y and z in that order. The offset gives
                // this loop a different stream from the other modules' loops, which use other
                // offsets on the same seed; the subtraction may wrap.
                Rand random(s.seed[i] - 520366028u);
                rx = random.GetFloat();
                ry = random.GetFloat();
                rz = random.GetFloat();
            }
            // Added, not assigned, and not reset between iterations, so the values keep growing:
            // the constant path adds 1.5 a pass. The amount of work does not depend on the value.
            s.ax[i] += HandValue<path>(cx, t, rx);
            s.ay[i] += HandValue<path>(cy, t, ry);
            s.az[i] += HandValue<path>(cz, t, rz);
        }
        benchmark::DoNotOptimize(s.ax.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_ForceModule(benchmark::State& bench)
{
    MotionBenchStore s;
    ForceModule module;
    module.x = module.y = module.z = MotionBenchCurveFor(path);
    for (auto _ : bench)
    {
        // The tiny step keeps the velocities close to where they began over many iterations: a
        // constant force of 1.5 adds 1.5e-6 a pass. BM_ForceModuleHand uses the same dt.
        module.Update(s.roState, s.state, s.ps, 0, kMotionParticles, 1e-6f);
        benchmark::DoNotOptimize(s.ps.velocity.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_ForceModuleHand(benchmark::State& bench)
{
    MotionBenchStore s;
    const MinMaxCurve cx = MotionBenchCurveFor(path), cy = cx, cz = cx;
    const float dt = 1e-6f;
    for (auto _ : bench)
    {
        for (int i = 0; i < kMotionParticles; ++i)
        {
            const float t = s.age[i] * 0.01f;
            float rx = 0.0f, ry = 0.0f, rz = 0.0f;
            if constexpr (path == kPathRandomFitted || path == kPathGeneral)
            {
                Rand random(s.seed[i] + 306581307u);
                rx = random.GetFloat();
                ry = random.GetFloat();
                rz = random.GetFloat();
            }
            // Unlike the velocity loop, the curve value is an acceleration here: it is scaled by
            // dt and changes the lasting velocity, not the animated one.
            s.vx[i] += HandValue<path>(cx, t, rx) * dt;
            s.vy[i] += HandValue<path>(cy, t, ry) * dt;
            s.vz[i] += HandValue<path>(cz, t, rz) * dt;
        }
        benchmark::DoNotOptimize(s.vx.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_LimitVelocityModule(benchmark::State& bench)
{
    MotionBenchStore s;
    ClampVelocityModule module;
    module.magnitude = MotionBenchCurveFor(path);
    // The dampen and the step of 0.02 passed below reappear in the hand-written loop's formula for
    // d; change them together.
    module.dampen = 0.5f;
    for (auto _ : bench)
    {
        module.Update(s.roState, s.state, s.ps, 0, kMotionParticles, 0.02f);
        benchmark::DoNotOptimize(s.ps.velocity.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_LimitVelocityModuleHand(benchmark::State& bench)
{
    MotionBenchStore s;
    const MinMaxCurve c = MotionBenchCurveFor(path);
    // Turns a dampen of 0.5, taken per 1/30 of a second, into the share for this step: 0.02 * 30 =
    // 0.6, 0.5^0.6 = 0.66, so d = 0.34. It is the same for all particles and so stays outside the
    // loop.
    const float d = 1.0f - std::pow(0.5f, 0.02f * 30.0f);
    for (auto _ : bench)
    {
        for (int i = 0; i < kMotionParticles; ++i)
        {
            float r = 0.0f;
            if constexpr (path == kPathRandomFitted || path == kPathGeneral)
                r = HandFactor(s.seed[i] + 322376503u);
            const float limit = HandValue<path>(c, s.age[i] * 0.01f, r);
            const float x = s.vx[i] + s.ax[i], y = s.vy[i] + s.ay[i], z = s.vz[i] + s.az[i];
            const float speed = std::sqrt(x * x + y * y + z * z);
            // Pulls the speed only part of the way. The first pass on the constant path has speed
            // sqrt(14) = 3.742 and limit 1.5, giving 3.742 * 0.66 + 1.5 * 0.34 = 2.98. Later
            // passes start from the slowed velocity and close in on the limit.
            const float pulled = speed > limit ? speed * (1.0f - d) + limit * d : speed;
            // Avoids dividing by a speed near zero; the total then becomes zero instead of NaN.
            const float k = speed > 1e-5f ? pulled / speed : 0.0f;
            // The limit applies to the sum of both velocities, but only the lasting part is
            // stored, so the animated part is subtracted again.
            s.vx[i] = x * k - s.ax[i];
            s.vy[i] = y * k - s.ay[i];
            s.vz[i] = z * k - s.az[i];
        }
        benchmark::DoNotOptimize(s.vx.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_RotationModule(benchmark::State& bench)
{
    MotionBenchStore s;
    RotationModule module;
    module.curve = MotionBenchCurveFor(path);
    for (auto _ : bench)
    {
        // The 0.5f is the threshold the hand-written loop compares its direction draw with; the
        // two must agree.
        module.Update(s.roState, s.state, s.ps, 0.5f, 0, kMotionParticles);
        benchmark::DoNotOptimize(s.ps.rotationalSpeed[2].data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_RotationModuleHand(benchmark::State& bench)
{
    MotionBenchStore s;
    const MinMaxCurve c = MotionBenchCurveFor(path);
    for (auto _ : bench)
    {
        for (int i = 0; i < kMotionParticles; ++i)
        {
            float r = 0.0f;
            if constexpr (path == kPathRandomFitted || path == kPathGeneral)
                r = HandFactor(s.seed[i] + 1793934638u);
            // The direction comes from a second generator with its own offset, so it is
            // independent of the curve factor. About half the particles turn each way, and a
            // particle keeps its direction because its seed does not change. Even the constant
            // path pays for this draw.
            const float sign = HandFactor(s.seed[i] + 4281053604u) > 0.5f ? 1.0f : -1.0f;
            s.spin[i] += sign * HandValue<path>(c, s.age[i] * 0.01f, r);
        }
        benchmark::DoNotOptimize(s.spin.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_SizeModule(benchmark::State& bench)
{
    MotionBenchStore s;
    SizeModule module;
    module.curve = MotionBenchCurveFor(path);
    for (auto _ : bench)
    {
        // Sizes are multiplied by the curve, so without a refill they would grow or shrink from
        // pass to pass. The refill is timed, but BM_SizeModuleHand does the same one.
        for (int i = 0; i < kMotionParticles; ++i)
            s.size[i] = 1.0f;
        // The module writes to the size array it is given, here the plain one, and leaves the
        // store's own sizes alone.
        module.Update(s.ps, s.size.data(), 0, kMotionParticles);
        benchmark::DoNotOptimize(s.size.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

template<MotionPath path>
void BM_SizeModuleHand(benchmark::State& bench)
{
    MotionBenchStore s;
    const MinMaxCurve c = MotionBenchCurveFor(path);
    for (auto _ : bench)
    {
        for (int i = 0; i < kMotionParticles; ++i)
            s.size[i] = 1.0f;
        for (int i = 0; i < kMotionParticles; ++i)
        {
            float r = 0.0f;
            if constexpr (path == kPathRandomFitted || path == kPathGeneral)
                r = HandFactor(s.seed[i] + 2368504881u);
            const float v = HandValue<path>(c, s.age[i] * 0.01f, r);
            // A negative curve value gives size zero instead of a negative size.
            s.size[i] *= v > 0.0f ? v : 0.0f;
        }
        benchmark::DoNotOptimize(s.size.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}

// Registers a module benchmark and its hand-written partner for the four paths, each pair side by
// side in the output. The partner must be called name plus Hand and take the same template
// argument. The last line has no semicolon, as the use supplies it.
#define MOTION_PATH_BENCHMARKS(name)                                   \
    BENCHMARK_TEMPLATE(name, kPathConstant);                           \
    BENCHMARK_TEMPLATE(name##Hand, kPathConstant);                     \
    BENCHMARK_TEMPLATE(name, kPathFitted);                             \
    BENCHMARK_TEMPLATE(name##Hand, kPathFitted);                       \
    BENCHMARK_TEMPLATE(name, kPathRandomFitted);                       \
    BENCHMARK_TEMPLATE(name##Hand, kPathRandomFitted);                 \
    BENCHMARK_TEMPLATE(name, kPathGeneral);                            \
    BENCHMARK_TEMPLATE(name##Hand, kPathGeneral)

// Five modules with eight registrations each give 40 benchmarks.
MOTION_PATH_BENCHMARKS(BM_VelocityModule);
MOTION_PATH_BENCHMARKS(BM_ForceModule);
MOTION_PATH_BENCHMARKS(BM_LimitVelocityModule);
MOTION_PATH_BENCHMARKS(BM_RotationModule);
MOTION_PATH_BENCHMARKS(BM_SizeModule);

/// The pre-simulation pass of a system with velocity, force, limit velocity and
/// rotation on: constant velocity and force, fitted limit and rotation curves.
void ConfigureMotionSystem(ParticleSystem& system)
{
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.enabled = true;
    velocity.x = velocity.y = velocity.z = MotionBenchCurveFor(kPathConstant);
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    force.x = force.y = force.z = MotionBenchCurveFor(kPathConstant);
    ClampVelocityModule& limit = system.GetClampVelocityModule();
    limit.enabled = true;
    // Only the limit curve is set here; dampen keeps the value the module starts with, which the
    // hand-written pass counts as 1.
    limit.magnitude = MotionBenchCurveFor(kPathFitted);
    RotationModule& rotation = system.GetRotationModule();
    rotation.enabled = true;
    rotation.curve = MotionBenchCurveFor(kPathFitted);
}

// Fills a store through the records it accepts from outside, and serves both the system's own
// store and the bare one of the hand-written pass, so the two start from the same particles.
// Expects an empty store, because the records are appended.
void FillMotionSystem(ParticleSystemParticles& ps)
{
    ps.SetUsesRotationalSpeed();
    std::vector<ParticleSystemParticle> records(kMotionParticles);
    for (int i = 0; i < kMotionParticles; ++i)
    {
        ParticleSystemParticle& record = records[i];
        record = ParticleSystemParticle();
        record.velocity = Vector3f(1.0f, 2.0f, 3.0f);
        record.randomSeed = (uint32_t)i * 2654435761u;
        // Five seconds, the lifetime that MotionBenchStore expresses as an inverse of 0.2.
        record.startLifetime = 5.0f;
        record.lifetime = 5.0f - 0.00005f * (float)(i % 1000);
    }
    ps.AddParticles(records.data(), records.size(), Vector3f(0.0f, 0.0f, 0.0f));
}

void BM_PreSimulationPassMotionModules(benchmark::State& bench)
{
    EnsureParticleClassesForBenchmarks();
    Orvel::GameObject* go = NewBenchmarkGameObject();
    ParticleSystem* system = static_cast<ParticleSystem*>(
        AddComponentUnchecked(*go, ClassTraits_ParticleSystem::kClassID, nullptr, nullptr));
    ConfigureMotionSystem(*system);
    FillMotionSystem(system->GetParticles());
    for (auto _ : bench)
    {
        // Runs over the whole range in one call with the same tiny step as the force benchmarks,
        // so the velocities hardly drift through the force between iterations.
        ParticleSystem::UpdateModulesPreSimulationIncremental(*system, system->GetReadOnlyState(),
                                                              system->GetState(), system->GetParticles(), 0,
                                                              kMotionParticles, 1e-6f);
        benchmark::DoNotOptimize(system->GetParticles().velocity.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
    DestroyObjectHighLevel(go, true);
}
BENCHMARK(BM_PreSimulationPassMotionModules);

/// The same steps written out over the store's arrays: reset, rotation,
/// velocity, force, limit.
void BM_PreSimulationPassMotionModulesHand(benchmark::State& bench)
{
    ParticleSystemParticles ps;
    FillMotionSystem(ps);
    const MinMaxCurve constant = MotionBenchCurveFor(kPathConstant);
    const MinMaxCurve fitted = MotionBenchCurveFor(kPathFitted);
    const float dt = 1e-6f;
    // With a dampen of 1 the power is 0 raised to a small positive number, which is 0, so d = 1:
    // any speed above the limit drops to it in a single pass.
    const float d = 1.0f - std::pow(1.0f - 1.0f, dt * 30.0f);
    for (auto _ : bench)
    {
        for (int i = 0; i < kMotionParticles; ++i)
        {
            const float t = ps.agePercent[i] * 0.01f;
            // Cleared and then added to, which keeps the reset as a step of its own. Without it
            // the spin would build up from pass to pass.
            ps.rotationalSpeed[2][i] = 0.0f;
            // The threshold is 0 here, not 0.5 as in BM_RotationModuleHand, so only a draw of
            // exactly 0 gives the negative direction. The draw is still made for each particle.
            const float sign = HandFactor(ps.randomSeed[i] + 4281053604u) > 0.0f ? 1.0f : -1.0f;
            ps.rotationalSpeed[2][i] += sign * HandPolynomial(fitted.optimizedCurves.max, t);
            const Vector3f v(constant.scalar, constant.scalar, constant.scalar);
            // Assigned, not added, so this one line covers both the reset and the velocity step.
            ps.animatedVelocity[i] = v;
            ps.velocity[i] += v * dt;
            // Taken after the force step, so the limit sees the velocity that step produced, plus
            // the animated part.
            const Vector3f total = ps.velocity[i] + ps.animatedVelocity[i];
            const float speed = Magnitude(total);
            const float limit = HandPolynomial(fitted.optimizedCurves.max, t);
            const float pulled = speed > limit ? speed * (1.0f - d) + limit * d : speed;
            // Rebuilds the total from its direction and the limited speed, then removes the
            // animated part. The test keeps a near-zero total from being divided by its own
            // length.
            ps.velocity[i] = (speed > 1e-5f ? total / speed : Vector3f(0.0f, 0.0f, 0.0f)) * pulled -
                             ps.animatedVelocity[i];
        }
        benchmark::DoNotOptimize(ps.velocity.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kMotionParticles);
}
BENCHMARK(BM_PreSimulationPassMotionModulesHand);

/// BM_StartModules (ParticleEmissionBenchmarks.cpp) with the velocity, force and
/// rotation modules on in their curve forms.
void BM_StartModulesWithMotionModules(benchmark::State& bench)
{
    const int kNew = 10000;
    EnsureParticleClassesForBenchmarks();
    Orvel::GameObject* go = NewBenchmarkGameObject();
    ParticleSystem& system = *static_cast<ParticleSystem*>(
        AddComponentUnchecked(*go, ClassTraits_ParticleSystem::kClassID, nullptr, nullptr));
    system.SetMaxNumParticles(100000);
    system.GetShapeModule().enabled = true;
    ConfigureMotionSystem(system);
    // Has to follow ConfigureMotionSystem, which turns the limit on. The next two lines also
    // replace what it set, leaving the other axes constant, so one module mixes constant and
    // curved axes.
    system.GetClampVelocityModule().enabled = false;
    system.GetVelocityModule().x = MotionBenchCurveFor(kPathFitted);
    system.GetForceModule().y = MotionBenchCurveFor(kPathRandomFitted);
    // Called once the modules are set up and before any particle is added; unlike
    // FillMotionSystem, this benchmark does not ask for rotational speed itself.
    ParticleSystem::AllocateParticleArrays(system);
    ParticleSystemParticles& ps = system.GetParticles();
    ParticleSystemEmissionState emission;
    emission.m_ParticleSpacing = 1.0f / kNew;
    for (auto _ : bench)
    {
        // Emptied each time so that the same 10 000 slots are started again and the store stays
        // well below its limit of 100 000.
        ps.array_resize(0);
        const size_t first = system.AddNewParticles(ps, kNew);
        ParticleSystem::StartModules(system, system.GetReadOnlyState(), system.GetState(), emission,
                                     Vector3f(1.0f, 0.0f, 0.0f), Matrix4x4f::identity, ps, first, 0.02f, 1.0f, kNew,
                                     0.0f);
        benchmark::DoNotOptimize(ps.position.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kNew);
    DestroyObjectHighLevel(go, true);
}
BENCHMARK(BM_StartModulesWithMotionModules);
}
