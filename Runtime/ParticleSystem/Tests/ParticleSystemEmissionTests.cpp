/*
 * Exercises particle birth: how many particles a step, a script call or a sub-emitter event
 * brings, and what age, position, velocity and lifetime they start with. QuietSystem switches a
 * system's own emission off, so a test counts just the particles it asked for. Births land either
 * in the main store or in a staging store, and the tests read the one they expect. Tests that
 * drive sub-emitters by hand set the module's targets, call SetupSubEmitters to build the records,
 * raise events, and then release the records with ClearSubEmitterCommandBuffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystemSubEmitters.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
// SetEmission fills in the rate and the burst but leaves the module's enabled flag alone. On a
// quiet system a test must therefore also set enabled before the module emits anything, which
// several sub-emitter tests do for their targets.
class ParticleSystemEmissionTest : public ParticleSystemTest
{
protected:
    /// A system that emits nothing on its own and starts particles without a shape.
    ParticleSystem& QuietSystem(const char* name = "Particles")
    {
        ParticleSystem& system = NewSystem(name);
        // The exact positions and velocities in the tests depend on this: with no shape to spread
        // them, particles are born at the emitter's origin and head along z.
        system.GetShapeModule().enabled = false;
        system.GetEmissionModule().enabled = false;
        return system;
    }

    /// Only bursts (count each at time 0) or only a rate.
    static void SetEmission(ParticleSystem& system, float rate, int burstCount)
    {
        ParticleSystemEmissionData& data = system.GetEmissionModule().m_EmissionData;
        data.rate.scalar = rate;
        // The rate is evaluated from built curves, so they have to be rebuilt after the scalar
        // changes.
        data.rate.BuildCurves();
        // Burst slot 0 is filled in either way, and this count decides whether it is in use. The
        // minimum and maximum are the same number, so a burst has a fixed size. Both are stored in
        // 16 bits, so burstCount must not exceed 65535.
        data.m_BurstCount = burstCount > 0 ? 1 : 0;
        data.time[0] = 0.0f;
        data.cnt[0] = (uint16_t)burstCount;
        data.cntmax[0] = (uint16_t)burstCount;
    }

    static SubEmitterEmitCommand Command(int count, const Vector3f& velocity, float time)
    {
        // Zeroing the whole command leaves remainingTime and subEmitterIndex at 0: no time to
        // catch up, and the first target of its type. Tests that need a waiting command set
        // remainingTime afterwards.
        SubEmitterEmitCommand command = {};
        command.velocity = velocity;
        command.subEmitterType = kParticleSystemSubTypeDeath;
        command.emitCount = count;
        command.deltaTime = 0.0001f;
        command.time = time;
        return command;
    }
};
}

// Starts eight particles of which the first six are continuous. A continuous particle k gets the
// age (accumulator + k × spacing) × step, and the two burst particles after them get age 0.
TEST_F(ParticleSystemEmissionTest, ContinuousParticlesAreSpreadOverTheStepAndBurstsAreNot)
{
    ParticleSystem& system = QuietSystem();
    ParticleSystemParticles& ps = system.GetParticles();
    ParticleSystemEmissionState emission;
    // With a step of 0.05 the first age is 0.25 × 0.2 × 0.05 = 0.0025, and each further particle
    // is 0.2 × 0.05 = 0.01 older.
    emission.m_ParticleSpacing = 0.2f;
    emission.m_ToEmitAccumulator = 0.25f;
    const size_t first = system.AddNewParticles(ps, 8);
    ASSERT_EQ(0u, first);
    const Vector3f emitterVelocity(1.0f, 0.0f, 0.0f);
    ParticleSystem::StartModules(system, system.GetReadOnlyState(), system.GetState(), emission, emitterVelocity,
                                 Matrix4x4f::identity, ps, first, 0.05f, 0.0f, 6, 0.0f);
    ASSERT_EQ(8u, ps.array_size());
    // The sixth age would be 0.0025 + 5 × 0.01 = 0.0525, which is longer than the step, so it is
    // held at 0.05. The last two entries are the bursts.
    const float ages[] = { 0.0025f, 0.0125f, 0.0225f, 0.0325f, 0.0425f, 0.05f, 0.0f, 0.0f };
    for (int k = 0; k < 8; ++k)
    {
        // Start lifetime 1: the age percentage is the age × 100.
        EXPECT_NEAR(ages[k], ps.agePercent[k] / 100.0f, 1e-6f) << k;
        // Moved back by the emitter's travel, forward along its own velocity (z).
        EXPECT_NEAR(-ages[k], ps.position[k].x, 1e-6f) << k;
        EXPECT_NEAR(ages[k], ps.position[k].z, 1e-6f) << k;
    }
}

// Feeds EmissionModule::Emit rates and carried amounts that are not ordinary numbers. The
// conversion from float to integer has to be bounded beforehand, because converting NaN or a value
// that does not fit is undefined in C++.
TEST_F(ParticleSystemEmissionTest, ADamagedRateEmitsNothingForNaNAndAtMostAnIntsWorth)
{
    ParticleSystem& system = QuietSystem();
    ParticleSystemEmissionData& data = system.GetEmissionModule().m_EmissionData;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float rate;
        float accumulator;
        unsigned long expected;
    } const cases[] = {
        {std::nanf(""), 0.0f, 0},
        {1.0f, std::nanf(""), 0},
        {inf, 0.0f, 2147483520ul},
        {1e30f, 0.0f, 2147483520ul},
        {4.0f, 0.5f, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        SetEmission(system, c.rate, 0);
        ParticleSystemEmissionState state;
        state.m_ToEmitAccumulator = c.accumulator;
        // Both outputs start at 99, so a call that returned early without writing them would fail
        // even in the cases that expect 0.
        unsigned long toEmit = 99, continuous = 99;
        Rand random(1);
        EmissionModule::Emit(state, toEmit, continuous, random, data, Vector3f(0, 0, 0), 0.0f, 1.0f, 1.0f, 5.0f);
        EXPECT_EQ(c.expected, continuous);
        EXPECT_EQ(c.expected, toEmit);
        // The carried amount goes into the next step, so a NaN or infinity left here would spoil
        // later steps too. In the last case 4 × 1 + 0.5 = 4.5 gives 4 particles and a finite
        // remainder.
        EXPECT_TRUE(std::isfinite(state.m_ToEmitAccumulator));
    }
}

// The ages are spread as in the first test: 0.0025, 0.0125 and so on up to 0.0425, then 0.05.
// Against a lifetime of 0.045 only the sixth is too old, so five of the six remain and the oldest
// of them is at about 94 percent.
TEST_F(ParticleSystemEmissionTest, AContinuousParticleOlderThanItsLifetimeDiesAtStart)
{
    ParticleSystem& system = QuietSystem();
    system.SetStartLifeTime(0.045f);
    ParticleSystemParticles& ps = system.GetParticles();
    ParticleSystemEmissionState emission;
    emission.m_ParticleSpacing = 0.2f;
    emission.m_ToEmitAccumulator = 0.25f;
    const size_t first = system.AddNewParticles(ps, 6);
    ParticleSystem::StartModules(system, system.GetReadOnlyState(), system.GetState(), emission, Vector3f::zero,
                                 Matrix4x4f::identity, ps, first, 0.05f, 0.0f, 6, 0.0f);
    EXPECT_EQ(5u, ps.array_size());
    for (size_t i = 0; i < ps.array_size(); ++i)
        EXPECT_LE(ps.agePercent[i], 100.0f);
}

TEST_F(ParticleSystemEmissionTest, StartSpeedAndInheritedVelocityUseTheParticlesRandomFactor)
{
    // Pins the factor for seed 77 by itself. Scaled by the 0 to 10 range below it gives the start
    // speed 9.122902, so a failure here points at the generator and not at StartVelocity.
    EXPECT_NEAR(0.9122902f, ParticleRandomFactor(77, 0x96AA4DE3u), 1e-6f);

    ParticleSystem& system = QuietSystem();
    MinMaxCurve& speed = system.GetInitialModule().startSpeed;
    speed.minMaxState = kMMCTwoConstants; // between 0 and 10
    speed.scalar = 10.0f;
    speed.BuildCurves();
    ParticleSystemParticles& ps = system.GetParticles();
    ps.array_resize(1);
    ps.randomSeed[0] = 77;
    // The velocity passed in serves as the start direction. Its length is 1, so after the call its
    // z component equals the start speed.
    ps.velocity[0] = Vector3f(0.0f, 0.0f, 1.0f);
    ParticleSystem::StartVelocity(system, system.GetReadOnlyState(), ps, 0, Vector3f(2.0f, 0.0f, 0.0f), 0.0f, true);
    EXPECT_NEAR(9.122902f, ps.velocity[0].z, 1e-4f);
    EXPECT_EQ(0.0f, ps.velocity[0].x); // local simulation never inherits at start

    // World simulation with constant inheritance adds the emitter velocity × k.
    system.GetReadOnlyState().moveWithTransform = false;
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.enabled = true;
    inherit.m_Curve.scalar = 0.5f;
    inherit.m_Curve.BuildCurves();
    // The velocity is set back to the plain direction first. With the last argument false no start
    // speed is applied: z stays 1, and x becomes 2 × 0.5 = 1 from the emitter.
    ps.velocity[0] = Vector3f(0.0f, 0.0f, 1.0f);
    ParticleSystem::StartVelocity(system, system.GetReadOnlyState(), ps, 0, Vector3f(2.0f, 0.0f, 0.0f), 0.0f, false);
    EXPECT_FLOAT_EQ(1.0f, ps.velocity[0].x);
    EXPECT_FLOAT_EQ(1.0f, ps.velocity[0].z);
    // Current-velocity mode is the module's own work.
    inherit.m_Mode = 1;
    // The velocity is deliberately not reset before this call. Another share of the emitter's
    // velocity would bring x from 1 to 2, so an unchanged 1 shows that nothing was added.
    ParticleSystem::StartVelocity(system, system.GetReadOnlyState(), ps, 0, Vector3f(2.0f, 0.0f, 0.0f), 0.0f, false);
    EXPECT_FLOAT_EQ(1.0f, ps.velocity[0].x);
}

// Covers the gate in front of the module: the same rate and burst give nothing while enabled is
// false. Once it is true, 100 per second over 0.05 s gives 5 continuous particles and the burst at
// time 0 adds 3, which makes 8.
TEST_F(ParticleSystemEmissionTest, ModuleEmissionNeedsTheEnabledModule)
{
    ParticleSystem& system = QuietSystem();
    SetEmission(system, 100.0f, 3);
    ParticleSystemEmissionState emission;
    size_t continuous = 7;
    EXPECT_EQ(0u, ParticleSystem::EmitFromModules(system, system.GetReadOnlyState(), emission, continuous,
                                                  Vector3f::zero, 0.0f, 0.05f, 0.05f));
    system.GetEmissionModule().enabled = true;
    EXPECT_EQ(8u, ParticleSystem::EmitFromModules(system, system.GetReadOnlyState(), emission, continuous,
                                                  Vector3f::zero, 0.0f, 0.05f, 0.05f));
    // The continuous count is reported apart from the total because only those particles are
    // spread over the step when they start.
    EXPECT_EQ(5u, continuous);
    EXPECT_FALSE(system.GetIsDistanceEmitter());
    system.GetEmissionModule().m_EmissionData.m_Type = 1;
    EXPECT_TRUE(system.GetIsDistanceEmitter());
}

// AddNewParticles returns the index of the first new particle and cuts the request to the room
// left. From 497 of 500, a request for 8 adds 3 and returns 497. When the store is full it returns
// the size itself, so a loop from the returned index to the size does nothing.
TEST_F(ParticleSystemEmissionTest, AFullStoreStartsOnlyWhatFits)
{
    ParticleSystem& system = QuietSystem();
    system.SetMaxNumParticles(500);
    ParticleSystemParticles& ps = system.GetParticles();
    ps.array_resize(497);
    EXPECT_EQ(497u, system.AddNewParticles(ps, 8));
    EXPECT_EQ(500u, ps.array_size());
    EXPECT_EQ(500u, system.AddNewParticles(ps, 8));
    EXPECT_EQ(500u, ps.array_size());
}

TEST_F(ParticleSystemEmissionTest, ScriptEmissionOfCountsAndOfGivenParticles)
{
    ParticleSystem& system = QuietSystem();
    // A request without particles must not even start the system, so playing is checked along with
    // the count.
    for (int count : { 0, -5 })
    {
        system.Emit(count);
        EXPECT_FALSE(system.GetState().playing) << count;
        EXPECT_EQ(0u, system.GetParticleCount()) << count;
    }

    // The transform is moved after this copy is taken, so the comparison further down shows that a
    // script emission leaves the state's own matrix as it was, byte for byte.
    const Matrix4x4f before = system.GetState().localToWorld;
    system.GetGameObject().GetComponentTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    system.Emit(3);
    EXPECT_EQ(3u, system.GetParticleCount());
    EXPECT_TRUE(system.GetState().playing);
    // Emitting from a script makes the system play so that its particles live on, while
    // stopEmitting keeps the system from emitting by itself.
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_EQ(0, std::memcmp(&before, &system.GetState().localToWorld, sizeof(before)));

    ParticleSystem& other = QuietSystem("Other");
    ParticleSystemParticle particle = ParticleSystemParticle();
    particle.size = 2.0f;
    // The remaining lifetime, 4, is longer than the start lifetime, 2.5. It is cut to the start
    // lifetime, and so 2.5 is read back.
    particle.lifetime = 4.0f;
    particle.startLifetime = 2.5f;
    other.EmitParticleExternal(particle);
    ASSERT_EQ(1u, other.GetParticleCount());
    ParticleSystemParticle back;
    other.GetParticlesExternal(&back, 1);
    EXPECT_FLOAT_EQ(2.5f, back.lifetime);
    // A particle given from outside cannot be worked out again from the emission settings, so the
    // system gives up its procedural form. maxSize has to grow to the particle's size, 2, as well.
    EXPECT_TRUE(other.GetState().invalidateProcedural);
    EXPECT_EQ(2.0f, other.GetState().maxSize);
    // A particle whose remaining lifetime is negative is already dead and is not added, so the
    // count stays at 1.
    particle.lifetime = -1.0f;
    other.EmitParticleExternal(particle);
    EXPECT_EQ(1u, other.GetParticleCount());
}

TEST_F(ParticleSystemEmissionTest, EveryScriptEmissionStopsAtTheMaximumCount)
{
    // A full store silently drops the particles beyond the maximum, whichever
    // call brings them; a count of 2^31 - 1 makes no copies beyond the room left.
    ParticleSystem& system = QuietSystem();
    system.SetMaxNumParticles(200);
    ParticleSystemEmitParams params = {};
    params.particle.startLifetime = 3.0f;
    params.particle.lifetime = 3.0f;
    params.startLifetimeSet = true;
    // Fills the store in stages: 190 fit, then 10 of the next 50, and from there on nothing. The
    // three script entry points are each tried on the full store.
    system.EmitParticlesExternal(params, 190);
    ASSERT_EQ(190u, system.GetParticleCount());
    system.EmitParticlesExternal(params, 50);
    EXPECT_EQ(200u, system.GetParticleCount());
    system.EmitParticlesExternal(params, std::numeric_limits<int>::max());
    EXPECT_EQ(200u, system.GetParticleCount());
    system.EmitParticleExternal(params.particle);
    EXPECT_EQ(200u, system.GetParticleCount());
    system.Emit(std::numeric_limits<int>::max());
    EXPECT_EQ(200u, system.GetParticleCount());
    // The array itself is measured too, since a store that grew first and was trimmed afterwards
    // could still report the right count.
    EXPECT_EQ(200u, system.GetParticles().velocity.size());
}

TEST_F(ParticleSystemEmissionTest, NoMaximumCountKeepsMoreThanTheEnginesBoundAlive)
{
    // A stored or scripted maximum of 10^8 with a rate to match would ask for
    // gigabytes every frame: the engine keeps at most kMaxLiveParticles.
    ParticleSystem& system = QuietSystem();
    system.SetMaxNumParticles(100000000);
    // The getter hands back the stored value unchanged. The engine's bound is applied where
    // particles are counted or added, through LimitParticleCount and AddNewParticles, and smaller
    // numbers such as 5000 pass through as they are.
    EXPECT_EQ(100000000, system.GetMaxNumParticles());
    EXPECT_EQ((unsigned long)ParticleSystem::kMaxLiveParticles, system.LimitParticleCount(100000000));
    EXPECT_EQ(5000u, system.LimitParticleCount(5000));
    ParticleSystemParticles& ps = system.GetParticles();
    // Growing the store to this size can fail, hence the check of the result. Leaving room for
    // three makes the next request of 100 stop exactly at the bound.
    ASSERT_TRUE(ps.array_resize((size_t)ParticleSystem::kMaxLiveParticles - 3));
    EXPECT_EQ((size_t)ParticleSystem::kMaxLiveParticles - 3, system.AddNewParticles(ps, 100));
    EXPECT_EQ((size_t)ParticleSystem::kMaxLiveParticles, ps.array_size());
    EXPECT_EQ((size_t)ParticleSystem::kMaxLiveParticles, system.AddNewParticles(ps, 100));
}

TEST_F(ParticleSystemEmissionTest, EmittingCopiesFillsWhatWasNotGivenAndDropsDeadCopies)
{
    ParticleSystem& system = QuietSystem();
    // The flags tell which fields the caller supplied, and the rest come from the system's start
    // settings. The remaining lifetime stays 0 here and is still read back as 3, because it
    // follows from the supplied start lifetime.
    ParticleSystemEmitParams params = {};
    params.particle.position = Vector3f(1.0f, 2.0f, 3.0f);
    params.particle.velocity = Vector3f(0.0f, 1.0f, 0.0f);
    params.particle.startLifetime = 3.0f;
    params.positionSet = true;
    params.velocitySet = true;
    params.startLifetimeSet = true;
    system.EmitParticlesExternal(params, 0);
    system.EmitParticlesExternal(params, -4);
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_FALSE(system.GetState().playing);

    // More copies than the stack holds.
    system.EmitParticlesExternal(params, 40);
    ASSERT_EQ(40u, system.GetParticleCount());
    // The last copy, index 39, is the one examined, so copies made after the first batch are
    // covered as well.
    std::vector<ParticleSystemParticle> back(40);
    system.GetParticlesExternal(back.data(), 40);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), back[39].position);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), back[39].velocity); // supplied: no start speed
    EXPECT_FLOAT_EQ(3.0f, back[39].lifetime);
    EXPECT_FLOAT_EQ(1.0f, back[39].size); // from the start size

    // A supplied start lifetime of 0 would never die: such copies are not added.
    params.particle.startLifetime = 0.0f;
    system.EmitParticlesExternal(params, 2);
    EXPECT_EQ(40u, system.GetParticleCount());
}

// Uses the start speed as a clock. Time 7.5 on a target 3 s long wraps to 1.5, which is 0.5 of the
// length, and the curve then gives 3 × 0.5 = 1.5.
TEST_F(ParticleSystemEmissionTest, CommandsWrapTheTimeOfLoopingTargetsAndFaceTheirVelocity)
{
    ParticleSystem& target = QuietSystem();
    target.GetReadOnlyState().lengthInSec = 3.0f;
    // Start speed = 3 × normalized time: it shows the emission time.
    MinMaxCurve& speed = target.GetInitialModule().startSpeed;
    SetPolynomialCurveToLinear(speed.animationCurves.max, speed.optimizedCurves.max);
    speed.minMaxState = kMMCCurve;
    speed.scalar = 3.0f;
    speed.BuildCurves();

    ParticleSystem::Emit(target, Command(2, Vector3f::zero, 7.5f), kParticleSystemEMDirect);
    ParticleSystemParticles& ps = target.GetParticles();
    ASSERT_EQ(2u, ps.array_size());
    // No direction: the identity rotation, so the particles head along z.
    EXPECT_NEAR(0.0f, ps.velocity[0].x, 1e-6f);
    EXPECT_NEAR(1.5f, ps.velocity[0].z, 1e-5f);
    EXPECT_TRUE(target.GetState().playing);

    // A command along x turns the start direction to x.
    ParticleSystem::Emit(target, Command(1, Vector3f(4.0f, 0.0f, 0.0f), 1.5f), kParticleSystemEMStaging);
    ParticleSystemParticles& staging = target.GetStagingParticles();
    ASSERT_EQ(1u, staging.array_size());
    EXPECT_NEAR(1.5f, staging.velocity[0].x, 1e-5f);
    EXPECT_NEAR(0.0f, staging.velocity[0].z, 1e-5f);

    // Counts of 0 and below are ignored, which the unchanged size of 2 confirms.
    ParticleSystem::Emit(target, Command(0, Vector3f::zero, 1.0f), kParticleSystemEMDirect);
    ParticleSystem::Emit(target, Command(-3, Vector3f::zero, 1.0f), kParticleSystemEMDirect);
    EXPECT_EQ(2u, ps.array_size());
}

// A command that waited is caught up in whole frame deltas: 0.25 s at 0.1 s per frame is two
// steps, and the 0.05 s left over is dropped. The particle is then 0.2 s old, which is 20 percent
// of its 1 s lifetime, and has moved 0.2 along z at speed 1.
TEST_F(ParticleSystemEmissionTest, AWaitingCommandCatchesUpInFrameSteps)
{
    ParticleSystem& target = QuietSystem();
    SetDelta(0.1f);
    SubEmitterEmitCommand command = Command(1, Vector3f::zero, 0.5f);
    command.remainingTime = 0.25f; // two whole frames
    ParticleSystem::Emit(target, command, kParticleSystemEMDirect);
    ASSERT_EQ(1u, target.GetParticleCount());
    EXPECT_NEAR(20.0f, target.GetParticles().agePercent[0], 1e-4f);
    EXPECT_NEAR(0.2f, target.GetParticles().position[0].z, 1e-5f);

    // Without a usable frame delta nothing is caught up.
    SetDelta(0.0f);
    ParticleSystem::Emit(target, command, kParticleSystemEMStaging);
    ASSERT_EQ(1u, target.GetStagingParticles().array_size());
    EXPECT_EQ(0.0f, target.GetStagingParticles().agePercent[0]);
}

TEST_F(ParticleSystemEmissionTest, ScriptEmissionUsesTheTransformOfTheMomentInWorldSpace)
{
    ParticleSystem& system = QuietSystem();
    system.SetSimulationSpace(kSimWorld);
    system.GetGameObject().GetComponentTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // The state still holds the matrix from before the move. The particles must nevertheless
    // appear at x = 5, so the emission reads the current transform, and the stored matrix has to
    // be the same afterwards.
    const Matrix4x4f before = system.GetState().localToWorld;
    system.Emit(2);
    ASSERT_EQ(2u, system.GetParticleCount());
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), system.GetParticles().position[1]);
    EXPECT_EQ(0, std::memcmp(&before, &system.GetState().localToWorld, sizeof(before)));
}

// Runs a system twice from a restart and compares seeds and positions. A fixed seed of 9 must give
// identical runs, while seed 0 stands for no fixed seed and must give different ones.
TEST_F(ParticleSystemEmissionTest, SimulationFromARestartRepeatsForAFixedSeed)
{
    auto run = [&](uint32_t seed) {
        ParticleSystem& system = NewSystem();
        system.GetReadOnlyState().randomSeed = seed;
        system.SetEmissionRate(40.0f);
        system.GetState().supportsProcedural = false; // step by step
        // A random start speed lets the positions depend on each particle's seed as well as on its
        // age.
        system.GetInitialModule().startSpeed.minMaxState = kMMCTwoConstants;
        system.GetInitialModule().startSpeed.scalar = 5.0f;
        system.GetInitialModule().startSpeed.BuildCurves();
        std::vector<std::vector<float> > runs;
        for (int i = 0; i < 2; ++i)
        {
            system.Simulate(1.0f, true);
            std::vector<float> values;
            const ParticleSystemParticles& ps = system.GetParticles();
            for (size_t p = 0; p < ps.array_size(); ++p)
            {
                values.push_back((float)ps.randomSeed[p]);
                values.push_back(ps.position[p].x);
                values.push_back(ps.position[p].z);
            }
            runs.push_back(values);
        }
        return runs;
    };
    std::vector<std::vector<float> > seeded = run(9);
    // Two empty runs would also compare equal, so the comparison counts only if particles were
    // born.
    ASSERT_FALSE(seeded[0].empty());
    EXPECT_EQ(seeded[0], seeded[1]);
    std::vector<std::vector<float> > unseeded = run(0);
    ASSERT_FALSE(unseeded[0].empty());
    EXPECT_NE(unseeded[0], unseeded[1]);
}

// Procedural emission stores a record of each emission in emitReplay instead of starting
// particles. The sum of the recorded particle counts is held to the maximum: 6 of 10 leaves 4 for
// the next request of 9, and the third request adds no record at all.
TEST_F(ParticleSystemEmissionTest, ProceduralEmissionRecordsWithinTheLimit)
{
    ParticleSystem& system = QuietSystem();
    system.SetMaxNumParticles(10);
    ParticleSystemState& state = system.GetState();
    state.emissionState.m_ParticleSpacing = 0.25f;
    state.emissionState.m_ToEmitAccumulator = 0.5f;
    ParticleSystem::StartParticlesProcedural(system, system.GetParticles(), 0.0f, 1.0f, 0.02f, 4, 6, 0.0f);
    ASSERT_EQ(1u, state.emitReplay.size());
    const ParticleSystemEmitReplay& replay = state.emitReplay[0];
    EXPECT_EQ(1.0f, replay.t);
    EXPECT_EQ(0.0f, replay.aliveTime);
    EXPECT_EQ(0.5f, replay.carry);
    // The gap between continuous particles is spacing × step, 0.25 × 0.02 = 0.005 s.
    EXPECT_FLOAT_EQ(0.005f, replay.emitGap);
    EXPECT_EQ(6, replay.particleCount);
    EXPECT_EQ(4u, replay.continuousCount);
    ParticleSystem::StartParticlesProcedural(system, system.GetParticles(), 0.0f, 1.1f, 0.02f, 9, 9, 0.0f);
    ASSERT_EQ(2u, state.emitReplay.size());
    EXPECT_EQ(4, state.emitReplay[1].particleCount);
    ParticleSystem::StartParticlesProcedural(system, system.GetParticles(), 0.0f, 1.2f, 0.02f, 1, 1, 0.0f);
    EXPECT_EQ(2u, state.emitReplay.size());

    dynamic_array<float, 4> accumulator;
    // The old value 3 must be cleared along with the new entries; growing the array alone would
    // keep it.
    accumulator.push_back(3.0f);
    InitializeEmitAccumulator(accumulator, 5);
    ASSERT_EQ(5u, accumulator.size());
    for (float value : accumulator)
        EXPECT_EQ(0.0f, value);
}

// Sub-emitters

TEST_F(ParticleSystemEmissionTest, DeathsEmitTheTargetsBurstsButNotItsRate)
{
    // perDeath is what a single death adds to the target. A death is a moment without duration, so
    // a burst of 4 gives 4 while a rate of 50 per second gives 0.
    struct Case
    {
        float rate;
        int burst;
        size_t perDeath;
    };
    for (const Case& c : { Case{ 0.0f, 4, 4 }, Case{ 50.0f, 0, 0 } })
    {
        ParticleSystem& source = QuietSystem("Source");
        ParticleSystem& target = QuietSystem("Target");
        SetEmission(target, c.rate, c.burst);
        target.GetEmissionModule().enabled = true;
        source.GetSubModule().enabled = true;
        source.GetSubModule().subEmitterDeath = &target;
        SetParticles(source, 3, 1.0f);
        ParticleSystemState& state = source.GetState();
        // Without the command buffer an event is carried out inside KillParticle, and its
        // particles wait in the target's staging store. The main store of the target therefore
        // stays empty throughout.
        state.useSubEmitterCommandBuffer = false;
        ASSERT_EQ(1, ParticleSystem::SetupSubEmitters(source, state));
        EXPECT_TRUE(target.GetState().isSubEmitter);
        EXPECT_TRUE(target.GetState().stopEmitting);
        // Events draw from the record's generator, never from the target's own.
        const uint32_t targetRandom = target.GetEmissionModule().GetRandom().w;

        size_t count = 3;
        // KillParticle lowers count through its reference. Index 0 is valid for both calls because
        // count goes from 3 to 2 and then to 1.
        ParticleSystem::KillParticle(source.GetReadOnlyState(), state, source.GetParticles(), 0, count);
        ParticleSystem::KillParticle(source.GetReadOnlyState(), state, source.GetParticles(), 0, count);
        EXPECT_EQ(1u, count);
        EXPECT_EQ(2 * c.perDeath, target.GetStagingParticles().array_size()) << c.rate;
        EXPECT_EQ(0u, target.GetParticleCount());
        EXPECT_EQ(targetRandom, target.GetEmissionModule().GetRandom().w);
        state.ClearSubEmitterCommandBuffer();
    }
}

TEST_F(ParticleSystemEmissionTest, BirthsEmitOverTheParticlesAgeAfterTheTargetsDelay)
{
    // The target emits while the parent's age lies between the delay and, if it does not loop, the
    // delay plus its length. With delay 1 and length 2 that is 1 to 3 s, so an age of 2.5 emits
    // and 3.5 does not.
    struct Case
    {
        float delay;
        bool looping;
        float age;
        size_t expected;
    };
    // Rate 10 per second over a step of 0.25 s: 2.5, so 2 and a half carried, while the window is open.
    const Case cases[] = { { 0.0f, true, 0.5f, 2 }, { 1.0f, true, 0.5f, 0 }, { 1.0f, false, 3.5f, 0 },
                           { 1.0f, false, 2.5f, 2 } };
    for (const Case& c : cases)
    {
        ParticleSystem& source = QuietSystem("Source");
        ParticleSystem& target = QuietSystem("Target");
        SetEmission(target, 10.0f, 0);
        target.GetEmissionModule().enabled = true;
        target.GetReadOnlyState().lengthInSec = 2.0f;
        target.GetReadOnlyState().looping = c.looping;
        target.SetStartDelay(c.delay);
        source.GetSubModule().enabled = true;
        source.GetSubModule().subEmitterBirth1 = &target;
        SetParticles(source, 1, 5.0f);
        ParticleSystemParticles& ps = source.GetParticles();
        // An inverse lifetime of 1 makes the age percentage equal the age in seconds × 100. An age
        // of 3.5 s is thus stored as 350, past the end of the lifetime, just to reach the time
        // after the window.
        ps.invStartLifetime[0] = 1.0f;
        ps.agePercent[0] = c.age * 100.0f;
        ParticleSystemState& state = source.GetState();
        state.useSubEmitterCommandBuffer = false;
        ParticleSystem::SetupSubEmitters(source, state);
        source.GetSubModule().Update(source.GetReadOnlyState(), state, ps, 0, 1, 0.25f);
        EXPECT_EQ(c.expected, target.GetStagingParticles().array_size()) << c.delay << " " << c.age;
        // The carried half particle is kept per parent particle. Outside the window it must stay
        // at 0, or emission would pile up during the delay.
        EXPECT_NEAR(c.expected > 0 ? 0.5f : 0.0f, ps.emitAccumulator[0][0], 1e-4f);
        state.ClearSubEmitterCommandBuffer();
    }
}

TEST_F(ParticleSystemEmissionTest, ReferencesArePackedPerType)
{
    ParticleSystem& source = QuietSystem("Source");
    ParticleSystem& target = QuietSystem("Target");
    ParticleSystem& birth = QuietSystem("Birth");
    birth.GetReadOnlyState().randomSeed = 7;
    birth.GetReadOnlyState().lengthInSec = 2.0f;
    birth.GetReadOnlyState().looping = false;
    birth.SetStartLifeTime(3.5f);
    SubModule& sub = source.GetSubModule();
    // Only the second collision slot is filled. Packing closes the gap, so the target is found at
    // index 0 of the result and not at index 1.
    sub.subEmitterCollision1 = &target;
    sub.subEmitterBirth1 = &birth;
    sub.subEmitterDeath = &target;

    ParticleSystem* packed[2] = { nullptr, nullptr };
    EXPECT_EQ(1, sub.GetSubEmitterPtrsCollision(packed));
    EXPECT_EQ(&target, packed[0]);
    // This array is not initialised, so the null check on its fourth entry requires
    // GetSubEmitterPtrs to clear the slots it does not use. The order is birth, collision, death.
    ParticleSystem* all[6];
    EXPECT_EQ(3, sub.GetSubEmitterPtrs(all));
    EXPECT_EQ(&birth, all[0]);
    EXPECT_EQ(&target, all[1]);
    EXPECT_EQ(&target, all[2]);
    EXPECT_EQ(nullptr, all[3]);
    EXPECT_EQ(1, sub.GetSubEmitterTypeCount(kParticleSystemSubTypeDeath));
    EXPECT_EQ(0, sub.GetSubEmitterTypeCount((ParticleSystemSubType)3));

    ParticleSystemState& state = source.GetState();
    ASSERT_EQ(3, ParticleSystem::SetupSubEmitters(source, state));
    ASSERT_EQ(1, state.subEmittersCollision.count);
    EXPECT_EQ(&target, state.subEmittersCollision.data[0].emitter);
    // The start lifetime is copied into the birth record but stays 0 in the collision record.
    // Birth targets emit over time and need their timing at hand.
    EXPECT_EQ(0.0f, state.subEmittersCollision.data[0].targetStartLifetime);
    ASSERT_EQ(1, state.subEmittersBirth.count);
    const ParticleSystemSubEmitterData& record = state.subEmittersBirth.data[0];
    EXPECT_EQ(3.5f, record.targetStartLifetime);
    EXPECT_EQ(2.0f, record.targetDuration);
    EXPECT_EQ(0.0f, record.targetStartDelay);
    state.ClearSubEmitterCommandBuffer();
    EXPECT_EQ(nullptr, state.subEmittersBirth.data);
    EXPECT_EQ(0, state.subEmittersDeath.count);

    // A target destroyed while its records live is not touched when they go.
    target.GetShapeModule().enabled = true;
    ASSERT_EQ(3, ParticleSystem::SetupSubEmitters(source, state));
    EXPECT_TRUE(state.subEmittersDeath.data[0].acquiredMeshData);
    DestroySystemObject(target);
    state.ClearSubEmitterCommandBuffer();
    EXPECT_EQ(0, state.subEmittersCollision.count);
}

// Commands hold a type and an index, not a pointer. The target is looked up when the buffer is
// played back, so changing the module between recording and playback sends the particles to the
// new system.
TEST_F(ParticleSystemEmissionTest, ReplayResolvesTheTargetsAgain)
{
    ParticleSystem& source = QuietSystem("Source");
    ParticleSystem& first = QuietSystem("First");
    ParticleSystem& second = QuietSystem("Second");
    for (ParticleSystem* target : { &first, &second })
    {
        SetEmission(*target, 0.0f, 2);
        target->GetEmissionModule().enabled = true;
    }
    source.GetSubModule().enabled = true;
    source.GetSubModule().subEmitterDeath = &first;
    SetParticles(source, 4, 1.0f);
    ParticleSystemState& state = source.GetState();
    state.useSubEmitterCommandBuffer = true;
    ParticleSystem::SetupSubEmitters(source, state);
    SubEmitterEmitCommand buffer[8];
    state.subEmitterCommandBuffer = buffer;
    state.subEmitterCommandCapacity = 8;
    size_t count = 4;
    // Each death records one command carrying the target's burst of 2, and nothing is emitted yet.
    // Two of the three commands are then spoilt, so playback must give 2 particles and not 6.
    for (int i = 0; i < 3; ++i)
        ParticleSystem::KillParticle(source.GetReadOnlyState(), state, source.GetParticles(), 0, count);
    ASSERT_EQ(3, state.subEmitterCommandCount);
    EXPECT_EQ(2, buffer[0].emitCount);
    EXPECT_EQ(0.0f, buffer[0].remainingTime);
    EXPECT_EQ(0u, first.GetStagingParticles().array_size());
    // A command of an unknown type and one whose index has no target are skipped.
    buffer[1].subEmitterType = 7;
    buffer[2].subEmitterIndex = 1;

    source.GetSubModule().subEmitterDeath = &second;
    ParticleSystem::PlaybackSubEmitterCommandBuffer(source, state, false);
    EXPECT_EQ(0, state.subEmitterCommandCount);
    EXPECT_EQ(0u, first.GetParticleCount());
    EXPECT_EQ(2u, second.GetParticleCount());

    // A command whose target is gone is dropped.
    ParticleSystem::KillParticle(source.GetReadOnlyState(), state, source.GetParticles(), 0, count);
    source.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>();
    ParticleSystem::PlaybackSubEmitterCommandBuffer(source, state, false);
    EXPECT_EQ(2u, second.GetParticleCount());
    // The buffer is a local array, so the state must let go of it before the test returns.
    state.subEmitterCommandBuffer = nullptr;
    state.subEmitterCommandCapacity = 0;
    state.ClearSubEmitterCommandBuffer();
}

TEST_F(ParticleSystemEmissionTest, AFrameReplaysAtMostTheBuffersCapacity)
{
    ParticleSystem& source = QuietSystem("Source");
    ParticleSystem& target = QuietSystem("Target");
    SetEmission(target, 0.0f, 1);
    target.GetEmissionModule().enabled = true;
    // Both maximums are well above 1024, so the figure found at the end can come only from the
    // command buffer and not from a full store.
    target.SetMaxNumParticles(5000);
    source.SetMaxNumParticles(5000);
    source.GetSubModule().enabled = true;
    source.GetSubModule().subEmitterDeath = &target;
    source.Play();
    SetParticles(source, 2000, 0.01f);
    // The 2000 particles live 0.01 s and all die in this 0.02 s frame. Each asks for one particle,
    // but events beyond the 1024 the buffer holds are lost.
    Frame(0.02f);
    EXPECT_EQ(0u, source.GetParticleCount());
    EXPECT_EQ(1024u, target.GetParticleCount());
    EXPECT_EQ(nullptr, source.GetState().subEmitterCommandBuffer);
}

TEST_F(ParticleSystemEmissionTest, SimulationCarriesEventsOutAtOnce)
{
    ParticleSystem& source = QuietSystem("Source");
    ParticleSystem& target = QuietSystem("Target");
    SetEmission(target, 0.0f, 3);
    target.GetEmissionModule().enabled = true;
    source.GetSubModule().enabled = true;
    source.GetSubModule().subEmitterDeath = &target;
    SetParticles(source, 2, 0.01f);
    source.Simulate(0.02f, false);
    EXPECT_EQ(0u, source.GetParticleCount());
    EXPECT_EQ(nullptr, source.GetState().subEmitterCommandBuffer);
    EXPECT_EQ(0, source.GetState().subEmitterCommandCount);
    // Two deaths with a burst of 3 each give 6, and they sit in staging. Unlike a frame, Simulate
    // keeps no command buffer.
    EXPECT_EQ(6u, target.GetStagingParticles().array_size());
}

// Checks the estimate of how many sub-emitter commands a step may need, and the longest time that
// particles of a system and its sub-emitters can last.
TEST_F(ParticleSystemEmissionTest, SubEmitterEstimates)
{
    ParticleSystem& source = QuietSystem("Source");
    source.GetEmissionModule().enabled = true;
    SetEmission(source, 100.0f, 0);
    SetParticles(source, 10, 5.0f);
    ParticleSystemState& state = source.GetState();
    state.emissionState.m_ToEmitAccumulator = 0.75f;
    // One step of 0.02 s at 100 per second: 2 more; count 12, total 12.
    EXPECT_EQ(12u + 12u + 5u, ParticleSystem::CalculateMaximumSubEmitterEmitCount(source, state, 0.02f, false));
    // The estimate runs the emission on a copy. If it used up the carried 0.75, the real step
    // afterwards would emit a different number.
    EXPECT_EQ(0.75f, state.emissionState.m_ToEmitAccumulator);
    source.SetPlaybackSpeed(0.0f);
    EXPECT_EQ(0u, ParticleSystem::CalculateMaximumSubEmitterEmitCount(source, state, 0.02f, false));
    // A huge step ends.
    source.SetPlaybackSpeed(1.0f);
    source.GetEmissionModule().enabled = false;
    // A step of a million seconds must not be walked through in small pieces without end. Only the
    // return and a positive result are checked.
    EXPECT_GT(ParticleSystem::CalculateMaximumSubEmitterEmitCount(source, state, 1.0e6f, false), 0u);

    ParticleSystem& birth = QuietSystem("Birth");
    MinMaxCurve& lifetime = birth.GetInitialModule().startLifetime;
    lifetime.minMaxState = kMMCTwoConstants; // 1 to 4
    lifetime.scalar = 4.0f;
    SetPolynomialCurveToValue(lifetime.animationCurves.min, lifetime.optimizedCurves.min, 0.25f);
    lifetime.BuildCurves();
    source.GetSubModule().subEmitterBirth = &birth;
    source.GetSubModule().subEmitterDeath = &source; // itself: skipped
    // The given 2 s plus the longest birth lifetime, 4 s, makes 6. The upper end of the random
    // range is what counts, not the lower end of 0.25 × 4 = 1.
    EXPECT_FLOAT_EQ(6.0f, source.CalculateSubEmitterMaximumLifeTime(2.0f, 0));

    // Two systems naming each other end.
    birth.GetSubModule().subEmitterDeath = &source;
    EXPECT_FLOAT_EQ(6.0f, source.CalculateSubEmitterMaximumLifeTime(2.0f, 0));
}
