// The revolute joint: pendulum motion, angle limits, the motor and the
// setters' waking rules.
#include <vector>

#include "Runtime/Physics2D/Tests/SolverJointTestSupport.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"

namespace
{
// Multiplies degrees into radians.
const float kRevoluteDegree = b2_pi / 180.0f;

/// Times (seconds) at which x(t) crosses `level` upward, linearly interpolated.
std::vector<double> UpwardCrossings(const std::vector<float>& x, float level, double dt)
{
    std::vector<double> times;
    // Starts at the second sample because each test needs a pair; with fewer than two samples the
    // result is empty.
    for (size_t i = 1; i < x.size(); ++i)
    {
        // Strict on one side and inclusive on the other, so a sample exactly on the level counts
        // once: -1, 0, 1 crosses level 0 at the second sample only.
        if (x[i - 1] < level && x[i] >= level)
        {
            // The condition above makes the divisor positive. From -1 at index 4 to 3 at index 5,
            // f is 0.25 and the time 4.25 * dt.
            double f = (level - x[i - 1]) / (double)(x[i] - x[i - 1]);
            times.push_back(dt * ((double)(i - 1) + f));
        }
    }
    return times;
}
}

// Releases a bob from rest at 5 degrees and compares its period with the theoretical one for small
// swings. Distance to the pivot and energy are checked after each step, so a failure names the
// step where the drift began.
TEST_F(JointKindScenario, J1PendulumKeepsItsPeriodLengthAndEnergy)
{
    const float L = 2.0f, r = 0.1f;
    b2Vec2 pivot(0.0f, 10.0f);
    b2Body* ground = AddStatic(pivot);
    float release = 5.0f * kRevoluteDegree;
    b2Body* bob = AddCircle(pivot + b2Vec2(L * std::sin(release), -L * std::cos(release)), r);

    b2RevoluteJointDef jd;
    jd.Initialize(ground, bob, pivot);
    world->CreateJoint(&jd);

    const double dt = 1.0 / 60.0;
    // Period of a body swinging about a pivot, 2 pi sqrt(I / (m g L)), with I / m = L^2 + r^2 / 2
    // for a disc of radius r: sqrt(4.005 / 20) * 2 pi = 2.8117 seconds.
    const double expected = 2.0 * M_PI * std::sqrt((L * L + r * r / 2.0) / (10.0 * L));
    const double m = bob->GetMass();
    const double lowest = pivot.y - L;
    // Energy above the lowest point. The velocity after a step is the one the
    // step moved with, so its potential partner is the height halfway through
    // the step; measured that way the scheme keeps energy instead of swinging
    // about it by h * omega / 2.
    auto energy = [&](double previousHeight) {
        b2Vec2 v = bob->GetLinearVelocity();
        double w = bob->GetAngularVelocity();
        double height = 0.5 * (previousHeight + bob->GetWorldCenter().y) - lowest;
        // Motion of the centre, spin about the centre and height are added separately; the bob
        // turns with the rod, so its spin carries energy too.
        return 0.5 * m * ((double)v.x * v.x + (double)v.y * v.y) + 0.5 * bob->I * w * w + m * 10.0 * height;
    };
    double previousHeight = bob->GetWorldCenter().y;
    // The bob is at rest and both heights are the same, so this is purely potential energy.
    const double startEnergy = energy(previousHeight);

    std::vector<float> xs;
    xs.push_back(bob->GetPosition().x);
    // Starting at the right, the first upward crossing of x = 0 comes after 3/4 of a period and
    // the fourth after 3 3/4, so 4.2 periods are enough for the four needed below.
    int steps = (int)(4.2 * expected / dt);
    for (int i = 0; i < steps; ++i)
    {
        Step(1);
        xs.push_back(bob->GetPosition().x);
        ASSERT_NEAR(L, b2Distance(pivot, bob->GetWorldCenter()), 0.01f) << "step " << i;
        // Energy may drop but not grow by more than 1 percent. previousHeight must still hold the
        // height before this step, so it is updated only afterwards.
        ASSERT_LE(energy(previousHeight), 1.01 * startEnergy) << "step " << i;
        previousHeight = bob->GetWorldCenter().y;
    }

    std::vector<double> crossings = UpwardCrossings(xs, 0.0f, dt);
    ASSERT_GE(crossings.size(), 4u);
    // Four crossings span three periods; averaging over them reduces the interpolation error.
    double period = (crossings[3] - crossings[0]) / 3.0;
    // Guards the formula itself with the worked number, apart from the simulation.
    EXPECT_NEAR(2.8117, expected, 1e-3);
    EXPECT_NEAR(expected, period, 0.01 * expected);
}

TEST_F(JointKindScenario, J2RodRestsOnItsLowerLimitWithinTheSlack)
{
    // The limit is not predictive: the rod passes it by up to one step's turn
    // before it acts. A rod of length 4 arrives at 1.9 degrees per step, inside
    // the 2.5 degrees the check allows.
    b2Vec2 hinge(0.0f, 10.0f);
    b2Body* ground = AddStatic(hinge);
    // Half width 2 with the centre 2 to the right of the hinge puts the hinge at the rod's left
    // end, so the rod starts horizontal and falls clockwise, towards negative angles.
    b2Body* rod = AddBoxOfMass(hinge + b2Vec2(2.0f, 0.0f), 2.0f, 0.05f, 1.0f);

    b2RevoluteJointDef jd;
    jd.Initialize(ground, rod, hinge);
    jd.enableLimit = true;
    jd.lowerAngle = -30.0f * kRevoluteDegree;
    jd.upperAngle = 30.0f * kRevoluteDegree;
    b2RevoluteJoint* joint = Make<b2RevoluteJoint>(jd);

    float lowest = 0.0f;
    for (int i = 0; i < 240; ++i)
    {
        Step(1);
        // Records the deepest angle, so the test can show that the rod really reached the limit.
        lowest = b2Min(lowest, joint->GetJointAngle());
        ASSERT_GE(joint->GetJointAngle(), -32.5f * kRevoluteDegree) << "step " << i;
    }
    EXPECT_EQ(limitAtLower, joint->limitState);
    EXPECT_GE(joint->GetJointAngle(), -32.5f * kRevoluteDegree);
    // The position pass leaves up to 2 degrees beyond a limit uncorrected, so the rod may come to
    // rest anywhere in that band rather than at exactly -30 degrees.
    EXPECT_LE(joint->GetJointAngle(), -29.5f * kRevoluteDegree);
    EXPECT_LT(lowest, -29.5f * kRevoluteDegree);
    // The limit carries the rod's weight torque: m g (L / 2) cos(30 degrees) about the hinge.
    EXPECT_NEAR(20.0f * std::cos(30.0f * kRevoluteDegree), joint->GetReactionTorque(60.0f), 0.5f);
}

TEST_F(JointKindScenario, J3MotorReachesItsSpeedOrIsLimitedByItsTorque)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    struct Case
    {
        float maxTorque;
        int steps;
        float expectedSpeed;
        float tolerance;
    };
    // A circle of radius 0.5 and density 1 has I = pi / 32 = 0.0982 about its centre.
    const Case cases[] = {{1000.0f, 5, b2_pi, 1e-4f}, {0.1f, 60, 0.1f / (b2_pi / 32.0f), 0.01f * 1.018f}};
    float x = 0.0f;
    for (const Case& c : cases)
    {
        b2Body* ground = AddStatic(b2Vec2(x, 0.0f));
        b2Body* wheel = AddCircle(b2Vec2(x, 0.0f), 0.5f);
        // The bodies of the first case stay in the world, so the next pair is placed 5 further on,
        // clear of them.
        x += 5.0f;
        EXPECT_NEAR(b2_pi / 32.0f, wheel->GetInertia(), 1e-5f);

        b2RevoluteJointDef jd;
        jd.Initialize(ground, wheel, wheel->GetPosition());
        jd.enableMotor = true;
        jd.motorSpeed = b2_pi;
        jd.maxMotorTorque = c.maxTorque;
        b2RevoluteJoint* joint = Make<b2RevoluteJoint>(jd);
        Step(c.steps);
        EXPECT_NEAR(c.expectedSpeed, joint->GetJointSpeed(), c.tolerance) << "max torque " << c.maxTorque;
        // At its target speed the motor has nothing left to do and its torque is 0; the weak motor
        // is still pushing with its full 0.1.
        EXPECT_NEAR(c.maxTorque > 1.0f ? 0.0f : 0.1f, joint->GetMotorTorque(60.0f), 1e-3f);
        // The motor's torque is not a reaction torque.
        EXPECT_EQ(0.0f, joint->GetReactionTorque(60.0f));
        world->DestroyJoint(joint);
    }
}

// When the limits lie less than twice b2_angularTolerance apart, that is 4 degrees, the joint
// treats them as one fixed angle. The range here is 3.9 degrees.
TEST_F(JointKindScenario, RevoluteLimitsCloserThanFourDegreesLockTheAngleAndSkipTheMotor)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* wheel = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);
    b2RevoluteJointDef jd;
    jd.Initialize(ground, wheel, wheel->GetPosition());
    jd.enableLimit = true;
    jd.lowerAngle = 0.0f;
    jd.upperAngle = 3.9f * kRevoluteDegree;
    jd.enableMotor = true;
    jd.motorSpeed = 10.0f;
    jd.maxMotorTorque = 1000.0f;
    b2RevoluteJoint* joint = Make<b2RevoluteJoint>(jd);
    Step(30);
    EXPECT_EQ(limitEqual, joint->limitState);
    // A motor this strong would turn the wheel at once if it were solved; a zero impulse shows
    // that it is skipped while the limits are equal.
    EXPECT_EQ(0.0f, joint->motorImpulse);
    EXPECT_NEAR(0.0f, joint->GetJointAngle(), 1e-3f);
}

TEST_F(JointKindScenario, RevoluteWithoutRotationHasOnlyThePointConstraint)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* box = AddBox(b2Vec2(1.0f, 0.0f));
    // Leaves the box without inverse inertia, and the static ground has none either. No torque can
    // then change the relative angle, so the joint must drop both limit and motor instead of
    // dividing by zero. Both are enabled below to show that they are ignored.
    box->SetFixedRotation(true);
    b2RevoluteJointDef jd;
    jd.Initialize(ground, box, b2Vec2(0.0f, 0.0f));
    jd.enableLimit = true;
    jd.lowerAngle = -0.1f;
    jd.upperAngle = 0.1f;
    jd.enableMotor = true;
    jd.motorSpeed = 1.0f;
    jd.maxMotorTorque = 10.0f;
    b2RevoluteJoint* joint = Make<b2RevoluteJoint>(jd);
    Step(30);
    EXPECT_EQ(limitInactive, joint->limitState);
    EXPECT_EQ(0.0f, joint->motorImpulse);
    // The point holds: the box hangs at distance 1 from the pivot without turning.
    EXPECT_NEAR(1.0f, b2Distance(b2Vec2(0.0f, 0.0f), box->GetPosition()), 0.01f);
    EXPECT_EQ(0.0f, box->GetAngle());
}

// Drives the position pass directly at two overshoots of the upper limit. At 1.5 degrees nothing
// moves and the pass reports success. At 3 degrees it takes off 1 degree, down to the slack's
// edge, yet still reports failure, because the error counted is the whole 3 degrees found before
// correcting.
TEST_F(JointKindScenario, RevolutePositionPassLeavesTwoDegreesOfSlackButCountsThem)
{
    struct Case
    {
        float overshootDegrees;
        bool expectCorrection;
        bool expectSuccess;
    };
    const Case cases[] = {{1.5f, false, true}, {3.0f, true, false}};
    for (const Case& c : cases)
    {
        world->SetGravity(b2Vec2(0.0f, 0.0f));
        b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
        b2Body* wheel = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);
        b2RevoluteJointDef jd;
        jd.Initialize(ground, wheel, wheel->GetPosition());
        jd.enableLimit = true;
        jd.lowerAngle = 0.0f;
        jd.upperAngle = 0.5f;
        b2RevoluteJoint* joint = Make<b2RevoluteJoint>(jd);
        float angle = 0.5f + c.overshootDegrees * kRevoluteDegree;
        // Puts the wheel past the limit without a step, so no velocity pass has reacted to it yet.
        wheel->SetTransform(wheel->GetPosition(), angle);

        // One island's worth of solver state for the two bodies.
        b2PositionState positions[2];
        b2VelocityState velocities[2];
        // Each index has to match the body's place in the arrays below; the joint finds its state
        // only through it.
        ground->islandIndex = 0;
        wheel->islandIndex = 1;
        // The solver state holds the centre of mass and the angle, which is why both come from the
        // sweep.
        positions[0] = {ground->sweep.c, ground->sweep.a};
        positions[1] = {wheel->sweep.c, wheel->sweep.a};
        velocities[0] = {b2Vec2(0.0f, 0.0f), 0.0f};
        velocities[1] = {b2Vec2(0.0f, 0.0f), 0.0f};
        b2SolverData data;
        data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, true};
        data.positions = positions;
        data.velocities = velocities;
        // Has to run first: it sets the limit state, and the position pass corrects only a limit
        // that is marked as reached.
        joint->InitVelocityConstraints(data);
        ASSERT_EQ(limitAtUpper, joint->limitState);
        bool ok = joint->SolvePositionConstraints(data);
        EXPECT_EQ(c.expectSuccess, ok) << c.overshootDegrees;
        // The pass writes to the solver arrays, so the result is read there and not from the
        // wheel.
        float corrected = positions[1].a;
        if (c.expectCorrection)
        {
            // Back to the slack's edge, never by more than the largest correction.
            EXPECT_NEAR(0.5f + b2_angularTolerance, corrected, 1e-5f);
            EXPECT_LE(angle - corrected, b2_maxAngularCorrection + 1e-6f);
        }
        else
        {
            // Exact on purpose: inside the slack the angle must not change even by rounding.
            EXPECT_EQ(angle, corrected);
        }
        world->DestroyJoint(joint);
    }
}

TEST_F(JointKindScenario, RevoluteAngularCorrectionIsCappedPerIteration)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* wheel = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);
    b2RevoluteJointDef jd;
    jd.Initialize(ground, wheel, wheel->GetPosition());
    jd.enableLimit = true;
    jd.lowerAngle = -0.1f;
    jd.upperAngle = 0.1f;
    b2RevoluteJoint* joint = Make<b2RevoluteJoint>(jd);
    // 1.0 against a limit of 0.1 is an error of 0.9. Even after the 2 degrees of slack, about
    // 0.865 remains, far above the cap, so a single call cannot finish the correction.
    wheel->SetTransform(wheel->GetPosition(), 1.0f);
    b2PositionState positions[2] = {{ground->sweep.c, 0.0f}, {wheel->sweep.c, 1.0f}};
    b2VelocityState velocities[2] = {{b2Vec2(0.0f, 0.0f), 0.0f}, {b2Vec2(0.0f, 0.0f), 0.0f}};
    ground->islandIndex = 0;
    wheel->islandIndex = 1;
    b2SolverData data;
    data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, false};
    data.positions = positions;
    data.velocities = velocities;
    joint->InitVelocityConstraints(data);
    joint->SolvePositionConstraints(data);
    // The first call removes exactly the cap: 1 - 0.1396 = 0.8604.
    EXPECT_NEAR(1.0f - b2_maxAngularCorrection, positions[1].a, 1e-6f);
    // The tunable is read at each call.
    b2_maxAngularCorrection = 0.05f;
    joint->SolvePositionConstraints(data);
    // The first correction appears as a number because the tunable no longer holds it. The second
    // call takes off only the new cap: 0.8604 - 0.05 = 0.8104.
    EXPECT_NEAR(1.0f - 0.1396263f - 0.05f, positions[1].a, 1e-5f);
}

// Limit setters act only on a real change: they then wake the bodies and clear the stored limit
// impulse, which belonged to the old limit. Motor setters wake the bodies even when the value
// stays the same, and leave the limit impulse alone.
TEST_F(JointKindScenario, RevoluteSettersWakeAsTheirRulesSay)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* wheel = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);
    b2RevoluteJointDef jd;
    jd.Initialize(ground, wheel, wheel->GetPosition());
    // The "unchanged" rows of the table repeat these values, with the motor left disabled, so the
    // two have to be edited together.
    jd.enableLimit = true;
    jd.lowerAngle = -0.5f;
    jd.upperAngle = 0.5f;
    jd.motorSpeed = 1.0f;
    b2RevoluteJoint* joint = Make<b2RevoluteJoint>(jd);
    joint->impulse.z = 3.0f;

    struct Case
    {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, so each row can carry its
        // own call.
        void (*change)(b2RevoluteJoint*);
        bool wakes;
        float limitImpulseAfter;
    };
    // The order matters: the joint is shared and keeps each change, so the rows that expect
    // unchanged limits come before those that change them.
    const Case cases[] = {
        {"EnableLimit unchanged", [](b2RevoluteJoint* j) { j->EnableLimit(true); }, false, 3.0f},
        {"SetLimits unchanged", [](b2RevoluteJoint* j) { j->SetLimits(-0.5f, 0.5f); }, false, 3.0f},
        {"EnableMotor unchanged", [](b2RevoluteJoint* j) { j->EnableMotor(false); }, true, 3.0f},
        {"SetMotorSpeed unchanged", [](b2RevoluteJoint* j) { j->SetMotorSpeed(1.0f); }, true, 3.0f},
        {"SetMaxMotorTorque", [](b2RevoluteJoint* j) { j->SetMaxMotorTorque(2.0f); }, true, 3.0f},
        {"SetLimits changed", [](b2RevoluteJoint* j) { j->SetLimits(0.4f, -0.4f); }, true, 0.0f},
        {"EnableLimit changed", [](b2RevoluteJoint* j) { j->EnableLimit(false); }, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        joint->impulse.z = 3.0f;
        wheel->SetAwake(false);
        // Set after SetAwake, as a marker: waking resets it to 0, so a remaining 1 shows that the
        // setter did not wake the body.
        wheel->sleepTime = 1.0f;
        c.change(joint);
        EXPECT_EQ(c.wakes, wheel->IsAwake()) << c.what;
        EXPECT_EQ(c.wakes ? 0.0f : 1.0f, wheel->sleepTime) << c.what;
        EXPECT_EQ(c.limitImpulseAfter, joint->impulse.z) << c.what;
    }
    // The limits are stored in the order given.
    EXPECT_EQ(0.4f, joint->GetLowerLimit());
    EXPECT_EQ(-0.4f, joint->GetUpperLimit());
}
