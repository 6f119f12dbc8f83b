// The friction, motor, mouse and rope joints.
#include "Runtime/Physics2D/Tests/SolverJointTestSupport.h"
#include "Runtime/Physics2D/solver/b2FrictionJoint.h"
#include "Runtime/Physics2D/solver/b2MotorJoint.h"
#include "Runtime/Physics2D/solver/b2MouseJoint.h"
#include "Runtime/Physics2D/solver/b2RopeJoint.h"

// The scenarios build a small scene in the fixture's world, connect two bodies through a joint
// definition, step at 60 steps per second and compare the outcome with values derived from that
// step length. Gravity is 10 downwards unless a scenario sets it otherwise, and changes to the
// world or to a shared joint last until the scenario ends, so the order of table rows can matter.
// Limits are given as forces but act as impulses per step: a force F changes the speed of a mass
// of 1 by at most F/60 in one step, and several expected numbers follow from that.
TEST_F(JointKindScenario, J8RopeFallsFreelyUntilTautThenHolds)
{
    b2Vec2 anchor(0.0f, 10.0f);
    b2Body* ground = AddStatic(anchor);
    b2Body* weight = AddCircle(anchor - b2Vec2(0.0f, 1.0f), 0.1f);
    b2RopeJointDef jd;
    jd.bodyA = ground;
    jd.bodyB = weight;
    jd.localAnchorA.SetZero();
    jd.localAnchorB.SetZero();
    jd.maxLength = 2.0f;
    b2RopeJoint* rope = Make<b2RopeJoint>(jd);

    const float h = 1.0f / 60.0f;
    int tautStep = -1;
    for (int n = 1; n <= 120; ++n)
    {
        Step(1);
        float distance = b2Distance(anchor, weight->GetPosition());
        // The sum 1 + 2 + ... + n appears because the solver updates velocity before position. The
        // weight must fall 1 to reach the rope's end, so n(n + 1) has to pass 720: n = 26 gives
        // 702, still slack, and n = 27 gives 756, so tautStep becomes 27.
        float freeFall = 9.0f - 10.0f * h * h * n * (n + 1) / 2.0f;
        if (tautStep < 0 && anchor.y - freeFall < 2.0f)
            ASSERT_NEAR(freeFall, weight->GetPosition().y, 1e-4f) << "step " << n;
        else if (tautStep < 0)
            tautStep = n;
        ASSERT_LE(distance, 2.01f) << "step " << n;
    }
    EXPECT_GT(tautStep, 20);
    // It hangs taut, carrying the weight: the reaction pulls the weight up.
    EXPECT_NEAR(weight->GetMass() * 10.0f, rope->GetReactionForce(60.0f).y, 0.05f);

    // Towards the anchor it is free: thrown up, it decelerates by gravity alone.
    weight->SetLinearVelocity(b2Vec2(0.0f, 3.0f));
    Step(10);
    EXPECT_NEAR(3.0f - 10.0f * 10.0f * h, weight->GetLinearVelocity().y, 1e-4f);
    // A pull is a negative impulse here, so a positive value would mean that the rope pushes.
    EXPECT_LE(rope->impulse, 0.0f);
}

// Anchors 0.004 apart lie within the linear slop of 0.005, too close to give a usable direction,
// so the joint switches itself off even though the distance exceeds maxLength.
TEST_F(JointKindScenario, RopeAnchorsTooCloseApplyNothing)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* b = AddCircle(b2Vec2(0.004f, 0.0f), 0.1f);
    b2RopeJointDef jd;
    jd.bodyA = a;
    jd.bodyB = b;
    jd.localAnchorA.SetZero();
    jd.localAnchorB.SetZero();
    jd.maxLength = 0.001f;
    b2RopeJoint* rope = Make<b2RopeJoint>(jd);
    // A leftover impulse is planted so that a reset to zero can be told from a value that was zero
    // all along. Warm starting with it would also change the body's velocity.
    rope->impulse = -4.0f;
    b->SetLinearVelocity(b2Vec2(0.5f, 0.0f));
    Step(1);
    EXPECT_EQ(0.0f, rope->impulse);
    EXPECT_EQ(0.0f, rope->mass);
    EXPECT_NEAR(0.5f, b->GetLinearVelocity().x, 1e-6f);
}

TEST_F(JointKindScenario, J9FrictionJointBrakesAtItsMaximumForce)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* puck = AddBox(b2Vec2(0.0f, 0.0f));
    ASSERT_FLOAT_EQ(1.0f, puck->GetMass());
    b2FrictionJointDef jd;
    jd.Initialize(ground, puck, puck->GetPosition());
    jd.maxForce = 2.0f;
    jd.maxTorque = 0.0f;
    b2FrictionJoint* friction = Make<b2FrictionJoint>(jd);
    puck->SetLinearVelocity(b2Vec2(4.0f, 0.0f));
    // A force of 2 on a mass of 1 takes 2/60 off the speed per step, so 60 steps bring it from 4
    // to 2 and 120 steps to rest.
    Step(60);
    EXPECT_NEAR(2.0f, puck->GetLinearVelocity().x, 0.01f);
    EXPECT_NEAR(-2.0f, friction->GetReactionForce(60.0f).x, 1e-4f);
    // After step 119 the speed is 4 - 119/30 = 0.033, still moving. The two steps that follow pass
    // the stop at step 120 and leave one for rounding.
    Step(59);
    EXPECT_GT(puck->GetLinearVelocity().x, 1e-3f);
    Step(2);
    EXPECT_LT(b2Abs(puck->GetLinearVelocity().x), 1e-5f);
    // The distance is the sum of the speeds after each step, divided by 60: (119 * 4 - 7140 / 30)
    // / 60 = 3.967.
    EXPECT_NEAR(3.967f, puck->GetPosition().x, 0.01f * 3.967f);
}

TEST_F(JointKindScenario, FrictionJointWithoutLimitsAppliesNothing)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* puck = AddBox(b2Vec2(0.0f, 0.0f));
    b2FrictionJointDef jd;
    // The limits keep their default of zero, which clamps the impulses away. With the anchor off
    // the puck's centre, a stray linear impulse would show in the spin as well.
    jd.Initialize(ground, puck, b2Vec2(0.5f, 0.5f));
    b2FrictionJoint* friction = Make<b2FrictionJoint>(jd);
    puck->SetLinearVelocity(b2Vec2(1.0f, 2.0f));
    puck->SetAngularVelocity(3.0f);
    Step(10);
    ExpectVec(b2Vec2(1.0f, 2.0f), puck->GetLinearVelocity(), 1e-6f);
    EXPECT_NEAR(3.0f, puck->GetAngularVelocity(), 1e-6f);
    ExpectVec(b2Vec2(0.0f, 0.0f), friction->GetReactionForce(60.0f), 0.0f);
    EXPECT_EQ(0.0f, friction->GetReactionTorque(60.0f));
}

TEST_F(JointKindScenario, J10MotorJointDrivesBodyBToItsOffset)
{
    b2Body* base = AddStatic(b2Vec2(1.0f, 2.0f));
    b2Body* follower = AddBox(b2Vec2(0.0f, 0.0f));
    b2MotorJointDef jd;
    jd.Initialize(base, follower);
    // The offset is in the base's frame. The base is unrotated at (1, 2), so the follower's target
    // is (4, 2).
    jd.linearOffset.Set(3.0f, 0.0f);
    jd.angularOffset = 0.0f;
    jd.correctionFactor = 0.3f;
    jd.maxForce = 1000.0f;
    jd.maxTorque = 1000.0f;
    world->CreateJoint(&jd);
    Step(120);
    EXPECT_LT(b2Distance(b2Vec2(4.0f, 2.0f), follower->GetPosition()), 0.01f);
}

TEST_F(JointKindScenario, MotorJointWithoutCorrectionOnlyHoldsTheRelativeVelocity)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* base = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* follower = AddBox(b2Vec2(2.0f, 0.0f));
    b2MotorJointDef jd;
    jd.Initialize(base, follower);
    ExpectVec(b2Vec2(2.0f, 0.0f), jd.linearOffset, 0.0f);
    // This leaves an error of 3 in x, which a correction factor of 0 ignores: the joint cancels
    // relative velocity but does not pull the follower away from x = 2.
    jd.linearOffset.Set(5.0f, 0.0f);
    jd.correctionFactor = 0.0f;
    jd.maxForce = 1000.0f;
    jd.maxTorque = 1000.0f;
    b2MotorJoint* motor = Make<b2MotorJoint>(jd);
    follower->SetLinearVelocity(b2Vec2(0.0f, 1.0f));
    Step(30);
    ExpectVec(b2Vec2(2.0f, 0.0f), follower->GetPosition(), 1e-4f);
    ExpectVec(b2Vec2(0.0f, 0.0f), follower->GetLinearVelocity(), 1e-5f);

    // With factor 1 and room in the force limit the whole error goes in one step.
    motor->SetLinearOffset(b2Vec2(2.5f, 0.0f));
    motor->SetCorrectionFactor(1.0f);
    // Covering 0.5 in one step takes a speed of 30, while the earlier limit of 1000 allows a
    // change of only 16.7 per step.
    motor->SetMaxForce(100000.0f);
    Step(1);
    ExpectVec(b2Vec2(2.5f, 0.0f), follower->GetPosition(), 1e-4f);
}

TEST_F(JointKindScenario, MotorJointOffsetSettersWakeOnlyOnAChange)
{
    b2Body* base = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* follower = AddBox(b2Vec2(2.0f, 0.0f));
    b2MotorJointDef jd;
    jd.Initialize(base, follower);
    b2MotorJoint* motor = Make<b2MotorJoint>(jd);
    struct Case
    {
        const char* what;
        void (*change)(b2MotorJoint*);
        bool wakes;
    };
    const Case cases[] = {
        {"same linear offset", [](b2MotorJoint* m) { m->SetLinearOffset(b2Vec2(2.0f, 0.0f)); }, false},
        {"same angular offset", [](b2MotorJoint* m) { m->SetAngularOffset(0.0f); }, false},
        {"new y", [](b2MotorJoint* m) { m->SetLinearOffset(b2Vec2(2.0f, 1.0f)); }, true},
        {"new angle", [](b2MotorJoint* m) { m->SetAngularOffset(0.5f); }, true},
        {"max force stores only", [](b2MotorJoint* m) { m->SetMaxForce(-3.0f); }, false},
    };
    // The rows share one motor and run in order: the unchanged-offset rows need the values
    // Initialize measured, and the checks after the loop read what later rows stored. No step
    // runs, so the negative force is never solved with.
    for (const Case& c : cases)
    {
        follower->SetAwake(false);
        c.change(motor);
        EXPECT_EQ(c.wakes, follower->IsAwake()) << c.what;
    }
    ExpectVec(b2Vec2(2.0f, 1.0f), motor->GetLinearOffset(), 0.0f);
    EXPECT_EQ(0.5f, motor->GetAngularOffset());
    EXPECT_EQ(-3.0f, motor->GetMaxForce()); // stored as given
}

TEST_F(JointKindScenario, J11MouseJointPullsToItsTarget)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    struct Case
    {
        const char* what;
        b2Vec2 gravity;
        float maxForce;
        int steps;
    };
    // In the strong case a 5 Hz spring on a mass of 1 has stiffness (2 * pi * 5)^2 = 987, so
    // gravity makes it sag 10 / 987 = 0.01, within the 0.05 allowed. The weak case stays at its
    // force limit throughout, as the target is still far off after one second.
    const Case cases[] = {{"strong", b2Vec2(0.0f, -10.0f), 1000.0f, 120}, {"weak", b2Vec2(0.0f, 0.0f), 1.0f, 60}};
    for (const Case& c : cases)
    {
        world->SetGravity(c.gravity);
        b2Body* body = AddBox(b2Vec2(0.0f, 0.0f));
        ASSERT_FLOAT_EQ(1.0f, body->GetMass());
        b2MouseJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = body;
        jd.target.Set(5.0f, 0.0f);
        jd.localAnchorB.SetZero();
        jd.maxForce = c.maxForce;
        jd.frequencyHz = 5.0f;
        jd.dampingRatio = 0.7f;
        b2MouseJoint* mouse = Make<b2MouseJoint>(jd);
        float fastest = 0.0f;
        for (int i = 0; i < c.steps; ++i)
        {
            Step(1);
            fastest = b2Max(fastest, body->GetLinearVelocity().Length());
        }
        if (c.maxForce > 1.0f)
        {
            EXPECT_LT(b2Distance(b2Vec2(5.0f, 0.0f), body->GetPosition()), 0.05f) << c.what;
        }
        else
        {
            // A force of at most 1 on a mass of 1 for 1 s.
            EXPECT_LE(fastest, 1.0f + 1e-5f) << c.what;
            EXPECT_GT(fastest, 0.99f) << c.what;
        }
        // The joint goes first because destroying a body also destroys its joints, which would
        // leave this pointer dangling.
        world->DestroyJoint(mouse);
        world->DestroyBody(body);
    }
}

TEST_F(JointKindScenario, J11MouseJointTakesTwoPercentOfTheSpinEachStep)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* body = AddBox(b2Vec2(0.0f, 0.0f));
    struct Case
    {
        float frequency;
    };
    // Frequency 0 is solved as 0.0001 hertz: as soft as that, the same spin rule.
    const Case cases[] = {{5.0f}, {0.0f}};
    for (const Case& c : cases)
    {
        b2MouseJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = body;
        // Target and anchor meet at the centre of mass, so the pull has no lever arm and the spin
        // changes only by the factor 0.98 per step. The target is read anew for each case because
        // gravity may have lowered the body.
        jd.target = body->GetWorldCenter();
        jd.localAnchorB = body->GetLocalCenter();
        jd.maxForce = 1000.0f;
        jd.frequencyHz = c.frequency;
        jd.dampingRatio = 0.7f;
        b2MouseJoint* mouse = Make<b2MouseJoint>(jd);
        body->SetAngularVelocity(10.0f);
        Step(10);
        EXPECT_NEAR(10.0f * std::pow(0.98f, 10.0f), body->GetAngularVelocity(), 1e-4f) << c.frequency;
        EXPECT_NEAR(8.1707f, body->GetAngularVelocity(), 1e-4f);
        if (c.frequency == 0.0f)
        {
            // For a mass of 1 and a step of 1/60 the softness is 60 / (2 * 0.7 * omega + omega^2 /
            // 60), about 68,200.
            float omega = 2.0f * b2_pi * 0.0001f;
            float expected = 60.0f / (2.0f * 0.7f * omega + omega * omega / 60.0f);
            EXPECT_NEAR(expected, mouse->gamma, 1e-3f * expected);
        }
        // The spin is scaled directly and not through an impulse, so no torque is reported.
        EXPECT_EQ(0.0f, mouse->GetReactionTorque(60.0f));
        world->DestroyJoint(mouse);
    }
}

TEST_F(JointKindScenario, MouseJointOnAStaticBodyMovesNothingAndTargetWakes)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* post = AddStatic(b2Vec2(1.0f, 1.0f));
    b2MouseJointDef jd;
    jd.bodyA = ground;
    jd.bodyB = post;
    jd.target.Set(5.0f, 5.0f);
    jd.maxForce = 1000.0f;
    b2MouseJoint* mouse = Make<b2MouseJoint>(jd);
    Step(10);
    ExpectVec(b2Vec2(1.0f, 1.0f), post->GetPosition(), 0.0f);

    b2Body* box = AddBox(b2Vec2(3.0f, 0.0f));
    b2MouseJointDef pull;
    pull.bodyA = ground;
    pull.bodyB = box;
    pull.target = box->GetPosition();
    b2MouseJoint* toBox = Make<b2MouseJoint>(pull);
    box->SetAwake(false);
    toBox->SetTarget(b2Vec2(4.0f, 0.0f));
    EXPECT_TRUE(box->IsAwake());
    ExpectVec(b2Vec2(4.0f, 0.0f), toBox->GetAnchorA(), 0.0f);
    // Shifting the origin subtracts the shift from stored world points, so the target x values go
    // from 4 to 3 and from 5 to 4.
    world->ShiftOrigin(b2Vec2(1.0f, 0.0f));
    ExpectVec(b2Vec2(3.0f, 0.0f), toBox->GetTarget(), 0.0f);
    ExpectVec(b2Vec2(4.0f, 5.0f), mouse->GetTarget(), 0.0f);
}
