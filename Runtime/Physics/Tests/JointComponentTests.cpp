// The joint base, hinge, fixed and spring joints on the fake back end (values
// read back through the layer's getters), breaks through the manager, the
// stored records, and on Bullet by outcome.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/JointSupport.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/SpringJoint.h"
#include "Runtime/Physics/Tests/JointTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"

using namespace physx;

namespace
{
// The break default as the component reports it; the layer is given the largest finite float
// instead.
const float kJointTestInf = std::numeric_limits<float>::infinity();

// Also carries the fixed joint, spring joint and stored-record tests further down.
class JointBaseTest : public JointComponentTest
{
};

// The component keeps infinity as "unbreakable" and converts it only on the way to the layer, so
// the two getters disagree by design.
TEST_F(JointBaseTest, DefaultBreakValuesReachTheLayerAsTheLargestFloat)
{
    Orvel::GameObject& go = BodyObject("Door", Vector3f(0, 1, 0));
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    ASSERT_NE(nullptr, hinge.GetPxJoint());
    float force, torque;
    hinge.GetPxJoint()->getBreakForce(force, torque);
    EXPECT_EQ(3.4028235e38f, force);
    EXPECT_EQ(3.4028235e38f, torque);
    EXPECT_EQ(kJointTestInf, hinge.GetBreakForce());
    // The way back from a layer joint to its component; a break of a joint without it is dropped,
    // as JointBreakTest shows.
    EXPECT_EQ(&hinge, hinge.GetPxJoint()->userData);
    // Changing the torque writes the pair, so the untouched force must be converted again and must
    // not arrive as infinity.
    hinge.SetBreakTorque(50.0f);
    hinge.GetPxJoint()->getBreakForce(force, torque);
    EXPECT_EQ(3.4028235e38f, force);
    EXPECT_EQ(50.0f, torque);

    // The layer's flag has the opposite sense: preprocessing off means the flag is set. The
    // response threshold moves with it, 1e-8 when off and 0 when on.
    hinge.SetEnablePreprocessing(false);
    EXPECT_TRUE(hinge.GetPxJoint()->getConstraintFlags() & PxConstraintFlag::eDISABLE_PREPROCESSING);
    EXPECT_EQ(1e-8f, hinge.GetPxJoint()->getConstraint()->getMinResponseThreshold());
    hinge.SetEnablePreprocessing(true);
    EXPECT_FALSE(hinge.GetPxJoint()->getConstraintFlags() & PxConstraintFlag::eDISABLE_PREPROCESSING);
    EXPECT_EQ(0.0f, hinge.GetPxJoint()->getConstraint()->getMinResponseThreshold());
}

// Both frames are overwritten with a pose that neither setter would produce; whichever half still
// holds the mark afterwards was not rebuilt.
TEST_F(JointBaseTest, AnchorRebuildsOnlyPositionsAndAxisOnlyRotations)
{
    Orvel::GameObject& go = BodyObject("Door", Vector3f(0, 1, 0));
    Orvel::FixedJoint& joint = AddJoint<Orvel::FixedJoint>(go);
    PxJoint* px = joint.GetPxJoint();
    const PxTransform marked(PxVec3(7, 7, 7), PxQuat(0, 0, 1, 0));
    px->setLocalPose(PxJointActorIndex::eACTOR0, marked);
    px->setLocalPose(PxJointActorIndex::eACTOR1, marked);
    joint.SetAnchor(Vector3f(0, 0.5f, 0));
    for (PxJointActorIndex::Enum i : {PxJointActorIndex::eACTOR0, PxJointActorIndex::eACTOR1})
    {
        EXPECT_EQ(marked.q, px->getLocalPose(i).q);
        EXPECT_NE(marked.p, px->getLocalPose(i).p);
    }
    // The own frame is relative to the body, so it equals the anchor. Without a connected body the
    // other frame is in world space: body height 1 plus 0.5.
    EXPECT_EQ(PxVec3(0, 0.5f, 0), px->getLocalPose(PxJointActorIndex::eACTOR0).p);
    EXPECT_EQ(PxVec3(0, 1.5f, 0), px->getLocalPose(PxJointActorIndex::eACTOR1).p);  // the world point
    // SetAnchor replaced the marked position, so the mark is put back before the axis is tried.
    px->setLocalPose(PxJointActorIndex::eACTOR0, marked);
    joint.SetAxis(Vector3f(0, 1, 0));
    EXPECT_EQ(marked.p, px->getLocalPose(PxJointActorIndex::eACTOR0).p);
    EXPECT_FALSE(marked.q == px->getLocalPose(PxJointActorIndex::eACTOR0).q);
}

TEST_F(JointBaseTest, NormalFollowsAxisAndAnchor)
{
    const struct
    {
        // With an anchor off the axis the normal is perpendicular to both, as x cross y = z in the
        // second case. An anchor at the origin gives no such direction, and the normal then
        // depends on the axis alone.
        Vector3f axis, anchor, normal;
    } cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 1)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, -1, 0)},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 1, 0)},  // a zero axis counts as x
    };
    Orvel::GameObject& go = BodyObject("Door", Vector3f(0, 0, 0));
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    for (const auto& c : cases)
    {
        // The fields are set directly because only the calculation is under test. The body sits
        // unturned at the origin, so global and local directions are the same.
        hinge.m_Axis = c.axis;
        hinge.m_Anchor = c.anchor;
        Vector3f anchor, axis, normal;
        hinge.CalculateGlobalHingeSpace(anchor, axis, normal);
        EXPECT_NEAR(0.0f, Magnitude(normal - c.normal), 1e-6f) << c.axis.z << " " << c.anchor.y;
    }
    // Now through the setters, so that the frame reaches the layer.
    hinge.SetAnchor(Vector3f(0, 0, 0));
    hinge.SetAxis(Vector3f(0, 0, 1));
    const PxQuat q = hinge.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR0).q;
    // This quaternion is a half turn about (1, 0, 1). It takes x to z, the joint axis, and y to
    // -y, the normal of the third case above, which is how axis and normal become a rotation.
    EXPECT_NEAR(0.7071068f, q.x, 1e-6f);
    EXPECT_NEAR(0.0f, q.y, 1e-6f);
    EXPECT_NEAR(0.7071068f, q.z, 1e-6f);
    EXPECT_NEAR(0.0f, q.w, 1e-6f);
}

TEST_F(JointBaseTest, AnchorOnAScaledTurnedTransformGivesAnUnscaledFramePosition)
{
    Orvel::GameObject& go = BodyObject("Door", Vector3f(1, 1, 1));
    Transform& t = go.GetComponentTransform();
    t.SetLocalScale(Vector3f(2, 2, 2));
    t.SetRotation(AxisAngleQuaternion(Vector3f(0, 1, 0), 90.0f));
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    hinge.SetAnchor(Vector3f(0, 1, 0));
    const PxVec3 p = hinge.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR0).p;
    // The transform's scale of 2 turns the anchor (0, 1, 0) into a world offset of 2 along y, and
    // the turn about y leaves it there. Layer poses have no scale, so the factor has to be in the
    // position itself.
    EXPECT_NEAR(0.0f, (p - PxVec3(0, 2, 0)).magnitude(), 1e-5f);
}

TEST_F(JointBaseTest, AutoConfigureRewritesTheConnectedAnchor)
{
    // A fixed joint keeps its layer joint and moves it to the new body, rebuilding the frames.
    Orvel::GameObject& go = BodyObject("Door", Vector3f(1, 2, 3));
    Orvel::FixedJoint& hinge = AddJoint<Orvel::FixedJoint>(go);
    hinge.SetAnchor(Vector3f(0, 1, 0));
    // The anchor in world space: (1, 2, 3) + (0, 1, 0).
    EXPECT_EQ(Vector3f(1, 3, 3), hinge.GetConnectedAnchor());
    go.GetComponentTransform().SetPosition(Vector3f(5, 2, 3));
    // Setting the same anchor again is not skipped: it is what makes the joint notice the moved
    // transform.
    hinge.SetAnchor(Vector3f(0, 1, 0));
    EXPECT_EQ(Vector3f(5, 3, 3), hinge.GetConnectedAnchor());

    Orvel::GameObject& other = BodyObject("Frame", Vector3f(5, 0, 3));
    other.GetComponentTransform().SetLocalScale(Vector3f(2, 2, 2));
    hinge.SetConnectedBody(PPtr<Rigidbody>(OwnBody(other)));
    // The world anchor (5, 3, 3) seen from a body at (5, 0, 3) is (0, 3, 0), and the scale of 2
    // halves it to 1.5.
    EXPECT_NEAR(0.0f, Magnitude(hinge.GetConnectedAnchor() - Vector3f(0, 1.5f, 0)), 1e-6f)
        << hinge.GetConnectedAnchor().x << " " << hinge.GetConnectedAnchor().y << " " << hinge.GetConnectedAnchor().z;
    PxRigidActor *a0, *a1;
    hinge.GetPxJoint()->getActors(a0, a1);
    EXPECT_EQ(OwnBody(other)->m_Actor, a1);
}

// The reference to the other body stays in place; it is its inactive game object that makes the
// joint attach to the world, which the layer expresses as a null second actor.
TEST_F(JointBaseTest, ConnectedBodyOnAnInactiveGameObjectIsTheWorld)
{
    Orvel::GameObject& go = BodyObject("Door", Vector3f(0, 0, 0));
    Orvel::GameObject& other = BodyObject("Frame", Vector3f(0, 3, 0));
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    hinge.SetConnectedBody(PPtr<Rigidbody>(OwnBody(other)));
    PxRigidActor *a0, *a1;
    hinge.GetPxJoint()->getActors(a0, a1);
    EXPECT_NE(nullptr, a1);
    other.Deactivate(Orvel::kNormalDeactivate);
    // Called on a joint that already exists, this takes the connection afresh.
    hinge.Create();
    hinge.GetPxJoint()->getActors(a0, a1);
    EXPECT_EQ(OwnBody(go)->m_Actor, a0);
    EXPECT_EQ(nullptr, a1);
}

TEST_F(JointBaseTest, ConnectedBodyThatNoLongerResolvesIsTheWorld)
{
    Orvel::GameObject& go = BodyObject("Door", Vector3f(0, 0, 0));
    Orvel::GameObject& other = BodyObject("Frame", Vector3f(0, 3, 0));
    Orvel::FixedJoint& joint = AddJoint<Orvel::FixedJoint>(go);
    joint.SetConnectedBody(PPtr<Rigidbody>(OwnBody(other)));
    // Destroys the body under the joint's reference, which keeps its ID but no longer leads to an
    // object.
    DestroyObjectHighLevel(&other, true);
    joint.Create();
    PxRigidActor *a0, *a1;
    joint.GetPxJoint()->getActors(a0, a1);
    EXPECT_EQ(OwnBody(go)->m_Actor, a0);
    EXPECT_EQ(nullptr, a1);
    // Relative to the lost body, which stood at height 3, this would have been (0, -3, 0).
    EXPECT_EQ(PxVec3(0, 0, 0), joint.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1).p);  // the world point
}

TEST_F(JointBaseTest, CleanupThenCreateRebuildsBothFrames)
{
    Orvel::GameObject& go = BodyObject("Box", Vector3f(0, 2, 0));
    Orvel::FixedJoint& joint = AddJoint<Orvel::FixedJoint>(go);
    // A position that can only survive if the old frame is carried over.
    joint.GetPxJoint()->setLocalPose(PxJointActorIndex::eACTOR1, PxTransform(PxVec3(9, 9, 9)));
    joint.Cleanup();
    EXPECT_EQ(nullptr, joint.GetPxJoint());
    // Cleanup raises this so that the next Create builds the frames anew for a layer joint that
    // has none.
    EXPECT_TRUE(joint.m_NeedsSetupAxes);
    joint.Create();
    ASSERT_NE(nullptr, joint.GetPxJoint());
    EXPECT_EQ(PxVec3(0, 0, 0), joint.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR0).p);
    // No connected body, so the second frame holds the box's world position.
    EXPECT_EQ(PxVec3(0, 2, 0), joint.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1).p);
}

// A body's actor is made again when its game object is deactivated and
// activated: the joints connected to it move onto the new actor, with their
// frames, and do not stay on the released one.
TEST_F(JointBaseTest, JointsMoveOntoTheReCreatedActorOfTheirConnectedBody)
{
    Orvel::GameObject& door = BodyObject("Door", Vector3f(0, 0, 0));
    Orvel::GameObject& frame = BodyObject("Frame", Vector3f(0, 3, 0));
    Orvel::Joint* joints[] = {&AddJoint<Orvel::FixedJoint>(door), &AddJoint<Orvel::HingeJoint>(door),
                              &AddJoint<Orvel::SpringJoint>(door)};
    // The frames before the change. The connected body comes back where it was, so their positions
    // must be the same on the new actor.
    PxTransform frames[3];
    for (int i = 0; i < 3; ++i)
    {
        joints[i]->SetConnectedBody(PPtr<Rigidbody>(OwnBody(frame)));
        frames[i] = joints[i]->GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1);
    }
    // Kept only to compare addresses; the actor is gone after the deactivation and must not be
    // dereferenced.
    PxRigidActor* released = OwnBody(frame)->m_Actor;
    frame.Deactivate(Orvel::kNormalDeactivate);
    frame.Activate();
    PxRigidActor* current = OwnBody(frame)->m_Actor;
    // If the new actor had the old address, the checks below could not tell a moved joint from a
    // stale one, so the test stops here.
    ASSERT_NE(released, current) << "the body made a new actor";
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(joints[i]->GetClassName());
        PxRigidActor *a0, *a1;
        joints[i]->GetPxJoint()->getActors(a0, a1);
        EXPECT_EQ(OwnBody(door)->m_Actor, a0);
        EXPECT_EQ(current, a1);
        const PxTransform now = joints[i]->GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1);
        EXPECT_EQ(frames[i].p, now.p);
    }
}

TEST_F(JointBaseTest, SelfConnectionIsRefusedOrCleared)
{
    Orvel::GameObject& go = BodyObject("Box", Vector3f(0, 0, 0));
    Orvel::FixedJoint& joint = AddJoint<Orvel::FixedJoint>(go);
    PxJoint* before = joint.GetPxJoint();
    LogRecorder log;
    joint.SetConnectedBody(PPtr<Rigidbody>(OwnBody(go)));
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_EQ("It is illegal for a joint to connect a rigid body to itself.", Errors(log)[0]);
    // The refused body is not merely ignored: the connection ends up empty, with instance ID 0.
    EXPECT_EQ(0, joint.GetConnectedBody().GetInstanceID());
    EXPECT_EQ(before, joint.GetPxJoint());  // created again in place
    // Writes the field past the setter, the state a stored joint could be read into.
    joint.m_ConnectedBody = PPtr<Rigidbody>(OwnBody(go));
    // A second recorder, because the first already holds the setter's error. Unlike the setter,
    // CheckConsistency clears the connection without a message.
    LogRecorder quiet;
    joint.CheckConsistency();
    EXPECT_EQ(0, joint.GetConnectedBody().GetInstanceID());
    EXPECT_TRUE(Errors(quiet).empty());
}

// A joint beside no rigidbody is a valid, silent state: settings are kept in the component, the
// angle and velocity read as 0, and nothing is logged.
TEST_F(JointBaseTest, WithoutARigidbodyNothingIsCreatedAndSettersStillStore)
{
    Orvel::GameObject& go = NewGameObject("Plain");
    LogRecorder log;
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    EXPECT_EQ(nullptr, hinge.GetPxJoint());
    JointLimits limits;
    limits.min = 10;
    limits.max = 20;
    hinge.SetLimits(limits);
    hinge.SetUseSpring(true);
    hinge.SetAnchor(Vector3f(1, 2, 3));
    EXPECT_EQ(20.0f, hinge.GetLimits().max);
    EXPECT_TRUE(hinge.GetUseSpring());
    EXPECT_EQ(0.0f, hinge.GetAngle());
    EXPECT_EQ(0.0f, hinge.GetVelocity());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(JointBaseTest, OldRecordsConvertOnATypeTreeRead)
{
    TypeTree stored;
    // Version 1 of the record had two bounce values where the current one has a single bounciness;
    // the read picks its conversion by this version.
    SetTypeTreeRoot(stored, "JointLimits", "Base", 1);
    for (const char* name : {"min", "max", "minBounce", "maxBounce", "bounceMinVelocity"})
        AddTypeTreeNode(stored, stored.Root(), "float", name, 4, 0);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("min", -5.0f).Set("minBounce", 0.2f).Set("maxBounce", 0.6f).Write();
    JointLimits limits;
    ReadSafe(stored, bytes, limits);
    EXPECT_EQ(-5.0f, limits.min);
    // Of minBounce 0.2 and maxBounce 0.6, the single value becomes 0.6.
    EXPECT_EQ(0.6f, limits.bounciness);

    for (int version : {1, 2})
    {
        TypeTree drive;
        SetTypeTreeRoot(drive, "JointDrive", "Base", version);
        for (const char* name : {"positionSpring", "positionDamper", "maximumForce"})
            AddTypeTreeNode(drive, drive.Root(), "float", name, 4, 0);
        FinishTypeTree(drive);
        dynamic_array<uint8_t> driveBytes = TypeTreeValueWriter(drive).Set("positionSpring", 3.0f).Set("maximumForce", 7.0f).Write();
        JointDrive read;
        ReadSafe(drive, driveBytes, read);
        EXPECT_EQ(3.0f, read.positionSpring);
        // A version-1 force limit is discarded and replaced by the largest float, so the stored 7
        // counts only from version 2 on.
        EXPECT_EQ(version == 1 ? 3.4028235e38f : 7.0f, read.maximumForce) << version;
    }
}

// ---- breaks through the manager ----------------------------------------------------

class JointBreakTest : public JointMessageTest
{
};

TEST_F(JointBreakTest, ScriptedBreakIsToldWithTheConstraintsForceAndDestroysTheJoint)
{
    Orvel::GameObject& go = BodyObject("Hanging", Vector3f(0, 2, 0));
    Orvel::FixedJoint& joint = AddJoint<Orvel::FixedJoint>(go);
    // Taken now because the step below destroys the component; the joint reference must not be
    // used after it.
    const int id = joint.GetInstanceID();
    // The fake scene will report this break during the next step, without any simulation having to
    // cause it.
    fake::ScriptJointBreak(*GetDynamicsScene(), *joint.GetPxJoint(), PxVec3(0, 3, 4), PxVec3(1, 0, 0));
    manager->FixedUpdate();
    ASSERT_EQ(1u, CountHeard("OnJointBreak", "Hanging"));
    // The message carries the length of the force, sqrt(9 + 16) = 5; the torque of 1 is not part
    // of it.
    EXPECT_FLOAT_EQ(5.0f, HeardPhysicsMessages()[0].value);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(nullptr, go.QueryComponentExactTypeImplementation(ClassTraits_FixedJoint::kClassID));
}

TEST_F(JointBreakTest, BreakOfAJointWithoutUserDataRecordsNothing)
{
    Orvel::GameObject& go = BodyObject("Hanging", Vector3f(0, 2, 0));
    // Made straight from the SDK, so no component stands behind it and its userData stays unset.
    PxFixedJoint* stray = PxFixedJointCreate(*GetDynamicsSDK(), OwnBody(go)->m_Actor, PxTransform(), nullptr, PxTransform());
    fake::ScriptJointBreak(*GetDynamicsScene(), *stray, PxVec3(0, 300, 0), PxVec3());
    manager->FixedUpdate();
    EXPECT_EQ(0u, CountHeard("OnJointBreak"));
    EXPECT_TRUE(manager->m_BrokenJoints.empty());
    // No component owns this joint, so the test has to release it.
    stray->release();
}

// ---- hinge ---------------------------------------------------------------------------

class HingeJointTest : public JointComponentTest
{
protected:
    // A hinge between a body at height 1 and the world. Limits are switched on through the setter,
    // so the layer joint is already limited when the test gets it.
    Orvel::HingeJoint& NewHinge(bool useLimits = false)
    {
        Orvel::GameObject& go = BodyObject("Door", Vector3f(0, 1, 0));
        Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
        if (useLimits)
            hinge.SetUseLimits(true);
        return hinge;
    }
    // A hinge is backed by one of two layer types, so the concrete type is checked before the
    // cast. Fetch the pointer again after a call that can swap the joint; the earlier one is then
    // dead.
    static PxRevoluteJoint* Revolute(Orvel::HingeJoint& hinge)
    {
        EXPECT_EQ(257, hinge.GetPxJoint()->getConcreteType());
        return static_cast<PxRevoluteJoint*>(hinge.GetPxJoint());
    }
    // The counterpart for a hinge that is driven by its spring alone.
    static PxD6Joint* D6(Orvel::HingeJoint& hinge)
    {
        EXPECT_EQ(261, hinge.GetPxJoint()->getConcreteType());
        return static_cast<PxD6Joint*>(hinge.GetPxJoint());
    }
    static JointLimits Limits(float min, float max, float bounciness = 0, float contactDistance = 0)
    {
        JointLimits limits;
        limits.min = min;
        limits.max = max;
        limits.bounciness = bounciness;
        limits.contactDistance = contactDistance;
        return limits;
    }
};

// Setting another connected body on an active hinge builds its frames for the
// new body (carried over, they would still be those of the first one).
TEST_F(HingeJointTest, AnotherConnectedBodyGetsFramesOfItsOwn)
{
    Orvel::HingeJoint& hinge = NewHinge();
    Orvel::GameObject& first = BodyObject("First", Vector3f(0, 3, 0));
    Orvel::GameObject& second = BodyObject("Second", Vector3f(5, 1, 0));
    hinge.SetConnectedBody(PPtr<Rigidbody>(OwnBody(first)));
    // The anchor as a world point, which stays put while the connected body changes.
    const Vector3f anchor = hinge.GetGameObject().GetComponentTransform().TransformPoint(hinge.GetAnchor());
    hinge.SetConnectedBody(PPtr<Rigidbody>(OwnBody(second)));
    PxRigidActor *a0, *a1;
    hinge.GetPxJoint()->getActors(a0, a1);
    ASSERT_EQ(OwnBody(second)->m_Actor, a1);
    // The second body is neither turned nor scaled, so its local point is the world point less its
    // position.
    const PxVec3 expected = ToPx(anchor - Vector3f(5, 1, 0));
    const PxVec3 got = hinge.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1).p;
    EXPECT_NEAR(expected.x, got.x, 1e-5f);
    EXPECT_NEAR(expected.y, got.y, 1e-5f);
    EXPECT_NEAR(expected.z, got.z, 1e-5f);
}

// The layer measures the angle the other way round, so the ends swap as well as change sign: [-15,
// 45] degrees becomes [-45, 15], or -0.7853982 to 0.2617994 radians.
TEST_F(HingeJointTest, LimitsAreOrderedAndReachTheLayerNegated)
{
    Orvel::HingeJoint& hinge = NewHinge(true);
    const struct
    {
        JointLimits limits;
        // The contact distance is 0.2 when none is given, the given degrees in radians otherwise
        // (20 gives 0.3490659), and 1e-5 for a limit that bounces. The last case keeps 200 in the
        // component but reaches the layer as 177 degrees, 3.0892327.
        float storedMin, storedMax, lower, upper, contact;
    } cases[] = {
        {Limits(45, -15), -15, 45, -0.7853982f, 0.2617994f, 0.2f},
        {Limits(45, -15, 0, 20), -15, 45, -0.7853982f, 0.2617994f, 0.3490659f},
        {Limits(0, 10), 0, 10, -0.1745329f, 0.0f, 0.2f},
        {Limits(0, 10, 0.3f), 0, 10, -0.1745329f, 0.0f, 1e-5f},
        {Limits(-200, 200), -200, 200, -3.0892327f, 3.0892327f, 0.2f},
    };
    for (const auto& c : cases)
    {
        // One hinge serves the whole table, so a value that is not rewritten shows up as the
        // previous case's.
        hinge.SetLimits(c.limits);
        EXPECT_EQ(c.storedMin, hinge.GetLimits().min);
        EXPECT_EQ(c.storedMax, hinge.GetLimits().max);
        const PxJointAngularLimitPair pair = Revolute(hinge)->getLimit();
        EXPECT_NEAR(c.lower, pair.lower, 1e-6f) << c.limits.min;
        EXPECT_NEAR(c.upper, pair.upper, 1e-6f) << c.limits.min;
        EXPECT_NEAR(c.contact, pair.contactDistance, 1e-6f) << c.limits.min << " " << c.limits.contactDistance;
        EXPECT_TRUE(Revolute(hinge)->getRevoluteJointFlags() & PxRevoluteJointFlag::eLIMIT_ENABLED);
    }
}

TEST_F(HingeJointTest, NewHingeIsRevoluteAndWritesAPairOnlyWithLimits)
{
    Orvel::HingeJoint& plain = NewHinge();
    PxJointAngularLimitPair pair = Revolute(plain)->getLimit();
    EXPECT_EQ(PxJointAngularLimitPair().lower, pair.lower);  // the layer's default: not written
    Orvel::GameObject& go = BodyObject("Limited", Vector3f(0, 1, 0));
    Orvel::HingeJoint& limited = AddJoint<Orvel::HingeJoint>(go);
    // Set past the setter, so the pair can only come from Create. The default limits are 0 and 0.
    limited.m_UseLimits = true;
    limited.Create();
    pair = Revolute(limited)->getLimit();
    EXPECT_EQ(0.0f, pair.lower);
    EXPECT_EQ(0.0f, pair.upper);
}

TEST_F(HingeJointTest, SpringAloneSwapsInAD6JointAndTheMotorSwapsItBack)
{
    Orvel::HingeJoint& hinge = NewHinge();
    hinge.SetAnchor(Vector3f(0, 0.5f, 0));
    // Remembered to show that the D6 joint takes over the frames of the joint it replaces.
    const PxTransform f0 = hinge.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR0);
    const PxTransform f1 = hinge.GetPxJoint()->getLocalPose(PxJointActorIndex::eACTOR1);
    JointSpring spring;
    spring.spring = 5;
    spring.damper = 2;
    spring.targetPosition = 90;
    hinge.SetSpring(spring);  // a revolute joint only stores it
    // The PhysX revolute joint has a velocity drive but no spring, so a hinge with a spring and no
    // motor needs a D6 joint in its place.
    hinge.SetUseSpring(true);
    PxD6Joint* d6 = D6(hinge);
    EXPECT_EQ(f0.p, d6->getLocalPose(PxJointActorIndex::eACTOR0).p);
    EXPECT_EQ(f1.p, d6->getLocalPose(PxJointActorIndex::eACTOR1).p);
    // The hinge axis is the frame's x axis, which a D6 joint calls twist; the swings are locked to
    // leave that one rotation.
    EXPECT_EQ(PxD6Motion::eFREE, d6->getMotion(PxD6Axis::eTWIST));
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eSWING1));
    const PxD6JointDrive drive = d6->getDrive(PxD6Drive::eTWIST);
    EXPECT_EQ(5.0f, drive.stiffness);
    EXPECT_EQ(2.0f, drive.damping);
    EXPECT_EQ(3.4028235e38f, drive.forceLimit);
    const PxQuat q = d6->getDrivePosition().q;
    // The target of 90 degrees is negated like the limits: a turn of -90 about x has x = sin(-45)
    // and w = cos(-45).
    EXPECT_NEAR(-0.7071068f, q.x, 1e-6f);
    EXPECT_NEAR(0.7071068f, q.w, 1e-6f);
    EXPECT_EQ(&hinge, d6->userData);  // finished like a created joint
    JointMotor motor;
    motor.targetVelocity = 90;
    motor.force = 10;
    // Forgets the calls of the swap, so that the list shows what SetMotor alone does.
    fake::ClearJointCalls();
    hinge.SetMotor(motor);  // a D6 joint only stores it
    EXPECT_TRUE(fake::JointCalls().empty());
    EXPECT_EQ(90.0f, hinge.GetMotor().targetVelocity);
    // The motor outranks the spring, which is still on. The hinge goes back to a revolute joint,
    // and d6 must not be used from here.
    hinge.SetUseMotor(true);
    PxRevoluteJoint* revolute = Revolute(hinge);
    // 90 degrees a second in radians, negated.
    EXPECT_NEAR(-1.5707964f, revolute->getDriveVelocity(), 1e-6f);
    EXPECT_EQ(10.0f, revolute->getDriveForceLimit());
    EXPECT_TRUE(revolute->getRevoluteJointFlags() & PxRevoluteJointFlag::eDRIVE_ENABLED);
    hinge.Create();  // both on: revolute, the motor acting
    EXPECT_TRUE(Revolute(hinge)->getRevoluteJointFlags() & PxRevoluteJointFlag::eDRIVE_ENABLED);
    spring.targetPosition = 270;
    hinge.SetSpring(spring);
    // The target is clamped, not wrapped: 270 becomes 180 and not -90.
    EXPECT_EQ(180.0f, hinge.GetSpring().targetPosition);
}

TEST_F(HingeJointTest, AngleAndVelocityComeFromTheBodies)
{
    Orvel::GameObject& frame = BodyObject("Frame", Vector3f(0, 3, 0));
    // Turning the own body and turning the connected one must give opposite signs, since the angle
    // is that of the own body relative to the other.
    for (bool turnOwn : {true, false})
    {
        Orvel::GameObject& go = BodyObject("Door", Vector3f(0, 1, 0));
        Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
        hinge.SetConnectedBody(PPtr<Rigidbody>(OwnBody(frame)));
        EXPECT_EQ(0.0f, hinge.GetAngle());
        Rigidbody* turned = turnOwn ? OwnBody(go) : OwnBody(frame);
        const PxQuat start = turned->m_Actor->getGlobalPose().q;
        // 30 degrees about the world's x axis. The frame body is also moved down to height 1 here,
        // which must not matter, as the angle comes from rotations only.
        turned->m_Actor->setGlobalPose(PxTransform(PxVec3(0, 1, 0), PxQuat(0.5235988f, PxVec3(1, 0, 0)) * start));
        EXPECT_NEAR(turnOwn ? 30.0f : -30.0f, hinge.GetAngle(), 1e-3f);
        // Undoes the turn before the next round, because the frame body is shared by both.
        turned->m_Actor->setGlobalPose(PxTransform(PxVec3(0, 1, 0), start));
    }
    Orvel::GameObject& go = BodyObject("Spinner", Vector3f(0, 1, 0));
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    OwnBody(go)->m_Actor->setAngularVelocity(PxVec3(1, 0, 0));
    // 1 radian a second, given in degrees.
    EXPECT_NEAR(57.29578f, hinge.GetVelocity(), 1e-3f);
    hinge.m_Axis = Vector3f(2, 0, 0);
    // The axis is used at its full length, so an axis of length 2 doubles the reading.
    EXPECT_NEAR(2.0f * 57.29578f, hinge.GetVelocity(), 2e-3f);
}

// A hinge to the world measures the own body's turn from where it was created:
// the sign follows the axis, and a turn past half a circle reads as the
// shorter turn the other way.
TEST_F(HingeJointTest, AngleToTheWorldFollowsTheAxisAndWrapsPastHalfACircle)
{
    // The body's turn about x in degrees, the direction of the hinge axis along x, and the angle
    // the hinge should report.
    struct Case
    {
        float turn;
        float axisX;
        float expected;
    };
    const Case cases[] = {
        {30.0f, 1.0f, 30.0f}, {-30.0f, 1.0f, -30.0f}, {30.0f, -1.0f, -30.0f}, {90.0f, 1.0f, 90.0f},
        {170.0f, 1.0f, 170.0f}, {200.0f, 1.0f, -160.0f}, {-200.0f, 1.0f, 160.0f}, {0.0f, 1.0f, 0.0f},
    };
    Orvel::GameObject& go = BodyObject("Door", Vector3f(0, 1, 0));
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    // Guards the premise: with no connected body, the angle is measured against the pose at
    // creation.
    ASSERT_EQ(nullptr, hinge.GetConnectedRigidbody());
    PxRigidActor* actor = OwnBody(go)->m_Actor;
    const PxQuat start = actor->getGlobalPose().q;
    for (const Case& c : cases)
    {
        hinge.m_Axis = Vector3f(c.axisX, 0, 0);
        // Turned from the remembered start, so the cases do not add up.
        actor->setGlobalPose(PxTransform(PxVec3(0, 1, 0), PxQuat(c.turn * 0.017453292f, PxVec3(1, 0, 0)) * start));
        EXPECT_NEAR(c.expected, hinge.GetAngle(), 1e-3f) << c.turn << " " << c.axisX;
    }
}

// ---- fixed and spring --------------------------------------------------------------

TEST_F(JointBaseTest, FixedJointAnchorsAtTheOwnOriginWithCoincidingFrames)
{
    Orvel::GameObject& a = BodyObject("A", Vector3f(1, 2, 3));
    Orvel::GameObject& b = BodyObject("B", Vector3f(-2, 0, 1));
    // Turned, so that the two local rotations differ and only a correct conversion brings the
    // frames together in the world.
    b.GetComponentTransform().SetRotation(AxisAngleQuaternion(Vector3f(0, 0, 1), 40.0f));
    Orvel::FixedJoint& joint = AddJoint<Orvel::FixedJoint>(a);
    joint.Reset();
    joint.SetConnectedBody(PPtr<Rigidbody>(OwnBody(b)));
    PxJoint* px = joint.GetPxJoint();
    // An actor's pose times its local frame is that frame in the world; for a joint at rest both
    // sides must give the same.
    const PxTransform w0 = OwnBody(a)->m_Actor->getGlobalPose() * px->getLocalPose(PxJointActorIndex::eACTOR0);
    const PxTransform w1 = OwnBody(b)->m_Actor->getGlobalPose() * px->getLocalPose(PxJointActorIndex::eACTOR1);
    EXPECT_NEAR(0.0f, (w0.p - PxVec3(1, 2, 3)).magnitude(), 1e-5f);
    EXPECT_NEAR(0.0f, (w0.p - w1.p).magnitude(), 1e-5f);
    // The absolute dot product of two unit quaternions is 1 when they are the same rotation; the
    // sign is dropped because q and -q are equal turns.
    EXPECT_NEAR(1.0f, std::fabs(w0.q.x * w1.q.x + w0.q.y * w1.q.y + w0.q.z * w1.q.z + w0.q.w * w1.q.w), 1e-5f);
}

TEST_F(JointBaseTest, SpringJointWritesItsSettingsAndDistancesInOrder)
{
    Orvel::GameObject& a = BodyObject("A", Vector3f(0, 2, 0));
    Orvel::GameObject& b = BodyObject("B", Vector3f(0, 0, 0));
    Orvel::SpringJoint& spring = AddJoint<Orvel::SpringJoint>(a);
    spring.Reset();
    spring.SetConnectedBody(PPtr<Rigidbody>(OwnBody(b)));
    PxDistanceJoint* px = static_cast<PxDistanceJoint*>(spring.GetPxJoint());
    EXPECT_EQ(260, px->getConcreteType());
    // Both distances stay 0 although the bodies stand 2 apart: they are settings, not measured
    // from the scene.
    EXPECT_EQ(0.0f, px->getMinDistance());
    EXPECT_EQ(0.0f, px->getMaxDistance());
    EXPECT_EQ(10.0f, px->getStiffness());
    EXPECT_EQ(0.2f, px->getDamping());
    EXPECT_EQ(0.025f, px->getTolerance());
    // The three flags are on even for untouched defaults; a limit of 0 does not switch its side
    // off.
    EXPECT_EQ((PxU32)(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eMIN_DISTANCE_ENABLED |
                      PxDistanceJointFlag::eSPRING_ENABLED),
              px->getDistanceJointFlags());
    spring.SetTolerance(0);
    // A tolerance of 0 is raised to the smallest one allowed, the same bound the joint fuzzer
    // checks.
    EXPECT_EQ(1e-20f, px->getTolerance());
    spring.SetDamper(-1);
    EXPECT_EQ(0.0f, spring.GetDamper());
    spring.SetMinDistance(3);
    fake::ClearJointCalls();
    // A maximum below the minimum of 3 is passed on as it is, not reordered as hinge limits are.
    // Both distances are rewritten, the maximum first, although only one changed.
    spring.SetMaxDistance(1);
    ASSERT_EQ(2u, fake::JointCalls().size());
    EXPECT_EQ("setMaxDistance", fake::JointCalls()[0].name);
    EXPECT_EQ("setMinDistance", fake::JointCalls()[1].name);
    EXPECT_EQ(3.0f, px->getMinDistance());
    EXPECT_EQ(1.0f, px->getMaxDistance());
}

// ---- stored forms ------------------------------------------------------------------

TEST_F(JointBaseTest, HingeTypeTreeCarriesTheRecordsAndFlags)
{
    // Has no game object, so the test destroys it itself.
    Orvel::HingeJoint* hinge = NewObject<Orvel::HingeJoint>(ClassTraits_HingeJoint::kClassID);
    TypeTree tree;
    ::GenerateTypeTree(*hinge, &tree, kNoTransferInstructionFlags);
    const TypeTreeIterator motor = FindJointTreeChild(tree.Root(), "m_Motor");
    ASSERT_FALSE(motor.IsNull());
    EXPECT_STREQ("JointMotor", motor.Type());
    const TypeTreeIterator freeSpin = FindJointTreeChild(motor, "freeSpin");
    ASSERT_FALSE(freeSpin.IsNull());
    EXPECT_STREQ("int", freeSpin.Type());
    // Written as a number, so the check also fails if a flag constant changes its value, which
    // would alter generated trees.
    EXPECT_EQ(0x100u, (uint32_t)freeSpin.GetNode().m_MetaFlag);
    const TypeTreeIterator anchor = FindJointTreeChild(tree.Root(), "m_Anchor");
    EXPECT_EQ(0x200800u, (uint32_t)anchor.GetNode().m_MetaFlag);
    EXPECT_EQ(0x800u, (uint32_t)FindJointTreeChild(tree.Root(), "m_ConnectedBody").GetNode().m_MetaFlag);
    EXPECT_STREQ("PPtr<Rigidbody>", FindJointTreeChild(tree.Root(), "m_ConnectedBody").Type());
    DestroySingleObject(hinge);
}

// ---- Bullet ---------------------------------------------------------------------------

class JointBulletTest : public JointMessageBulletTest
{
};

TEST_F(JointBulletTest, HingedPendulumKeepsItsPivotDistance)
{
    Orvel::GameObject& go = BodyObject("Pendulum", Vector3f(1, 3, 0));
    AddBox(go);
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    hinge.SetAxis(Vector3f(0, 0, 1));
    // The body starts at (1, 3, 0), so this puts the pivot at (0, 3, 0), a distance of 1 away.
    hinge.SetAnchor(Vector3f(-1, 0, 0));
    float lowest = 3.0f;
    for (int step = 0; step < 250; ++step)
    {
        manager->FixedUpdate();
        const Vector3f p = OwnBody(go)->GetPosition();
        // Checked after each step, because a pivot that slips for a moment and recovers would pass
        // a check at the end.
        ASSERT_NEAR(1.0f, Magnitude(p - Vector3f(0, 3, 0)), 0.01f) << step;
        lowest = std::min(lowest, p.y);
    }
    // The lowest point of the swing is 3 - 1 = 2. Without this, a body that never moved would
    // satisfy the distance check.
    EXPECT_LT(lowest, 2.1f);  // it swung down
}

TEST_F(JointBulletTest, HingeMotorAndLimitsActInTheComponentsSenseOfAngle)
{
    Orvel::GameObject& go = BodyObject("Wheel", Vector3f(0, 3, 0));
    AddBox(go);
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    hinge.SetAxis(Vector3f(0, 1, 0));  // vertical: gravity does not turn it
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 100.0f;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    for (int step = 0; step < 10; ++step)
        manager->FixedUpdate();
    // The layer was given a negated velocity, so a positive reading here shows that the signs of
    // drive and getter cancel out.
    EXPECT_NEAR(90.0f, hinge.GetVelocity(), 3.0f);
    EXPECT_GT(hinge.GetAngle(), 10.0f);
    JointLimits limits;
    limits.min = -10.0f;
    limits.max = 30.0f;
    // Set while the motor runs and stays on, so the hinge is driven against its upper end.
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    for (int step = 0; step < 100; ++step)
        manager->FixedUpdate();
    // The range is lopsided on purpose of the check: limits applied without the negation would
    // stop the hinge at 10 instead of 30.
    EXPECT_NEAR(30.0f, hinge.GetAngle(), 2.0f);
}

TEST_F(JointBulletTest, HingeSpringTurnsToItsTargetAngle)
{
    Orvel::GameObject& go = BodyObject("Flap", Vector3f(0, 3, 0));
    AddBox(go);
    Orvel::HingeJoint& hinge = AddJoint<Orvel::HingeJoint>(go);
    hinge.SetAxis(Vector3f(0, 1, 0));
    JointSpring spring;
    spring.spring = 50.0f;
    spring.damper = 5.0f;
    spring.targetPosition = 45.0f;
    hinge.SetSpring(spring);
    hinge.SetUseSpring(true);
    for (int step = 0; step < 200; ++step)
        manager->FixedUpdate();
    // A target passed on without its change of sign would settle at -45.
    EXPECT_NEAR(45.0f, hinge.GetAngle(), 2.0f);
}

TEST_F(JointBulletTest, FixedJointKeepsTheRelativePose)
{
    Orvel::GameObject& top = BodyObject("Top", Vector3f(0, 3, 0));
    AddBox(top);
    // No connected body: this one pins the top body to the world, so that the pair does not simply
    // fall together.
    AddJoint<Orvel::FixedJoint>(top);
    Orvel::GameObject& hanging = BodyObject("Hanging", Vector3f(0.5f, 2.0f, 0));
    AddBox(hanging);
    Orvel::FixedJoint& joint = AddJoint<Orvel::FixedJoint>(hanging);
    joint.SetConnectedBody(PPtr<Rigidbody>(OwnBody(top)));
    // A spin of 2 radians a second, which the joint has to absorb at once.
    OwnBody(hanging)->SetAngularVelocity(Vector3f(0, 0, 2));
    for (int step = 0; step < 100; ++step)
    {
        manager->FixedUpdate();
        // The lower body as seen from the upper one; it starts at (0.5, -1, 0) and has to stay
        // there.
        const PxTransform relative = OwnBody(top)->m_Actor->getGlobalPose().getInverse() * OwnBody(hanging)->m_Actor->getGlobalPose();
        ASSERT_NEAR(0.0f, (relative.p - PxVec3(0.5f, -1.0f, 0)).magnitude(), 0.01f) << step;
        // Twice the arc cosine of |w| is the angle of the turn, here held under about 1 degree.
        // Rounding can push |w| a little over 1, where acos gives NaN, hence the min.
        ASSERT_LT(2.0f * std::acos(std::min(1.0f, std::fabs(relative.q.w))), 0.0175f) << step;
    }
}

TEST_F(JointBulletTest, SpringJointKeepsItsAnchorsWithinTheMaximum)
{
    Orvel::GameObject& go = BodyObject("Weight", Vector3f(0, 5, 0));
    AddBox(go);
    Orvel::SpringJoint& spring = AddJoint<Orvel::SpringJoint>(go);
    // Must come before the anchor below, which would otherwise be worked out from the body's own
    // anchor.
    spring.SetAutoConfigureConnectedAnchor(false);
    spring.SetConnectedAnchor(Vector3f(0, 5, 0));
    spring.SetSpring(1e6f);
    spring.SetDamper(10);
    spring.SetMaxDistance(2);
    spring.SetTolerance(0);  // no slack beyond the maximum
    // Thrown sideways as it falls, so that it reaches the maximum distance.
    OwnBody(go)->SetVelocity(Vector3f(4, 0, 0));
    float longest = 0;
    for (int step = 0; step < 200; ++step)
    {
        manager->FixedUpdate();
        longest = std::max(longest, Magnitude(OwnBody(go)->GetPosition() - Vector3f(0, 5, 0)));
    }
    EXPECT_LE(longest, 2.01f);
    // Shows that the limit was really reached; a body that hardly moved would pass the upper bound
    // as well.
    EXPECT_GT(longest, 1.9f);
}

// At rest the joint carries the body's weight: 20 * 9.81 = 196.2 is over the break force of 100, 5
// * 9.81 = 49.05 is under it.
TEST_F(JointBulletTest, HeavyBodyBreaksItsJointAndALightOneDoesNot)
{
    for (float mass : {20.0f, 5.0f})
    {
        // The heard messages outlive a round, so the first body's break would be counted for the
        // second.
        HeardPhysicsMessages().clear();
        // The mass serves as the x position too, which keeps the second body 15 away from the
        // first, now falling, one.
        Orvel::GameObject& go = BodyObject("Hanging", Vector3f(mass, 3, 0));
        AddBox(go);
        OwnBody(go)->SetMass(mass);
        Orvel::FixedJoint& joint = AddJoint<Orvel::FixedJoint>(go);
        joint.SetBreakForce(100.0f);
        // Looked up instead of the reference, since the joint may be destroyed during the steps.
        const int id = joint.GetInstanceID();
        for (int step = 0; step < 5; ++step)
            manager->FixedUpdate();
        if (mass > 10.0f)
        {
            ASSERT_EQ(1u, CountHeard("OnJointBreak", "Hanging"));
            // The reported force is the weight, within a tenth.
            EXPECT_NEAR(196.2f, HeardPhysicsMessages()[0].value, 19.6f);
            EXPECT_EQ(nullptr, Object::IDToPointer(id));
        }
        else
        {
            EXPECT_EQ(0u, CountHeard("OnJointBreak"));
            EXPECT_NE(nullptr, Object::IDToPointer(id));
        }
    }
}
} // namespace
