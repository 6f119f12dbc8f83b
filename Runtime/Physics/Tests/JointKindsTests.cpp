// Character and configurable joints on the fake back end (values read back
// through the layer's getters), their old stored forms, and the stored forms
// of all five joint classes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/SpringJoint.h"
#include "Runtime/Physics/Tests/JointTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

using namespace physx;

namespace
{
const float kKindsNaN = std::numeric_limits<float>::quiet_NaN();
const float kKindsInf = std::numeric_limits<float>::infinity();

/// Reads a joint's fields through SafeBinaryRead from a stored layout.
template<class T>
struct StoredJointFields
{
    // Not owned: the wrapper just points at the joint, so the test that made the joint must keep
    // it alive through the read and destroy it afterwards.
    T* joint;
    static const char* GetTypeString() { return "Joint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The joint's own Transfer runs directly on the wrapper's transfer, with no node of its
        // own, so the joint's fields are matched against the children of the stored root.
        joint->Transfer(transfer);
    }
};

// Angular limits are given in degrees and linear ones in world distance. Fields left out become 0,
// so a setter called with this helper also overwrites the bounciness and contact distance the
// joint held before.
SoftJointLimit KindsSoftLimit(float limit, float bounciness = 0, float contactDistance = 0)
{
    SoftJointLimit l;
    l.limit = limit;
    l.bounciness = bounciness;
    l.contactDistance = contactDistance;
    return l;
}

// Searches the fake's log of joint calls. Calls made while the joint was being set up are in that
// log too, so a test asking whether something was not sent has to clear it first.
bool KindsJointCalled(const char* name)
{
    for (const fake::JointCall& call : fake::JointCalls())
        if (call.name == name)
            return true;
    return false;
}

/// An old soft limit record (limit, bounciness, spring, damper) in a hand-built tree.
void KindsAddOldSoftLimit(TypeTree& tree, const char* name)
{
    // The record node has size -1 because its size comes from its children, which are 4-byte
    // floats. The order of the field names is the order of the values in the stored bytes, and
    // there is no contactDistance among them.
    TypeTreeIterator node = AddTypeTreeNode(tree, tree.Root(), "SoftJointLimit_Orvel4", name, -1, 0);
    for (const char* field : {"limit", "bounciness", "spring", "damper"})
        AddTypeTreeNode(tree, node, "float", field, 4, 0);
}

class CharacterJointTest : public JointComponentTest
{
protected:
    // Reset must come before Create: it fills in the default ragdoll limits, and Create then
    // builds the back-end joint from the fields as they stand. The tests below rely on those
    // defaults, such as the high twist of 70 degrees.
    Orvel::CharacterJoint& NewCharacter()
    {
        Orvel::GameObject& go = BodyObject("Arm", Vector3f(0, 1, 0));
        Orvel::CharacterJoint& joint = AddJoint<Orvel::CharacterJoint>(go);
        joint.Reset();
        joint.Create();
        return joint;
    }
    // An unchecked downcast. It holds because the joint is built as a D6 joint, which the first
    // test confirms through the concrete type before it reads limits.
    static PxD6Joint* D6(Orvel::CharacterJoint& joint) { return static_cast<PxD6Joint*>(joint.GetPxJoint()); }
};

TEST_F(CharacterJointTest, ResetAndCreateGiveTheRagdollLimits)
{
    Orvel::CharacterJoint& joint = NewCharacter();
    PxD6Joint* d6 = D6(joint);
    // ASSERT rather than EXPECT, so that a joint of another type ends the test here instead of
    // being read further through the wrong class.
    ASSERT_EQ(261, d6->getConcreteType());
    for (PxD6Axis::Enum axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ})
        EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(axis));
    for (PxD6Axis::Enum axis : {PxD6Axis::eTWIST, PxD6Axis::eSWING1, PxD6Axis::eSWING2})
        EXPECT_EQ(PxD6Motion::eLIMITED, d6->getMotion(axis));
    // The component stores degrees and the back end gets radians: -20 degrees becomes -0.3490659
    // and 70 degrees becomes 1.2217305. The swing limits of 40 degrees become 0.6981317 in the
    // same way.
    const PxJointAngularLimitPair twist = d6->getTwistLimit();
    EXPECT_NEAR(-0.3490659f, twist.lower, 1e-6f);
    EXPECT_NEAR(1.2217305f, twist.upper, 1e-6f);
    EXPECT_NEAR(0.2f, twist.contactDistance, 1e-6f);
    EXPECT_EQ(0.0f, twist.restitution);
    const PxJointLimitCone cone = d6->getSwingLimit();
    EXPECT_NEAR(0.6981317f, cone.yAngle, 1e-6f);
    EXPECT_NEAR(0.6981317f, cone.zAngle, 1e-6f);
    EXPECT_NEAR(0.2f, cone.contactDistance, 1e-6f);
    EXPECT_FALSE(d6->getConstraintFlags() & PxConstraintFlag::ePROJECTION);
    EXPECT_NEAR(0.1f, d6->getProjectionLinearTolerance(), 1e-7f);
    EXPECT_NEAR(3.1415927f, d6->getProjectionAngularTolerance(), 1e-6f);
    JointDrive drive = joint.GetRotationDrive();
    EXPECT_EQ(3.4028235e38f, drive.maximumForce);
}

TEST_F(CharacterJointTest, LimitClampsAndTheAxesTheyLock)
{
    Orvel::CharacterJoint& joint = NewCharacter();
    PxD6Joint* d6 = D6(joint);
    // A swing limit of 0 locks that axis rather than sending a cone of zero angle. The cone still
    // needs an angle for it, and gets a quarter turn, 1.5707964.
    joint.SetSwing1Limit(KindsSoftLimit(0));
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eSWING1));
    EXPECT_NEAR(1.5707964f, d6->getSwingLimit().yAngle, 1e-6f);
    // A non-zero swing limit is raised to at least 3 degrees, so 1 is stored as 3 and the axis
    // counts as limited, unlike the 0 above.
    joint.SetSwing2Limit(KindsSoftLimit(1));
    EXPECT_EQ(3.0f, joint.m_Swing2Limit.limit);
    EXPECT_EQ(PxD6Motion::eLIMITED, d6->getMotion(PxD6Axis::eSWING2));
    // The low twist may not pass the high one, which Reset left at 70, so 80 is stored as 70. Low
    // and high are then equal, and an empty twist range is expressed as a locked axis.
    joint.SetLowTwistLimit(KindsSoftLimit(80));
    EXPECT_EQ(70.0f, joint.m_LowTwistLimit.limit);
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eTWIST));
    // Opening the range again must turn the axis from locked back to limited. Bounciness is capped
    // at 1, and with this bouncy limit the contact distance read back is 1e-5 instead of the 0.2
    // seen with the defaults.
    joint.SetLowTwistLimit(KindsSoftLimit(-30, 1.5f));
    EXPECT_EQ(1.0f, joint.m_LowTwistLimit.bounciness);
    EXPECT_EQ(1e-5f, d6->getTwistLimit().contactDistance);
    EXPECT_EQ(PxD6Motion::eLIMITED, d6->getMotion(PxD6Axis::eTWIST));
}

TEST_F(CharacterJointTest, NewSwingAxisRebuildsOnlyRotations)
{
    Orvel::CharacterJoint& joint = NewCharacter();
    PxJoint* px = joint.GetPxJoint();
    // A pose the joint would not work out by itself is written straight to the back end. If the
    // position survives the setter and the rotation does not, the setter has rebuilt the frame's
    // rotation alone.
    const PxTransform marked(PxVec3(4, 4, 4), PxQuat(0, 1, 0, 0));
    px->setLocalPose(PxJointActorIndex::eACTOR0, marked);
    joint.SetSwingAxis(Vector3f(0, 0, 1));
    EXPECT_EQ(marked.p, px->getLocalPose(PxJointActorIndex::eACTOR0).p);
    EXPECT_FALSE(marked.q == px->getLocalPose(PxJointActorIndex::eACTOR0).q);
}

// Version 1 kept a spring and damper inside both twist limits, while the current form has one
// spring for the pair. The merge takes the larger value of each separately: springs 20 and 45 give
// 45, dampers 3 and 1 give 3, so the result can mix values from both records.
TEST_F(CharacterJointTest, VersionOneTwistSpringsBecomeOneLimitSpring)
{
    TypeTree stored;
    SetTypeTreeRoot(stored, "CharacterJoint", "Base", 1);
    KindsAddOldSoftLimit(stored, "m_LowTwistLimit");
    KindsAddOldSoftLimit(stored, "m_HighTwistLimit");
    FinishTypeTree(stored);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored)
                                       .Set("m_LowTwistLimit.limit", -10.0f)
                                       .Set("m_LowTwistLimit.spring", 20.0f)
                                       .Set("m_LowTwistLimit.damper", 3.0f)
                                       .Set("m_HighTwistLimit.limit", 50.0f)
                                       .Set("m_HighTwistLimit.spring", 45.0f)
                                       .Set("m_HighTwistLimit.damper", 1.0f)
                                       .Write();
    Orvel::CharacterJoint* joint = NewObject<Orvel::CharacterJoint>(ClassTraits_CharacterJoint::kClassID);
    // Preset to a value the stored data can't supply. The old record has no contactDistance, and
    // the conversion must set it to 0 rather than leave this 5 behind.
    joint->m_LowTwistLimit.contactDistance = 5;
    joint->m_HighTwistLimit.contactDistance = 5;
    joint->m_SwingLimitSpring.spring = 9;  // no old swing records: kept
    StoredJointFields<Orvel::CharacterJoint> fields{joint};
    ReadSafe(stored, bytes, fields);
    EXPECT_EQ(45.0f, joint->m_TwistLimitSpring.spring);
    EXPECT_EQ(3.0f, joint->m_TwistLimitSpring.damper);
    EXPECT_EQ(-10.0f, joint->m_LowTwistLimit.limit);
    EXPECT_EQ(50.0f, joint->m_HighTwistLimit.limit);
    EXPECT_EQ(0.0f, joint->m_LowTwistLimit.contactDistance);
    EXPECT_EQ(0.0f, joint->m_HighTwistLimit.contactDistance);
    EXPECT_EQ(9.0f, joint->m_SwingLimitSpring.spring);
    DestroySingleObject(joint);
}

class JointKindsBulletTest : public JointMessageBulletTest
{
};

TEST_F(JointKindsBulletTest, TwistStopsAtItsLimits)
{
    // The layer's twist is the world's turn relative to the own body: the own
    // body turns within [-high, -low] = [-70, 20] degrees about the axis.
    for (float spin : {2.0f, -2.0f})
    {
        // The spin doubles as the x position, so the two arms stand at 2 and -2 and don't collide;
        // the first one is still in the world when the second runs.
        Orvel::GameObject& go = BodyObject("Arm", Vector3f(spin, 3, 0));
        AddBox(go);
        Orvel::CharacterJoint& joint = AddJoint<Orvel::CharacterJoint>(go);
        joint.Reset();
        joint.Create();
        OwnBody(go)->SetAngularVelocity(Vector3f(spin, 0, 0));
        float extreme = 0.0f;
        for (int step = 0; step < 100; ++step)
        {
            manager->FixedUpdate();
            const Quaternionf q = OwnBody(go)->GetRotation();
            // For a turn about x alone, q.x is sin(angle/2) and q.w is cos(angle/2), so twice
            // their atan2 is the signed angle, here turned into degrees.
            const float angle = 2.0f * std::atan2(q.x, q.w) * 180.0f / 3.1415927f;
            // The furthest angle in the direction of spin is kept, not the last one, because the
            // body may swing back after it meets the limit. The tolerance of 4 degrees below
            // leaves room for the solver to overshoot.
            extreme = spin > 0 ? std::max(extreme, angle) : std::min(extreme, angle);
        }
        EXPECT_NEAR(spin > 0 ? 20.0f : -70.0f, extreme, 4.0f) << spin;
    }
}

TEST_F(JointKindsBulletTest, ConfigurableDriveMovesTheWorldsFrameToTheTarget)
{
    // The drive pose is that of the connected frame (here the world's)
    // relative to the own one: a target of +1 along x moves the own body to -1.
    Orvel::GameObject& go = BodyObject("Slider", Vector3f(0, 3, 0));
    AddBox(go);
    Orvel::ConfigurableJoint& joint = AddJoint<Orvel::ConfigurableJoint>(go);
    joint.Reset();
    // Motion 0 locks the other five axes, so the body can move along x alone. That is what keeps y
    // at 3 in the last check while the drive pulls.
    for (void (Orvel::ConfigurableJoint::*set)(int) :
         {&Orvel::ConfigurableJoint::SetYMotion, &Orvel::ConfigurableJoint::SetZMotion, &Orvel::ConfigurableJoint::SetAngularXMotion,
          &Orvel::ConfigurableJoint::SetAngularYMotion, &Orvel::ConfigurableJoint::SetAngularZMotion})
        (joint.*set)(0);
    JointDrive drive;
    drive.positionSpring = 200.0f;
    drive.positionDamper = 20.0f;
    joint.SetXDrive(drive);
    joint.SetTargetPosition(Vector3f(1, 0, 0));
    // The drive is a damped spring, so the body needs time to settle; the position is read once,
    // after the last step.
    for (int step = 0; step < 200; ++step)
        manager->FixedUpdate();
    const Vector3f p = OwnBody(go)->GetPosition();
    EXPECT_NEAR(-1.0f, p.x, 0.05f);
    EXPECT_NEAR(3.0f, p.y, 0.01f);
}

TEST_F(JointKindsBulletTest, ConfigurableTargetsThatAreNotNumbersAndLimitsOutOfOrderLeaveTheWorldFinite)
{
    // Targets that are not numbers reach the layer as the clamp maximum;
    // loaded limits that are not numbers, or in the wrong order, as the
    // clamps leave them.
    Orvel::GameObject& go = BodyObject("Rig", Vector3f(0, 3, 0));
    AddBox(go);
    Orvel::ConfigurableJoint& joint = AddJoint<Orvel::ConfigurableJoint>(go);
    joint.Reset();
    // The fields are written directly, as loading would do, so no setter clamps them.
    // CheckConsistency has to run before Create, or the back-end joint would be built from the raw
    // NaN and the reversed 50 to 20 range.
    joint.m_XMotion = joint.m_YMotion = joint.m_AngularXMotion = joint.m_AngularYMotion = joint.m_AngularZMotion = 1;
    joint.m_LinearLimit.limit = kKindsNaN;
    joint.m_LowAngularXLimit.limit = 50;
    joint.m_HighAngularXLimit.limit = 20;
    joint.m_AngularYLimit.limit = kKindsNaN;
    joint.m_AngularZLimit.limit = -40;
    joint.CheckConsistency();
    joint.Create();
    JointDrive drive;
    drive.positionSpring = 100;
    drive.positionDamper = 10;
    // Drives and targets go through the setters after Create, so they reach the live joint and
    // take the setters' clamping path, unlike the limits above.
    joint.SetXDrive(drive);
    joint.SetAngularXDrive(drive);
    joint.SetTargetPosition(Vector3f(kKindsNaN, kKindsInf, 1));
    joint.SetTargetVelocity(Vector3f(kKindsNaN, 0, 0));
    joint.SetTargetAngularVelocity(Vector3f(kKindsNaN, -kKindsInf, 0));
    for (int step = 0; step < 50; ++step)
        manager->FixedUpdate();
    const Vector3f p = OwnBody(go)->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Being finite is not enough: a huge but finite target could still fling the body away, so it
    // must also stay within 10 units of its start.
    EXPECT_LT(Magnitude(p - Vector3f(0, 3, 0)), 10.0f);
    EXPECT_TRUE(std::isfinite(Magnitude(OwnBody(go)->GetVelocity())));
}

// ---- configurable -------------------------------------------------------------------

class ConfigurableJointTest : public JointComponentTest
{
protected:
    // Unlike NewCharacter, this calls neither Reset nor Create. The owner pointer is an optional
    // output for tests that also need the game object.
    Orvel::ConfigurableJoint& NewConfigurable(Orvel::GameObject** owner = nullptr)
    {
        Orvel::GameObject& go = BodyObject("Rig", Vector3f(0, 1, 0));
        if (owner != nullptr)
            *owner = &go;
        return AddJoint<Orvel::ConfigurableJoint>(go);
    }
    static PxD6Joint* D6(Orvel::ConfigurableJoint& joint) { return static_cast<PxD6Joint*>(joint.GetPxJoint()); }
};

TEST_F(ConfigurableJointTest, ZeroLinearLimitLocksTheLimitedAxesAndSendsNoLimit)
{
    Orvel::ConfigurableJoint& joint = NewConfigurable();
    // Drops the calls logged while the joint was added, so that the setLinearLimit check below
    // covers just the change of motion.
    fake::ClearJointCalls();
    // Motion 1 asks for a limited axis, but the linear limit is still 0, which leaves no travel. X
    // is therefore locked, and y, whose motion was not changed, stays free.
    joint.SetXMotion(1);
    PxD6Joint* d6 = D6(joint);
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eX));
    EXPECT_EQ(PxD6Motion::eFREE, d6->getMotion(PxD6Axis::eY));
    EXPECT_FALSE(KindsJointCalled("setLinearLimit"));
    const struct
    {
        // An exact 0 is kept because it means locked. Other values below 0.001, negative ones
        // included, are raised to 0.001, so -3 does not turn into a lock.
        float given, stored;
    } cases[] = {{0.0005f, 0.001f}, {-3.0f, 0.001f}, {-1.0f, 0.001f}, {2.5f, 2.5f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        joint.SetLinearLimit(KindsSoftLimit(c.given));
        EXPECT_EQ(c.stored, joint.m_LinearLimit.limit) << c.given;
    }
    joint.SetLinearLimit(KindsSoftLimit(2.5f));
    EXPECT_EQ(2.5f, d6->getLinearLimit().value);
    EXPECT_EQ(PxD6Motion::eLIMITED, d6->getMotion(PxD6Axis::eX));
}

TEST_F(ConfigurableJointTest, SwingConeAndTwistPair)
{
    Orvel::ConfigurableJoint& joint = NewConfigurable();
    joint.SetAngularYMotion(1);
    joint.SetAngularZMotion(1);
    // Just the y limit is set. The z limit is still 0, so its axis (eSWING2) is locked and its
    // cone angle is the quarter-turn filler, while y becomes 40 degrees on eSWING1.
    joint.SetAngularYLimit(KindsSoftLimit(40));
    PxD6Joint* d6 = D6(joint);
    PxJointLimitCone cone = d6->getSwingLimit();
    EXPECT_NEAR(0.6981317f, cone.yAngle, 1e-6f);
    EXPECT_NEAR(1.5707964f, cone.zAngle, 1e-6f);
    EXPECT_EQ(0.5f, cone.bounceThreshold);
    EXPECT_NEAR(0.2f, cone.contactDistance, 1e-6f);
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eSWING2));
    EXPECT_EQ(PxD6Motion::eLIMITED, d6->getMotion(PxD6Axis::eSWING1));
    // Non-zero swing limits are held within 3 to 177 degrees: 1 becomes 3 and 200 becomes 177.
    joint.SetAngularYLimit(KindsSoftLimit(1));
    EXPECT_EQ(3.0f, joint.m_AngularYLimit.limit);
    joint.SetAngularYLimit(KindsSoftLimit(200));
    EXPECT_EQ(177.0f, joint.m_AngularYLimit.limit);

    // High is set before low so that the range is in order after each call. The pair then reads
    // back as -40 and 60 degrees in radians.
    joint.SetHighAngularXLimit(KindsSoftLimit(60));
    joint.SetLowAngularXLimit(KindsSoftLimit(-40));
    PxJointAngularLimitPair twist = d6->getTwistLimit();
    EXPECT_NEAR(-0.6981317f, twist.lower, 1e-6f);
    EXPECT_NEAR(1.0471976f, twist.upper, 1e-6f);

    // Writing the fields directly gets a reversed range past the setters. CheckConsistency pulls
    // low down to high, so 75 and 60 become 60 and 60, and the limited twist axis then locks
    // because its range is empty.
    joint.m_LowAngularXLimit.limit = 75;
    joint.m_HighAngularXLimit.limit = 60;
    joint.CheckConsistency();
    EXPECT_EQ(60.0f, joint.m_LowAngularXLimit.limit);
    EXPECT_EQ(60.0f, joint.m_HighAngularXLimit.limit);
    joint.SetAngularXMotion(1);
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eTWIST));
}

TEST_F(ConfigurableJointTest, DriveAndTargetClamps)
{
    Orvel::ConfigurableJoint& joint = NewConfigurable();
    JointDrive drive;
    // Infinity is cut to 3.4028233e38, one float step below the largest float, and the negative
    // spring is raised to 0.
    drive.maximumForce = kKindsInf;
    drive.positionSpring = -1;
    joint.SetSlerpDrive(drive);
    EXPECT_EQ(3.4028233e38f, joint.m_SlerpDrive.maximumForce);
    EXPECT_EQ(0.0f, joint.m_SlerpDrive.positionSpring);
    // Drive fields differ from targets here: NaN in a damper passes through the clamp and stays
    // NaN, whereas NaN in a target position below becomes the positive maximum. isnan is needed
    // since NaN compares unequal to itself.
    drive.positionDamper = kKindsNaN;
    joint.SetXDrive(drive);
    EXPECT_TRUE(std::isnan(joint.m_XDrive.positionDamper));
    joint.SetTargetPosition(Vector3f(kKindsNaN, kKindsInf, -kKindsInf));
    EXPECT_EQ(Vector3f(3.4028233e38f, 3.4028233e38f, -3.4028233e38f), joint.m_TargetPosition);
    EXPECT_EQ(3.4028233e38f, D6(joint)->getDrivePosition().p.x);
    // One NaN component discards the whole rotation in favour of identity; the valid components
    // are not kept.
    joint.SetTargetRotation(Quaternionf(0, kKindsNaN, 0, 1));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), joint.m_TargetRotation);
    joint.SetTargetAngularVelocity(Vector3f(1, 2, 3));
    PxVec3 linear, angular;
    D6(joint)->getDriveVelocity(linear, angular);
    EXPECT_EQ(PxVec3(1, 2, 3), angular);
}

// Mode 1 sends the slerp drive and mode 0 the separate axis drives. A drive set while its mode is
// off is just stored, so the twist stiffness stays 0 until mode 0 sends the 7. Switching does not
// clear the other kind: the slerp stiffness of 5 remains in the back end.
TEST_F(ConfigurableJointTest, RotationDriveModeSendsOneKindAndLeavesTheOther)
{
    Orvel::ConfigurableJoint& joint = NewConfigurable();
    JointDrive slerp;
    slerp.positionSpring = 5;
    joint.SetSlerpDrive(slerp);
    joint.SetRotationDriveMode(1);
    EXPECT_EQ(5.0f, D6(joint)->getDrive(PxD6Drive::eSLERP).stiffness);
    JointDrive twist;
    twist.positionSpring = 7;
    joint.SetAngularXDrive(twist);
    EXPECT_EQ(0.0f, D6(joint)->getDrive(PxD6Drive::eTWIST).stiffness);
    joint.SetRotationDriveMode(0);
    EXPECT_EQ(7.0f, D6(joint)->getDrive(PxD6Drive::eTWIST).stiffness);
    EXPECT_EQ(5.0f, D6(joint)->getDrive(PxD6Drive::eSLERP).stiffness);
}

TEST_F(ConfigurableJointTest, SwapBodiesPutsTheOwnBodySecondAndExchangesThePoses)
{
    Orvel::GameObject* go = nullptr;
    Orvel::ConfigurableJoint& joint = NewConfigurable(&go);
    Orvel::GameObject& other = BodyObject("Other", Vector3f(0, 4, 0));
    joint.SetConnectedBody(PPtr<Rigidbody>(OwnBody(other)));
    joint.SetAnchor(Vector3f(0, 0.5f, 0));
    // The same pointer is used until the end of the test, so swapping has to rework the existing
    // back-end joint rather than replace it.
    PxJoint* px = joint.GetPxJoint();
    const PxTransform own = px->getLocalPose(PxJointActorIndex::eACTOR0);
    const PxTransform connected = px->getLocalPose(PxJointActorIndex::eACTOR1);
    joint.SetSwapBodies(true);
    PxRigidActor *a0, *a1;
    px->getActors(a0, a1);
    EXPECT_EQ(OwnBody(*go)->m_Actor, a1);
    EXPECT_EQ(OwnBody(other)->m_Actor, a0);
    EXPECT_EQ(connected.p, px->getLocalPose(PxJointActorIndex::eACTOR0).p);
    EXPECT_EQ(own.p, px->getLocalPose(PxJointActorIndex::eACTOR1).p);
    // Passing true again is not a no-op for the poses: they are exchanged once more and read back
    // as they were before the first call.
    joint.SetSwapBodies(true);
    EXPECT_EQ(own.p, px->getLocalPose(PxJointActorIndex::eACTOR0).p);
    EXPECT_EQ(connected.p, px->getLocalPose(PxJointActorIndex::eACTOR1).p);
}

// Here one old record feeds one spring, so its values move across unchanged: spring 7 and damper 1
// go to the separate limit spring, while limit and bounciness stay in place. The preset contact
// distance of 3 must end as 0, as the old record has none.
TEST_F(ConfigurableJointTest, VersionOneLimitsSplitIntoLimitAndSpring)
{
    TypeTree stored;
    SetTypeTreeRoot(stored, "ConfigurableJoint", "Base", 1);
    KindsAddOldSoftLimit(stored, "m_LinearLimit");
    FinishTypeTree(stored);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored)
                                       .Set("m_LinearLimit.limit", 2.0f)
                                       .Set("m_LinearLimit.bounciness", 0.5f)
                                       .Set("m_LinearLimit.spring", 7.0f)
                                       .Set("m_LinearLimit.damper", 1.0f)
                                       .Write();
    Orvel::ConfigurableJoint* joint = NewObject<Orvel::ConfigurableJoint>(ClassTraits_ConfigurableJoint::kClassID);
    joint->m_LinearLimit.contactDistance = 3;
    StoredJointFields<Orvel::ConfigurableJoint> fields{joint};
    ReadSafe(stored, bytes, fields);
    EXPECT_EQ(7.0f, joint->m_LinearLimitSpring.spring);
    EXPECT_EQ(1.0f, joint->m_LinearLimitSpring.damper);
    EXPECT_EQ(2.0f, joint->m_LinearLimit.limit);
    EXPECT_EQ(0.5f, joint->m_LinearLimit.bounciness);
    EXPECT_EQ(0.0f, joint->m_LinearLimit.contactDistance);
    DestroySingleObject(joint);
}

// ---- stored forms of all five ------------------------------------------------------

template<class T>
void KindsExpectRoundTrips(T& joint)
{
    SCOPED_TRACE(joint.GetClassIDVirtualInternal());
    joint.m_Anchor = Vector3f(1, 2, 3);
    joint.m_BreakForce = 250.0f;
    joint.m_EnableCollision = true;
    const dynamic_array<uint8_t> written = WriteStreamed(joint);
    for (int form = 0; form < 3; ++form)
    {
        T* copy = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (form == 0)
        {
            dynamic_array<uint8_t> bytes = written;
            ReadStreamed(bytes, *copy);
        }
        else if (form == 1)
        {
            // The swapped form needs its own write with the other byte order. Its copy is still
            // compared in the normal order, since the second write below is unswapped.
            dynamic_array<uint8_t> swapped = WriteStreamed<true>(joint);
            ReadStreamed<true>(swapped, *copy);
        }
        else
        {
            // The tree is generated from the joint itself, so it describes the layout of the
            // written bytes and the read by field names finds them all.
            TypeTree tree;
            ::GenerateTypeTree(joint, &tree, kNoTransferInstructionFlags);
            dynamic_array<uint8_t> bytes = written;
            StoredJointFields<T> fields{copy};
            ReadSafe(tree, bytes, fields);
        }
        const dynamic_array<uint8_t> again = WriteStreamed(*copy);
        EXPECT_EQ(written.size(), again.size()) << form;
        // The size test comes first in the condition so that std::equal doesn't run past the end
        // of a shorter second buffer.
        EXPECT_TRUE(written.size() == again.size() && std::equal(written.begin(), written.end(), again.begin())) << form;
        // Comparing bytes can't reveal a field that is left out of both writing and reading;
        // checking one value on the copy directly does so for this field.
        EXPECT_EQ(250.0f, copy->m_BreakForce) << form;
        DestroySingleObject(copy);
    }
}

TEST_F(JointComponentTest, AllFiveJointsRoundTripInEveryStoredForm)
{
    Orvel::HingeJoint* hinge = NewObject<Orvel::HingeJoint>(ClassTraits_HingeJoint::kClassID);
    hinge->m_Motor.freeSpin = 1;
    hinge->m_Limits.max = 30;
    hinge->m_UseLimits = true;
    KindsExpectRoundTrips(*hinge);
    Orvel::FixedJoint* fixed = NewObject<Orvel::FixedJoint>(ClassTraits_FixedJoint::kClassID);
    KindsExpectRoundTrips(*fixed);
    Orvel::SpringJoint* spring = NewObject<Orvel::SpringJoint>(ClassTraits_SpringJoint::kClassID);
    spring->m_MaxDistance = 4;
    KindsExpectRoundTrips(*spring);
    Orvel::CharacterJoint* character = NewObject<Orvel::CharacterJoint>(ClassTraits_CharacterJoint::kClassID);
    character->Reset();
    character->m_SwingAxis = Vector3f(0, 0, 1);
    KindsExpectRoundTrips(*character);
    Orvel::ConfigurableJoint* configurable = NewObject<Orvel::ConfigurableJoint>(ClassTraits_ConfigurableJoint::kClassID);
    configurable->m_SlerpDrive.positionSpring = 3;
    // A unit quaternion, as 0.6 and 0.8 squared add up to 1, and different from identity so that a
    // lost rotation would show.
    configurable->m_TargetRotation = Quaternionf(0, 0.6f, 0, 0.8f);
    configurable->m_SwapBodies = true;
    KindsExpectRoundTrips(*configurable);
    for (Object* o : std::vector<Object*>{hinge, fixed, spring, character, configurable})
        DestroySingleObject(o);
}

TEST_F(JointComponentTest, TypeTreesCarryNamesVersionsAndFlags)
{
    const struct
    {
        int classID;
        const char* typeName;
        int version;
    } cases[] = {{ClassTraits_HingeJoint::kClassID, "HingeJoint", 1},
                 {ClassTraits_FixedJoint::kClassID, "FixedJoint", 1},
                 {ClassTraits_SpringJoint::kClassID, "SpringJoint", 1},
                 {ClassTraits_CharacterJoint::kClassID, "CharacterJoint", 2},
                 {ClassTraits_ConfigurableJoint::kClassID, "ConfigurableJoint", 2}};
    for (const auto& c : cases)
    {
        Object* joint = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        TypeTree tree;
        ::GenerateTypeTree(*joint, &tree, kNoTransferInstructionFlags);
        EXPECT_STREQ("Base", tree.Root().Name());
        EXPECT_STREQ(c.typeName, tree.Root().Type());
        EXPECT_EQ(c.version, (int)tree.Root().GetNode().m_Version) << c.typeName;
        // The last child is a field shared by the five classes, so this fails if a class writes
        // its own fields after it and so changes the stored order.
        const TypeTreeIterator last = tree.Root().Children().Last();
        EXPECT_STREQ("m_EnablePreprocessing", last.Name()) << c.typeName;
        const TypeTreeIterator axis = FindJointTreeChild(tree.Root(), "m_Axis");
        // The fixed and spring joints are expected to have no axis field and the other three to
        // have one, so a wrongly added field fails as well as a missing one.
        EXPECT_EQ(c.classID == ClassTraits_FixedJoint::kClassID || c.classID == ClassTraits_SpringJoint::kClassID, axis.IsNull())
            << c.typeName;
        DestroySingleObject(joint);
    }
    Object* configurable = Object::Produce(ClassTraits_ConfigurableJoint::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    ::GenerateTypeTree(*configurable, &tree, kNoTransferInstructionFlags);
    const TypeTreeIterator drive = FindJointTreeChild(tree.Root(), "m_XDrive");
    EXPECT_EQ(3, (int)drive.GetNode().m_Version);
    // The flag words are compared whole, so an extra flag on one of these fields fails the test
    // just as a dropped one does.
    EXPECT_EQ(0x800u, FindJointTreeChild(drive, "maximumForce").GetNode().m_MetaFlag);
    EXPECT_EQ(0x200000u, FindJointTreeChild(tree.Root(), "m_TargetRotation").GetNode().m_MetaFlag);
    DestroySingleObject(configurable);
}
} // namespace
