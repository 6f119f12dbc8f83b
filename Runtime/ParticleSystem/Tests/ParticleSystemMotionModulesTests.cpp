/*
 * Checks the per-particle modules that change velocity, rotation, size and texture frame over a
 * particle's life, each called directly on a hand-filled store without a whole particle system.
 * The fixture holds the read-only state, the state and the store, and a test fills the store, sets
 * up a module, calls Update or the procedural form, and reads the arrays back. Velocity has two
 * parts: a lasting one that forces and limits change, and an animated one that velocity over
 * lifetime and inheritance write. The last two tests compare the fitted curve path with the
 * general one and tie random factors to the particle seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
Keyframe MotionKey(float time, float value, float slope = 0.0f)
{
    Keyframe key(time, value);
    // The same slope on both sides keeps the curve smooth through the key. The default of 0 makes
    // it flat there.
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

AnimationCurve MotionCurve(std::vector<Keyframe> keys)
{
    AnimationCurve curve;
    // Assign takes a begin and an end pointer, so the second is one past the last key.
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

/// A straight line from a at time 0 to b at time 1.
AnimationCurve MotionLine(float a, float b)
{
    // Over a span of 1 the slope of the line is b - a. A cubic segment whose two end slopes both
    // equal that is exactly straight: MotionLine(-1, 3) has slope 4 and passes through 1 at time
    // 0.5.
    return MotionCurve({ MotionKey(0.0f, a, b - a), MotionKey(1.0f, b, b - a) });
}

MinMaxCurve MotionConstant(float value)
{
    MinMaxCurve curve;
    curve.scalar = value;
    curve.minMaxState = kMMCScalar;
    // Building comes last in each of these makers, because the evaluated form is derived from the
    // scalar, the mode and the key curves.
    curve.BuildCurves();
    return curve;
}

// The scalar multiplies the curve: a line from 0 to 1 with scalar 4 gives 2 at half the lifetime.
MinMaxCurve MotionOneCurve(AnimationCurve max, float scalar = 1.0f)
{
    MinMaxCurve curve;
    curve.scalar = scalar;
    curve.minMaxState = kMMCCurve;
    curve.animationCurves.max = max;
    curve.BuildCurves();
    return curve;
}

MinMaxCurve MotionTwoCurves(AnimationCurve min, AnimationCurve max, float scalar = 1.0f)
{
    MinMaxCurve curve = MotionOneCurve(max, scalar);
    curve.minMaxState = kMMCTwoCurves;
    curve.animationCurves.min = min;
    // MotionOneCurve has already built the curves, but for a single curve. The mode and the
    // minimum changed since then, so they are built again.
    curve.BuildCurves();
    return curve;
}

// With a scalar of 1 the single keys are the two limits themselves, and a particle with factor r
// gets min + (max - min) × r.
MinMaxCurve MotionTwoConstants(float min, float max)
{
    MinMaxCurve curve;
    curve.scalar = 1.0f;
    curve.minMaxState = kMMCTwoConstants;
    curve.animationCurves.min = MotionCurve({ MotionKey(0.0f, min) });
    curve.animationCurves.max = MotionCurve({ MotionKey(0.0f, max) });
    curve.BuildCurves();
    return curve;
}

/// A local system turned 90 degrees about y: local +z points along world +x.
void MotionTurnAboutY(ParticleSystemState& state)
{
    // The elements are stored column by column. Element 8 is the x of the third column, so local
    // +z goes to world +x, and element 2 sends local +x to world -z.
    Matrix4x4f& m = state.localToWorld;
    m.SetIdentity();
    m[0] = 0.0f;
    m[2] = -1.0f;
    m[8] = 1.0f;
    m[10] = 0.0f;
    state.worldToLocal.SetIdentity();
    // A rotation's inverse is its transpose, so the two off-diagonal elements trade places. World
    // +x becomes local +z, and world +z becomes local -x.
    Matrix4x4f& inverse = state.worldToLocal;
    inverse[0] = 0.0f;
    inverse[2] = 1.0f;
    inverse[8] = -1.0f;
    inverse[10] = 0.0f;
}

// A tolerance of 0 asks for exactly equal values. Tests use that where a module must leave a value
// alone or repeat it.
void ExpectMotionVector(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

class MotionModulesTest : public ::testing::Test
{
protected:
    // Tests with several cases also call this between cases to undo a turned matrix or a changed
    // simulation space. It does not touch the store, which Fill resets.
    void SetUp() override
    {
        state.localToWorld.SetIdentity();
        state.worldToLocal.SetIdentity();
        state.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        // The box is wide enough to hold the particles of these tests. The wind test replaces it,
        // since zones are compared with it.
        state.bounds = MinMaxAABB(Vector3f(-100.0f, -100.0f, -100.0f), Vector3f(100.0f, 100.0f, 100.0f));
        roState.moveWithTransform = true;
    }

    /// count particles with seeds 1000 + i, ages spread over 0..99 %, lifetime 2 s.
    void Fill(size_t count)
    {
        // The optional arrays are written only if the store already uses them, so a test must call
        // the SetUses functions before Fill.
        ps.array_resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            ps.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
            ps.velocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            // The step between seeds gives neighbours clearly different ones: 1000, 8919, 16838
            // and so on.
            ps.randomSeed[i] = 1000u + (uint32_t)i * 7919u;
            // Five particles get 0, 24.75, 49.5, 74.25 and 99 percent. A lone particle gets 50,
            // which also avoids dividing by count - 1 = 0.
            ps.agePercent[i] = count > 1 ? 99.0f * (float)i / (float)(count - 1) : 50.0f;
            ps.invStartLifetime[i] = 0.5f;
            ps.size[i] = 1.0f;
            ps.color[i] = ColorRGBA32(255, 255, 255, 255);
            ps.rotation[2][i] = 0.0f;
            if (ps.usesRotationalSpeed)
                ps.rotationalSpeed[2][i] = 0.0f;
            if (ps.uses3DRotation)
            {
                ps.rotation[0][i] = ps.rotation[1][i] = 0.0f;
                if (ps.usesRotationalSpeed)
                    ps.rotationalSpeed[0][i] = ps.rotationalSpeed[1][i] = 0.0f;
            }
            if (ps.usesInitialVelocity)
                ps.initialVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        }
    }

    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
};
}

// Velocity over lifetime

TEST_F(MotionModulesTest, VelocityConstantIsRebuiltEveryStepAndTurnedIntoTheSimulationSpace)
{
    // Pairs the simulation space with the space the velocity is given in. A turn is needed only
    // when the two differ, and its direction depends on which of them is the local one.
    struct Case
    {
        bool moveWithTransform, inWorldSpace, turned;
        Vector3f expected;
    };
    const Case cases[] = {
        { true, false, false, Vector3f(1.0f, 0.0f, 0.0f) },
        // World +x on a local system turned about y is local +z.
        { true, true, true, Vector3f(0.0f, 0.0f, 1.0f) },
        // Local +x of a world system turned about y is world −z.
        { false, false, true, Vector3f(0.0f, 0.0f, -1.0f) },
        // Both in world space: nothing to turn.
        { false, true, true, Vector3f(1.0f, 0.0f, 0.0f) },
    };
    for (const Case& c : cases)
    {
        SetUp();
        roState.moveWithTransform = c.moveWithTransform;
        if (c.turned)
            MotionTurnAboutY(state);
        Fill(5);
        VelocityModule module;
        module.x = MotionConstant(1.0f);
        module.y = MotionConstant(0.0f);
        module.z = MotionConstant(0.0f);
        module.inWorldSpace = c.inWorldSpace;
        for (int step = 0; step < 2; ++step)
        {
            // The animated part is cleared before each step, as it holds one step's contribution.
            // After two steps the result is still 1 and not 2.
            for (size_t i = 0; i < 5; ++i)
                ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            module.Update(roState, state, ps, 0, 5);
        }
        for (size_t i = 0; i < 5; ++i)
            ExpectMotionVector(c.expected, ps.animatedVelocity[i]);
    }
}

TEST_F(MotionModulesTest, VelocityRandomConstantsAreStablePerParticleAndMixedModesUseTheMaxFit)
{
    Fill(4);
    VelocityModule module;
    module.x = MotionTwoConstants(0.0f, 2.0f);
    module.y = MotionTwoConstants(0.0f, 2.0f);
    module.z = MotionTwoConstants(0.0f, 2.0f);
    module.Update(roState, state, ps, 0, 4);
    // The values are copied, since the same array is cleared and filled again by the second
    // update.
    std::vector<Vector3f> first(ps.animatedVelocity.begin(), ps.animatedVelocity.end());
    for (size_t i = 0; i < 4; ++i)
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    module.Update(roState, state, ps, 0, 4);
    for (size_t i = 0; i < 4; ++i)
        ExpectMotionVector(first[i], ps.animatedVelocity[i], 0.0f);
    // Two particles must differ from each other, and so must two axes of one particle. One factor
    // shared by all three axes would pass the repeat check above but fail here.
    EXPECT_NE(first[0].x, first[1].x);
    EXPECT_NE(first[0].x, first[0].y);

    // x constant 2 whose stored max curve is 3: the fitted path reads 3 × 2.
    MinMaxCurve x = MotionConstant(2.0f);
    x.animationCurves.max = MotionCurve({ MotionKey(0.0f, 3.0f), MotionKey(1.0f, 3.0f) });
    x.BuildCurves();
    // The expected 6 holds only on the fitted path, so the test stops here if the curve did not
    // get a fitted form.
    ASSERT_TRUE(x.usesOptimizedCurves);
    module.x = x;
    module.y = MotionOneCurve(MotionLine(0.0f, 1.0f));
    module.z = MotionConstant(0.0f);
    for (size_t i = 0; i < 4; ++i)
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    module.Update(roState, state, ps, 0, 4);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(6.0f, ps.animatedVelocity[i].x, 1e-5f);
        // The y curve rises from 0 to 1 over the lifetime, so its value is simply the age as a
        // fraction.
        EXPECT_NEAR(ps.agePercent[i] * 0.01f, ps.animatedVelocity[i].y, 1e-4f);
    }
}

// The procedural forms compute the position and velocity at a given age in one go instead of
// adding up steps. Each module is tried with the fitted curves and again with the general ones.
TEST_F(MotionModulesTest, ProceduralClosedFormsOfVelocityAndForceOnBothFits)
{
    for (bool optimized : { true, false })
    {
        SetUp();
        Fill(1);
        ps.invStartLifetime[0] = 0.25f; // 4 s
        ps.agePercent[0] = 50.0f;
        VelocityModule velocity;
        velocity.x = MotionConstant(2.0f);
        velocity.y = MotionConstant(0.0f);
        velocity.z = MotionConstant(0.0f);
        // The flag is cleared after the curves are built, because building decides it. Clearing it
        // on the three axes sends the module down the general path.
        velocity.x.usesOptimizedCurves = velocity.y.usesOptimizedCurves = velocity.z.usesOptimizedCurves = optimized;
        velocity.UpdateProcedural(roState, state, ps);
        // Half of 4 s is an age of 2 s, and 2 units per second over 2 s gives 4.
        EXPECT_NEAR(4.0f, ps.position[0].x, 1e-4f) << optimized;
        EXPECT_NEAR(2.0f, ps.animatedVelocity[0].x, 1e-5f) << optimized;

        Fill(1);
        ps.invStartLifetime[0] = 0.5f; // 2 s
        ps.agePercent[0] = 50.0f;
        ForceModule force;
        force.x = MotionConstant(2.0f);
        force.y = MotionConstant(0.0f);
        force.z = MotionConstant(0.0f);
        force.x.usesOptimizedCurves = force.y.usesOptimizedCurves = force.z.usesOptimizedCurves = optimized;
        force.UpdateProcedural(roState, state, ps);
        // Half of 2 s is an age of 1 s. A force of 2 then gives velocity 2 × 1 = 2 and distance 2
        // × 1² / 2 = 1. It goes into the lasting velocity, so the animated part stays 0.
        EXPECT_NEAR(2.0f, ps.velocity[0].x, 1e-4f) << optimized;
        EXPECT_NEAR(1.0f, ps.position[0].x, 1e-4f) << optimized;
        EXPECT_EQ(0.0f, ps.animatedVelocity[0].x);
    }
}

TEST_F(MotionModulesTest, ProceduralBoundsScaleByLifetimeAndTurnInWorldSpace)
{
    VelocityModule velocity;
    velocity.x = MotionConstant(1.0f);
    velocity.y = MotionConstant(-1.0f);
    velocity.z = MotionConstant(2.0f);
    MinMaxAABB box;
    // The box covers the way from birth to the longest lifetime, so it always includes the
    // starting point. Over 3 s, x spans 0 to 3, y spans -3 to 0 and z spans 0 to 6.
    velocity.CalculateProceduralBounds(box, Matrix4x4f::identity, 3.0f);
    ExpectMotionVector(Vector3f(0.0f, -3.0f, 0.0f), box.m_Min);
    ExpectMotionVector(Vector3f(3.0f, 0.0f, 6.0f), box.m_Max);

    ForceModule force;
    force.x = MotionConstant(2.0f);
    force.y = MotionConstant(0.0f);
    force.z = MotionConstant(0.0f);
    force.CalculateProceduralBounds(box, Matrix4x4f::identity, 2.0f);
    // Half of 2 × age² at age 2.
    ExpectMotionVector(Vector3f(0.0f, 0.0f, 0.0f), box.m_Min);
    ExpectMotionVector(Vector3f(4.0f, 0.0f, 0.0f), box.m_Max, 1e-3f);

    force.inWorldSpace = true;
    MotionTurnAboutY(state);
    // The matrix passed in sends +x to -z, so the extent of 4 along x turns up as -4 to 0 along z.
    // The minimum and maximum must be sorted again after such a turn.
    force.CalculateProceduralBounds(box, state.localToWorld, 2.0f);
    ExpectMotionVector(Vector3f(0.0f, 0.0f, -4.0f), box.m_Min, 1e-3f);
    ExpectMotionVector(Vector3f(0.0f, 0.0f, 0.0f), box.m_Max, 1e-3f);
}

// Force over lifetime

TEST_F(MotionModulesTest, ForceAccumulatesInVelocityAndLeavesTheAnimatedPart)
{
    Fill(3);
    // A value other than zero in the animated part makes a stray write or a reset by the force
    // module visible.
    for (size_t i = 0; i < 3; ++i)
        ps.animatedVelocity[i] = Vector3f(0.5f, 0.5f, 0.5f);
    ForceModule force;
    force.x = MotionConstant(0.0f);
    force.y = MotionConstant(-10.0f);
    force.z = MotionConstant(0.0f);
    // Two steps of 0.1 s at -10 add up to -2, because the force adds to the lasting velocity
    // instead of replacing it.
    force.Update(roState, state, ps, 0, 3, 0.1f);
    force.Update(roState, state, ps, 0, 3, 0.1f);
    for (size_t i = 0; i < 3; ++i)
    {
        ExpectMotionVector(Vector3f(0.0f, -2.0f, 0.0f), ps.velocity[i]);
        ExpectMotionVector(Vector3f(0.5f, 0.5f, 0.5f), ps.animatedVelocity[i], 0.0f);
    }
}

// In per-frame mode the module takes factors from its own generator, three per particle in the
// order x, y, z. A second generator is run alongside to predict each value, so a changed order or
// an extra draw fails the test.
TEST_F(MotionModulesTest, ForceRandomizedPerFrameDrawsThreeValuesAParticleFromItsOwnGenerator)
{
    const size_t count = 5;
    Fill(count);
    roState.randomSeed = 1234; // never seeds the module's generator
    ForceModule force;
    force.x = MotionTwoConstants(-1.0f, 1.0f);
    force.y = MotionTwoConstants(-1.0f, 1.0f);
    force.z = MotionTwoConstants(-1.0f, 1.0f);
    force.randomizePerFrame = true;

    Rand expected; // the state of seed 0
    force.Update(roState, state, ps, 0, count, 1.0f);
    std::vector<Vector3f> first(ps.velocity.begin(), ps.velocity.end());
    for (size_t i = 0; i < count; ++i)
    {
        const float rx = expected.GetFloat();
        const float ry = expected.GetFloat();
        const float rz = expected.GetFloat();
        // The range from -1 to 1 maps a factor r to 2r - 1. The step is 1 s, so the velocity
        // gained equals the force.
        ExpectMotionVector(Vector3f(2.0f * rx - 1.0f, 2.0f * ry - 1.0f, 2.0f * rz - 1.0f), first[i]);
    }
    // Equal generator states after the update show that exactly 15 values were drawn for the five
    // particles.
    EXPECT_EQ(expected.x, force.m_Random.x);
    EXPECT_EQ(expected.w, force.m_Random.w);

    for (size_t i = 0; i < count; ++i)
        ps.velocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    force.Update(roState, state, ps, 0, count, 1.0f);
    EXPECT_NE(first[0].x, ps.velocity[0].x);

    // Off, the factors come from the particle's seed and repeat.
    force.randomizePerFrame = false;
    const Rand before = force.m_Random;
    for (size_t i = 0; i < count; ++i)
        ps.velocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    force.Update(roState, state, ps, 0, count, 1.0f);
    // This has to be a copy: the next update adds the same force once more, and the array then
    // holds twice the value.
    const Vector3f once = ps.velocity[0];
    force.Update(roState, state, ps, 0, count, 1.0f);
    ExpectMotionVector(once * 2.0f, ps.velocity[0]);
    EXPECT_EQ(before.w, force.m_Random.w);
}

// Limit velocity over lifetime

TEST_F(MotionModulesTest, LimitPullsTheSpeedTowardsTheLimitNormalizedToThirtySteps)
{
    // The part of the excess speed that survives a step is (1 - dampen) to the power of dt × 30,
    // so the effect depends on time and not on the number of frames.
    struct Case
    {
        float dampen, dt, speed, limit, expected;
    };
    // For speed 8 and limit 5 the excess is 3. Dampen 0.5 over 1/30 s keeps half of it, 5 + 1.5 =
    // 6.5, and over 1/60 s keeps the square root of a half, about 7.12. Dampen 1 keeps none at
    // whatever step, and a step of 0 keeps it all. Speeds at or below the limit do not change.
    const Case cases[] = {
        { 1.0f, 0.25f, 8.0f, 5.0f, 5.0f },
        { 1.0f, 0.001f, 8.0f, 5.0f, 5.0f },
        { 0.5f, 1.0f / 30.0f, 8.0f, 5.0f, 6.5f },
        { 0.5f, 1.0f / 60.0f, 8.0f, 5.0f, 8.0f * std::sqrt(0.5f) + 5.0f * (1.0f - std::sqrt(0.5f)) },
        { 0.7f, 0.0f, 8.0f, 5.0f, 8.0f },
        { 1.0f, 0.1f, 5.0f, 5.0f, 5.0f },
        { 1.0f, 0.1f, 3.0f, 5.0f, 3.0f },
    };
    for (const Case& c : cases)
    {
        Fill(1);
        // The direction has length 1, since 0.36 + 0.64 = 1, so c.speed is the speed itself. The y
        // share is compared afterwards to show that only the length changed.
        ps.velocity[0] = Vector3f(0.0f, 0.6f, 0.8f) * c.speed;
        ClampVelocityModule module;
        module.magnitude = MotionConstant(c.limit);
        module.dampen = c.dampen;
        module.Update(roState, state, ps, 0, 1, c.dt);
        EXPECT_NEAR(c.expected, Magnitude(ps.velocity[0]), 1e-4f) << c.dampen << " " << c.dt;
        EXPECT_NEAR(0.6f, ps.velocity[0].y / Magnitude(ps.velocity[0]), 1e-5f);
    }
    // About 7.12 at 60 steps a second.
    EXPECT_NEAR(7.12f, 8.0f * std::sqrt(0.5f) + 5.0f * (1.0f - std::sqrt(0.5f)), 0.01f);
}

TEST_F(MotionModulesTest, LimitLeavesTheAnimatedPartAndClampsAxesWithTheirSigns)
{
    Fill(2);
    // The limit applies to the sum of both velocity parts, but only the lasting part may be
    // changed. An animated 2 under limit 1 therefore needs a lasting velocity of -1.
    ps.animatedVelocity[0] = Vector3f(2.0f, 0.0f, 0.0f);
    ps.animatedVelocity[1] = Vector3f(1e-6f, 0.0f, 0.0f);
    ClampVelocityModule module;
    module.magnitude = MotionConstant(1.0f);
    module.Update(roState, state, ps, 0, 2, 0.1f);
    ExpectMotionVector(Vector3f(-1.0f, 0.0f, 0.0f), ps.velocity[0]);
    // A total as short as 1e-6 is treated as having no direction and ends at zero, even though it
    // is below the limit. The lasting part takes the opposite value to cancel the animated one.
    ExpectMotionVector(Vector3f(-1e-6f, 0.0f, 0.0f), ps.velocity[1], 0.0f);

    Fill(1);
    ps.velocity[0] = Vector3f(-3.0f, 4.0f, 0.0f);
    module.separateAxis = true;
    module.x = MotionConstant(1.0f);
    module.y = MotionConstant(100.0f);
    module.z = MotionConstant(100.0f);
    module.Update(roState, state, ps, 0, 1, 0.1f);
    // With separate axes each component is held to its own limit and keeps its sign: -3 under
    // limit 1 becomes -1, and 4 under 100 stays.
    ExpectMotionVector(Vector3f(-1.0f, 4.0f, 0.0f), ps.velocity[0]);

    // World-space limits on a turned local system: a world +x velocity of 3 under
    // limits (5, 0, 0) is left alone whatever the turn (local axis z).
    MotionTurnAboutY(state);
    module.inWorldSpace = true;
    module.x = MotionConstant(5.0f);
    module.y = MotionConstant(0.0f);
    module.z = MotionConstant(0.0f);
    Fill(1);
    // Local (0, 0, 3) is 3 along world x here. Comparing it with the limits without turning it
    // first would apply the z limit of 0 and stop the particle.
    ps.velocity[0] = Vector3f(0.0f, 0.0f, 3.0f);
    module.Update(roState, state, ps, 0, 1, 0.1f);
    ExpectMotionVector(Vector3f(0.0f, 0.0f, 3.0f), ps.velocity[0]);
}

// CheckConsistency brings settings from outside into the ranges that the update code relies on.
// NaN needs its own care in each case, because it fails every ordered comparison and can slip
// through a plain clamp.
TEST_F(MotionModulesTest, ChecksKeepTheModuleRanges)
{
    ClampVelocityModule clamp;
    clamp.dampen = 3.0f;
    clamp.magnitude.scalar = std::nanf("");
    clamp.x.scalar = -2.0f;
    clamp.y.scalar = 4.0f;
    clamp.CheckConsistency();
    EXPECT_EQ(1.0f, clamp.dampen);
    EXPECT_EQ(0.0f, clamp.magnitude.scalar);
    EXPECT_EQ(0.0f, clamp.x.scalar);
    EXPECT_EQ(4.0f, clamp.y.scalar);
    // The fitted curve is read back to show that the check also rebuilds the curves, so they agree
    // with the corrected scalar.
    EXPECT_FLOAT_EQ(4.0f, clamp.y.optimizedCurves.max.Evaluate(0.5f));
    clamp.dampen = std::nanf("");
    clamp.CheckConsistency();
    EXPECT_EQ(0.0f, clamp.dampen);

    struct RangeCase
    {
        Vector2f range, rotationExpected, sizeExpected;
    };
    // Speeds are mapped by dividing by the width of the range, so the two ends must not meet. Both
    // modules keep them at least 0.001 apart, but rotation holds on to the lower end and raises
    // the upper one, while size holds on to the upper end and lowers the lower one. The range (4,
    // 1) becomes (4, 4.001) for rotation and (0.999, 1) for size.
    const RangeCase ranges[] = {
        { Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.501f), Vector2f(0.499f, 0.5f) },
        { Vector2f(4.0f, 1.0f), Vector2f(4.0f, 4.001f), Vector2f(0.999f, 1.0f) },
        { Vector2f(3.0f, 3.0f), Vector2f(3.0f, 3.001f), Vector2f(2.999f, 3.0f) },
        { Vector2f(0.0f, 10.0f), Vector2f(0.0f, 10.0f), Vector2f(0.0f, 10.0f) },
    };
    for (const RangeCase& c : ranges)
    {
        RotationBySpeedModule rotation;
        rotation.range = c.range;
        rotation.CheckConsistency();
        EXPECT_FLOAT_EQ(c.rotationExpected.x, rotation.range.x);
        EXPECT_FLOAT_EQ(c.rotationExpected.y, rotation.range.y);
        SizeBySpeedModule size;
        size.range = c.range;
        size.CheckConsistency();
        EXPECT_FLOAT_EQ(c.sizeExpected.x, size.range.x);
        EXPECT_FLOAT_EQ(c.sizeExpected.y, size.range.y);
    }

    struct SheetCase
    {
        int type, tilesX, tilesY, row;
        float cycles, frameScalar;
        int expectedType, expectedTilesX, expectedTilesY, expectedRow;
        float expectedCycles, expectedScalar;
    };
    // The animation type is held to 0 or 1, tile counts to at least 1, the row to the rows that
    // exist, and the frame scalar to 0 through 1. Cycles lose their fraction and are at least 1,
    // so 3.9 becomes 3 and 0.5 becomes 1. NaN and 1e30, which do not fit an integer, also give 1.
    // Row 5 of 3 becomes 2, the last one.
    const SheetCase sheets[] = {
        { 0, 1, 3, 5, 3.9f, 0.5f, 0, 1, 3, 2, 3.0f, 0.5f },
        { 1, 2, 3, -4, 1.99f, 2.0f, 1, 2, 3, 0, 1.0f, 1.0f },
        { 5, 0, -2, 7, 2.7f, -1.0f, 1, 1, 1, 0, 2.0f, 0.0f },
        { -3, 4, 4, 7, 0.5f, std::nanf(""), 0, 4, 4, 3, 1.0f, 0.0f },
        { 0, 1, 1, 0, std::nanf(""), 1.0f, 0, 1, 1, 0, 1.0f, 1.0f },
        { 0, 1, 1, 0, 1e30f, 1.0f, 0, 1, 1, 0, 1.0f, 1.0f },
    };
    for (const SheetCase& c : sheets)
    {
        UVModule uv;
        uv.animationType = c.type;
        uv.tilesX = c.tilesX;
        uv.tilesY = c.tilesY;
        uv.rowIndex = c.row;
        uv.cycles = c.cycles;
        uv.frameOverTime.scalar = c.frameScalar;
        uv.CheckConsistency();
        EXPECT_EQ(c.expectedType, uv.animationType);
        EXPECT_EQ(c.expectedTilesX, uv.tilesX);
        EXPECT_EQ(c.expectedTilesY, uv.tilesY);
        EXPECT_EQ(c.expectedRow, uv.rowIndex);
        EXPECT_EQ(c.expectedCycles, uv.cycles) << c.cycles;
        EXPECT_EQ(c.expectedScalar, uv.frameOverTime.scalar);
    }
}

// Inherit velocity

TEST_F(MotionModulesTest, InheritVelocityActsOnlyInWorldSimulation)
{
    // The initial velocities are an optional array. It has to be switched on before Fill and
    // before the loop writes to it.
    ps.SetUsesInitialVelocity();
    struct Case
    {
        bool moveWithTransform;
        int mode;
        MinMaxCurve curve;
        float age;
        Vector3f expected;
    };
    // Mode 0 scales the velocity stored at birth, (5, 0, 0), and mode 1 the emitter's velocity in
    // this step. With the falling line at half age that gives 2.5 along x and 1.5 along y. The two
    // sources lie on different axes, so using the wrong one shows up at once.
    const Case cases[] = {
        { true, 1, MotionConstant(1.0f), 50.0f, Vector3f(0.0f, 0.0f, 0.0f) },
        // The constant initial form was applied at birth.
        { false, 0, MotionConstant(1.0f), 50.0f, Vector3f(0.0f, 0.0f, 0.0f) },
        { false, 0, MotionTwoConstants(0.0f, 1.0f), 50.0f, Vector3f(0.0f, 0.0f, 0.0f) },
        { false, 0, MotionOneCurve(MotionLine(1.0f, 0.0f)), 0.0f, Vector3f(5.0f, 0.0f, 0.0f) },
        { false, 0, MotionOneCurve(MotionLine(1.0f, 0.0f)), 50.0f, Vector3f(2.5f, 0.0f, 0.0f) },
        { false, 0, MotionOneCurve(MotionLine(1.0f, 0.0f)), 100.0f, Vector3f(0.0f, 0.0f, 0.0f) },
        // Current mode follows the emitter, (0, 3, 0) in this step.
        { false, 1, MotionConstant(1.0f), 50.0f, Vector3f(0.0f, 3.0f, 0.0f) },
        { false, 1, MotionOneCurve(MotionLine(1.0f, 0.0f)), 50.0f, Vector3f(0.0f, 1.5f, 0.0f) },
    };
    for (const Case& c : cases)
    {
        roState.moveWithTransform = c.moveWithTransform;
        state.emitterVelocity = Vector3f(0.0f, 3.0f, 0.0f);
        Fill(1);
        ps.initialVelocity[0] = Vector3f(5.0f, 0.0f, 0.0f);
        ps.agePercent[0] = c.age;
        InheritVelocityModule module;
        module.m_Mode = c.mode;
        module.m_Curve = c.curve;
        module.Update(roState, state, ps, 0, 1);
        ExpectMotionVector(c.expected, ps.animatedVelocity[0], 1e-4f);
        // Inheritance writes the animated part alone. Anything added to the lasting velocity would
        // pile up from step to step.
        ExpectMotionVector(Vector3f(0.0f, 0.0f, 0.0f), ps.velocity[0], 0.0f);
    }
}

// External forces

TEST_F(MotionModulesTest, WindZonesPushAlongTheirAxisOrPullTowardsTheirCentre)
{
    // The values are the position, direction, mode, radius and strength of the zone. Mode 0 pushes
    // along the direction and mode 1 pulls towards the position.
    CachedWindZone directional{ Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 0, 0.0f, 1.0f };
    state.cachedForces = &directional;
    state.numCachedForces = 1;
    ExternalForcesModule module;
    module.multiplier = 2.0f;

    roState.moveWithTransform = false;
    Fill(2);
    module.Update(roState, state, ps, 0, 2, 0.5f);
    // Strength 1 × multiplier 2 × step 0.5 s gives a change of 1. Both particles get the same,
    // since a directional zone does not depend on position.
    ExpectMotionVector(Vector3f(0.0f, 0.0f, 1.0f), ps.velocity[0]);
    ExpectMotionVector(Vector3f(0.0f, 0.0f, 1.0f), ps.velocity[1]);

    // World +z in the axes of a local system turned about y: local −x.
    roState.moveWithTransform = true;
    MotionTurnAboutY(state);
    Fill(1);
    module.Update(roState, state, ps, 0, 1, 0.5f);
    ExpectMotionVector(Vector3f(-1.0f, 0.0f, 0.0f), ps.velocity[0]);

    struct SphereCase
    {
        float radius, distance;
        MinMaxAABB bounds;
        float expectedPull;
    };
    // The pull weakens with the square of the distance: at 5 of 10 it is 1 - 0.25 = 0.75, and from
    // the radius outwards it is 0. A radius of 0 must not lead to a division by zero.
    const MinMaxAABB wide(Vector3f(-20.0f, -20.0f, -20.0f), Vector3f(20.0f, 20.0f, 20.0f));
    const SphereCase spheres[] = {
        { 10.0f, 5.0f, wide, 0.75f },
        { 10.0f, 0.0f, wide, 0.0f }, // at the centre: no direction
        { 10.0f, 10.0f, wide, 0.0f },
        { 10.0f, 15.0f, wide, 0.0f },
        { 0.0f, 5.0f, wide, 0.0f },
        { 10.0f, 5.0f, MinMaxAABB(Vector3f(50.0f, 50.0f, 50.0f), Vector3f(60.0f, 60.0f, 60.0f)), 0.0f },
        { 10.0f, 5.0f, MinMaxAABB(), 0.0f }, // empty bounds
    };
    for (const SphereCase& c : spheres)
    {
        SetUp();
        roState.moveWithTransform = false;
        state.bounds = c.bounds;
        CachedWindZone sphere{ Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 1.0f), 1, c.radius, 1.0f };
        state.cachedForces = &sphere;
        state.numCachedForces = 1;
        Fill(1);
        // The particle sits on the +x side of the centre, so a pull towards the centre is negative
        // along x.
        ps.position[0] = Vector3f(1.0f + c.distance, 2.0f, 3.0f);
        module.multiplier = 1.0f;
        module.Update(roState, state, ps, 0, 1, 1.0f);
        SCOPED_TRACE(c.distance);
        ExpectMotionVector(Vector3f(-c.expectedPull, 0.0f, 0.0f), ps.velocity[0]);
    }

    // Other modes are ignored; two multipliers scale linearly.
    CachedWindZone zones[] = { { Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), 7, 5.0f, 1.0f },
                               { Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 0, 5.0f, 1.5f } };
    state.cachedForces = zones;
    state.numCachedForces = 2;
    std::vector<float> changes;
    for (float multiplier : { 1.0f, 3.0f })
    {
        Fill(1);
        module.multiplier = multiplier;
        module.Update(roState, state, ps, 0, 1, 0.1f);
        // The zone of mode 7 points along x, so any push from it would show here. The mode 0 zone
        // after it must still act: 1.5 × 0.1 = 0.15 along y, and three times that with multiplier
        // 3.
        EXPECT_EQ(0.0f, ps.velocity[0].x);
        changes.push_back(ps.velocity[0].y);
    }
    EXPECT_FLOAT_EQ(changes[0] * 3.0f, changes[1]);
    // The zones are local arrays, so the state must not keep pointing at them.
    state.cachedForces = nullptr;
    state.numCachedForces = 0;
}

TEST_F(MotionModulesTest, WindStrengthPulsesAndAnEmptySceneCachesNothing)
{
    // At phase 0 the three cosines are each 1, and 1 + 0.333 × 3 = 1.999. In the second case the
    // pulse frequency is 0, which holds the phase at 0 however late it is, and the main strength 2
    // scales the whole.
    EXPECT_FLOAT_EQ(1.999f, CalculateWindZoneStrength(1.0f, 1.0f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(2.0f * 1.999f, CalculateWindZoneStrength(2.0f, 1.0f, 0.0f, 123.0f));
    EXPECT_FLOAT_EQ(3.0f, CalculateWindZoneStrength(3.0f, 0.0f, 0.7f, 5.0f));
    const float x = 0.25f * 4.0f;
    EXPECT_FLOAT_EQ(1.0f + 0.5f * 0.333f * (std::cos(x) + std::cos(0.375f * x) + std::cos(0.05f * x)),
                    CalculateWindZoneStrength(1.0f, 0.5f, 0.25f, 4.0f));

    ExternalForcesModule module;
    module.enabled = true;
    // The calls follow the order of a real update: Allocate, Cache, Update, FreeCache. With no
    // wind zone in the scene each must cope with a count of 0, and at the end the pointer has to
    // be null.
    module.Allocate(roState, state);
    EXPECT_EQ(0, state.numCachedForces);
    module.Cache(roState, state);
    EXPECT_EQ(0, state.numCachedForces);
    Fill(1);
    module.Update(roState, state, ps, 0, 1, 1.0f);
    ExpectMotionVector(Vector3f(0.0f, 0.0f, 0.0f), ps.velocity[0], 0.0f);
    module.FreeCache(state);
    EXPECT_EQ(nullptr, state.cachedForces);
    EXPECT_EQ(0, state.numCachedForces);
}

// Rotation over lifetime and by speed

TEST_F(MotionModulesTest, RotationAxesSignsAndSpeedMapping)
{
    // Both kinds of array must be enabled before Fill, as the module writes rotation speeds only
    // where the arrays exist.
    ps.SetUsesRotationalSpeed();
    ps.SetUses3DRotation();
    const size_t count = 64;
    Fill(count);
    RotationModule rotation;
    rotation.x = MotionConstant(5.0f);
    rotation.y = MotionConstant(6.0f);
    rotation.curve = MotionConstant(2.0f);
    rotation.Update(roState, state, ps, 0.0f, 0, count);
    int flipped = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // separateAxes is still off, so the x and y curves of 5 and 6 must have no effect.
        EXPECT_EQ(0.0f, ps.rotationalSpeed[0][i]);
        EXPECT_EQ(0.0f, ps.rotationalSpeed[1][i]);
        EXPECT_EQ(2.0f, ps.rotationalSpeed[2][i]);
    }
    // Threshold 1 negates every particle; 0.5 about half, as the start rotation's sign draw.
    for (float threshold : { 1.0f, 0.5f })
    {
        Fill(count);
        rotation.separateAxes = true;
        rotation.Update(roState, state, ps, threshold, 0, count);
        flipped = 0;
        for (size_t i = 0; i < count; ++i)
        {
            // The sign is drawn once per particle and shared by the three axes. A draw never
            // exceeds 1, so threshold 1 turns all 64 particles round.
            const float sign = Rand(ps.randomSeed[i] - 13913692u).GetFloat() > threshold ? 1.0f : -1.0f;
            EXPECT_EQ(5.0f * sign, ps.rotationalSpeed[0][i]);
            EXPECT_EQ(6.0f * sign, ps.rotationalSpeed[1][i]);
            EXPECT_EQ(2.0f * sign, ps.rotationalSpeed[2][i]);
            flipped += sign < 0.0f;
        }
        if (threshold == 1.0f)
            EXPECT_EQ((int)count, flipped);
        else
        {
            // The bounds are wide on purpose: half of 64 is 32, and anything between 17 and 47
            // passes. The exact sign of each particle is already checked above.
            EXPECT_GT(flipped, 16);
            EXPECT_LT(flipped, 48);
        }
    }

    // By speed over range (1, 3) with a 0 → 1 curve, added to what rotation over lifetime gave.
    RotationBySpeedModule bySpeed;
    bySpeed.curve = MotionOneCurve(MotionLine(0.0f, 1.0f), 4.0f);
    bySpeed.range = Vector2f(1.0f, 3.0f);
    // The speed is mapped to (speed - 1) / 2 and held between 0 and 1: speed 2 gives 0.5, and 9
    // gives 1.
    const float speeds[] = { 0.0f, 1.0f, 2.0f, 3.0f, 9.0f };
    const float expectedT[] = { 0.0f, 0.0f, 0.5f, 1.0f, 1.0f };
    rotation.separateAxes = false;
    Fill(5);
    for (int i = 0; i < 5; ++i)
    {
        // Half of the speed goes into each velocity part, so a module that looked at only one of
        // them would read half the value.
        ps.velocity[i] = Vector3f(0.0f, speeds[i] * 0.5f, 0.0f);
        ps.animatedVelocity[i] = Vector3f(0.0f, speeds[i] * 0.5f, 0.0f);
    }
    rotation.Update(roState, state, ps, 0.0f, 0, 5);
    bySpeed.Update(roState, state, ps, 0.0f, 0, 5);
    for (int i = 0; i < 5; ++i)
    {
        // The offset 4281053604 is 2^32 - 13913692, so in 32-bit arithmetic this is the same seed
        // as the subtraction further up. A particle therefore keeps one sign in both modules.
        const float sign = Rand(ps.randomSeed[i] + 4281053604u).GetFloat() > 0.0f ? 1.0f : -1.0f;
        // At speed 2 the sum is 2 + 4 × 0.5 = 4 before the sign is applied.
        EXPECT_NEAR(sign * (2.0f + 4.0f * expectedT[i]), ps.rotationalSpeed[2][i], 1e-4f) << speeds[i];
    }
}

// This test does not enable the rotation speed arrays. Both updates have to return without
// writing, and must not create the arrays themselves.
TEST_F(MotionModulesTest, RotationWithoutRotationalSpeedArraysLeavesTheStoreAlone)
{
    Fill(3);
    RotationModule rotation;
    rotation.curve = MotionConstant(2.0f);
    RotationBySpeedModule bySpeed;
    bySpeed.curve = MotionConstant(2.0f);
    rotation.Update(roState, state, ps, 0.0f, 0, 3);
    bySpeed.Update(roState, state, ps, 0.0f, 0, 3);
    EXPECT_FALSE(ps.usesRotationalSpeed);
    EXPECT_TRUE(ps.rotationalSpeed[2].empty());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(0.0f, ps.rotation[2][i]);

    // The procedural form adds the integral over the age to the rotation itself.
    for (bool optimized : { true, false })
    {
        Fill(1);
        ps.agePercent[0] = 50.0f;
        ps.invStartLifetime[0] = 0.25f;
        rotation.curve = MotionConstant(2.0f);
        rotation.curve.usesOptimizedCurves = optimized;
        rotation.UpdateProcedural(state, ps, 0.0f);
        const float sign = Rand(ps.randomSeed[0] + 4281053604u).GetFloat() > 0.0f ? 1.0f : -1.0f;
        // Half of 4 s is 2 s, and 2 per second over 2 s is a turn of 4. No speed array is needed,
        // because the angle is written directly.
        EXPECT_NEAR(sign * 4.0f, ps.rotation[2][0], 1e-4f) << optimized;
    }
}

// Size and texture sheet

TEST_F(MotionModulesTest, SizeFactorsFromAgeAndSpeed)
{
    Fill(3);
    // The modules multiply the values already in this array. Starting from 2, a factor of -2 would
    // give -4, but negative factors are held at 0.
    std::vector<float> sizes(3, 2.0f);
    SizeModule size;
    size.curve = MotionConstant(-2.0f);
    size.Update(ps, sizes.data(), 0, 3);
    for (float s : sizes)
        EXPECT_EQ(0.0f, s);

    size.curve = MotionOneCurve(MotionLine(0.0f, 2.0f));
    ps.agePercent[0] = 25.0f;
    ps.agePercent[1] = 75.0f;
    sizes.assign(3, 1.0f);
    size.Update(ps, sizes.data(), 0, 2);
    EXPECT_NEAR(0.5f, sizes[0], 1e-5f);
    EXPECT_NEAR(1.5f, sizes[1], 1e-5f);
    // The update covered the indices from 0 up to but not including 2, so the third size is
    // unchanged.
    EXPECT_EQ(1.0f, sizes[2]);

    SizeBySpeedModule bySpeed;
    bySpeed.curve = MotionOneCurve(MotionLine(0.0f, 1.0f));
    bySpeed.range = Vector2f(0.0f, 10.0f);
    ps.velocity[0] = Vector3f(5.0f, 0.0f, 0.0f);
    ps.velocity[1] = Vector3f(0.0f, 12.0f, 0.0f);
    // The second particle's total speed is 12 + 8 = 20, above the range of 0 to 10. Its factor
    // stops at 1 and the size stays 2.
    ps.animatedVelocity[1] = Vector3f(0.0f, 8.0f, 0.0f);
    ps.velocity[2] = Vector3f(-1.0f, 0.0f, 0.0f);
    sizes.assign(3, 2.0f);
    bySpeed.Update(ps, sizes.data(), 0, 3);
    EXPECT_NEAR(1.0f, sizes[0], 1e-5f);
    EXPECT_NEAR(2.0f, sizes[1], 1e-5f);
    // A speed of 1 in the range up to 10 gives 0.1, and the size 2 becomes 0.2. The negative x
    // shows that the length counts and not the component.
    EXPECT_NEAR(0.2f, sizes[2], 1e-5f);

    // The single form works on a particle record, where lifetime is the time left. With 2 of 4 s
    // left the age is 0.5.
    ParticleSystemParticle record = {};
    record.startLifetime = 4.0f;
    record.lifetime = 2.0f;
    record.velocity = Vector3f(0.0f, 0.0f, 2.5f);
    float single = 3.0f;
    size.UpdateSingle(record, single);
    EXPECT_NEAR(3.0f, single, 1e-5f); // the curve is 1 at 0.5
    single = 1.0f;
    bySpeed.UpdateSingle(record, single);
    EXPECT_NEAR(0.25f, single, 1e-5f);
    // A start lifetime of 0 would divide by zero when the age is worked out. The curve is read at
    // age 0 instead, where this one is 0.
    record.startLifetime = 0.0f;
    single = 1.0f;
    size.UpdateSingle(record, single);
    EXPECT_NEAR(0.0f, single, 1e-6f);
}

TEST_F(MotionModulesTest, SheetPositionsOverTheWholeSheetOrOneRow)
{
    Fill(4);
    // Two particles with the same seed let the test show later that random rows and frames depend
    // on the seed alone.
    ps.randomSeed[1] = ps.randomSeed[0];
    // No valid sheet position is negative, so -1 marks entries that the module did not write.
    std::vector<float> out(4, -1.0f);
    UVModule uv;
    uv.CheckConsistency();
    uv.Update(ps, out.data(), 0, 4);
    for (float f : out)
        EXPECT_EQ(0.0f, f);

    uv.tilesX = 2;
    uv.tilesY = 4;
    uv.animationType = 1;
    uv.randomRow = false;
    uv.rowIndex = 1;
    uv.frameOverTime = MotionConstant(0.25f);
    uv.Update(ps, out.data(), 0, 4);
    // In row mode the result is (row + frame) / rows, so (1 + 0.25) / 4 = 0.3125. With row 2 and
    // frame 0.5 it is 2.5 / 4 = 0.625 further down.
    EXPECT_FLOAT_EQ(0.3125f, out[0]);

    uv.tilesX = 4;
    uv.tilesY = 4;
    uv.rowIndex = 2;
    uv.frameOverTime = MotionConstant(0.5f);
    uv.Update(ps, out.data(), 0, 4);
    EXPECT_FLOAT_EQ(0.625f, out[0]);

    // Random rows and frames follow the seed.
    uv.randomRow = true;
    uv.frameOverTime = MotionTwoConstants(0.0f, 1.0f);
    uv.cycles = 1.0f;
    uv.Update(ps, out.data(), 0, 4);
    EXPECT_EQ(out[0], out[1]);
    for (float f : out)
    {
        EXPECT_GE(f, 0.0f);
        // The result must stay below 1, since 1 would already lie past the last tile of the sheet.
        EXPECT_LT(f, 1.0f);
    }

    // Other animation types write nothing.
    uv.animationType = 2;
    out.assign(4, -1.0f);
    uv.Update(ps, out.data(), 0, 4);
    for (float f : out)
        EXPECT_EQ(-1.0f, f);
}

// Path equivalence: curves that fit both forms give the same values on the
// fitted and the general paths.

TEST_F(MotionModulesTest, FittedAndGeneralPathsAgree)
{
    const size_t count = 10000;
    // One form is a single curve, and the other is a pair whose upper curve has three keys. Both
    // take negative values, so any clamping has to be the same on the two paths.
    const MinMaxCurve forms[] = { MotionOneCurve(MotionLine(-1.0f, 3.0f), 2.0f),
                                  MotionTwoCurves(MotionLine(0.5f, -2.0f), MotionCurve({ MotionKey(0.0f, 1.0f), MotionKey(0.4f, 3.0f),
                                                                           MotionKey(1.0f, -1.0f) }),
                                            1.5f) };
    ps.SetUsesRotationalSpeed();
    ps.SetUsesInitialVelocity();
    roState.moveWithTransform = false;
    state.emitterVelocity = Vector3f(1.0f, -2.0f, 0.5f);

    struct Run
    {
        const char* name;
        std::function<void(const MinMaxCurve&, std::vector<float>&)> run;
    };
    // Adds the two velocity parts together, so a single comparison covers modules that write to
    // either of them.
    auto velocities = [&](std::vector<float>& out) {
        out.clear();
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
            out.push_back(v.x);
            out.push_back(v.y);
            out.push_back(v.z);
        }
    };
    const Run runs[] = {
        { "velocity",
          [&](const MinMaxCurve& c, std::vector<float>& out) {
              VelocityModule m;
              m.x = m.y = m.z = c;
              m.Update(roState, state, ps, 0, count);
              velocities(out);
          } },
        { "force",
          [&](const MinMaxCurve& c, std::vector<float>& out) {
              ForceModule m;
              m.x = m.y = m.z = c;
              m.Update(roState, state, ps, 0, count, 0.5f);
              velocities(out);
          } },
        { "limit",
          [&](const MinMaxCurve& c, std::vector<float>& out) {
              // These velocities are set inside the run because Fill has just cleared them.
              for (size_t i = 0; i < count; ++i)
                  ps.velocity[i] = Vector3f(9.0f, -1.0f, 2.0f);
              ClampVelocityModule m;
              m.magnitude = c;
              m.dampen = 0.5f;
              m.Update(roState, state, ps, 0, count, 0.02f);
              velocities(out);
          } },
        { "inherit",
          [&](const MinMaxCurve& c, std::vector<float>& out) {
              InheritVelocityModule m;
              m.m_Mode = 1;
              m.m_Curve = c;
              m.Update(roState, state, ps, 0, count);
              velocities(out);
          } },
        { "rotation",
          [&](const MinMaxCurve& c, std::vector<float>& out) {
              RotationModule m;
              m.curve = c;
              // A threshold of 0.5 gives both signs, so the comparison covers turned and unturned
              // particles.
              m.Update(roState, state, ps, 0.5f, 0, count);
              out.assign(ps.rotationalSpeed[2].begin(), ps.rotationalSpeed[2].end());
          } },
        { "size",
          [&](const MinMaxCurve& c, std::vector<float>& out) {
              SizeModule m;
              m.curve = c;
              out.assign(count, 1.0f);
              m.Update(ps, out.data(), 0, count);
          } },
        { "size by speed",
          [&](const MinMaxCurve& c, std::vector<float>& out) {
              for (size_t i = 0; i < count; ++i)
                  ps.velocity[i] = Vector3f((float)(i % 97) * 0.1f, 0.0f, 0.0f);
              SizeBySpeedModule m;
              m.curve = c;
              m.range = Vector2f(1.0f, 8.0f);
              out.assign(count, 1.0f);
              m.Update(ps, out.data(), 0, count);
          } },
    };
    for (const Run& run : runs)
        for (const MinMaxCurve& form : forms)
        {
            // If a form had no fitted version, both runs would take the general path and agree
            // without proving anything.
            ASSERT_TRUE(form.usesOptimizedCurves);
            std::vector<float> fitted, general;
            Fill(count);
            run.run(form, fitted);
            MinMaxCurve slow = form;
            slow.usesOptimizedCurves = false;
            // The store is filled again with the same seeds and ages, so the two runs differ in
            // nothing but the flag on the curve.
            Fill(count);
            run.run(slow, general);
            ASSERT_EQ(fitted.size(), general.size());
            int mismatches = 0;
            // The tolerance is 1e-4 for values up to 1 and grows with larger ones. Mismatches are
            // counted and reported once, not once for each of up to 30000 values.
            for (size_t i = 0; i < fitted.size(); ++i)
                mismatches += std::fabs(fitted[i] - general[i]) > 1e-4f * std::max(1.0f, std::fabs(general[i]));
            EXPECT_EQ(0, mismatches) << run.name << " state " << form.minMaxState;
        }
}

// Each module's per-particle factors come from a generator seeded with the
// particle's seed plus the module's own offset.

TEST_F(MotionModulesTest, RandomFactorsComeFromTheParticleSeedPlusTheModuleOffset)
{
    const size_t count = 8;
    ps.SetUsesRotationalSpeed();
    // Each run returns a value that equals the particle's factor, which can then be compared with
    // a generator seeded in the same way. The offsets decide how saved effects look, so a changed
    // offset fails here.
    struct Case
    {
        const char* name;
        uint32_t offset;
        // Counted from 0. Modules with three axes draw x, y and z in turn, so the y of velocity is
        // draw 1 and the z of force is draw 2.
        int draw; // which GetFloat of the generator
        std::function<float(size_t)> run; // the module's value for particle i, a function of its factor
    };
    const MinMaxCurve unit = MotionTwoConstants(0.0f, 1.0f);
    std::vector<float> out(count);
    const Case cases[] = {
        { "velocity y", 0u - 520366028u, 1,
          [&](size_t i) {
              VelocityModule m;
              m.x = m.y = m.z = unit;
              m.Update(roState, state, ps, 0, count);
              return ps.animatedVelocity[i].y;
          } },
        { "force z", 306581307u, 2,
          [&](size_t i) {
              ForceModule m;
              m.x = m.y = m.z = unit;
              m.Update(roState, state, ps, 0, count, 1.0f);
              return ps.velocity[i].z;
          } },
        { "limit", 322376503u, 0,
          [&](size_t i) {
              for (size_t k = 0; k < count; ++k)
                  ps.velocity[k] = Vector3f(0.0f, 1000.0f, 0.0f);
              ClampVelocityModule m;
              m.magnitude = MotionTwoConstants(0.0f, 100.0f);
              m.Update(roState, state, ps, 0, count, 0.1f);
              return ps.velocity[i].y / 100.0f;
          } },
        { "inherit", 3401255u, 0,
          [&](size_t i) {
              roState.moveWithTransform = false;
              state.emitterVelocity = Vector3f(1.0f, 0.0f, 0.0f);
              InheritVelocityModule m;
              m.m_Mode = 1;
              m.m_Curve = unit;
              m.Update(roState, state, ps, 0, count);
              return ps.animatedVelocity[i].x;
          } },
        { "rotation", 1793934638u, 0,
          [&](size_t i) {
              RotationModule m;
              m.curve = unit;
              m.Update(roState, state, ps, 0.0f, 0, count);
              // The sign comes from a separate draw, so it is removed before the factor is
              // compared.
              return std::fabs(ps.rotationalSpeed[2][i]);
          } },
        { "rotation by speed", 0u - 557535583u, 0,
          [&](size_t i) {
              RotationBySpeedModule m;
              m.curve = unit;
              m.Update(roState, state, ps, 0.0f, 0, count);
              return std::fabs(ps.rotationalSpeed[2][i]);
          } },
        { "size", 2368504881u, 0,
          [&](size_t i) {
              SizeModule m;
              m.curve = unit;
              out.assign(count, 1.0f);
              m.Update(ps, out.data(), 0, count);
              return out[i];
          } },
        { "size by speed", 0u - 209354897u, 0,
          [&](size_t i) {
              SizeBySpeedModule m;
              m.curve = unit;
              out.assign(count, 1.0f);
              m.Update(ps, out.data(), 0, count);
              return out[i];
          } },
        { "sheet frame", 326370691u, 0,
          [&](size_t i) {
              UVModule m;
              m.frameOverTime = unit;
              m.Update(ps, out.data(), 0, count);
              return out[i];
          } },
        { "sheet row", 2941263940u, 0,
          [&](size_t i) {
              UVModule m;
              m.frameOverTime = MotionConstant(0.0f);
              m.animationType = 1;
              // So many rows make the chosen row a fine measure of the factor: it is rounded down
              // by less than 1/1024, which is the tolerance used for this case.
              m.tilesY = 1024;
              m.Update(ps, out.data(), 0, count);
              return out[i]; // floor(r × 1024) / 1024
          } },
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < count; ++i)
        {
            // State and store are reset for each particle, because the runs change them. The
            // inheritance case, for one, switches to world simulation and sets an emitter
            // velocity.
            SetUp();
            Fill(count);
            const float value = c.run(i);
            Rand random(ps.randomSeed[i] + c.offset);
            float r = 0.0f;
            // Draws up to and including the wanted value and keeps the last one, so draw 2 takes
            // three calls.
            for (int k = 0; k <= c.draw; ++k)
                r = random.GetFloat();
            const float tolerance = std::string(c.name) == "sheet row" ? 1.0f / 1024.0f : 1e-5f;
            EXPECT_NEAR(r, value, tolerance) << c.name << " particle " << i;
        }
}
