// The weld joint: rigid and soft, with and without rotation.
#include "Runtime/Physics2D/Tests/SolverJointTestSupport.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"
#include "Runtime/Physics2D/solver/b2WeldJoint.h"

namespace
{
float WeldRelativeAngleError(const b2WeldJoint* joint)
{
    return b2Abs(joint->bodyB->GetAngle() - joint->bodyA->GetAngle() - joint->referenceAngle);
}

float WeldAnchorGap(const b2WeldJoint* joint)
{
    return b2Distance(joint->GetAnchorA(), joint->GetAnchorB());
}
}

TEST_F(JointKindScenario, J7RigidWeldKeepsTwoSwingingBoxesTogether)
{
    // A horizontal arm of two boxes hinged at its left end, released to swing down.
    b2Vec2 pivot(0.0f, 10.0f);
    b2Body* ground = AddStatic(pivot);
    b2Body* upper = AddBox(pivot + b2Vec2(0.5f, 0.0f));
    b2Body* lower = AddBox(pivot + b2Vec2(1.5f, 0.0f));
    b2RevoluteJointDef hinge;
    hinge.Initialize(ground, upper, pivot);
    world->CreateJoint(&hinge);
    b2WeldJointDef jd;
    jd.Initialize(upper, lower, pivot + b2Vec2(1.0f, 0.0f));
    b2WeldJoint* weld = Make<b2WeldJoint>(jd);
    float largestSwing = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        Step(1);
        ASSERT_LE(WeldRelativeAngleError(weld), 0.0349f) << "step " << i;
        ASSERT_LE(WeldAnchorGap(weld), 0.01f) << "step " << i;
        largestSwing = b2Max(largestSwing, b2Abs(upper->GetAngle()));
    }
    EXPECT_GT(largestSwing, 1.5f);
}

TEST_F(JointKindScenario, J7SoftWeldCantileverBendsAndSpringsBack)
{
    b2Body* wall = AddStatic(b2Vec2(0.0f, 5.0f));
    b2Body* beam = AddBoxOfMass(b2Vec2(0.5f, 5.0f), 0.5f, 0.1f, 0.2f);
    b2WeldJointDef jd;
    jd.Initialize(wall, beam, b2Vec2(0.0f, 5.0f));
    jd.frequencyHz = 2.0f;
    jd.dampingRatio = 0.7f;
    b2WeldJoint* weld = Make<b2WeldJoint>(jd);

    float deflection = 0.0f;
    for (int i = 0; i < 120; ++i)
    {
        Step(1);
        ASSERT_LE(WeldAnchorGap(weld), 0.01f) << "step " << i;
        deflection = b2Max(deflection, WeldRelativeAngleError(weld));
    }
    EXPECT_GT(deflection, 0.1f);
    EXPECT_LT(beam->GetAngle(), 0.0f); // it bends down

    world->SetGravity(b2Vec2(0.0f, 0.0f));
    Step(120);
    EXPECT_LE(WeldRelativeAngleError(weld), 0.0349f);
    EXPECT_LE(WeldAnchorGap(weld), 0.01f);
}

TEST_F(JointKindScenario, WeldOfBodiesWithoutRotationUsesThePointBlockOnly)
{
    b2Body* a = AddBox(b2Vec2(0.0f, 5.0f));
    b2Body* b = AddBox(b2Vec2(1.0f, 5.0f));
    a->SetFixedRotation(true);
    b->SetFixedRotation(true);
    b2WeldJointDef jd;
    jd.Initialize(a, b, b2Vec2(0.5f, 5.0f));
    b2WeldJoint* weld = Make<b2WeldJoint>(jd);
    b->SetLinearVelocity(b2Vec2(0.0f, 2.0f));
    Step(30);
    EXPECT_EQ(0.0f, weld->impulse.z);
    EXPECT_EQ(0.0f, weld->mass.ez.z);
    EXPECT_LE(WeldAnchorGap(weld), 0.01f);
    // The pair moves together: the same vertical velocity.
    EXPECT_NEAR(a->GetLinearVelocity().y, b->GetLinearVelocity().y, 1e-4f);
}

TEST_F(JointKindScenario, SoftWeldPositionPassCorrectsOnlyTheAnchors)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddStatic(b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBox(b2Vec2(0.5f, 0.0f));
    b2WeldJointDef jd;
    jd.Initialize(a, b, b2Vec2(0.0f, 0.0f));
    jd.frequencyHz = 1.0f;
    jd.dampingRatio = 0.5f;
    b2WeldJoint* weld = Make<b2WeldJoint>(jd);
    // Turn the box about its own centre: the anchor moves off and the angle is wrong.
    b->SetTransform(b->GetPosition(), 0.3f);
    b2PositionState positions[2] = {{a->sweep.c, 0.0f}, {b->sweep.c, b->sweep.a}};
    b2VelocityState velocities[2] = {{b2Vec2(0.0f, 0.0f), 0.0f}, {b2Vec2(0.0f, 0.0f), 0.0f}};
    a->islandIndex = 0;
    b->islandIndex = 1;
    b2SolverData data;
    data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, false};
    data.positions = positions;
    data.velocities = velocities;
    weld->InitVelocityConstraints(data);
    for (int i = 0; i < 20; ++i)
        weld->SolvePositionConstraints(data);
    b2Rotation q(positions[1].a);
    b2Vec2 anchorB = positions[1].c + b2Mul(q, weld->localAnchorB - b->sweep.localCenter);
    EXPECT_LT(anchorB.Length(), 1e-3f);
    // The anchor is moved back, and the angle only by the lever of that move;
    // the angular error itself is left to the velocity bias.
    EXPECT_GT(b2Abs(positions[1].a), 0.1f);
    EXPECT_TRUE(weld->SolvePositionConstraints(data));
}
