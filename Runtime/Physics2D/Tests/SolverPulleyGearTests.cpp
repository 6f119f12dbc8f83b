// The pulley and gear joints.
#include "Runtime/Physics2D/Tests/SolverJointTestSupport.h"
#include "Runtime/Physics2D/solver/b2GearJoint.h"
#include "Runtime/Physics2D/solver/b2PrismaticJoint.h"
#include "Runtime/Physics2D/solver/b2PulleyJoint.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"

namespace
{
/// Two wheels on revolute joints to the ground, geared together.
struct GearedWheels
{
    // The world owns the joints; these are plain pointers, valid until the joint is destroyed.
    b2RevoluteJoint* joint1;
    b2RevoluteJoint* joint2;
    // Depends on the two joints above. A test that destroys this gear has to store the new one
    // here.
    b2GearJoint* gear;
};
}

class GearScenario : public JointKindScenario
{
protected:
    // Pins each wheel at its own centre, so its angle is its only freedom and the joint angle
    // equals the wheel's turn against the unrotated ground. The coupling uses only the ratio
    // passed in; the radii 1 and 0.5 do not determine it. The motor, when enabled, drives wheel 1
    // alone, so wheel 2 can turn only through the gear.
    GearedWheels MakeGearedWheels(float ratio, bool motor)
    {
        world->SetGravity(b2Vec2(0.0f, 0.0f));
        b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
        b2Body* wheel1 = AddCircle(b2Vec2(-2.0f, 0.0f), 1.0f);
        b2Body* wheel2 = AddCircle(b2Vec2(2.0f, 0.0f), 0.5f);
        b2RevoluteJointDef r1;
        r1.Initialize(ground, wheel1, wheel1->GetPosition());
        r1.enableMotor = motor;
        r1.motorSpeed = 3.0f;
        r1.maxMotorTorque = 100.0f;
        b2RevoluteJointDef r2;
        r2.Initialize(ground, wheel2, wheel2->GetPosition());
        GearedWheels g;
        g.joint1 = Make<b2RevoluteJoint>(r1);
        g.joint2 = Make<b2RevoluteJoint>(r2);
        // The gear definition refers to the two revolute joints by pointer, so they have to be
        // created first.
        b2GearJointDef gd;
        gd.joint1 = g.joint1;
        gd.joint2 = g.joint2;
        gd.ratio = ratio;
        g.gear = Make<b2GearJoint>(gd);
        return g;
    }
};

// The gear holds angle1 + ratio * angle2 at its constant. Driven at 3 radians per second for 120
// steps of 1/60 second, wheel 1 would turn about 6 radians and wheel 2 about -3, half as far and
// the other way.
TEST_F(GearScenario, J12GearKeepsTheCoupledAnglesConstant)
{
    GearedWheels g = MakeGearedWheels(2.0f, true);
    // Both wheels start at angle 0, so 0 + 2 * 0 is exact.
    EXPECT_EQ(0.0f, g.gear->constant);
    // The gear's own bodies are the two wheels.
    EXPECT_EQ(g.joint1->GetBodyB(), g.gear->GetBodyA());
    EXPECT_EQ(g.joint2->GetBodyB(), g.gear->GetBodyB());
    for (int i = 0; i < 120; ++i)
    {
        Step(1);
        // The factor 2 has to match the ratio the gear was made with.
        float coupled = g.joint1->GetJointAngle() + 2.0f * g.joint2->GetJointAngle();
        ASSERT_NEAR(0.0f, coupled, 0.01f) << "step " << i;
    }
    // Without these bounds a gear that locked both wheels at 0 would pass the loop above.
    EXPECT_GT(g.joint1->GetJointAngle(), 2.0f); // the motor did turn it
    EXPECT_LT(g.joint2->GetJointAngle(), -1.0f);
}

TEST_F(GearScenario, GearSetRatioKeepsTheConstantOfConstruction)
{
    GearedWheels g = MakeGearedWheels(1.0f, false);
    // Give it a constant other than zero: wheel 2 starts turned by 0.4.
    g.joint2->GetBodyB()->SetTransform(g.joint2->GetBodyB()->GetPosition(), 0.4f);
    // The constant is taken when the gear is created, and this one took 0 before wheel 2 was
    // turned. It is replaced before any step, so it never pulls the wheel back. The new one takes
    // 0 + 1 * 0.4 = 0.4.
    world->DestroyJoint(g.gear);
    b2GearJointDef gd;
    gd.joint1 = g.joint1;
    gd.joint2 = g.joint2;
    gd.ratio = 1.0f;
    g.gear = Make<b2GearJoint>(gd);
    EXPECT_NEAR(0.4f, g.gear->constant, 1e-6f);
    // The constant stays at 0.4 while the coupled value jumps to 0 + 3 * 0.4 = 1.2. The joint is
    // now off by 0.8, and the steps below have to bring the wheels back to 0.4.
    g.gear->SetRatio(3.0f);
    EXPECT_EQ(3.0f, g.gear->GetRatio());
    EXPECT_NEAR(0.4f, g.gear->constant, 1e-6f);
    g.joint1->GetBodyB()->SetAngularVelocity(1.0f);
    Step(60);
    float coupled = g.joint1->GetJointAngle() + 3.0f * g.joint2->GetJointAngle();
    EXPECT_NEAR(0.4f, coupled, 0.01f);
}

// With a prismatic joint as the second one, its translation takes the place of an angle: angle + 1
// * translation stays 0, so the rack slides towards -x as the wheel turns counter-clockwise.
TEST_F(GearScenario, GearBetweenARevoluteAndAPrismaticJoint)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* wheel = AddCircle(b2Vec2(0.0f, 0.0f), 1.0f);
    b2Body* rack = AddBox(b2Vec2(0.0f, -2.0f));
    b2RevoluteJointDef rd;
    rd.Initialize(ground, wheel, wheel->GetPosition());
    b2RevoluteJoint* revolute = Make<b2RevoluteJoint>(rd);
    b2PrismaticJointDef pd;
    pd.Initialize(ground, rack, rack->GetPosition(), b2Vec2(1.0f, 0.0f));
    b2PrismaticJoint* prismatic = Make<b2PrismaticJoint>(pd);
    b2GearJointDef gd;
    gd.joint1 = revolute;
    gd.joint2 = prismatic;
    gd.ratio = 1.0f; // one radian per unit of travel
    b2GearJoint* gear = Make<b2GearJoint>(gd);
    // The slide axis comes from joint 2. The ground is not rotated, so it arrives unchanged and
    // can be compared exactly.
    ExpectVec(b2Vec2(1.0f, 0.0f), gear->localAxisD, 0.0f);
    wheel->SetAngularVelocity(2.0f);
    for (int i = 0; i < 60; ++i)
    {
        Step(1);
        ASSERT_NEAR(0.0f, revolute->GetJointAngle() + prismatic->GetJointTranslation(), 0.01f) << "step " << i;
    }
    EXPECT_GT(revolute->GetJointAngle(), 0.5f);
}

// With static bodies only, the inverse masses add up to zero. The effective mass must then be 0
// rather than 1/0, so that the impulses are 0 as well. The solver functions are called directly,
// which makes mass and state visible after each phase.
TEST_F(GearScenario, GearWithoutMassMovesNothing)
{
    b2Body* ground = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* post1 = AddStatic(b2Vec2(1.0f, 0.0f));
    b2Body* post2 = AddStatic(b2Vec2(3.0f, 0.0f));
    b2RevoluteJointDef r1, r2;
    r1.Initialize(ground, post1, post1->GetPosition());
    r2.Initialize(ground, post2, post2->GetPosition());
    b2GearJointDef gd;
    gd.joint1 = world->CreateJoint(&r1);
    gd.joint2 = world->CreateJoint(&r2);
    gd.ratio = 2.0f;
    b2GearJoint* gear = Make<b2GearJoint>(gd);
    // Values other than zero, so that a write by the solver would show.
    b2PositionState positions[1] = {{b2Vec2(0.0f, 0.0f), 0.5f}};
    b2VelocityState velocities[1] = {{b2Vec2(0.0f, 0.0f), 1.0f}};
    // islandIndex selects a body's entry in the state arrays. All three bodies share the single
    // entry.
    ground->islandIndex = post1->islandIndex = post2->islandIndex = 0;
    b2SolverData data;
    data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, true};
    data.positions = positions;
    data.velocities = velocities;
    // This call computes the effective mass that the solve calls use, so it has to come first.
    gear->InitVelocityConstraints(data);
    gear->SolveVelocityConstraints(data);
    EXPECT_EQ(0.0f, gear->mass);
    EXPECT_TRUE(gear->SolvePositionConstraints(data));
    EXPECT_EQ(0.5f, positions[0].a);
    EXPECT_EQ(1.0f, velocities[0].w);
}

// An Atwood machine with masses 1 and 2 under gravity 10. The heavy side sinks and the light one
// rises at (2 - 1) * 10 / (1 + 2) = 10/3, while the sum of the rope lengths stays at 5 + 5 = 10.
TEST_F(JointKindScenario, J13PulleyBalancesTwoMasses)
{
    b2Body* light = AddBoxOfMass(b2Vec2(-2.0f, 5.0f), 0.25f, 0.25f, 1.0f);
    b2Body* heavy = AddBoxOfMass(b2Vec2(2.0f, 5.0f), 0.25f, 0.25f, 2.0f);
    b2PulleyJointDef jd;
    jd.Initialize(light, heavy, b2Vec2(-2.0f, 10.0f), b2Vec2(2.0f, 10.0f), light->GetPosition(),
                  heavy->GetPosition(), 1.0f);
    b2PulleyJoint* pulley = Make<b2PulleyJoint>(jd);
    EXPECT_FLOAT_EQ(5.0f, pulley->GetLengthA());
    EXPECT_FLOAT_EQ(10.0f, pulley->constant);
    for (int i = 0; i < 60; ++i)
    {
        Step(1);
        ASSERT_NEAR(10.0f, pulley->GetCurrentLengthA() + pulley->GetCurrentLengthB(), 0.01f) << "step " << i;
    }
    // Rest lengths stay what the definition said.
    EXPECT_FLOAT_EQ(5.0f, pulley->GetLengthA());
    EXPECT_FLOAT_EQ(5.0f, pulley->GetLengthB());
    // After 60 steps, one second, the speed has the same number as the acceleration. The tension 1
    // * (10 + 10/3) = 13.33 agrees with the heavy side, 2 * (10 - 10/3).
    const float expected = 10.0f / 3.0f;
    EXPECT_NEAR(expected, light->GetLinearVelocity().y, 0.03f * expected);
    EXPECT_NEAR(-expected, heavy->GetLinearVelocity().y, 0.03f * expected);
    EXPECT_EQ(0.0f, pulley->GetReactionTorque(60.0f));
    // The rope tension m1 (g + a) acts along rope B.
    EXPECT_NEAR(-1.0f * (10.0f + expected), pulley->GetReactionForce(60.0f).y, 0.2f);
}

TEST_F(JointKindScenario, PulleyRopesPushAndAShortRopeHasNoDirection)
{
    // Without gravity, velocities change only through the pulley.
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBox(b2Vec2(-2.0f, 5.0f));
    b2Body* b = AddBox(b2Vec2(2.0f, 5.0f));
    b2PulleyJointDef jd;
    jd.Initialize(a, b, b2Vec2(-2.0f, 10.0f), b2Vec2(2.0f, 10.0f), a->GetPosition(), b->GetPosition(), 1.0f);
    b2PulleyJoint* pulley = Make<b2PulleyJoint>(jd);
    // Pushing body A up shortens rope A: rope B pushes body B down.
    a->SetLinearVelocity(b2Vec2(0.0f, 2.0f));
    Step(1);
    // The constraint is an equality and acts both ways. With equal masses the speed 2 is shared: A
    // keeps 1 and B gets 1 downward, so rope A shortens as fast as rope B grows.
    EXPECT_NEAR(1.0f, a->GetLinearVelocity().y, 1e-4f);
    EXPECT_NEAR(-1.0f, b->GetLinearVelocity().y, 1e-4f);

    // Body B's anchor within 0.05 of its ground anchor: rope B has no direction.
    world->DestroyJoint(pulley);
    // The distance is 0.04, below the limit. The joint is destroyed before the move and rebuilt
    // after it, so its lengths are taken from the new pose.
    b->SetTransform(b2Vec2(2.0f, 9.96f), 0.0f);
    b->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    jd.Initialize(a, b, b2Vec2(-2.0f, 10.0f), b2Vec2(2.0f, 10.0f), a->GetPosition(), b->GetPosition(), 1.0f);
    pulley = Make<b2PulleyJoint>(jd);
    // Downward lengthens rope A, which is the motion the constraint resists.
    a->SetLinearVelocity(b2Vec2(0.0f, -1.0f));
    Step(1);
    EXPECT_EQ(0.0f, pulley->uB.x);
    EXPECT_EQ(0.0f, pulley->uB.y);
    // Rope A alone holds body A. Body B's inverse mass still counts in the
    // effective mass, so each of the 8 iterations removes half of the speed.
    EXPECT_NEAR(-1.0f / 256.0f, a->GetLinearVelocity().y, 1e-6f);
    // A zero direction turns each impulse on B into zero.
    ExpectVec(b2Vec2(0.0f, 0.0f), b->GetLinearVelocity(), 1e-6f);
}

TEST_F(JointKindScenario, PulleyGroundAnchorsMoveWithTheOrigin)
{
    b2Body* a = AddBox(b2Vec2(-2.0f, 5.0f));
    b2Body* b = AddBox(b2Vec2(2.0f, 5.0f));
    b2PulleyJointDef jd;
    jd.Initialize(a, b, b2Vec2(-2.0f, 10.0f), b2Vec2(2.0f, 10.0f), a->GetPosition(), b->GetPosition(), 2.0f);
    b2PulleyJoint* pulley = Make<b2PulleyJoint>(jd);
    // Ratio 2 weights the second rope: 5 + 2 * 5 = 15.
    EXPECT_FLOAT_EQ(15.0f, pulley->constant);
    // The new origin is subtracted from each stored world point: (-2, 10) becomes (-3, 8). Bodies
    // and ground anchors have to shift together, or the ropes would change length and the joint
    // would pull.
    world->ShiftOrigin(b2Vec2(1.0f, 2.0f));
    ExpectVec(b2Vec2(-3.0f, 8.0f), pulley->GetGroundAnchorA(), 0.0f);
    ExpectVec(b2Vec2(1.0f, 8.0f), pulley->GetGroundAnchorB(), 0.0f);
    EXPECT_NEAR(5.0f, pulley->GetCurrentLengthA(), 1e-5f);
}
