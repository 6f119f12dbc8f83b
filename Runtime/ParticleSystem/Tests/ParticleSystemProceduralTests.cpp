/*
 * Tests the procedural path, where particles and bounds follow from a system's settings and
 * emission records and not from stepping each particle. CheckSupportsProcedural decides two things
 * here: how UpdateBounds finds the box, and whether a system out of view may be culled. A culled
 * system leaves the manager's list with the time noted, and on becoming visible it is simulated
 * forward by the time missed. ComputePrewarmStartParameters finds where such a run begins,
 * returning its length by reference and writing the cycle time and emission carry to the state.
 * NewBareSystem and OneParticle strip all padding, so that expected boxes can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
// BuildCurves comes last so that it sees the new mode and value.
void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildCurves();
}

// The curves hold fractions of the scalar: for 1 and 3 the scalar is 3 and the minimum curve
// 0.333. A negative low works too, -2 and 1 giving a fraction of -2. high is a divisor and must
// not be zero.
void SetTwoConstants(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMMCTwoConstants;
    curve.scalar = high;
    SetPolynomialCurveToValue(curve.animationCurves.min, curve.optimizedCurves.min, low / high);
    SetPolynomialCurveToValue(curve.animationCurves.max, curve.optimizedCurves.max, 1.0f);
    curve.BuildCurves();
}

// Copies the bytes because reading a float through an integer pointer breaks the aliasing rules.
// Used where a value must match bit for bit.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class ParticleProceduralTest : public ParticleSystemTest
{
protected:
    // Dereferences the result unchecked, so the system must still have its renderer.
    ParticleSystemRenderer& RendererOf(ParticleSystem& system) { return *GetParticleSystemRenderer(system); }

    /// A system whose bounds come out unpadded: no start size, no pivot, no
    /// emission shape (the box is the particles' travel alone), identity matrices.
    ParticleSystem& NewBareSystem(const char* name = "Particles")
    {
        ParticleSystem& system = NewSystem(name);
        SetConstant(system.GetInitialModule().startSize, 0.0f);
        system.GetShapeModule().enabled = false;
        system.GetState().maxSize = 0.0f;
        // The two matrices are inverses of each other and are set together.
        system.GetState().localToWorld.SetIdentity();
        system.GetState().worldToLocal.SetIdentity();
        return system;
    }

    /// One particle at the origin, at rest; the system's procedural flags as given.
    void OneParticle(ParticleSystem& system, bool procedural)
    {
        SetParticles(system, 1, 10.0f);
        ParticleSystemParticles& ps = system.GetParticles();
        ps.position[0] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.velocity[0] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.animatedVelocity[0] = Vector3f(0.0f, 0.0f, 0.0f);
        // Reset after SetParticles, so that no size from the filled store is left to pad the box.
        system.GetState().maxSize = 0.0f;
        system.GetState().supportsProcedural = procedural;
        // While this flag is set, CheckSupportsProcedural answers false whatever
        // supportsProcedural holds, so it is cleared for the given flag to count.
        system.GetState().invalidateProcedural = false;
    }

    // Needed before a cull, which does nothing for a renderer outside the scene. The ASSERT leaves
    // only this helper when it fails; the calling test goes on.
    void PutInScene(ParticleSystem& system)
    {
        RendererOf(system).UpdateRenderer();
        ASSERT_TRUE(RendererOf(system).IsInScene());
    }

    // Sets the clock directly without running a frame, so that a test chooses how long a system
    // was out of view.
    void SetTime(double now) { time->m_ActiveTime.m_CurFrameTime = now; }
};

void ExpectBox(const MinMaxAABB& box, const Vector3f& min, const Vector3f& max, float tolerance = 1e-4f)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(min[axis], box.m_Min[axis], tolerance) << "min axis " << axis;
        EXPECT_NEAR(max[axis], box.m_Max[axis], tolerance) << "max axis " << axis;
    }
}
}

// Which systems take the procedural path

TEST_F(ParticleProceduralTest, ConfigurationsThatNeedPerStepStateAreNeverProceduralNorCulled)
{
    SetIsWorldPlaying(true);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*configure)(ParticleSystem&);
        bool procedural;
    } cases[] = {
        { "plain", [](ParticleSystem&) {}, true },
        { "force with constant curves",
          [](ParticleSystem& s) {
              // Constant and zero: the case is about the path, not the force's reach.
              s.GetForceModule().enabled = true;
              SetConstant(s.GetForceModule().x, 0.0f);
              SetConstant(s.GetForceModule().y, 0.0f);
              SetConstant(s.GetForceModule().z, 0.0f);
          },
          true },
        { "force randomized per frame",
          [](ParticleSystem& s) {
              // The constant curves are not needed here: a force drawn anew each frame cannot be
              // worked out afterwards from the particle's age.
              s.GetForceModule().enabled = true;
              s.GetForceModule().randomizePerFrame = true;
          },
          false },
        { "world space", [](ParticleSystem& s) { s.GetReadOnlyState().moveWithTransform = false; }, false },
        { "stretched billboard",
          [](ParticleSystem& s) { GetParticleSystemRenderer(s)->SetRenderMode(kParticleRenderModeStretch); }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = NewBareSystem(c.name);
        c.configure(system);
        // The answer drawn from the configuration is stored in the state, where
        // CheckSupportsProcedural reads it, so configure has to run first.
        system.GetState().supportsProcedural = ParticleSystem::DetermineSupportsProcedural(system);
        EXPECT_EQ(c.procedural, ParticleSystem::CheckSupportsProcedural(system));

        // Bounds: a non-procedural system takes the box of its particles.
        SetConstant(system.GetInitialModule().startLifetime, 5.0f);
        SetConstant(system.GetInitialModule().startSpeed, 1.0f);
        // Kept because OneParticle writes the flag, and the value just determined should survive
        // it.
        const bool procedural = system.GetState().supportsProcedural;
        OneParticle(system, procedural);
        ParticleSystemParticles& ps = system.GetParticles();
        // Lies well outside the procedural box. The procedural bounds ignore the particle's
        // position, so the two ways of finding the box cannot be confused.
        ps.position[0] = Vector3f(5.0f, 6.0f, 7.0f);
        ParticleSystem::UpdateBounds(system, ps, system.GetState());
        if (c.procedural)
            ExpectBox(system.GetState().bounds, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 5.0f));
        else
            ExpectBox(system.GetState().bounds, Vector3f(5.0f, 6.0f, 7.0f), Vector3f(5.0f, 6.0f, 7.0f));

        system.Play();
        PutInScene(system);
        system.RendererBecameInvisible();
        // Only a system whose particles can be regenerated may be culled; the others would lose
        // the steps they missed.
        EXPECT_EQ(c.procedural, system.GetState().culled);
    }
}

TEST_F(ParticleProceduralTest, InvalidatedSystemIsNeitherCulledNorGivenProceduralBounds)
{
    SetIsWorldPlaying(true);
    ParticleSystem& system = NewBareSystem();
    OneParticle(system, true);
    system.GetParticles().position[0] = Vector3f(1.0f, 2.0f, 3.0f);
    // Set after OneParticle, which clears it. supportsProcedural stays true, so the refusal comes
    // from this flag alone.
    system.GetState().invalidateProcedural = true;
    EXPECT_FALSE(ParticleSystem::CheckSupportsProcedural(system));
    ParticleSystem::UpdateBounds(system, system.GetParticles(), system.GetState());
    ExpectBox(system.GetState().bounds, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 2.0f, 3.0f));
    system.Play();
    // Set once more so that the cull check holds whether or not Play cleared the flag.
    system.GetState().invalidateProcedural = true;
    PutInScene(system);
    system.RendererBecameInvisible();
    EXPECT_FALSE(system.GetState().culled);
}

// Bounds

TEST_F(ParticleProceduralTest, EmptyStoreGivesTheFarPointInEveryComponent)
{
    ParticleSystem& system = NewSystem();
    ParticleSystem::UpdateBounds(system, system.GetParticles(), system.GetState());
    const MinMaxAABB& box = system.GetState().bounds;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Minimum and maximum share the same bits, so the box of an empty store is one point
        // without extent. The comparison is exact, with no tolerance.
        EXPECT_EQ(0x5FEBEC22u, FloatBits(box.m_Min[axis]));
        EXPECT_EQ(0x5FEBEC22u, FloatBits(box.m_Max[axis]));
    }
}

TEST_F(ParticleProceduralTest, ProceduralBoxSpansTheSpeedTimesLifetimeAndFallsWithGravity)
{
    ParticleSystem& system = NewBareSystem();
    // The fastest particle travels 3 * 4 = 12. The box starts at 0 and not at 1 * 4, because
    // newborn particles sit at the emitter.
    SetTwoConstants(system.GetInitialModule().startSpeed, 1.0f, 3.0f);
    SetConstant(system.GetInitialModule().startLifetime, 4.0f);
    OneParticle(system, true);
    ParticleSystem::UpdateBounds(system, system.GetParticles(), system.GetState());
    ExpectBox(system.GetState().bounds, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 12.0f));

    // Negative speeds reach behind the emitter.
    SetTwoConstants(system.GetInitialModule().startSpeed, -2.0f, 1.0f);
    // The slowest travels -2 * 4 = -8 and the fastest 1 * 4 = 4, so the box now reaches to both
    // sides.
    ParticleSystem::UpdateBounds(system, system.GetParticles(), system.GetState());
    ExpectBox(system.GetState().bounds, Vector3f(0.0f, 0.0f, -8.0f), Vector3f(0.0f, 0.0f, 4.0f));

    // Gravity (0, -10, 0) over L = 3 lowers min y by 45 and leaves max y.
    SetTwoConstants(system.GetInitialModule().startSpeed, 1.0f, 3.0f);
    SetConstant(system.GetInitialModule().startLifetime, 3.0f);
    // The modifier cancels the 9.81 of the gravity setting and leaves 10. The fall is 0.5 * 10 * 3
    // * 3 = 45. The top stays at 0, where particles are born.
    system.GetInitialModule().gravityModifier = 10.0f / 9.81f;
    ParticleSystem::UpdateBounds(system, system.GetParticles(), system.GetState());
    ExpectBox(system.GetState().bounds, Vector3f(0.0f, -45.0f, 0.0f), Vector3f(0.0f, 0.0f, 9.0f), 1e-3f);
}

TEST_F(ParticleProceduralTest, StretchedParticlesAddTheirTailsToTheBox)
{
    struct Case
    {
        // The tail points against the velocity and is size * lengthScale + speed * velocityScale
        // long: 3 * 1 + 4 * 0.25 = 4 in the first case, 1 * 2 + 2 * 0.5 = 3 in the second. The
        // third would give 2.3 if its speed were not below the limit.
        Vector3f velocity;
        float size;
        float lengthScale;
        float velocityScale;
        Vector3f min;
    } cases[] = {
        { Vector3f(0.0f, 4.0f, 0.0f), 3.0f, 1.0f, 0.25f, Vector3f(0.0f, -4.0f, 0.0f) },
        { Vector3f(2.0f, 0.0f, 0.0f), 1.0f, 2.0f, 0.5f, Vector3f(-3.0f, 0.0f, 0.0f) },
        // |v|^2 = 0.000009: too slow for a tail.
        { Vector3f(0.003f, 0.0f, 0.0f), 1.0f, 2.0f, 100.0f, Vector3f(0.0f, 0.0f, 0.0f) },
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = NewBareSystem();
        ParticleSystemRenderer& renderer = RendererOf(system);
        renderer.SetRenderMode(kParticleRenderModeStretch);
        renderer.SetLengthScale(c.lengthScale);
        renderer.SetVelocityScale(c.velocityScale);
        OneParticle(system, true); // a stretched renderer overrides it
        ParticleSystemParticles& ps = system.GetParticles();
        // The tail follows the sum of both velocities. With half in each, leaving one out would
        // give a tail too short.
        ps.velocity[0] = c.velocity * 0.5f;
        ps.animatedVelocity[0] = c.velocity * 0.5f;
        // maxSize stays at 0, so the size lengthens the tail here without padding the box.
        ps.size[0] = c.size;
        ParticleSystem::UpdateBounds(system, ps, system.GetState());
        ExpectBox(system.GetState().bounds, c.min, Vector3f(0.0f, 0.0f, 0.0f), 2e-3f);
    }
}

TEST_F(ParticleProceduralTest, PaddingFollowsStartSizeSizeModulesMeshExtentAndPivot)
{
    struct Case
    {
        const char* name;
        float startSize;
        float sizeModuleMax; // 0: module off
        float maxSize;
        Vector3f pivot;
        int renderMode;
        // The padding is the larger of maxSize and 0.71 * start size * module maximum, plus the
        // pivot's largest absolute component. 0.71 is half the diagonal of a unit square, rounded
        // up. So 0.71 * 2 = 1.42, with the module 0.71 * 2 * 0.5 = 0.71, and with the pivot 1.42 +
        // 3 = 4.42.
        float padding;
    } cases[] = {
        { "start size 2", 2.0f, 0.0f, 0.0f, Vector3f(0.0f, 0.0f, 0.0f), kParticleRenderModeBillboard, 1.42f },
        { "size module max 0.5", 2.0f, 0.5f, 0.0f, Vector3f(0.0f, 0.0f, 0.0f), kParticleRenderModeBillboard, 0.71f },
        { "largest particle wins", 1.0f, 0.0f, 3.0f, Vector3f(0.0f, 0.0f, 0.0f), kParticleRenderModeBillboard, 3.0f },
        { "pivot adds its largest component", 2.0f, 0.0f, 0.0f, Vector3f(0.0f, -3.0f, 1.0f),
          kParticleRenderModeBillboard, 4.42f },
        { "mesh without extent keeps the factor off", 2.0f, 0.0f, 0.0f, Vector3f(0.0f, 0.0f, 0.0f),
          kParticleRenderModeMesh, 1.42f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = NewBareSystem();
        SetConstant(system.GetInitialModule().startSize, c.startSize);
        if (c.sizeModuleMax > 0.0f)
        {
            system.GetSizeModule().enabled = true;
            SetConstant(system.GetSizeModule().curve, c.sizeModuleMax);
        }
        RendererOf(system).SetPivot(c.pivot);
        RendererOf(system).SetRenderMode((ParticleSystemRenderMode)c.renderMode);
        // A particle at rest at the origin gives a box without extent, so what remains is the
        // padding alone.
        OneParticle(system, false);
        // Must follow OneParticle, which sets it to 0.
        system.GetState().maxSize = c.maxSize;
        ParticleSystem::UpdateBounds(system, system.GetParticles(), system.GetState());
        const Vector3f p(c.padding, c.padding, c.padding);
        ExpectBox(system.GetState().bounds, -p, p);
    }
}

// Regeneration

TEST_F(ParticleProceduralTest, RecordsWhoseParticlesAllDiedAreDropped)
{
    ParticleSystem& system = NewBareSystem();
    SetConstant(system.GetInitialModule().startLifetime, 1.0f);
    // These four have most of their life before them but belong to no record, so they must vanish
    // when the store is rebuilt.
    SetParticles(system, 4, 1.0f);
    ParticleSystemState& state = system.GetState();
    for (int i = 0; i < 3; ++i)
    {
        ParticleSystemEmitReplay record = {};
        record.t = 0.1f * (float)i;
        // Each record remembers how long ago it emitted. 1000 s against a lifetime of 1 s means
        // that none of its particles can be alive, and keeping it would only let the list grow.
        record.aliveTime = 1000.0f; // long past any lifetime
        record.particleCount = 2 + i;
        record.emitGap = 0.01f;
        state.emitReplay.push_back(record);
    }
    ParticleSystem::UpdateProcedural(system, system.GetReadOnlyState(), state, system.GetParticles());
    EXPECT_EQ(0u, system.GetParticleCount()); // the store is rebuilt from the records only
    EXPECT_TRUE(state.emitReplay.empty());
}

// Culling and catch-up

TEST_F(ParticleProceduralTest, VisibleAgainRestartsAtElapsedPlusTheCyclePosition)
{
    SetIsWorldPlaying(true);
    ParticleSystem& system = NewBareSystem();
    // Without emission the test is about the clock only.
    system.GetEmissionModule().enabled = false;
    system.Play();
    PutInScene(system);
    SetTime(10.0);
    // Culling notes the time and takes the system off the list, so it costs nothing per frame
    // while out of view.
    system.RendererBecameInvisible();
    ParticleSystemState& state = system.GetState();
    ASSERT_TRUE(state.culled);
    EXPECT_EQ(-1, system.GetManagerIndex());
    EXPECT_DOUBLE_EQ(10.0, state.cullTime);
    EXPECT_TRUE(state.emitReplay.empty());

    // While culled, Play keeps it culled and unlisted.
    system.Play();
    EXPECT_TRUE(state.culled);
    EXPECT_EQ(-1, system.GetManagerIndex());

    // Two full loops of 5 s and 1 s more put the system at 11 s. With the 1.5 s out of view that
    // makes 12.5 s.
    state.numLoops = 2;
    state.time = 1.0f;
    SetTime(11.5);
    system.RendererBecameVisible();
    EXPECT_FALSE(state.culled);
    EXPECT_TRUE(system.IsPlaying());
    // Simulate by itself leaves a system paused and unlisted, so becoming visible also has to set
    // it playing again.
    EXPECT_NE(-1, system.GetManagerIndex());
    // Simulate(12.5, true): 12.5 s into a 5 s loop.
    EXPECT_NEAR(2.5f, state.time, 0.03f);
}

// Two cases in which no catch-up may run: a system whose last particle would have died out of
// view, and one paused while culled, for which no time has passed.
TEST_F(ParticleProceduralTest, EndedWhileCulledComesBackEmptyAndPausedOnlyUnculls)
{
    SetIsWorldPlaying(true);
    ParticleSystem& ended = NewBareSystem("Ended");
    ended.GetReadOnlyState().looping = false;
    SetConstant(ended.GetInitialModule().startLifetime, 1.0f);
    ended.Play();
    PutInScene(ended);
    SetTime(0.0);
    ended.RendererBecameInvisible();
    ASSERT_TRUE(ended.GetState().culled);
    // The last particle can be born at 5 s and live 1 s, so nothing is left after 6 s; 1 + 5.5 =
    // 6.5 is beyond that.
    ended.GetState().time = 1.0f;
    SetTime(5.5); // 1 + 5.5 > 1 + 5
    ended.RendererBecameVisible();
    const ParticleSystemState& state = ended.GetState();
    EXPECT_FALSE(state.culled);
    EXPECT_TRUE(state.needRestart);
    EXPECT_TRUE(state.stopEmitting);
    // playing stays true although the system is empty and unlisted; needRestart and stopEmitting
    // mark it as finished.
    EXPECT_TRUE(state.playing);
    EXPECT_EQ(-1, ended.GetManagerIndex());
    EXPECT_EQ(0u, ended.GetParticleCount());

    ParticleSystem& paused = NewBareSystem("Paused");
    paused.Play();
    PutInScene(paused);
    paused.RendererBecameInvisible();
    paused.Pause();
    paused.GetState().time = 0.5f;
    // A long absence, so that a catch-up wrongly run on the paused system would show in its time.
    SetTime(100.0);
    paused.RendererBecameVisible();
    EXPECT_FALSE(paused.GetState().culled);
    EXPECT_FALSE(paused.IsPlaying());
    EXPECT_EQ(0.5f, paused.GetState().time);
    EXPECT_EQ(-1, paused.GetManagerIndex());
}

TEST_F(ParticleProceduralTest, NothingCullsOutsideTheSceneOrWhileTheWorldIsNotPlaying)
{
    struct Case
    {
        const char* name;
        bool inScene;
        bool worldPlaying;
        bool culled;
    } cases[] = {
        { "in scene, playing", true, true, true },
        { "not in scene", false, true, false },
        { "world not playing", true, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Playing during the setup of each case, as the case before left the flag off; the case's
        // own value follows just before the cull.
        SetIsWorldPlaying(true);
        ParticleSystem& system = NewBareSystem(c.name);
        system.Play();
        if (c.inScene)
            PutInScene(system);
        SetIsWorldPlaying(c.worldPlaying);
        system.RendererBecameInvisible();
        EXPECT_EQ(c.culled, system.GetState().culled);
        // Cull itself does nothing while the world is not playing.
        SetIsWorldPlaying(false);
        system.GetState().culled = false;
        // Calls Cull directly to show that it checks the world flag itself and does not rely on
        // RendererBecameInvisible for that.
        system.Cull();
        EXPECT_FALSE(system.GetState().culled);
    }
}

// Prewarm

TEST_F(ParticleProceduralTest, PrewarmStartParametersPlaceTheRunInTheCycle)
{
    struct Case
    {
        bool prewarm;
        float lifetime;
        float length;
        // The run ends at t and begins one lifetime earlier, since older particles are dead by
        // then. Without prewarm it cannot begin before 0, so t = 3 with a lifetime of 5 gives a
        // run of 3. With prewarm it can: 0 - 4 = -4, which two cycles of 3 s bring to 2.
        float t;
        float prewarmTime;
        float time;
    } cases[] = {
        { false, 5.0f, 5.0f, 3.0f, 3.0f, 0.0f },
        { true, 4.0f, 3.0f, 0.0f, 4.0f, 2.0f },
        { false, 2.0f, 5.0f, 12.0f, 2.0f, 0.0f }, // start = 10: the cycle starts at 0
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = NewBareSystem();
        system.GetReadOnlyState().prewarm = c.prewarm;
        system.GetReadOnlyState().looping = true;
        system.GetReadOnlyState().lengthInSec = c.length;
        SetConstant(system.GetInitialModule().startLifetime, c.lifetime);
        // An impossible start value, so a parameter left unwritten fails the check.
        float prewarmTime = -1.0f;
        EXPECT_TRUE(system.ComputePrewarmStartParameters(prewarmTime, c.t));
        EXPECT_NEAR(c.prewarmTime, prewarmTime, 0.021f);
        EXPECT_NEAR(c.time, system.GetState().time, 0.021f);
    }

    // A non-looping system asked past its end.
    ParticleSystem& once = NewBareSystem("Once");
    once.GetReadOnlyState().looping = false;
    SetConstant(once.GetInitialModule().startLifetime, 1.0f);
    float prewarmTime = 0.0f;
    // Emission ends at 5 s and the last particle dies at 6 s. At 6.5 nothing is left to simulate,
    // while at 5.5 there still is.
    EXPECT_FALSE(once.ComputePrewarmStartParameters(prewarmTime, 6.5f));
    EXPECT_TRUE(once.ComputePrewarmStartParameters(prewarmTime, 5.5f));
}

TEST_F(ParticleProceduralTest, PrewarmPrimesTheEmissionCarry)
{
    // 2.5 particles per fixed step of 0.125 s: the carry alternates 0.5 and 0.
    time->SetFixedDeltaTime(0.125f);
    // 0.125 is a power of two, so adding it repeatedly does not round and the step counts below
    // are exact.
    struct Case
    {
        bool prewarm;
        float t;
        // An even number of steps leaves no fraction: 8 * 2.5 = 20 and 72 * 2.5 = 180. One step
        // more or less would leave 0.5 and fail the check.
        float carry;
    } cases[] = {
        { true, 0.0f, 1.0001f },  // start -1: eight steps from 4 to 5, carry 0, flipped
        { false, 10.0f, 0.0001f }, // start 9: 72 steps from 9 to 18, carry 0
        { false, 0.5f, 0.0001f },  // start 0: nothing to prime
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = NewBareSystem();
        system.GetReadOnlyState().prewarm = c.prewarm;
        system.GetReadOnlyState().looping = true;
        SetConstant(system.GetInitialModule().startLifetime, 1.0f);
        system.GetEmissionModule().enabled = true;
        SetConstant(system.GetEmissionModule().GetEmissionDataRef().rate, 20.0f);
        // No bursts, so the carry comes from the rate alone.
        system.GetEmissionModule().GetEmissionDataRef().m_BurstCount = 0;
        // Set so that the test can tell that priming changes the carry and leaves the spacing as
        // it was.
        system.GetState().emissionState.m_ParticleSpacing = 0.25f;
        float prewarmTime = 0.0f;
        ASSERT_TRUE(system.ComputePrewarmStartParameters(prewarmTime, c.t));
        EXPECT_NEAR(c.carry, system.GetState().emissionState.m_ToEmitAccumulator, 1e-5f);
        EXPECT_EQ(0.25f, system.GetState().emissionState.m_ParticleSpacing); // spacing untouched
    }
}

TEST_F(ParticleProceduralTest, PrewarmPrecisionFailsWhereTheFixedStepIsLost)
{
    time->SetFixedDeltaTime(0.1f);
    struct Case
    {
        // Between 2^20 and 2^21 floats lie 0.125 apart, so adding 0.1 rounds up to the next one.
        // From 2^21 on they lie 0.25 apart, 0.1 is less than half of that, and the sum rounds back
        // to where it was: stepping would never reach the end.
        float end;
        bool passes;
    } cases[] = {
        { 1048576.0f, true },   // 2^20: 0.1 still moves the time on
        { 2097152.0f, false },  // 2^21: float spacing 0.25, 0.1 is lost
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = NewBareSystem();
        system.GetEmissionModule().enabled = false;
        system.GetReadOnlyState().prewarm = true;
        system.GetReadOnlyState().looping = true;
        system.GetReadOnlyState().lengthInSec = c.end;
        system.GetInitialModule().startLifetime.scalar = c.end;
        system.GetInitialModule().startLifetime.BuildCurves();
        LogRecorder log;
        float prewarmTime = 0.0f;
        EXPECT_EQ(c.passes, system.ComputePrewarmStartParameters(prewarmTime, 0.0f));
        if (c.passes)
        {
            EXPECT_TRUE(log.entries().empty());
            continue;
        }
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too "
                  "large value.",
                  log.entries()[0].text);
        EXPECT_EQ(kLogModeError, log.entries()[0].mode);
        // The entry carries the system's instance ID, so the message can be traced to the object
        // concerned.
        EXPECT_EQ(system.GetInstanceID(), log.entries()[0].instanceID);

        // Simulate leaves such a system cleared and stopped.
        SetParticles(system, 3, 10.0f);
        // Simulate has to respect the failed result: the three particles are cleared and the
        // system is stopped, not left half simulated.
        system.Simulate(0.0f, true);
        EXPECT_EQ(0u, system.GetParticleCount());
        EXPECT_TRUE(system.IsStopped());
        EXPECT_EQ(-1, system.GetManagerIndex());
    }
}

// Adding a 5 s cycle to -1e30 or minus infinity changes nothing, and a comparison with NaN is
// false, so bringing the start into the cycle by repeated addition would not work. Each such time
// must end in one logged error and a false result.
TEST_F(ParticleProceduralTest, PrewarmFromFarBackOrNotANumberFailsInsteadOfLooping)
{
    const float times[] = { -1e30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    for (float t : times)
    {
        SCOPED_TRACE(t);
        ParticleSystem& system = NewBareSystem();
        system.GetReadOnlyState().prewarm = true;
        system.GetReadOnlyState().looping = true;
        LogRecorder log;
        float prewarmTime = 0.0f;
        EXPECT_FALSE(system.ComputePrewarmStartParameters(prewarmTime, t));
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ(kLogModeError, log.entries()[0].mode);
    }
}
