// The prismatic and wheel joints: sliding along an axis, limits, motors,
// the suspension spring and the setters' waking rules.
#include <vector>

#include "Runtime/Physics2D/Tests/SolverJointTestSupport.h"
#include "Runtime/Physics2D/solver/b2PrismaticJoint.h"
#include "Runtime/Physics2D/solver/b2WheelJoint.h"

namespace
{
/// The mean period of v from its successive positive-to-negative sign changes.
double AxisPeriodFromSignChanges(const std::vector<float>& v, double dt)
{
    // The instant of a crossing is interpolated linearly between two samples, so the period is
    // finer than one step. With v[0] = 3, v[1] = -1 and dt = 0.1 the crossing lies at 0.1 * (0 + 3
    // / 4) = 0.075. The divisor cannot be zero, because the first sample is above zero and the
    // second is not.
    std::vector<double> times;
    for (size_t i = 1; i < v.size(); ++i)
    {
        if (v[i - 1] > 0.0f && v[i] <= 0.0f)
            times.push_back(dt * ((double)(i - 1) + v[i - 1] / (double)(v[i - 1] - v[i])));
    }
    // A single crossing gives no interval; the 0 then fails a caller's comparison with a real
    // period.
    if (times.size() < 2)
        return 0.0;
    return (times.back() - times.front()) / (double)(times.size() - 1);
}
}

TEST_F(JointKindScenario, J4PrismaticHoldsItsLineAndAngleUnderGravity)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 5.0f));
    b2Body* slider = AddBox(b2Vec2(0.0f, 5.0f));
    b2PrismaticJointDef jd;
    // Anchored at a corner, so gravity also pulls the box round.
    jd.Initialize(ground, slider, b2Vec2(0.5f, 5.5f), b2Vec2(1.0f, 0.0f));
    b2PrismaticJoint* joint = Make<b2PrismaticJoint>(jd);
    slider->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    // Position and angle are checked after each step, so a brief excursion fails too; 0.0349 rad
    // is about 2 degrees. Nothing pushes along the axis, so 2 units per second over 120 steps of
    // 1/60 s gives the translation of 4 expected below.
    for (int i = 0; i < 120; ++i)
    {
        Step(1);
        ASSERT_LT(b2Abs(slider->GetPosition().y - 5.0f), 0.005f) << "step " << i;
        ASSERT_LT(b2Abs(slider->GetAngle()), 0.0349f) << "step " << i;
    }
    EXPECT_NEAR(4.0f, joint->GetJointTranslation(), 0.05f);
    EXPECT_NEAR(2.0f, joint->GetJointSpeed(), 1e-3f);
}

TEST_F(JointKindScenario, J4PrismaticSlidesDownASlopingAxisAndStopsAtItsLimit)
{
    const b2Vec2 axis(0.70710678f, -0.70710678f);
    struct Case
    {
        bool limit;
        int steps;
        float low, high;
    };
    const float h = 1.0f / 60.0f;
    // The solver updates velocity before position, so after n steps from rest the distance is a *
    // h * h * n * (n + 1) / 2. Here a = 10 * 0.7071 and n = 60, which gives about 3.594; the
    // continuous formula's 3.536 would fall below the 1 percent band.
    const float free = 7.0711f * h * h * 60.0f * 61.0f / 2.0f;
    // The limited case runs for 180 steps, long past the time needed to cover 2 units, and may
    // rest between 0.005 short of the stop and 0.01 past it.
    const Case cases[] = {{false, 60, 0.99f * free, 1.01f * free}, {true, 180, 1.995f, 2.01f}};
    float x = 0.0f;
    for (const Case& c : cases)
    {
        b2Body* ground = AddStatic(b2Vec2(x, 10.0f));
        b2Body* slider = AddCircle(b2Vec2(x, 10.0f), 0.25f);
        // The cases share one world, so the second pair of bodies is placed well away from the
        // first.
        x += 20.0f;
        b2PrismaticJointDef jd;
        jd.Initialize(ground, slider, slider->GetPosition(), axis);
        jd.enableLimit = c.limit;
        jd.lowerTranslation = 0.0f;
        jd.upperTranslation = 2.0f;
        b2PrismaticJoint* joint = Make<b2PrismaticJoint>(jd);
        Step(c.steps);
        EXPECT_GE(joint->GetJointTranslation(), c.low) << "limit " << c.limit;
        EXPECT_LE(joint->GetJointTranslation(), c.high) << "limit " << c.limit;
        if (c.limit)
        {
            EXPECT_EQ(limitAtUpper, joint->limitState);
        }
    }
}

TEST_F(JointKindScenario, PrismaticLimitsCloserThanACentimetreHoldTheTranslationAtZero)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* slider = AddBox(b2Vec2(0.0f, 0.0f));
    b2PrismaticJointDef jd;
    jd.Initialize(ground, slider, slider->GetPosition(), b2Vec2(3.0f, 0.0f));
    jd.enableLimit = true;
    jd.lowerTranslation = 0.5f;
    // Limits only 0.005 apart are treated as one, which the joint reports as limitEqual. The axis
    // is then locked, and the expected resting translation is 0, not 0.5, in spite of the initial
    // velocity and the enabled motor.
    jd.upperTranslation = 0.505f;
    jd.enableMotor = true;
    jd.motorSpeed = 5.0f;
    jd.maxMotorForce = 100.0f;
    b2PrismaticJoint* joint = Make<b2PrismaticJoint>(jd);
    // The axis is stored normalised.
    ExpectVec(b2Vec2(1.0f, 0.0f), joint->localXAxisA, 0.0f);
    slider->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    Step(60);
    EXPECT_EQ(limitEqual, joint->limitState);
    EXPECT_EQ(0.0f, joint->motorImpulse); // the motor is skipped, its impulse never grows
    EXPECT_NEAR(0.0f, joint->GetJointTranslation(), 0.005f);
}

TEST_F(JointKindScenario, PrismaticWithoutRotationKeepsTheSolveFinite)
{
    world->SetGravity(b2Vec2(0.0f, -10.0f));
    b2Body* a = AddBox(b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBox(b2Vec2(2.0f, 0.0f));
    // With rotation fixed, both inverse inertias are zero, and so would be the angular diagonal
    // term of K, which the solve divides by; the joint puts 1 there instead. Body a can only move
    // vertically and b only horizontally relative to a, so the two must fall together.
    a->SetFixedRotation(true);
    b->SetFixedRotation(true);
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2PrismaticJointDef fix;
    fix.Initialize(ground, a, a->GetPosition(), b2Vec2(0.0f, 1.0f));
    world->CreateJoint(&fix);
    b2PrismaticJointDef jd;
    jd.Initialize(a, b, b->GetPosition(), b2Vec2(1.0f, 0.0f));
    b2PrismaticJoint* joint = Make<b2PrismaticJoint>(jd);
    Step(30);
    EXPECT_EQ(1.0f, joint->K.ey.y);
    EXPECT_TRUE(std::isfinite(b->GetPosition().y));
    EXPECT_NEAR(a->GetPosition().y, b->GetPosition().y, 0.005f);
}

TEST_F(JointKindScenario, PrismaticReactionForceIncludesTheMotorAlongTheAxis)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* slider = AddBox(b2Vec2(0.0f, 0.0f));
    b2PrismaticJointDef jd;
    jd.Initialize(ground, slider, slider->GetPosition(), b2Vec2(1.0f, 0.0f));
    jd.enableMotor = true;
    // A speed of 100 is out of reach in ten steps with this force, so the motor stays at its cap.
    // The impulse per step is 3 / 60 = 0.05, and the getters multiply it by the inverse step of 60
    // to give 3.
    jd.motorSpeed = 100.0f;
    jd.maxMotorForce = 3.0f;
    b2PrismaticJoint* joint = Make<b2PrismaticJoint>(jd);
    Step(10);
    EXPECT_NEAR(3.0f, joint->GetMotorForce(60.0f), 1e-4f);
    ExpectVec(b2Vec2(3.0f, 0.0f), joint->GetReactionForce(60.0f), 1e-3f);
}

TEST_F(JointKindScenario, PrismaticPositionPassDecidesItsLimitFromTheCurrentTranslation)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* slider = AddBox(b2Vec2(1.0f, 0.0f));
    b2PrismaticJointDef jd;
    jd.Initialize(ground, slider, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    // Initialize put B's anchor at the world origin; moving it to the slider's centre makes the
    // starting translation 1, inside the limits.
    jd.localAnchorB.SetZero();
    jd.enableLimit = true;
    jd.lowerTranslation = -1.0f;
    jd.upperTranslation = 2.0f;
    b2PrismaticJoint* joint = Make<b2PrismaticJoint>(jd);
    // These arrays take the place of the island's state, and islandIndex tells the joint which
    // slot belongs to which body. Both must be ready before InitVelocityConstraints reads them.
    b2PositionState positions[2] = {{ground->sweep.c, 0.0f}, {slider->sweep.c, 0.0f}};
    b2VelocityState velocities[2] = {{b2Vec2(0.0f, 0.0f), 0.0f}, {b2Vec2(0.0f, 0.0f), 0.0f}};
    ground->islandIndex = 0;
    slider->islandIndex = 1;
    b2SolverData data;
    data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, false};
    data.positions = positions;
    data.velocities = velocities;
    joint->InitVelocityConstraints(data);
    ASSERT_EQ(limitInactive, joint->limitState);
    // Past the upper limit by 0.1 between the passes: the position pass pulls
    // it back to the tolerance's edge although the state says inactive.
    positions[1].c.x = 2.1f;
    // The error is 2.1 - 2 = 0.1, above the tolerance, hence false. The correction leaves 0.005
    // standing, 2.1 - 0.095 = 2.005, and falls wholly on the slider because the ground is static.
    EXPECT_FALSE(joint->SolvePositionConstraints(data));
    EXPECT_NEAR(2.005f, positions[1].c.x, 1e-5f);
    EXPECT_EQ(limitInactive, joint->limitState);
}

TEST_F(JointKindScenario, J5WheelSpringOscillatesAtItsFrequency)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* car = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* wheel = AddCircle(b2Vec2(0.0f, 0.1f), 0.4f);
    b2WheelJointDef jd;
    jd.Initialize(car, wheel, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 1.0f));
    // With B's anchor at the wheel's centre, the undamped spring starts 0.1 away from rest.
    jd.localAnchorB.SetZero();
    jd.frequencyHz = 2.0f;
    jd.dampingRatio = 0.0f;
    b2WheelJoint* joint = Make<b2WheelJoint>(jd);
    EXPECT_NEAR(0.1f, joint->GetJointTranslation(), 1e-6f);
    std::vector<float> vy;
    for (int i = 0; i < 150; ++i)
    {
        Step(1);
        vy.push_back(wheel->GetLinearVelocity().y);
        ASSERT_LT(b2Abs(wheel->GetPosition().x), 0.005f) << "step " << i;
    }
    // 2 Hz means 0.5 s per swing, and 150 steps cover 2.5 s, enough for several crossings; the
    // tolerance is 5 percent.
    EXPECT_NEAR(0.5, AxisPeriodFromSignChanges(vy, 1.0 / 60.0), 0.025);
}

TEST_F(JointKindScenario, WheelWithoutSpringOrMotorStartsEveryStepFromZero)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* wheel = AddCircle(b2Vec2(0.0f, 0.0f), 0.4f);
    b2WheelJointDef jd;
    // The axis is kept as given, not normalised (callers pass unit axes).
    jd.Initialize(ground, wheel, b2Vec2(0.0f, 0.0f), b2Vec2(2.0f, 0.0f));
    b2WheelJoint* unnormalised = Make<b2WheelJoint>(jd);
    ExpectVec(b2Vec2(2.0f, 0.0f), unnormalised->localXAxisA, 0.0f);
    ExpectVec(b2Vec2(0.0f, 2.0f), unnormalised->localYAxisA, 0.0f);
    world->DestroyJoint(unnormalised);
    jd.localAxisA.Set(1.0f, 0.0f);
    b2WheelJoint* joint = Make<b2WheelJoint>(jd);
    wheel->SetAngularVelocity(4.0f);
    b2PositionState positions[2] = {{ground->sweep.c, 0.0f}, {wheel->sweep.c, 0.0f}};
    b2VelocityState velocities[2] = {{b2Vec2(0.0f, 0.0f), 0.0f}, {b2Vec2(0.0f, 0.0f), 4.0f}};
    ground->islandIndex = 0;
    wheel->islandIndex = 1;
    b2SolverData data;
    data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, true};
    data.positions = positions;
    data.velocities = velocities;
    // Warm starting is switched on in the step and these leftovers are non-zero, yet nothing may
    // be carried over: the joint has to zero all three and leave the velocities as they were.
    joint->impulse = 5.0f;
    joint->springImpulse = 2.0f;
    joint->motorImpulse = 1.0f;
    joint->InitVelocityConstraints(data);
    EXPECT_EQ(0.0f, joint->impulse);
    EXPECT_EQ(0.0f, joint->springImpulse);
    EXPECT_EQ(0.0f, joint->motorImpulse);
    ExpectVec(b2Vec2(0.0f, 0.0f), velocities[1].v, 0.0f);

    // Gravity pulls across the rigid line; the wheel spins freely and slides along x.
    wheel->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    Step(60);
    // The speed of this joint is the relative spin, 4, and not the slide along the axis, which is
    // 1 and shows as a translation of 1 after a second.
    EXPECT_NEAR(4.0f, joint->GetJointSpeed(), 1e-4f);
    EXPECT_NEAR(1.0f, joint->GetJointTranslation(), 0.01f);
    EXPECT_LT(b2Abs(wheel->GetPosition().y), 0.005f);
}

TEST_F(JointKindScenario, AxisJointSettersWakeAsTheirRulesSay)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* body = AddBox(b2Vec2(0.0f, 0.0f));
    b2PrismaticJointDef pd;
    pd.Initialize(ground, body, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    pd.enableLimit = true;
    pd.lowerTranslation = -1.0f;
    pd.upperTranslation = 1.0f;
    b2PrismaticJoint* prismatic = Make<b2PrismaticJoint>(pd);
    b2WheelJointDef wd;
    wd.Initialize(ground, body, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 1.0f));
    b2WheelJoint* wheel = Make<b2WheelJoint>(wd);

    struct Case
    {
        const char* what;
        void (*change)(b2PrismaticJoint*, b2WheelJoint*);
        bool wakes;
    };
    // The rows run in order on the same two joints, and the unchanged rows rely on the values
    // standing at that point: limits of -1 to 1 must be tested before the row that sets 2. The
    // limit setters wake only on a real change, while the motor setters wake even when given the
    // present value.
    const Case cases[] = {
        {"prismatic EnableLimit unchanged", [](b2PrismaticJoint* p, b2WheelJoint*) { p->EnableLimit(true); }, false},
        {"prismatic SetLimits unchanged", [](b2PrismaticJoint* p, b2WheelJoint*) { p->SetLimits(-1.0f, 1.0f); }, false},
        {"prismatic SetLimits changed", [](b2PrismaticJoint* p, b2WheelJoint*) { p->SetLimits(-1.0f, 2.0f); }, true},
        {"prismatic EnableMotor unchanged", [](b2PrismaticJoint* p, b2WheelJoint*) { p->EnableMotor(false); }, true},
        {"prismatic SetMotorSpeed", [](b2PrismaticJoint* p, b2WheelJoint*) { p->SetMotorSpeed(0.0f); }, true},
        {"prismatic SetMaxMotorForce", [](b2PrismaticJoint* p, b2WheelJoint*) { p->SetMaxMotorForce(0.0f); }, true},
        {"wheel EnableMotor unchanged", [](b2PrismaticJoint*, b2WheelJoint* w) { w->EnableMotor(false); }, true},
        {"wheel SetMotorSpeed", [](b2PrismaticJoint*, b2WheelJoint* w) { w->SetMotorSpeed(0.0f); }, true},
        {"wheel SetMaxMotorTorque", [](b2PrismaticJoint*, b2WheelJoint* w) { w->SetMaxMotorTorque(0.0f); }, true},
    };
    for (const Case& c : cases)
    {
        prismatic->impulse.z = 2.0f;
        // Without this, a wake caused by the row before would hide the result.
        body->SetAwake(false);
        c.change(prismatic, wheel);
        EXPECT_EQ(c.wakes, body->IsAwake()) << c.what;
    }
    // Turning the limit off must drop its stored impulse, so that a later step cannot warm start
    // from it.
    prismatic->impulse.z = 2.0f;
    prismatic->EnableLimit(false);
    EXPECT_EQ(0.0f, prismatic->impulse.z);
}
