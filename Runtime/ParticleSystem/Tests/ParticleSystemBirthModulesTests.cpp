// The modules that give particles their birth: the main module's start values
// and gravity, the emission counts, the emission shapes, mesh emission and the
// colour modules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
/// A generator advanced by steps draws from seed.
Rand AdvancedRand(uint32_t seed, int steps)
{
    // The advanced generator is returned whole, so a test can compare its state with a module's
    // generator and count the module's draws exactly. One draw more or less in a module would
    // shift the random values that follow it.
    Rand r(seed);
    for (int i = 0; i < steps; ++i)
        r.Get();
    return r;
}

// Compares the four state words rather than a drawn value, so neither generator advances. Two
// generators started from one seed match here when they have made the same number of draws.
bool SameState(const Rand& a, const Rand& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

/// A store of count particles, each with velocity (0, 0, 1) as the main module leaves it.
void ResizeStore(ParticleSystemParticles& ps, size_t count)
{
    // The resize comes first because the loop writes by index. Seeds, ages, lifetimes and animated
    // velocity are not set here, so a test that depends on them fills them in itself. The colour
    // differs in each channel, which makes a tint applied to the wrong channel visible.
    ps.array_resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        ps.position[i] = Vector3f(0, 0, 0);
        ps.velocity[i] = Vector3f(0, 0, 1);
        ps.color[i] = ColorRGBA32(200, 150, 100, 255);
    }
}

struct BirthFixtureStates
{
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    // Shape offsets are multiplied by shapeScale, so one per axis leaves them at their set size.
    // The scaling test overwrites it with 2.
    BirthFixtureStates() { state.shapeScale = Vector3f(1, 1, 1); }
};

// ---------------------------------------------------------------- main module

TEST(InitialModuleTest, StartTakesFiveStepsPerParticleAndTheSignFollowsTheSetting)
{
    for (uint32_t seed : { 1u, 7u, 99u, 123456789u })
    {
        for (float flip : { 0.0f, 1.0f })
        {
            BirthFixtureStates s;
            InitialModule module;
            // A rotation of 1 lets the sign alone show whether a particle was flipped.
            module.startRotation.scalar = 1.0f;
            module.randomizeRotationDirection = flip;
            module.CheckConsistency();
            // Seeding comes after CheckConsistency and right before the start, so the draws
            // counted below begin from a known state.
            module.GetRandom().SetSeed(seed);
            ParticleSystemParticles ps;
            ResizeStore(ps, 40);
            // Starting at index 3 of 40 leaves 37 particles to fill. At five draws each, the
            // generator must end 185 steps past its seed.
            module.Start(s.ro, s.state, ps, Matrix4x4f::identity, 3, 0.0f);
            EXPECT_TRUE(SameState(module.GetRandom(), AdvancedRand(seed, 37 * 5))) << seed;
            for (size_t i = 3; i < ps.array_size(); ++i)
            {
                // The flip has a generator of its own, seeded from the particle's seed, so it
                // costs the module's generator nothing. When the low 23 bits of that draw are zero
                // the rotation turns negative even with the setting at 0. With the setting at 1 it
                // is negative for each particle.
                const bool flipDrawIsZero = (Rand(ps.randomSeed[i] + 4281053604u).Get() & 0x7FFFFF) == 0;
                const float expected = flip == 0.0f && !flipDrawIsZero ? 1.0f : -1.0f;
                EXPECT_EQ(ps.rotation[2][i], expected) << seed << " " << i;
                EXPECT_EQ(ps.velocity[i], Vector3f(0, 0, 1));
            }
        }
    }
}

// The matrix shrinks z to 0.000005, so the direction (0, 0, 1) becomes too short to normalize and
// the velocity must come out as zero instead of infinite or NaN. The lifetime of 0 has to be
// treated as 0.00001, whose inverse is the expected 100000.
TEST(InitialModuleTest, DegenerateMatrixAndLifetimeGiveZeroVelocityAndTheLargestInverse)
{
    BirthFixtureStates s;
    InitialModule module;
    module.startLifetime.scalar = 0.0f; // bypasses the clamp on purpose
    module.startLifetime.BuildCurves();
    Matrix4x4f flat = Matrix4x4f::identity;
    flat.Get(2, 2) = 0.000005f;
    // Column 3 holds the translation, so a particle at the origin lands at x = 2 although its
    // velocity is lost.
    flat.Get(0, 3) = 2.0f;
    ParticleSystemParticles ps;
    ResizeStore(ps, 4);
    module.Start(s.ro, s.state, ps, flat, 0, 0.0f);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ps.velocity[i], Vector3f(0, 0, 0));
        EXPECT_EQ(ps.invStartLifetime[i], 100000.0f);
        EXPECT_EQ(ps.position[i], Vector3f(2, 0, 0));
        // The store began with (200, 150, 100, 255), so white shows that the start colour replaces
        // the old colour and does not tint it.
        EXPECT_EQ(ps.color[i], ColorRGBA32(255, 255, 255, 255));
    }
}

TEST(InitialModuleTest, StartExternalWithEveryFlagSetOnlyCopiesTheStartLifetime)
{
    BirthFixtureStates s;
    InitialModule module;
    ParticleSystemParticles ps;
    ParticleSystemEmitParams params;
    // Zeroing the whole struct also clears its padding, which the memcmp further down compares
    // together with the members.
    std::memset(static_cast<void*>(&params), 0, sizeof(params));
    params.particle.position = Vector3f(1, 2, 3);
    params.particle.velocity = Vector3f(4, 5, 6);
    params.particle.size = 0.25f;
    params.particle.color = ColorRGBA32(1, 2, 3, 4);
    params.particle.randomSeed = 77;
    params.particle.lifetime = 9.0f;
    params.particle.startLifetime = 3.0f;
    params.positionSet = params.velocitySet = params.axisOfRotationSet = params.rotationSet = true;
    params.rotationalSpeedSet = params.startSizeSet = params.startColorSet = params.randomSeedSet = true;
    params.startLifetimeSet = true;
    ParticleSystemParticle records[3] = { params.particle, params.particle, params.particle };
    // With each attribute supplied there is nothing left to randomize, so the generator must stand
    // exactly where it stood before the call.
    const Rand before = module.GetRandom();
    module.StartExternal(s.ro, s.state, ps, Matrix4x4f::identity, params, records, 3);
    EXPECT_TRUE(SameState(before, module.GetRandom()));
    for (const ParticleSystemParticle& record : records)
    {
        ParticleSystemParticle expected = params.particle;
        // The lifetime of 9 gives way to the start lifetime of 3, so the particle begins with its
        // full life ahead of it. The rest of the record must stay the same byte for byte.
        expected.lifetime = 3.0f;
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof(expected)), 0);
    }
}

// With the flags zeroed, the module has to produce the attributes itself, and it walks the records
// once per attribute. The order decides which draw becomes which particle's seed, so swapping the
// loops would change a seeded effect even if the number of draws stayed the same.
TEST(InitialModuleTest, StartExternalDrawsAttributeByAttribute)
{
    for (bool rotation3D : { false, true })
    {
        BirthFixtureStates s;
        InitialModule module;
        module.startLifetime.scalar = 0.0f; // raised to the smallest lifetime
        module.startLifetime.BuildCurves();
        module.GetRandom().SetSeed(8);
        ParticleSystemParticles ps;
        if (rotation3D)
            ps.SetUses3DRotation();
        ParticleSystemEmitParams params;
        std::memset(static_cast<void*>(&params), 0, sizeof(params));
        ParticleSystemParticle records[2] = { params.particle, params.particle };
        Matrix4x4f matrix = Matrix4x4f::identity;
        // Scaling z by 3 tells a velocity that is transformed and kept, (0, 0, 3), apart from one
        // that is brought back to length 1.
        matrix.Get(2, 2) = 3.0f;
        module.StartExternal(s.ro, s.state, ps, matrix, params, records, 2);
        // Rotation (one or four draws), size, colour, seed and lifetime per record,
        // all records of one attribute before the next.
        Rand expected(8);
        // Skips ahead to the seed draws. Two records with one rotation draw, one for size and one
        // for colour make 6 steps; with 3D rotation at four draws they make 12.
        for (int i = 0; i < 2 * (rotation3D ? 4 : 1) + 2 * 2; ++i)
            expected.Get();
        EXPECT_EQ(records[0].randomSeed, expected.Get());
        EXPECT_EQ(records[1].randomSeed, expected.Get());
        // The two lifetime draws come last, which brings the total to 10 steps, or 16 with 3D
        // rotation.
        expected.Get(), expected.Get();
        EXPECT_TRUE(SameState(expected, module.GetRandom())) << rotation3D;
        EXPECT_EQ(records[0].velocity, Vector3f(0, 0, 3)); // not normalized
        EXPECT_EQ(records[1].startLifetime, 0.00001f);
        EXPECT_EQ(records[1].lifetime, 0.00001f);
        EXPECT_EQ(records[0].color, ColorRGBA32(255, 255, 255, 255));
    }
}

TEST(InitialModuleTest, ProceduralStartsSkipTheDeadButSpendTheirDraws)
{
    BirthFixtureStates s;
    InitialModule module;
    module.startLifetime.scalar = 2.0f;
    module.CheckConsistency();
    module.GetRandom().SetSeed(4);
    ParticleSystemParticles ps;
    ParticleSystemEmitReplay replay = {};
    replay.t = 0.0f;
    replay.aliveTime = 1.5f;
    replay.carry = 0.0f;
    replay.emitGap = 0.25f;
    replay.particleCount = 4;     // offsets 0, 0.25, 0.5 (dead) and a burst particle
    // Indices below this count are spaced by emitGap. Index 3 is past it, so it counts as a burst
    // particle and its age is 75 percent, like that of index 0.
    replay.continuousCount = 3;
    module.GenerateProcedural(s.ro, s.state, ps, replay);
    ASSERT_EQ(ps.array_size(), 3u);
    EXPECT_NEAR(ps.agePercent[0], 75.0f, 1e-4f);
    EXPECT_NEAR(ps.agePercent[1], 87.5f, 1e-4f);
    EXPECT_NEAR(ps.agePercent[2], 75.0f, 1e-4f); // the burst particle carries no offset
    EXPECT_EQ(ps.invStartLifetime[0], 0.5f);
    // Four draws for each of the four, and the seed of each of the three alive.
    EXPECT_TRUE(SameState(module.GetRandom(), AdvancedRand(4, 4 * 4 + 3)));
}

// Each row holds four settings followed by what they must become. NaN is false in ordered
// comparisons, so it slips through a clamp unless the comparisons are arranged to send it to the
// lower limit, as the third row expects: 0.05 for the lifetime and 0 for the size. A NaN that
// survived would fail EXPECT_EQ, since it does not equal even itself.
TEST(InitialModuleTest, CheckConsistencyClampsLoadedSettings)
{
    struct Case
    {
        float lifetime, size, flip;
        int maxParticles;
        float lifetimeOut, sizeOut, flipOut;
        int maxOut;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 0.01f, 1.0f, 0.5f, 10, 0.05f, 1.0f, 0.5f, 10 },
        { 250000.0f, -2.0f, 1.5f, -7, 100000.0f, 0.0f, 1.0f, 0 },
        { nan, nan, -1.0f, 0, 0.05f, 0.0f, 0.0f, 0 },
    };
    for (const Case& c : cases)
    {
        InitialModule module;
        module.startLifetime.scalar = c.lifetime;
        module.startSize.scalar = c.size;
        module.randomizeRotationDirection = c.flip;
        module.maxNumParticles = c.maxParticles;
        module.CheckConsistency();
        EXPECT_EQ(module.startLifetime.scalar, c.lifetimeOut);
        EXPECT_EQ(module.startSize.scalar, c.sizeOut);
        EXPECT_EQ(module.randomizeRotationDirection, c.flipOut);
        EXPECT_EQ(module.maxNumParticles, c.maxOut);
    }
}

// Takes the place of the physics module and counts the queries, so a test can tell that a zero
// modifier skips the query altogether. Its gravity of -5 differs from the default of -9.81, which
// shows where a result came from.
class CountingPhysics : public IPhysics
{
public:
    Vector3f GetGravity() override
    {
        ++calls;
        return gravity;
    }
    int calls = 0;
    Vector3f gravity = Vector3f(0.0f, -5.0f, 0.0f);
};

// The log handler is a plain function and cannot capture, so the test hands it the list through
// this pointer. It points to a local of the test and is set back to null before that local goes
// away. While it is null, messages are dropped.
std::vector<std::string>* gBirthLog = nullptr;

bool RecordBirthLog(LogType, const char* format, va_list args)
{
    // vsnprintf cuts a longer message to 1023 characters plus the terminator. The warning searched
    // for is well below that length.
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    if (gBirthLog != nullptr)
        gBirthLog->push_back(text);
    return true;
}

TEST(InitialModuleTest, GravityComesFromPhysicsOrTheDefaultWithOneWarning)
{
    BirthFixtureStates s;
    s.ro.moveWithTransform = false;
    InitialModule module;
    // The physics interface is shared by the whole process and receives a pointer to a local here,
    // so the former one must go back before the test returns. The checks in this test are EXPECT
    // rather than ASSERT, as an early return would skip that step.
    IPhysics* previous = GetIPhysics();
    CountingPhysics physics;
    SetIPhysics(&physics);
    // A modifier of 0 must answer without asking physics, hence zero calls. The modifier of 2 that
    // follows costs one call and gives -5 * 2 = -10.
    module.gravityModifier = 0.0f;
    EXPECT_EQ(module.GetGravity(s.ro, s.state), Vector3f(0, 0, 0));
    EXPECT_EQ(physics.calls, 0);
    module.gravityModifier = 2.0f;
    EXPECT_EQ(module.GetGravity(s.ro, s.state), Vector3f(0, -10, 0));
    EXPECT_EQ(physics.calls, 1);

    // Local simulation turns the world gravity into the system's axes: for a
    // system turned 90 degrees about z, world down is its -x.
    s.ro.moveWithTransform = true;
    module.gravityModifier = 1.0f;
    Matrix4x4f toLocal = Matrix4x4f::identity;
    // worldToLocal of a rotation by +90 degrees about z is the rotation by -90.
    toLocal.Get(0, 0) = 0.0f, toLocal.Get(0, 1) = 1.0f, toLocal.Get(1, 0) = -1.0f, toLocal.Get(1, 1) = 0.0f;
    s.state.worldToLocal = toLocal;
    // The first matrix row (0, 1, 0) makes local x equal to world y, so (0, -5, 0) turns into (-5,
    // 0, 0).
    const Vector3f local = module.GetGravity(s.ro, s.state);
    EXPECT_NEAR(local.x, -5.0f, 1e-6f);
    EXPECT_NEAR(local.y, 0.0f, 1e-6f);

    // Without physics: the default gravity and the warning, once per process.
    SetIPhysics(nullptr);
    s.ro.moveWithTransform = false;
    std::vector<std::string> log;
    gBirthLog = &log;
    SetLogEntryHandler(&RecordBirthLog);
    module.gravityModifier = 3.0f;
    // Other tests of the process may have drawn the one warning already.
    InitialModule::ResetStrippedPhysicsGravityWarning();
    // Two calls in a row must agree on -9.81 * 3 = -29.43, while the second adds no further line
    // to the log.
    const Vector3f g1 = module.GetGravity(s.ro, s.state);
    const Vector3f g2 = module.GetGravity(s.ro, s.state);
    // The handler, the list pointer and the interface are put back before the results are checked,
    // so no later message reaches the local list and no later query reaches the old interface.
    SetLogEntryHandler(nullptr);
    gBirthLog = nullptr;
    SetIPhysics(previous);
    EXPECT_NEAR(g1.y, -9.81f * 3.0f, 1e-5f);
    EXPECT_EQ(g1, g2);
    int warnings = 0;
    for (const std::string& line : log)
        if (line.find("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a "
                      "default value for gravity. Disable stripping in Player Settings to fix this.") !=
            std::string::npos)
            ++warnings;
    EXPECT_EQ(1, warnings) << "once, however often gravity is asked for";
}

// The range from 1 to 3 excludes its end and leaves particle 0 alone. One step adds -5 * 0.5 =
// -2.5 to the y velocity and sets the animated velocity back to zero. The spin is cleared only
// when the last argument is true, so the update runs once with false and once with true.
TEST(InitialModuleTest, UpdateAddsGravityClearsAnimatedVelocityAndResetsSpinWhenAsked)
{
    BirthFixtureStates s;
    s.ro.moveWithTransform = false;
    InitialModule module;
    CountingPhysics physics;
    IPhysics* previous = GetIPhysics();
    SetIPhysics(&physics);
    module.gravityModifier = 1.0f;
    ParticleSystemParticles ps;
    // Rotational speed is an optional array, so it is switched on before the resize that gives it
    // room for the three entries written below.
    ps.SetUsesRotationalSpeed();
    ResizeStore(ps, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        ps.animatedVelocity[i] = Vector3f(1, 1, 1);
        ps.rotationalSpeed[2][i] = 2.0f;
    }
    module.Update(s.ro, s.state, ps, 1, 3, 0.5f, false);
    EXPECT_EQ(ps.velocity[0], Vector3f(0, 0, 1));
    EXPECT_EQ(ps.velocity[1], Vector3f(0, -2.5f, 1));
    EXPECT_EQ(ps.animatedVelocity[0], Vector3f(1, 1, 1));
    EXPECT_EQ(ps.animatedVelocity[2], Vector3f(0, 0, 0));
    EXPECT_EQ(ps.rotationalSpeed[2][2], 2.0f);
    module.Update(s.ro, s.state, ps, 1, 3, 0.5f, true);
    EXPECT_EQ(ps.rotationalSpeed[2][0], 2.0f);
    EXPECT_EQ(ps.rotationalSpeed[2][2], 0.0f);
    SetIPhysics(previous);
}

// ------------------------------------------------------------------- emission

struct EmissionFixture
{
    ParticleSystemEmissionData data;
    ParticleSystemEmissionState state;
    Rand random;
    // Emit stores the counts of the latest step here and does not add to them: the rate test
    // expects 2, 2 and 3 after its three steps, not a running sum.
    unsigned long total = 0, continuous = 0;

    EmissionFixture(float rate, int type = 0)
    {
        // A temporary module supplies the default settings, so a test states just the ones it
        // depends on.
        data = EmissionModule().m_EmissionData;
        data.m_Type = type;
        data.rate.scalar = rate;
        // The curves are built from the scalar, so this has to follow the line that sets the rate.
        data.rate.BuildCurves();
    }
    void Emit(float fromT, float toT, float dt, float length, const Vector3f& velocity = Vector3f(0, 0, 0))
    {
        // The emission state and the generator live in the fixture, so the carried fraction and
        // the random sequence continue from one call to the next.
        EmissionModule::Emit(state, total, continuous, random, data, velocity, fromT, toT, dt, length);
    }
};

TEST(EmissionModuleTest, RateStepsCarryTheirFraction)
{
    EmissionFixture f(8.0f);
    const struct { float from, to; unsigned long count; float carry; } steps[] = {
        { 0.0f, 0.3f, 2, 0.4f }, { 0.3f, 0.6f, 2, 0.8f }, { 0.6f, 0.9f, 3, 0.2f } };
    for (const auto& step : steps)
    {
        f.Emit(step.from, step.to, step.to - step.from, 5.0f);
        EXPECT_EQ(f.total, step.count);
        EXPECT_EQ(f.continuous, step.count);
        EXPECT_NEAR(f.state.m_ToEmitAccumulator, step.carry, 1e-4f);
    }
}

TEST(EmissionModuleTest, BurstWindowsOfWrappedAndPlainSteps)
{
    EmissionFixture f(0.0f);
    f.data.m_BurstCount = 2;
    f.data.time[0] = 0.0f, f.data.cnt[0] = f.data.cntmax[0] = 5;
    f.data.time[1] = 4.0f, f.data.cnt[1] = f.data.cntmax[1] = 7;
    // The step runs past the length of 4 and is handled as two windows. The burst at time 4 sits
    // exactly on the end of the loop, where a window that stops short of 4 would miss it, so the
    // second window reaches slightly beyond. Both bursts fire: 5 + 7 = 12.
    f.Emit(3.95f, 0.05f, 0.1f, 4.0f); // wraps: [0, 0.05) and [3.95, 4.0001)
    EXPECT_EQ(f.total, 12u);

    EmissionFixture g(0.0f);
    g.data.m_BurstCount = 1;
    g.data.time[0] = 1.0f, g.data.cnt[0] = g.data.cntmax[0] = 3;
    // A step includes its start and excludes its end. The burst at 1.0 lies on the seam between
    // two steps and must fire once: not in the step that ends there, but in the one that begins
    // there.
    g.Emit(0.98f, 1.0f, 0.02f, 5.0f);
    EXPECT_EQ(g.total, 0u);
    g.Emit(1.0f, 1.02f, 0.02f, 5.0f);
    EXPECT_EQ(g.total, 3u);
}

// The count is drawn from cnt towards cntmax, and cntmax itself is left out. From 10 towards 12
// that gives 10 or 11. With the two swapped it runs downwards from 12 and gives 12 or 11.
TEST(EmissionModuleTest, BurstCountsStayBelowTheUpperCount)
{
    const struct { uint16_t low, high; int lowest, highest; } cases[] = { { 10, 12, 10, 11 }, { 12, 10, 11, 12 } };
    for (const auto& c : cases)
    {
        ParticleSystemEmissionData data = EmissionModule().m_EmissionData;
        data.m_BurstCount = 1;
        data.time[0] = 0.0f, data.cnt[0] = c.low, data.cntmax[0] = c.high;
        Rand random(5);
        bool seen[2] = { false, false };
        for (int i = 0; i < 10000; ++i)
        {
            const int n = EmissionModule::AccumulateBursts(data, 0.0f, 1.0f, random);
            // These are ASSERTs because n is used to index seen, which has two entries. A count
            // outside the range must stop the test before that write.
            ASSERT_GE(n, c.lowest);
            ASSERT_LE(n, c.highest);
            seen[n - c.lowest] = true;
        }
        EXPECT_TRUE(seen[0] && seen[1]);
    }
}

// Type 1 emits by distance, and the velocity left at its default of zero covers none. The burst of
// 30 at time 0 is held back as well, although its time lies in the step. The carried 0.25 must
// survive unchanged, and one draw is spent even so.
TEST(EmissionModuleTest, DistanceEmitterAtRestEmitsNothingButDrawsOnce)
{
    EmissionFixture f(10.0f, 1);
    f.data.m_BurstCount = 1;
    f.data.time[0] = 0.0f, f.data.cnt[0] = f.data.cntmax[0] = 30;
    f.state.m_ToEmitAccumulator = 0.25f;
    f.random.SetSeed(3);
    f.Emit(0.0f, 0.5f, 0.5f, 5.0f);
    EXPECT_EQ(f.total, 0u);
    EXPECT_EQ(f.state.m_ToEmitAccumulator, 0.25f);
    EXPECT_TRUE(SameState(f.random, AdvancedRand(3, 1)));
}

// --------------------------------------------------------------------- colour

MinMaxGradient TwoKeyGradient(ColorRGBA32 a, ColorRGBA32 b)
{
    MinMaxGradient g;
    // State 1 selects maxGradient, the gradient filled in below. A test that wants another state
    // overwrites this field.
    g.minMaxState = 1;
    // Colour and alpha keys are separate lists, so the colour keys carry a plain alpha of 1 and
    // the alphas of a and b go into the second list. Dividing by 255 brings the bytes into the
    // range from 0 to 1, with a at time 0 and b at time 1.
    GradientNEW::ColorKey colors[2] = { { ColorRGBAf(a.r / 255.0f, a.g / 255.0f, a.b / 255.0f, 1), 0.0f },
                                        { ColorRGBAf(b.r / 255.0f, b.g / 255.0f, b.b / 255.0f, 1), 1.0f } };
    GradientNEW::AlphaKey alphas[2] = { { a.a / 255.0f, 0.0f }, { b.a / 255.0f, 1.0f } };
    g.maxGradient.SetKeys(colors, 2, alphas, 2);
    return g;
}

// The product is divided by 255 and rounded to the nearest value: 100 * 150 / 255 = 58.8 gives 59,
// and 128 * 200 / 255 = 100.4 gives 100. White must leave the particle's colour exactly as it was.
// State 0 takes maxColor and state 1 the gradient; both hold the same colour here, so the results
// must agree.
TEST(ColorModuleTest, GradientMultipliesTheRenderColours)
{
    struct Case
    {
        ColorRGBA32 gradient;
        ColorRGBA32 particle;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        { ColorRGBA32(255, 255, 255, 255), ColorRGBA32(1, 128, 200, 77), ColorRGBA32(1, 128, 200, 77) },
        { ColorRGBA32(100, 100, 100, 100), ColorRGBA32(150, 150, 150, 150), ColorRGBA32(59, 59, 59, 59) },
        { ColorRGBA32(128, 0, 128, 255), ColorRGBA32(200, 200, 200, 200), ColorRGBA32(100, 0, 100, 200) },
    };
    for (const Case& c : cases)
    {
        for (int state : { 0, 1 })
        {
            ColorModule module;
            module.gradient = TwoKeyGradient(c.gradient, c.gradient);
            module.gradient.minMaxState = (int16_t)state;
            module.gradient.maxColor = c.gradient;
            ParticleSystemParticles ps;
            ResizeStore(ps, 2);
            // The second particle is at 150 percent, past the end of its life, and must still
            // receive a colour of the gradient.
            ps.agePercent[0] = 30.0f, ps.agePercent[1] = 150.0f;
            ColorRGBA32 colors[2] = { c.particle, c.particle };
            module.Update(ps, colors, 0, 2);
            EXPECT_EQ(colors[0], c.expected) << state;
            EXPECT_EQ(colors[1], c.expected) << state;
        }
    }
}

// Half of 255 is 127.5, which is cut to 127 and not rounded up. The table that Update uses and the
// direct evaluation in UpdateSingle must cut the same way, or a particle's colour would depend on
// the path that computed it.
TEST(ColorModuleTest, BlackToWhiteAtHalfAgeGives127OnBothPaths)
{
    ColorModule module;
    module.gradient = TwoKeyGradient(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255));
    ParticleSystemParticles ps;
    ResizeStore(ps, 1);
    ps.agePercent[0] = 50.0f;
    ColorRGBA32 white(255, 255, 255, 255);
    module.Update(ps, &white, 0, 1); // optimized table
    EXPECT_EQ(white.r, 127);
    const ColorRGBA32 direct = module.gradient.maxGradient.EvaluateColorRGBA32(0.5f);
    EXPECT_EQ(direct.r, 127);
    ParticleSystemParticle record;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    // The lifetime counts down, so 1 second left out of 2 is the same half age as the 50 percent
    // above.
    record.startLifetime = 2.0f, record.lifetime = 1.0f;
    ColorRGBA32 single(255, 255, 255, 255);
    module.UpdateSingle(record, single); // direct evaluation
    EXPECT_EQ(single.r, 127);
}

// The ages are equal, so a difference in colour can come from the seed alone. State 2 blends
// between minColor and maxColor, state 3 between the two gradients. Particles 0 and 1 share a seed
// and must match, while particle 2 has another seed and must differ from them.
TEST(ColorModuleTest, RandomColoursFollowTheParticleSeed)
{
    for (int state : { 2, 3 })
    {
        ColorModule module;
        module.gradient = TwoKeyGradient(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255));
        module.gradient.minGradient = TwoKeyGradient(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)).maxGradient;
        module.gradient.minColor = ColorRGBA32(0, 0, 0, 255);
        module.gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
        module.gradient.minMaxState = (int16_t)state;
        ParticleSystemParticles ps;
        ResizeStore(ps, 3);
        ps.randomSeed[0] = ps.randomSeed[1] = 1234;
        ps.randomSeed[2] = 98765;
        for (int i = 0; i < 3; ++i)
            ps.agePercent[i] = 40.0f;
        ColorRGBA32 colors[3] = { ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                  ColorRGBA32(255, 255, 255, 255) };
        module.Update(ps, colors, 0, 3);
        EXPECT_EQ(colors[0], colors[1]) << state;
        EXPECT_NE(colors[0], colors[2]) << state;
    }
}

// A range given backwards, from 3 to 1, keeps its upper end and gets a lower end 0.001 below it.
// The range therefore stays ordered and its width stays above zero.
TEST(ColorBySpeedModuleTest, RangeIsKeptOrderedAndSpeedPicksTheGradientTime)
{
    ColorBySpeedModule module;
    module.range = Vector2f(3.0f, 1.0f);
    module.CheckConsistency();
    EXPECT_FLOAT_EQ(module.range.x, 0.999f);
    EXPECT_EQ(module.range.y, 1.0f);

    module.range = Vector2f(0.0f, 10.0f);
    module.gradient = TwoKeyGradient(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255));
    ParticleSystemParticles ps;
    ResizeStore(ps, 3);
    // The speed is the length of velocity and animated velocity together: 3 + 2 = 5 in a range of
    // 10 gives time 0.5 and so 127. A speed of 50 is held at the end of the range and gives 255.
    ps.velocity[0] = Vector3f(0, 0, 0);
    ps.velocity[1] = Vector3f(0, 3, 0), ps.animatedVelocity[1] = Vector3f(0, 2, 0);
    ps.velocity[2] = Vector3f(0, 0, 50);
    // ResizeStore does not fill animatedVelocity, so each entry is written before Update reads it.
    for (int i = 0; i < 3; ++i)
        ps.animatedVelocity[i] = i == 1 ? Vector3f(0, 2, 0) : Vector3f(0, 0, 0);
    ColorRGBA32 colors[3] = { ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                              ColorRGBA32(255, 255, 255, 255) };
    module.Update(ps, colors, 0, 3);
    EXPECT_EQ(colors[0].r, 0);
    EXPECT_EQ(colors[1].r, 127);
    EXPECT_EQ(colors[2].r, 255);
}

// --------------------------------------------------------------------- shapes

/// Draws one particle of the shape takes, with randomDirection off and on.
struct ShapeDrawCase
{
    int type;
    int drawsOff;
    int drawsOn;
};

// A random direction adds two draws in each row, for example from 3 to 5 for type 0. The exact
// counts matter because one draw more or less for a particle shifts the random values of the
// particles after it, and the same seed would then give another picture.
const ShapeDrawCase kShapeDrawCases[] = {
    { 0, 3, 5 }, { 1, 2, 4 }, { 2, 3, 5 }, { 3, 2, 4 }, { 4, 2, 4 }, { 5, 3, 5 },
    { 7, 1, 3 }, { 8, 3, 5 }, { 9, 2, 4 }, { 10, 2, 4 }, { 11, 1, 3 }, { 12, 1, 3 },
};

void SetUpShape(ShapeModule& shape, int type)
{
    // The fields are set directly, without CheckConsistency, and apart from the type they already
    // lie within its limits. The three box sides differ, so particles spread along the wrong axes
    // would fall outside the box.
    shape.type = type;
    shape.radius = 2.0f;
    shape.angle = 30.0f;
    shape.length = 3.0f;
    shape.boxX = 1.0f, shape.boxY = 2.0f, shape.boxZ = 4.0f;
    shape.arc = 360.0f;
}

/// True when p lies in or on the shape (small tolerance).
bool InsideShape(const ShapeModule& s, const Vector3f& p)
{
    const float e = 1e-4f;
    const float R = s.radius;
    const float r = Magnitude(p);
    const float planar = std::sqrt(p.x * p.x + p.y * p.y);
    // The module keeps its angle in degrees, while std::tan takes radians.
    const float A = s.angle * 3.14159265f / 180.0f;
    switch (s.type)
    {
    // Types 0 and 2 are filled, so the distance from the centre is capped at R. Types 1 and 3 are
    // shells and need it to equal R. Types 2 and 3 are also limited to the half at or above z = 0.
    case 0: return r <= R + e;
    case 1: return std::fabs(r - R) <= e;
    case 2: return r <= R + e && p.z >= -e;
    case 3: return std::fabs(r - R) <= e && p.z >= -e;
    case 4: return planar <= R + e && std::fabs(p.z) <= e;
    // The box is centred on the origin, so a side of 4 allows -2 to 2.
    case 5: return std::fabs(p.x) <= s.boxX / 2 + e && std::fabs(p.y) <= s.boxY / 2 + e && std::fabs(p.z) <= s.boxZ / 2 + e;
    case 7: return std::fabs(planar - R) <= e && std::fabs(p.z) <= e;
    case 8:
    case 9:
    {
        const float z = p.z;
        if (z < -e || z > s.length + e)
            return false;
        // The cone widens with height. At 30 degrees and z = 3 the limit is 2 + 0.577 * 3 = 3.73.
        // Type 8 fills the cone, while type 9 stays on its side wall and needs the planar distance
        // to match the limit.
        const float limit = R + std::tan(A) * z;
        return s.type == 8 ? planar <= limit + 1e-3f : std::fabs(planar - limit) <= 1e-3f;
    }
    // The arc is not checked in this case or the next, which is enough as long as SetUpShape
    // leaves it at the full 360 degrees.
    case 10: return planar <= R + e && std::fabs(p.z) <= e;
    case 11: return std::fabs(planar - R) <= e && std::fabs(p.z) <= e;
    // From the table, type 12 ends up here: a segment along x from -R to R, with y and z exactly
    // zero.
    default: return std::fabs(p.x) <= R + e && p.y == 0.0f && p.z == 0.0f;
    }
}

TEST(ShapeModuleTest, EveryShapeEmitsOnItselfWithUnitOrZeroDirectionsAndTheTablesDraws)
{
    for (const ShapeDrawCase& c : kShapeDrawCases)
    {
        for (bool random : { false, true })
        {
            BirthFixtureStates s;
            ShapeModule shape;
            SetUpShape(shape, c.type);
            shape.randomDirection = random;
            shape.GetRandom().SetSeed(11);
            ParticleSystemParticles ps;
            // Of 10003 entries the first 3 are skipped, so exactly 10000 particles are started and
            // the generator must have moved by 10000 times the number in the table.
            ResizeStore(ps, 10003);
            shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 3, 0.0f, true);
            EXPECT_TRUE(SameState(shape.GetRandom(), AdvancedRand(11, 10000 * (random ? c.drawsOn : c.drawsOff))))
                << "type " << c.type << " random " << random;
            EXPECT_EQ(ps.position[0], Vector3f(0, 0, 0)); // before fromIndex: untouched
            // Misses are counted and reported once per shape, so a broken shape does not print
            // thousands of messages.
            int outside = 0, badDirections = 0;
            for (size_t i = 3; i < ps.array_size(); ++i)
            {
                outside += InsideShape(shape, ps.position[i]) ? 0 : 1;
                const float speed = Magnitude(ps.velocity[i]);
                // The particles come in with speed 1. A direction must keep that length or be
                // exactly zero; a length in between would quietly change the particle's speed.
                badDirections += (std::fabs(speed - 1.0f) < 1e-4f || speed == 0.0f) ? 0 : 1;
            }
            EXPECT_EQ(outside, 0) << "type " << c.type << " random " << random;
            EXPECT_EQ(badDirections, 0) << "type " << c.type << " random " << random;
        }
    }
}

// At angle 0 a cone has no spread, so the direction must be (0, 0, 1) wherever the particle sits
// on the base. At arc 0 the positions fall on angle zero, the positive x axis, where the sine is
// exactly zero; y can therefore be compared without a tolerance.
TEST(ShapeModuleTest, NarrowConesAndEmptyArcs)
{
    BirthFixtureStates s;
    for (int type : { 4, 7, 8, 9 })
    {
        ShapeModule shape;
        SetUpShape(shape, type);
        shape.angle = 0.0f;
        ParticleSystemParticles ps;
        ResizeStore(ps, 100);
        shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            EXPECT_NEAR(ps.velocity[i].x, 0.0f, 1e-6f);
            EXPECT_NEAR(ps.velocity[i].y, 0.0f, 1e-6f);
            EXPECT_NEAR(ps.velocity[i].z, 1.0f, 1e-6f);
        }
    }
    for (int type : { 10, 11 })
    {
        ShapeModule shape;
        SetUpShape(shape, type);
        shape.arc = 0.0f;
        ParticleSystemParticles ps;
        ResizeStore(ps, 100);
        shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            EXPECT_GE(ps.position[i].x, 0.0f);
            EXPECT_EQ(ps.position[i].y, 0.0f);
        }
    }
}

// Radius 2 at scale 2 puts the particles 4 away from the centre, while the incoming speed of 3
// must stay 3. If the scale reached the direction as well, particles of a system scaled by 2 would
// move at twice the speed.
TEST(ShapeModuleTest, OffsetsScaleButDirectionsKeepTheSpeed)
{
    BirthFixtureStates s;
    s.state.shapeScale = Vector3f(2, 2, 2);
    ShapeModule shape;
    SetUpShape(shape, 1);
    ParticleSystemParticles ps;
    ResizeStore(ps, 50);
    for (size_t i = 0; i < 50; ++i)
        ps.velocity[i] = Vector3f(0, 0, 3);
    shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
    for (size_t i = 0; i < 50; ++i)
    {
        EXPECT_NEAR(Magnitude(ps.position[i]), 4.0f, 1e-4f);
        EXPECT_NEAR(Magnitude(ps.velocity[i]), 3.0f, 1e-4f);
    }
}

// Each row pairs a change with the condition that must hold after CheckConsistency. The lambdas
// capture nothing, which lets them convert to the plain function pointers of Case. The limits
// tested are 0 to 14 for the type, 0 to 90 for the angle, at most 360 for the arc and at least
// 0.01 for the radius, where NaN must end up too.
TEST(ShapeModuleTest, CheckConsistencyClampsEverySetting)
{
    struct Case
    {
        const char* what;
        void (*set)(ShapeModule&);
        bool (*holds)(const ShapeModule&);
    };
    const Case cases[] = {
        { "type low", [](ShapeModule& s) { s.type = -1; }, [](const ShapeModule& s) { return s.type == 0; } },
        { "type high", [](ShapeModule& s) { s.type = 15; }, [](const ShapeModule& s) { return s.type == 14; } },
        { "radius", [](ShapeModule& s) { s.radius = 0.005f; }, [](const ShapeModule& s) { return s.radius == 0.01f; } },
        { "radius nan", [](ShapeModule& s) { s.radius = std::nanf(""); }, [](const ShapeModule& s) { return s.radius == 0.01f; } },
        { "angle low", [](ShapeModule& s) { s.angle = -5.0f; }, [](const ShapeModule& s) { return s.angle == 0.0f; } },
        { "angle high", [](ShapeModule& s) { s.angle = 120.0f; }, [](const ShapeModule& s) { return s.angle == 90.0f; } },
        { "arc", [](ShapeModule& s) { s.arc = 400.0f; }, [](const ShapeModule& s) { return s.arc == 360.0f; } },
        { "placement", [](ShapeModule& s) { s.placementMode = 3; }, [](const ShapeModule& s) { return s.placementMode == 2; } },
        { "box", [](ShapeModule& s) { s.boxY = -1.0f; }, [](const ShapeModule& s) { return s.boxY == 0.0f; } },
        { "length", [](ShapeModule& s) { s.length = -1.0f; }, [](const ShapeModule& s) { return s.length == 0.0f; } },
    };
    for (const Case& c : cases)
    {
        ShapeModule shape;
        c.set(shape);
        shape.CheckConsistency();
        EXPECT_TRUE(c.holds(shape)) << c.what;
    }
}

TEST(ShapeModuleTest, UnclampedTypesAndPlacementsEmitNothing)
{
    BirthFixtureStates s;
    ShapeModule shape;
    // Type 15 is set directly and not passed through CheckConsistency, which would turn it into
    // 14. Start has to leave the positions alone and make no draw for a type it does not know.
    SetUpShape(shape, 15);
    ParticleSystemParticles ps;
    ResizeStore(ps, 5);
    const Rand before = shape.GetRandom();
    shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
    EXPECT_TRUE(SameState(before, shape.GetRandom()));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ps.position[i], Vector3f(0, 0, 0));
}

TEST(ShapeModuleTest, StreamEndsWithTheThreeFlagsInStoredOrder)
{
    ShapeModule shape;
    shape.m_UseMeshMaterialIndex = true;
    shape.m_UseMeshColors = false;
    shape.randomDirection = true;
    const dynamic_array<uint8_t> bytes = WriteStreamed<false>(shape);
    ASSERT_GE(bytes.size(), 4u);
    // The three flags take one byte each, in the order material index, mesh colours, random
    // direction, and a zero byte pads them to four. A field added behind them, or a changed order,
    // would move these bytes and make data already stored unreadable in this layout.
    const uint8_t* tail = bytes.data() + bytes.size() - 4;
    EXPECT_EQ(tail[0], 1);
    EXPECT_EQ(tail[1], 0);
    EXPECT_EQ(tail[2], 1);
    EXPECT_EQ(tail[3], 0);
}

// The box of 1 by 2 by 4 has half sizes 0.5, 1 and 2. Without a random direction the particles
// travel along z, so the larger distance of 4 extends that one side to 2 + 4 = 6. With a random
// direction they can go anywhere: the half sizes at scale 2 are 1, 2 and 4, and the larger
// distance, 3 without its sign, is added on each side to give 4, 5 and 7.
TEST(ShapeModuleTest, ProceduralBoundsHoldTheShapeAndTheTravel)
{
    ShapeModule shape;
    SetUpShape(shape, 5);
    MinMaxAABB bounds;
    shape.CalculateProceduralBounds(bounds, Vector3f(1, 1, 1), Vector2f(1.0f, 4.0f));
    EXPECT_EQ(bounds.m_Min, Vector3f(-0.5f, -1.0f, -2.0f));
    EXPECT_EQ(bounds.m_Max, Vector3f(0.5f, 1.0f, 6.0f));
    shape.randomDirection = true;
    shape.CalculateProceduralBounds(bounds, Vector3f(2, 2, 2), Vector2f(-1.0f, -3.0f));
    EXPECT_EQ(bounds.m_Min, Vector3f(-4.0f, -5.0f, -7.0f));
    EXPECT_EQ(bounds.m_Max, Vector3f(4.0f, 5.0f, 7.0f));
}
}

// -------------------------------------------------------------- mesh emission

namespace
{
/// Sub-mesh 0: a list of two triangles (areas 2 at z = 0 and 0.5 at z = 1);
/// sub-mesh 1: a strip of four vertices at z = 2 (two triangles of area 1.5).
const Vector3f kEmitterMeshVertices[] = {
    Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1),
    Vector3f(0, 1, 1), Vector3f(0, 0, 2), Vector3f(1, 0, 2), Vector3f(0, 3, 2), Vector3f(1, 3, 2),
};

// Builds small emitter meshes and keeps them until TearDown. UseMesh points a shape at one of
// them, and a test that emits then brackets Start with AcquireMeshData and ReleaseMeshData, so the
// vertex data is held while particles are placed.
class MeshEmissionTest : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            if (Object::IDToPointer(mesh->GetInstanceID()) != nullptr)
                DestroySingleObject(mesh);
        ParticleSystemTest::TearDown();
    }

    // The second topology decides how the indices 6 to 9 are read. As a strip they make two
    // triangles that share vertices 7 and 8; as lines they make a mesh that the shape must reject.
    // The colour option gives each vertex the same tint, so the expected colour does not depend on
    // where a particle lands.
    Mesh* NewEmitterMesh(GfxPrimitiveType secondTopology = kPrimitiveTriangleStrip, bool withColours = false)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject,
                                                        kCreateObjectDefault));
        m_Meshes.push_back(mesh);
        mesh->SetVertices(kEmitterMeshVertices, 10);
        std::vector<Vector3f> normals(10, Vector3f(0, 0, 1));
        mesh->SetNormals(normals.data(), normals.size());
        if (withColours)
        {
            std::vector<ColorRGBA32> colours(10, ColorRGBA32(127, 255, 0, 255));
            mesh->SetColors(colours.data(), colours.size());
        }
        // The count is set first because the SetIndices calls below address sub-meshes 0 and 1 by
        // number.
        mesh->SetSubMeshCount(2);
        const uint16_t list[] = { 0, 1, 2, 3, 4, 5 };
        const uint16_t strip[] = { 6, 7, 8, 9 };
        mesh->SetIndices(list, 6, 0, kPrimitiveTriangles);
        mesh->SetIndices(strip, 4, 1, secondTopology);
        return mesh;
    }

    // UpdateCachedMesh comes last because it looks up the mesh and builds the triangle table from
    // the settings made so far. A later change to a setting that affects the table, such as the
    // chosen sub-mesh, needs a call to DidModifyMeshData.
    static void UseMesh(ShapeModule& shape, Mesh* mesh, int placement)
    {
        shape.type = ShapeModule::kMesh;
        shape.placementMode = placement;
        shape.m_Mesh = PPtr<Mesh>(mesh);
        shape.UpdateCachedMesh();
    }

    // Filled in order of creation, so the first mesh of a test is m_Meshes[0].
    std::vector<Mesh*> m_Meshes;
};

/// The triangle of the fixture that holds p (by its plane), as corner positions.
bool OnEmitterTriangle(const Vector3f& p, bool edgeOnly)
{
    const float e = 1e-4f;
    if (std::fabs(p.z - std::round(p.z)) > e || p.x < -e || p.y < -e)
        return false;
    const int plane = (int)std::round(p.z);
    if (plane == 0 || plane == 1)
    {
        // Planes 0 and 1 hold right triangles whose legs of 2 and 1 lie along the axes, so x + y
        // is at most the leg length. With edgeOnly the point has to lie on a leg or on the slanted
        // side, where x + y equals that length.
        const float size = plane == 0 ? 2.0f : 1.0f;
        const float s = p.x + p.y;
        if (s > size + e)
            return false;
        return !edgeOnly || p.x < e || p.y < e || std::fabs(s - size) < e;
    }
    // The strip's rectangle 1 x 3, cut along its diagonal from (1, 0) to (0, 3).
    if (p.x > 1 + e || p.y > 3 + e)
        return false;
    if (!edgeOnly)
        return true;
    const float diagonal = std::fabs(3.0f * p.x + p.y - 3.0f) / std::sqrt(10.0f);
    return p.x < e || p.y < e || std::fabs(p.x - 1) < e || std::fabs(p.y - 3) < e || diagonal < e;
}
}

TEST_F(MeshEmissionTest, TheTableListsEveryTriangleLargestFirst)
{
    ShapeModule shape;
    UseMesh(shape, NewEmitterMesh(), 0);
    ASSERT_EQ(shape.GetCachedMesh(), m_Meshes[0]);
    const dynamic_array<MeshTriangleData>& table = shape.GetTriangleTable();
    ASSERT_EQ(table.size(), 4u);
    // The list contributes 2 and 0.5 and the strip 1.5 twice, 5.5 in total. Sorting by area mixes
    // the sub-meshes, so a position in the table says nothing about a triangle's place in the
    // index buffer.
    const float areas[] = { 2.0f, 1.5f, 1.5f, 0.5f };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(table[i].area, areas[i], 1e-5f) << i;
        EXPECT_EQ(table[i].color, ColorRGBA32(255, 255, 255, 255));
    }
    EXPECT_NEAR(shape.GetTotalArea(), 5.5f, 1e-5f);

    shape.m_UseMeshMaterialIndex = true;
    shape.m_MeshMaterialIndex = 1;
    // Changing the fields does not touch the finished table; this call makes the module build it
    // again. Sub-mesh 1 alone leaves the strip, 1.5 + 1.5 = 3.
    shape.DidModifyMeshData();
    EXPECT_EQ(shape.GetTriangleTable().size(), 2u);
    EXPECT_NEAR(shape.GetTotalArea(), 3.0f, 1e-5f);
    shape.m_MeshMaterialIndex = 7; // selects no sub-mesh
    shape.DidModifyMeshData();
    // The table and the total must be reset together. An area left over from the former selection
    // would not match the empty table.
    EXPECT_TRUE(shape.GetTriangleTable().empty());
    EXPECT_EQ(shape.GetTotalArea(), 0.0f);
}

// Sub-mesh 0 still consists of triangles here, but lines in sub-mesh 1 are enough to reject the
// whole mesh: nothing stays cached and the table holds no triangles, not even those of sub-mesh 0.
TEST_F(MeshEmissionTest, AnUnsupportedTopologyForgetsTheMesh)
{
    ShapeModule shape;
    UseMesh(shape, NewEmitterMesh(kPrimitiveLines), 0);
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    EXPECT_TRUE(shape.GetTriangleTable().empty());
}

// Vertex mode picks a corner of the table's triangles without regard to their area. Vertices 7 and
// 8 belong to both triangles of the strip, so each is expected 30000 * 2 / 12 = 5000 times, and
// the other eight 2500 times each. Weighting by area would favour the large triangle and fail the
// chi-square limit.
TEST_F(MeshEmissionTest, VertexModeIsUniformOverCorners)
{
    ShapeModule shape;
    UseMesh(shape, NewEmitterMesh(), 0);
    shape.AcquireMeshData();
    BirthFixtureStates s;
    ParticleSystemParticles ps;
    const int draws = 30000;
    ResizeStore(ps, draws);
    shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
    shape.ReleaseMeshData();
    // Each vertex is expected as often as it is a corner of the table (12 corners).
    int occurrences[10] = {};
    // The table stays readable after ReleaseMeshData, which gives back the held vertex data and
    // not the triangles.
    for (const MeshTriangleData& t : shape.GetTriangleTable())
        for (uint16_t index : t.indices)
            ++occurrences[index];
    int counts[10] = {};
    for (int i = 0; i < draws; ++i)
    {
        int found = -1;
        // Exact comparison works because the identity matrix and the scale of one leave a vertex
        // position as it is in the mesh.
        for (int v = 0; v < 10; ++v)
            if (ps.position[i] == kEmitterMeshVertices[v])
                found = v;
        // Stops on a miss, since found would still be -1 and index in front of counts.
        ASSERT_GE(found, 0) << i;
        ++counts[found];
        ASSERT_EQ(ps.velocity[i], Vector3f(0, 0, 1));
    }
    double chiSquare = 0.0;
    for (int v = 0; v < 10; ++v)
    {
        // Each vertex is a corner at least once, so the expected count is 2500 or more and the
        // division below does not meet a zero.
        const double expected = draws * occurrences[v] / 12.0;
        chiSquare += (counts[v] - expected) * (counts[v] - expected) / expected;
    }
    EXPECT_LT(chiSquare, 27.9); // nine degrees of freedom, p = 0.001
}

// Placement 1 is edge mode with four draws per particle, 8000 in all, and placement 2 is triangle
// mode with three, 6000 in all. The generator is not seeded here, so its state is copied before
// the start and the copy is advanced by that number.
TEST_F(MeshEmissionTest, TriangleAndEdgeModesStayOnTheMesh)
{
    for (int placement : { 1, 2 })
    {
        ShapeModule shape;
        UseMesh(shape, NewEmitterMesh(), placement);
        shape.AcquireMeshData();
        BirthFixtureStates s;
        ParticleSystemParticles ps;
        ResizeStore(ps, 2000);
        const Rand before = shape.GetRandom();
        shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
        shape.ReleaseMeshData();
        Rand expected = before;
        for (int i = 0; i < 2000 * (placement == 1 ? 4 : 3); ++i)
            expected.Get();
        EXPECT_TRUE(SameState(expected, shape.GetRandom())) << placement;
        for (size_t i = 0; i < ps.array_size(); ++i)
            ASSERT_TRUE(OnEmitterTriangle(ps.position[i], placement == 1))
                << placement << " " << ps.position[i].x << " " << ps.position[i].y << " " << ps.position[i].z;
    }
}

// The first channel is 200 * 127 / 255 = 99.6, rounded to 100; 150 * 255 / 255 stays 150 and 100 *
// 0 gives 0. The mesh carries colours in both runs, so with the flag off they must be ignored and
// the store's colour kept.
TEST_F(MeshEmissionTest, VertexColoursTintOnlyWhenAsked)
{
    for (bool useColours : { false, true })
    {
        ShapeModule shape;
        // Set before UseMesh, so the choice is already in effect when the mesh is cached.
        shape.m_UseMeshColors = useColours;
        UseMesh(shape, NewEmitterMesh(kPrimitiveTriangleStrip, true), 2);
        shape.AcquireMeshData();
        BirthFixtureStates s;
        ParticleSystemParticles ps;
        ResizeStore(ps, 20);
        shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
        shape.ReleaseMeshData();
        // (200, 150, 100, 255) tinted by (127, 255, 0, 255).
        const ColorRGBA32 expected = useColours ? ColorRGBA32(100, 150, 0, 255) : ColorRGBA32(200, 150, 100, 255);
        for (size_t i = 0; i < ps.array_size(); ++i)
            EXPECT_EQ(ps.color[i], expected) << useColours;
    }
}

TEST_F(MeshEmissionTest, HoldingTheMeshDataKeepsTheCountAndADeletedMeshEmitsNothing)
{
    Mesh* mesh = NewEmitterMesh();
    ShapeModule shape;
    UseMesh(shape, mesh, 0);
    // Read after UseMesh, so the baseline includes whatever reference the caching itself may have
    // taken.
    const int count = mesh->GetSharedData().GetRefCount();
    shape.AcquireMeshData();
    shape.AcquireMeshData(); // a second call takes nothing more
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), count + 1);
    // One release undoes both calls, because together they added a single reference. Code that
    // calls AcquireMeshData twice must therefore not expect the data to be held until a second
    // release.
    shape.ReleaseMeshData();
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), count);

    // This tells the module to forget its mesh, while the mesh object itself lives on and m_Mesh
    // still refers to it. With nothing cached, Start must make no draw and move no particle.
    shape.DidDeleteMesh(nullptr);
    BirthFixtureStates s;
    ParticleSystemParticles ps;
    ResizeStore(ps, 5);
    const Rand before = shape.GetRandom();
    shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
    EXPECT_TRUE(SameState(before, shape.GetRandom()));
    EXPECT_EQ(ps.position[0], Vector3f(0, 0, 0));

    shape.AcquireMeshData(); // finds the mesh again
    EXPECT_EQ(shape.GetCachedMesh(), mesh);
    shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
    shape.ReleaseMeshData();
    // A generator that has moved shows that emission started again once the mesh was back.
    EXPECT_FALSE(SameState(before, shape.GetRandom()));
}

// ------------------------------------------------------------ stored versions

namespace
{
// Loads hand-made stored data into a particle system. A test takes a tree with one module block,
// appends the fields it needs, finishes the tree, fills in values by path and reads the bytes into
// a fresh system. It then checks what loading made of the module's old version.
class BirthTransferTest : public ParticleSystemTest
{
protected:
    /// A stored system of version 2 holding one module block of the given version.
    static TypeTree StoredModuleTree(const char* module, int version, TypeTreeIterator& block)
    {
        TypeTree tree;
        SetTypeTreeRoot(tree, "ParticleSystem", "Base", 2);
        // The block is handed back through the parameter so that the caller can append fields
        // behind enabled. The order in which they are added is the order in which their bytes are
        // stored.
        block = AddTypeTreeNode(tree, tree.Root(), module, module, -1, 0, false, version);
        AddTypeTreeNode(tree, block, "bool", "enabled", 1, kAlignBytesFlag);
        return tree;
    }

    static void ReadStoredInto(ParticleSystem& system, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
    {
        SafeReadSession session(tree, bytes, kSkipObjectLinks);
        system.VirtualRedirectTransfer(session.transfer);
    }
};
}

TEST_F(BirthTransferTest, FirstVersionConeBasesEmitInRandomDirections)
{
    struct Case
    {
        int type;
        bool stored;
        int version;
        bool expected;
    };
    // In a version 1 block, type 4 must come out with a random direction even when the stored flag
    // is false. Type 7 of the same version keeps its flag whether false or true, and type 4 in
    // version 2 keeps it as well, so the change depends on type and version together.
    const Case cases[] = { { 4, false, 1, true }, { 7, false, 1, false }, { 7, true, 1, true }, { 4, false, 2, false } };
    for (const Case& c : cases)
    {
        TypeTreeIterator block;
        TypeTree tree = StoredModuleTree("ShapeModule", c.version, block);
        AddTypeTreeNode(tree, block, "int", "type", 4);
        AddTypeTreeNode(tree, block, "bool", "randomDirection", 1, kAlignBytesFlag);
        // Comes after the last node is added and before the writer uses the tree to lay out the
        // values.
        FinishTypeTree(tree);
        dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                           .Set("ShapeModule.enabled", 1)
                                           .Set("ShapeModule.type", c.type)
                                           .Set("ShapeModule.randomDirection", c.stored ? 1 : 0)
                                           .Write();
        ParticleSystem& system = NewSystem();
        ReadStoredInto(system, tree, bytes);
        EXPECT_EQ(system.GetShapeModule().type, c.type);
        EXPECT_EQ(system.GetShapeModule().randomDirection, c.expected) << c.type << " v" << c.version;
    }
}

// The stored burst count of 9 is cut to 4. The version 1 block has no upper counts, so each loaded
// cnt must also be copied into cntmax. With 12 in both, the burst has a fixed size; a cntmax with
// another value would turn it into a random one.
TEST_F(BirthTransferTest, LoadedBurstCountsStopAtFourAndFirstVersionCountsHaveNoRange)
{
    TypeTreeIterator block;
    TypeTree tree = StoredModuleTree("EmissionModule", 1, block);
    AddTypeTreeNode(tree, block, "UInt16", "cnt0", 2);
    AddTypeTreeNode(tree, block, "UInt16", "cnt1", 2);
    AddTypeTreeNode(tree, block, "UInt8", "m_BurstCount", 1, kAlignBytesFlag);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .Set("EmissionModule.enabled", 1)
                                       .Set("EmissionModule.cnt0", 12)
                                       .Set("EmissionModule.cnt1", 3)
                                       .Set("EmissionModule.m_BurstCount", 9)
                                       .Write();
    ParticleSystem& system = NewSystem();
    ReadStoredInto(system, tree, bytes);
    const ParticleSystemEmissionData& data = system.GetEmissionModule().GetEmissionDataRef();
    EXPECT_EQ(data.m_BurstCount, 4);
    EXPECT_EQ(data.cnt[0], 12);
    EXPECT_EQ(data.cntmax[0], 12);
    EXPECT_EQ(data.cntmax[1], 3);
}

// The store is sized and the modules are built before the request counter is read, so the
// comparison covers the Start calls alone. In the mesh half AcquireMeshData also comes first and
// is free to allocate. The counter belongs to the calling thread, so work on other threads does
// not disturb it.
TEST_F(MeshEmissionTest, StartingParticlesAllocatesNothing)
{
    BirthFixtureStates s;
    ParticleSystemParticles ps;
    ResizeStore(ps, 64);
    InitialModule initial;
    initial.CheckConsistency();
    for (const ShapeDrawCase& c : kShapeDrawCases)
    {
        ShapeModule shape;
        SetUpShape(shape, c.type);
        shape.randomDirection = true;
        const uint64_t requests = MemoryManager::GetThreadAllocationRequestCount();
        initial.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f);
        shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
        EXPECT_EQ(requests, MemoryManager::GetThreadAllocationRequestCount()) << "type " << c.type;
    }
    for (int placement : { 0, 1, 2 })
    {
        ShapeModule shape;
        UseMesh(shape, NewEmitterMesh(), placement);
        shape.AcquireMeshData();
        const uint64_t requests = MemoryManager::GetThreadAllocationRequestCount();
        shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
        EXPECT_EQ(requests, MemoryManager::GetThreadAllocationRequestCount()) << "placement " << placement;
        shape.ReleaseMeshData();
    }
}

// For this shape type the tint comes from the _Color of the material in the slot that matches the
// sub-mesh. The value 0.5 becomes 128 and 1 becomes 255, and 200 * 128 / 255 = 100.4 then gives
// the expected 100.
TEST_F(MeshEmissionTest, MeshRenderersTintByTheirMaterialsColour)
{
    ShaderTests::ShaderObject shader;
    shader->SetScript(OrvelStr(FixtureShaders::UnlitShaderText("Test/BirthTint").c_str()));
    Orvel::Material* material = Orvel::Material::CreateMaterial(shader, 0);
    material->SetColor(Lumora::FastPropertyName("_Color").index, ColorRGBAf(0.5f, 1.0f, 0.0f, 1.0f));
    Orvel::GameObject& go = CreateGameObject("Tinted", "Transform", "MeshRenderer", nullptr);
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(go.QueryComponentExactTypeImplementation(ClassTraits_MeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    renderer->SetSharedMesh(PPtr<Mesh>(NewEmitterMesh()));
    renderer->SetMaterialCount(1); // sub-mesh 1 has no material slot: white
    renderer->SetMaterial(PPtr<Orvel::Material>(material), 0);

    ShapeModule shape;
    shape.type = ShapeModule::kMeshRenderer;
    shape.placementMode = 2;
    shape.m_MeshRenderer = PPtr<MeshRenderer>(renderer);
    shape.UpdateCachedMesh();
    ASSERT_EQ(shape.GetTriangleTable().size(), 4u);
    int tinted = 0;
    for (const MeshTriangleData& t : shape.GetTriangleTable())
    {
        // The area tells the sub-meshes apart: 2 and 0.5 belong to the list, 1.5 to the strip.
        // These values are exact in binary, so they can be compared with ==.
        const bool firstSubMesh = t.area == 2.0f || t.area == 0.5f;
        EXPECT_EQ(t.color, firstSubMesh ? ColorRGBA32(128, 255, 0, 255) : ColorRGBA32(255, 255, 255, 255));
        tinted += firstSubMesh ? 1 : 0;
    }
    EXPECT_EQ(tinted, 2);

    shape.AcquireMeshData();
    BirthFixtureStates s;
    ParticleSystemParticles ps;
    ResizeStore(ps, 200);
    shape.Start(s.ro, s.state, ps, Matrix4x4f::identity, 0, 0.0f, true);
    shape.ReleaseMeshData();
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        // (200, 150, 100) tinted by (128, 255, 0) on z = 0 and 1, untouched on the strip at z = 2.
        const bool strip = ps.position[i].z > 1.5f;
        EXPECT_EQ(ps.color[i], strip ? ColorRGBA32(200, 150, 100, 255) : ColorRGBA32(100, 150, 0, 255)) << i;
    }
    // The shape is cleaned up while the renderer and its material still exist, and the destroy
    // calls follow. The mesh is left to TearDown, which knows it from NewEmitterMesh.
    shape.MainThreadCleanup();
    DestroyObjectHighLevel(&go, true);
    DestroySingleObject(material);
}

// Bone 0 takes the vertex (1, 0, 0) to (3, 0, 0). Bone 1 turns it to (0, 1, 0) and then lifts it
// to (0, 5, 0). The cases blend these two results by their weights. Neither bone tilts the z axis,
// so the normal must stay (0, 0, 1) whatever the weights.
TEST(MeshEmissionVertexTest, SkinnedVerticesBlendTheirBones)
{
    Matrix4x4f bones[2] = { Matrix4x4f::identity, Matrix4x4f::identity };
    bones[0].Get(0, 3) = 2.0f;                                // moves by +2 in x
    bones[1].Get(1, 3) = 4.0f;                                // moves by +4 in y
    bones[1].Get(0, 0) = 0.0f, bones[1].Get(1, 1) = 0.0f;     // and turns x into y
    bones[1].Get(1, 0) = 1.0f, bones[1].Get(0, 1) = -1.0f;
    const Vector3f vertex(1, 0, 0);
    const Vector3f up(0, 0, 1);
    const ColorRGBA32 white(255, 255, 255, 255);
    // A stride of 0 over a single element is enough, since vertex 0 is the one asked for.
    const StrideIterator<Vector3f> positions = { reinterpret_cast<const uint8_t*>(&vertex), 0u };
    const StrideIterator<Vector3f> normals = { reinterpret_cast<const uint8_t*>(&up), 0u };
    const StrideIterator<ColorRGBA32> colours = { reinterpret_cast<const uint8_t*>(&white), 0u };

    BoneInfluence four;
    four.weight[0] = 0.5f, four.weight[1] = 0.5f;
    four.boneIndex[0] = 0, four.boneIndex[1] = 1;
    BoneInfluence2 two;
    two.weight[0] = 0.25f, two.weight[1] = 0.75f;
    two.boneIndex[0] = 0, two.boneIndex[1] = 1;
    // With one bone per vertex the skin data is a bare bone index without a weight. Index 1
    // therefore gives the full result of bone 1.
    const int32_t one = 1;
    struct Case
    {
        int bonesPerVertex;
        // The element type behind this pointer depends on bonesPerVertex: BoneInfluence for 4,
        // BoneInfluence2 for 2 and int32_t for 1. The two must be kept in step, as a void pointer
        // cannot show a mismatch.
        const void* skin;
        Vector3f expected;
    };
    const Case cases[] = {
        { 4, &four, Vector3f(1.5f, 2.5f, 0.0f) },     // (3, 0, 0) and (0, 5, 0) by halves
        { 2, &two, Vector3f(0.75f, 3.75f, 0.0f) },    // (3, 0, 0) / 4 + (0, 5, 0) * 3 / 4
        { 1, &one, Vector3f(0.0f, 5.0f, 0.0f) },
        { 3, &one, Vector3f(1.0f, 0.0f, 0.0f) },      // not a bone count: unskinned
    };
    for (const Case& c : cases)
    {
        SkinMeshInfo skin;
        skin.bonesPerVertex = c.bonesPerVertex;
        skin.compactSkin = c.skin;
        skin.boneCount = 2;
        skin.cachedPose = bones;
        Vector3f position, normal;
        ColorRGBA32 colour;
        CalculateVertexData(positions, normals, colours, 0, &skin, position, normal, colour);
        EXPECT_NEAR(position.x, c.expected.x, 1e-5f) << c.bonesPerVertex;
        EXPECT_NEAR(position.y, c.expected.y, 1e-5f) << c.bonesPerVertex;
        EXPECT_NEAR(position.z, c.expected.z, 1e-5f) << c.bonesPerVertex;
        EXPECT_EQ(normal, up) << c.bonesPerVertex;
        EXPECT_EQ(colour, white);
    }
}

// State 0 returns maxColor as it stands, state 1 reads the gradient at t, and state 2 blends from
// minColor to maxColor with the weight f / 256. For f = 128, 255 * 128 / 256 = 127.5 is cut to
// 127; for f = 255, 200 * 255 / 256 = 199.2 is cut to 199. A time of 2 is held at the last key and
// gives white.
TEST(InitialModuleTest, StartColourLookupByGradientState)
{
    MinMaxGradient g = TwoKeyGradient(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255));
    g.minColor = ColorRGBA32(0, 0, 0, 0);
    g.maxColor = ColorRGBA32(200, 100, 50, 255);
    struct Case
    {
        int16_t state;
        float t;
        unsigned f;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        { 0, 0.3f, 7, ColorRGBA32(200, 100, 50, 255) },
        { 1, 0.5f, 7, ColorRGBA32(127, 127, 127, 255) },
        { 1, 2.0f, 7, ColorRGBA32(255, 255, 255, 255) },
        { 2, 0.3f, 128, ColorRGBA32(100, 50, 25, 127) },
        { 2, 0.3f, 255, ColorRGBA32(199, 99, 49, 254) }, // the max colour is reached only up to 255/256
    };
    for (const Case& c : cases)
    {
        g.minMaxState = c.state;
        EXPECT_EQ(Evaluate(g, c.t, c.f), c.expected) << c.state << " " << c.t << " " << c.f;
    }
}
