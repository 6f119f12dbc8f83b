// The six 2D joint components over their solver joints: what each puts in
// its definition, which setters reach the live joint and which re-create it,
// the angles in degrees, and the state kept across re-creation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Physics2D/Tests/Joint2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2DistanceJoint.h"
#include "Runtime/Physics2D/solver/b2FrictionJoint.h"
#include "Runtime/Physics2D/solver/b2MotorJoint.h"
#include "Runtime/Physics2D/solver/b2MouseJoint.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"
#include "Runtime/Physics2D/solver/b2RopeJoint.h"
#include "Runtime/Physics2D/solver/b2WeldJoint.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
// Drives each joint component through its public setters and compares two views of the result: the
// component's getters and the solver joint behind GetSolverJoint(). A solver pointer taken before
// a setter tells whether the change was written in place or a new joint was built, so pointers are
// fetched again after calls that re-create. NewBody and AddJoint of the shared fixture supply
// bodies and joints, and Step advances the world where a test needs motion. Components speak
// degrees and the solver radians, which is why many expected values pass through pi or
// kJoint2DDegreesToRadians.
const float kComponentPi = 3.14159265f;

// Looks the solver joint up anew on each call, because a pointer held across a re-creation would
// be stale. The type is checked before the cast, so both a missing joint and one of another type
// come back as null.
b2RevoluteJoint* RevoluteOf(HingeJoint2D& hinge)
{
    b2Joint* joint = hinge.GetSolverJoint();
    return joint != nullptr && joint->GetType() == revoluteJoint ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
}

TEST_F(Joint2DTest, HingeLimitsGoToTheSolverInOrderAndInRadians)
{
    Rigidbody2D& body = NewBody("Door", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(body);
    ASSERT_NE(nullptr, RevoluteOf(hinge));
    EXPECT_FALSE(RevoluteOf(hinge)->IsLimitEnabled()) << "limits are off after a reset";

    // The bounds are passed the wrong way round on purpose: the component keeps 90 and -90 as
    // given, while the solver receives -pi/2 as lower and pi/2 as upper. SetLimits also switches
    // the limits on, without a call to SetUseLimits.
    hinge.SetLimits(JointAngleLimits2D(90.0f, -90.0f));
    EXPECT_TRUE(hinge.GetUseLimits());
    EXPECT_EQ(90.0f, hinge.GetLimits().m_LowerAngle) << "stored as given";
    // The first pass reads the joint that SetLimits wrote to. ReCreate at the end of the pass
    // builds another, so the second pass checks that the definition carries the same ordered
    // radians.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "live joint" : "re-created joint");
        const b2RevoluteJoint* joint = RevoluteOf(hinge);
        ASSERT_NE(nullptr, joint);
        EXPECT_TRUE(joint->IsLimitEnabled());
        EXPECT_NEAR(-kComponentPi / 2.0f, joint->GetLowerLimit(), 1e-6f);
        EXPECT_NEAR(kComponentPi / 2.0f, joint->GetUpperLimit(), 1e-6f);
        hinge.ReCreate(false);
    }
    hinge.SetUseLimits(false);
    EXPECT_FALSE(RevoluteOf(hinge)->IsLimitEnabled());
    // Each bound is clamped to one million degrees either way: -3e6 becomes -1e6 and 5e6 becomes
    // 1e6.
    hinge.SetLimits(JointAngleLimits2D(-3e6f, 5e6f));
    EXPECT_EQ(-1000000.0f, hinge.GetLimits().m_LowerAngle);
    EXPECT_EQ(1000000.0f, hinge.GetLimits().m_UpperAngle);
}

TEST_F(Joint2DTest, HingeMotorTurnsOnAndReadsInDegrees)
{
    Rigidbody2D& body = NewBody("Wheel", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(body);
    EXPECT_FALSE(hinge.GetUseMotor());
    EXPECT_EQ(10000.0f, hinge.GetMotor().m_MaximumMotorForce);
    // Setting a motor also turns it on. The speed is converted, 180 degrees per second to pi
    // radians per second, while the torque limit of 50 passes through unchanged.
    hinge.SetMotor(JointMotor2D(180.0f, 50.0f));
    EXPECT_TRUE(hinge.GetUseMotor());
    const b2RevoluteJoint* joint = RevoluteOf(hinge);
    ASSERT_NE(nullptr, joint);
    EXPECT_TRUE(joint->IsMotorEnabled());
    EXPECT_NEAR(kComponentPi, joint->GetMotorSpeed(), 1e-5f);
    EXPECT_EQ(50.0f, joint->GetMaxMotorTorque());

    // The motor spins the body about its pivot: the speed reads in degrees per second.
    Step(30);
    EXPECT_NEAR(180.0f, hinge.GetJointSpeed(), 1.0f);
    // 57.29578 is 180 / pi, so the component's angle must be the solver's angle in degrees.
    EXPECT_NEAR(RevoluteOf(hinge)->GetJointAngle() * 57.29578f, hinge.GetJointAngle(), 1e-3f);
    EXPECT_EQ(0.0f, hinge.GetMotorTorque(0.0f)) << "no inverse of a zero time step";
    // A step this short is treated like zero; its inverse, about 11111, would otherwise scale the
    // torque.
    EXPECT_EQ(0.0f, hinge.GetMotorTorque(0.00009f));

    hinge.SetUseMotor(false);
    EXPECT_FALSE(RevoluteOf(hinge)->IsMotorEnabled());
    // The speed is clamped to 1e6 and a negative force limit becomes 0.
    hinge.SetMotor(JointMotor2D(2e6f, -5.0f));
    EXPECT_EQ(1000000.0f, hinge.GetMotor().m_MotorSpeed);
    EXPECT_EQ(0.0f, hinge.GetMotor().m_MaximumMotorForce);
    // Disabling takes the solver joint away, so these getters must answer with zero instead of
    // reaching through a null pointer.
    hinge.SetEnabled(false);
    EXPECT_EQ(0, hinge.GetLimitState());
    EXPECT_EQ(0.0f, hinge.GetJointSpeed());
    EXPECT_EQ(0.0f, hinge.GetReferenceAngle());
}

// The reference angle is the connected body's angle relative to the joint's own body, measured
// when the connected body is set and carried through re-creations for other reasons.
TEST_F(Joint2DTest, HingeAndFixedJointKeepTheirReferenceAngleUntilTheConnectedBodyChanges)
{
    const float thirty = 30.0f * kJoint2DDegreesToRadians;
    Rigidbody2D& own = NewBody("Arm", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& other = NewBody("Forearm", Vector3f(2.0f, 0.0f, 0.0f), thirty);
    HingeJoint2D& hinge = AddJoint<HingeJoint2D>(own);
    FixedJoint2D& weld = AddJoint<FixedJoint2D>(own);
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    weld.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    EXPECT_NEAR(30.0f, hinge.GetReferenceAngle(), 1e-4f);
    EXPECT_NEAR(30.0f, weld.GetReferenceAngle(), 1e-4f);

    // Turns the solver body to 60 degrees behind the components' backs. A re-creation that
    // measured again would now read 60, so a reading of 30 below proves that the old angle was
    // kept.
    other.GetBody()->SetTransform(other.GetBody()->GetPosition(), 2.0f * thirty);
    hinge.SetAnchor(Vector2f(0.5f, 0.0f));
    weld.SetAnchor(Vector2f(0.5f, 0.0f));
    EXPECT_NEAR(30.0f, hinge.GetReferenceAngle(), 1e-4f) << "re-created for an anchor: kept";
    EXPECT_NEAR(30.0f, weld.GetReferenceAngle(), 1e-4f);
    hinge.SetEnableCollision(true);
    EXPECT_NEAR(30.0f, hinge.GetReferenceAngle(), 1e-4f) << "re-created for the collision flag: kept";

    // Setting the same body again still counts as a new connection, so the angle is measured
    // afresh: 60 - 0 = 60.
    hinge.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    weld.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    EXPECT_NEAR(60.0f, hinge.GetReferenceAngle(), 1e-4f) << "a new connected body: the current relative angle";
    EXPECT_NEAR(60.0f, weld.GetReferenceAngle(), 1e-4f);
}

TEST_F(Joint2DTest, DistanceJointConfiguresItsDistanceAndWritesChangesInPlace)
{
    Rigidbody2D& own = NewBody("Bob", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& other = NewBody("Anchor", Vector3f(3.0f, 0.0f, 0.0f));
    DistanceJoint2D& rod = AddJoint<DistanceJoint2D>(own);
    EXPECT_FALSE(rod.GetAutoConfigureConnectedAnchor()) << "the distance joint's reset turns it off";
    // Connecting the body measures the distance: from (0, 0) to (3, 0) gives 3, in the component
    // and in the solver joint alike.
    rod.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    ASSERT_NE(nullptr, rod.GetSolverJoint());
    ASSERT_EQ(distanceJoint, rod.GetSolverJoint()->GetType());
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(rod.GetSolverJoint());
    EXPECT_FLOAT_EQ(3.0f, rod.GetDistance());
    EXPECT_FLOAT_EQ(3.0f, joint->length);
    EXPECT_EQ(0.0f, joint->frequencyHz);
    EXPECT_EQ(1.0f, joint->dampingRatio);

    // The shortest distance is 0.005, so 0.001 is raised to it. The pointer comparison shows that
    // a changed length does not cost a new joint.
    rod.SetDistance(0.001f);
    EXPECT_EQ(0.005f, rod.GetDistance());
    EXPECT_EQ(joint, rod.GetSolverJoint()) << "written in place";
    EXPECT_EQ(0.005f, joint->length);
    rod.SetDistance(3.0f);

    // The maximum-only mode uses another solver joint type, so the joint must be replaced and the
    // earlier pointer may no longer be used. No step has run, so the bodies are still 3 apart and
    // the rope gets that length.
    rod.SetMaxDistanceOnly(true);
    ASSERT_NE(nullptr, rod.GetSolverJoint());
    ASSERT_EQ(ropeJoint, rod.GetSolverJoint()->GetType());
    b2RopeJoint* rope = static_cast<b2RopeJoint*>(rod.GetSolverJoint());
    EXPECT_FLOAT_EQ(3.0f, rope->GetMaxLength());
    EXPECT_EQ(other.GetBody(), rope->GetBodyB());
    EXPECT_EQ(1, JointCount()) << "the distance joint made way for the rope";
    rod.SetDistance(2.0f);
    EXPECT_EQ(2.0f, rope->GetMaxLength());
    rod.SetMaxDistanceOnly(true);
    EXPECT_EQ(rope, rod.GetSolverJoint()) << "unchanged: not re-created";

    // Without automatic distance the stored one is used whatever the bodies' distance.
    rod.SetAutoConfigureDistance(false);
    // Automatic distance has to be off before this switch: the bodies are still 3 apart, and
    // measuring them during the re-creation would replace the stored 2.
    rod.SetMaxDistanceOnly(false);
    ASSERT_EQ(distanceJoint, rod.GetSolverJoint()->GetType());
    EXPECT_EQ(2.0f, static_cast<b2DistanceJoint*>(rod.GetSolverJoint())->length);
}

TEST_F(Joint2DTest, FrictionJointHandsItsLimitsToTheLiveJoint)
{
    Rigidbody2D& own = NewBody("Puck", Vector3f(0.0f, 0.0f, 0.0f));
    FrictionJoint2D& friction = AddJoint<FrictionJoint2D>(own);
    ASSERT_NE(nullptr, friction.GetSolverJoint());
    ASSERT_EQ(frictionJoint, friction.GetSolverJoint()->GetType());
    b2FrictionJoint* joint = static_cast<b2FrictionJoint*>(friction.GetSolverJoint());
    EXPECT_EQ(1.0f, joint->GetMaxForce());
    EXPECT_EQ(1.0f, joint->GetMaxTorque());
    // Both setters write to the joint that already exists, as the unchanged pointer shows. The
    // force arrives as 4, and the negative torque is raised to 0 first.
    friction.SetMaxForce(4.0f);
    friction.SetMaxTorque(-1.0f);
    EXPECT_EQ(joint, friction.GetSolverJoint());
    EXPECT_EQ(4.0f, joint->GetMaxForce());
    EXPECT_EQ(0.0f, joint->GetMaxTorque());
}

TEST_F(Joint2DTest, FixedJointWritesItsSoftnessIntoTheWeld)
{
    Rigidbody2D& own = NewBody("Plank", Vector3f(0.0f, 0.0f, 0.0f));
    FixedJoint2D& fixed = AddJoint<FixedJoint2D>(own);
    ASSERT_NE(nullptr, fixed.GetSolverJoint());
    ASSERT_EQ(weldJoint, fixed.GetSolverJoint()->GetType());
    b2WeldJoint* joint = static_cast<b2WeldJoint*>(fixed.GetSolverJoint());
    EXPECT_EQ(0.0f, joint->frequencyHz);
    // The weld starts with frequency 0, which the solver takes as rigid. Both values can be
    // changed on the live joint, so softening it needs no re-creation.
    fixed.SetFrequency(2.0f);
    fixed.SetDampingRatio(0.7f);
    EXPECT_EQ(joint, fixed.GetSolverJoint());
    EXPECT_EQ(2.0f, joint->frequencyHz);
    EXPECT_FLOAT_EQ(0.7f, joint->dampingRatio);
}

TEST_F(Joint2DTest, RelativeJointKeepsTheRelativePoseAndReadsDegrees)
{
    // Without gravity, the push below is the only outside influence on the two bodies.
    settings->SetGravity(Vector2f(0.0f, 0.0f));
    Rigidbody2D& own = NewBody("Leader", Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D& other = NewBody("Follower", Vector3f(3.0f, 2.0f, 0.0f), 45.0f * kJoint2DDegreesToRadians);
    RelativeJoint2D& relative = AddJoint<RelativeJoint2D>(own);
    // Connecting measures the offset in the leader's frame. The leader is unrotated at (1, 1) and
    // the follower is at (3, 2), so the linear offset is (2, 1) and the angular one 45 degrees.
    relative.SetConnectedBody(PPtr<Rigidbody2D>(&other));
    ASSERT_NE(nullptr, relative.GetSolverJoint());
    ASSERT_EQ(motorJoint, relative.GetSolverJoint()->GetType());
    EXPECT_NEAR(2.0f, relative.GetLinearOffset().x, 1e-5f);
    EXPECT_NEAR(1.0f, relative.GetLinearOffset().y, 1e-5f);
    EXPECT_NEAR(45.0f, relative.GetAngularOffset(), 1e-3f);
    const b2MotorJoint* joint = static_cast<const b2MotorJoint*>(relative.GetSolverJoint());
    EXPECT_NEAR(45.0f * kJoint2DDegreesToRadians, joint->GetAngularOffset(), 1e-6f);
    EXPECT_FLOAT_EQ(0.3f, joint->GetCorrectionFactor());
    // The target: the point the leader is driven to, here where it is.
    EXPECT_NEAR(1.0f, relative.GetTarget().x, 1e-4f);
    EXPECT_NEAR(1.0f, relative.GetTarget().y, 1e-4f);

    // The leader is pushed: the follower keeps its place relative to it.
    own.GetBody()->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    Step(50);
    // The inverse rotation brings the world difference into the leader's frame, where the offset
    // is defined. The plain difference would change as soon as the leader turned.
    const b2Vec2 offset = b2MulT(own.GetBody()->GetTransform().q, other.GetBody()->GetPosition() - own.GetBody()->GetPosition());
    EXPECT_NEAR(2.0f, offset.x, 0.05f);
    EXPECT_NEAR(1.0f, offset.y, 0.05f);
    EXPECT_NEAR(45.0f * kJoint2DDegreesToRadians, other.GetBody()->GetAngle() - own.GetBody()->GetAngle(), 0.02f);

    relative.SetAngularOffset(90.0f);
    relative.SetLinearOffset(Vector2f(0.0f, 2.0f));
    EXPECT_NEAR(90.0f, relative.GetAngularOffset(), 1e-3f);
    EXPECT_EQ(Vector2f(0.0f, 2.0f), relative.GetLinearOffset());
    // With the joint gone, the angular offset comes from the stored degrees and can be compared
    // exactly, while the target has no stored value to fall back on and reads as zero.
    relative.SetEnabled(false);
    EXPECT_EQ(90.0f, relative.GetAngularOffset()) << "without a joint: the stored value";
    EXPECT_EQ(Vector2f(0.0f, 0.0f), relative.GetTarget());
}

TEST_F(Joint2DTest, TargetJointPullsItsOwnBodyFromTheGround)
{
    Rigidbody2D& own = NewBody("Pulled", Vector3f(1.0f, 2.0f, 0.0f));
    // The scale multiplies the local anchor: (1, 0) under (2, 3) lands at (2, 0) on the body.
    own.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(2.0f, 3.0f, 1.0f));
    TargetJoint2D& target = AddJoint<TargetJoint2D>(own);
    EXPECT_EQ(Vector2f(1.0f, 2.0f), target.GetTarget()) << "the smart reset puts the target on the object";
    target.SetAnchor(Vector2f(1.0f, 0.0f));
    ASSERT_NE(nullptr, target.GetSolverJoint());
    ASSERT_EQ(mouseJoint, target.GetSolverJoint()->GetType());
    b2MouseJoint* joint = static_cast<b2MouseJoint*>(target.GetSolverJoint());
    // The bodies are the other way round from a hinge: the ground is body A and the joint's own
    // body is body B, the one being pulled.
    EXPECT_EQ(Ground(), joint->GetBodyA());
    EXPECT_EQ(own.GetBody(), joint->GetBodyB());
    EXPECT_EQ(2.0f, joint->localAnchorB.x) << "the anchor under the object's scale";
    EXPECT_EQ(0.0f, joint->localAnchorB.y);
    EXPECT_EQ(5.0f, joint->frequencyHz);
    EXPECT_EQ(1.0f, joint->dampingRatio);

    // Of these values the target and the frequency arrive unchanged, while the force -2 is raised
    // to 0 and the damping ratio 5 is cut to 1.
    target.SetTarget(Vector2f(4.0f, -1.0f));
    target.SetMaxForce(-2.0f);
    target.SetFrequency(2.0f);
    target.SetDampingRatio(5.0f);
    EXPECT_EQ(joint, target.GetSolverJoint()) << "parameters go to the live joint";
    EXPECT_EQ(4.0f, joint->GetTarget().x);
    EXPECT_EQ(0.0f, joint->GetMaxForce());
    EXPECT_EQ(2.0f, joint->frequencyHz);
    EXPECT_EQ(1.0f, joint->dampingRatio);
}

TEST_F(Joint2DTest, TargetJointLoadedWithAConnectedBodyHasNoneAfterTheConsistencyCheck)
{
    Rigidbody2D& other = NewBody("Other", Vector3f(0.0f, 0.0f, 0.0f));
    TypeTree stored;
    // The setters of this class refuse a connected body and a collision flag, so such a state can
    // only come from stored data. The tree is laid out by hand to hold just these two fields.
    SetTypeTreeRoot(stored, "TargetJoint2D", "Base", 4);
    AddTypeTreeNode(stored, stored.Root(), "bool", "m_EnableCollision", 1, kAlignBytesFlag);
    TypeTreeIterator reference = AddTypeTreeNode(stored, stored.Root(), "PPtr<Rigidbody2D>", "m_ConnectedRigidBody", -1);
    AddTypeTreeNode(stored, reference, "int", "m_FileID", 4, kHiddenFieldFlag);
    AddTypeTreeNode(stored, reference, "SInt64", "m_PathID", 8, kHiddenFieldFlag);
    FinishTypeTree(stored);
    // The body's instance ID goes in as m_FileID, and reading must resolve it to the same ID.
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored)
                                       .Set("m_EnableCollision", 0)
                                       .Set("m_ConnectedRigidBody.m_FileID", other.GetInstanceID())
                                       .Write();
    TargetJoint2D* target = ProduceJoint2D<TargetJoint2D>();
    target->Reset();
    ReadJoint2DThroughTree(stored, bytes, *target);
    EXPECT_EQ(other.GetInstanceID(), target->GetConnectedBody().GetInstanceID()) << "as stored";
    EXPECT_FALSE(target->GetEnableCollision());
    // Reading alone keeps what was stored. The check then clears the reference and forces the
    // collision flag back to true.
    target->CheckConsistency();
    EXPECT_EQ(0, target->GetConnectedBody().GetInstanceID());
    EXPECT_TRUE(target->GetEnableCollision());
    DestroySingleObject(target);
}
}
