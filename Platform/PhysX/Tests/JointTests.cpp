// Joints of the physics layer: what the getters answer, refused arguments, the
// fake back end's records and scripted breaks, and on Bullet the outcome of
// hinges, fixed, distance and D6 joints and of breaking.
#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/Tests/PhysXFixture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace physx_test
{
namespace
{
// Entry i of the two lists belongs to the same break. The cast holds only for constraints made by
// joints, as they are in these tests.
class BreakRecorder : public RecordingCallback
{
public:
    void onConstraintBreak(PxConstraintInfo* infos, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            broken.push_back(static_cast<PxJoint*>(infos[i].externalReference));
            constraints.push_back(infos[i].constraint);
        }
    }
    std::vector<PxJoint*> broken;
    std::vector<PxConstraint*> constraints;
};

// The callback is set after the base has set up, since the scene doesn't exist earlier. The
// recorder is a member, so it outlives the fixture's TearDown, during which the scene may still
// refer to it.
class JointLayerTest : public PhysXTest
{
protected:
    void SetUp() override
    {
        PhysXTest::SetUp();
        scene->setSimulationEventCallback(&breaks);
    }
    // The box is 0.5 m along each edge. Setting the mass explicitly makes the forces in the tests
    // easy to work out: the default 1 kg weighs 9.81 N.
    PxRigidDynamic* Box(const PxVec3& at, float mass = 1.0f)
    {
        PxRigidDynamic* body = AddBody(PxBoxGeometry(0.25f, 0.25f, 0.25f), at);
        PxRigidBodyExt::setMassAndUpdateInertia(*body, mass);
        return body;
    }
    BreakRecorder breaks;
};

// The fake is selected only while the fixture sets up. The objects made then keep using it, which
// is why the tests can still read joint records after the switch is turned back. The records are
// cleared last, so call 0 is the test's own first joint call.
class JointFakeTest : public JointLayerTest
{
protected:
    void SetUp() override
    {
        fake::UseFakeBackend(true);
        JointLayerTest::SetUp();
        fake::UseFakeBackend(false);
        fake::ClearJointCalls();
    }
};

// Valid for rotations about x alone, where x = sin(a / 2) and w = cos(a / 2): for 0.5 rad, 2 *
// atan2(0.247, 0.969) = 0.5. The negated quaternion stands for the same rotation but gives an
// answer a full turn away.
float JointAngleAboutX(const PxQuat& relative)
{
    return 2.0f * std::atan2(relative.x, relative.w);
}

// The angle between the x axes of a rotation and of the identity.
float JointSwingOf(const PxQuat& q)
{
    // Rounding can push the component slightly past 1, where acos returns NaN, hence the clamp.
    // Turning about x itself leaves the result unchanged, and the range is 0 to pi.
    return std::acos(std::max(-1.0f, std::min(1.0f, q.rotate(PxVec3(1, 0, 0)).x)));
}

// A D6 joint from the world at anchor to body's origin, every axis locked but
// those given.
PxD6Joint* JointFromWorld(PxPhysics& physics, PxRigidActor* body, const PxVec3& anchor,
                          std::initializer_list<std::pair<PxD6Axis::Enum, PxD6Motion::Enum>> motions)
{
    // The world is actor 0 and the body actor 1, so limits and drives measure the body's own
    // movement along the positive axes. A new D6 joint has its axes locked, so only the exceptions
    // have to be set.
    PxD6Joint* joint = PxD6JointCreate(physics, nullptr, PxTransform(anchor), body, PxTransform());
    for (const auto& m : motions)
        joint->setMotion(m.first, m.second);
    return joint;
}
} // namespace

TEST_F(JointFakeTest, GettersAnswerTheLastValueSet)
{
    PxRigidDynamic* a = Box(PxVec3(0, 1, 0));
    PxRigidDynamic* b = Box(PxVec3(0, 2, 0));
    PxD6Joint* d6 = PxD6JointCreate(*physics, a, PxTransform(PxVec3(1, 0, 0)), b, PxTransform());
    ASSERT_NE(d6, nullptr);
    EXPECT_EQ(261, d6->getConcreteType());
    d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eFREE);
    EXPECT_EQ(PxD6Motion::eFREE, d6->getMotion(PxD6Axis::eSWING2));
    // An axis that was never set still answers locked, which the helper above relies on.
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eX));
    PxJointAngularLimitPair pair(-0.5f, 0.25f, 0.2f);
    pair.restitution = 0.3f;
    d6->setTwistLimit(pair);
    EXPECT_EQ(-0.5f, d6->getTwistLimit().lower);
    EXPECT_EQ(0.3f, d6->getTwistLimit().restitution);
    d6->setDrive(PxD6Drive::eSLERP, PxD6JointDrive(4, 5, 6));
    EXPECT_EQ(6.0f, d6->getDrive(PxD6Drive::eSLERP).forceLimit);
    // Setting one drive leaves the others at their defaults, and the default force limit is the
    // largest float.
    EXPECT_EQ(PX_MAX_F32, d6->getDrive(PxD6Drive::eTWIST).forceLimit);
    // The NaN has to be checked with isnan below, because it never compares equal, not even to
    // itself.
    d6->setDriveVelocity(PxVec3(1, 2, 3), PxVec3(kNaN, 0, 0));
    PxVec3 lin, ang;
    d6->getDriveVelocity(lin, ang);
    EXPECT_EQ(PxVec3(1, 2, 3), lin);
    EXPECT_TRUE(std::isnan(ang.x));  // stored as given
    d6->setBreakForce(10, kInf);
    float f, t;
    d6->getBreakForce(f, t);
    EXPECT_EQ(10.0f, f);
    EXPECT_EQ(kInf, t);
    d6->setConstraintFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, true);
    d6->getConstraint()->setMinResponseThreshold(1e-8f);
    EXPECT_EQ((PxU32)PxConstraintFlag::eDISABLE_PREPROCESSING, d6->getConstraintFlags());
    EXPECT_EQ(1e-8f, d6->getConstraint()->getMinResponseThreshold());
    // Both actors are replaced at once, while the local poses stay: actor 0 is now b, but its
    // frame is still the (1, 0, 0) given for a.
    d6->setActors(b, nullptr);
    PxRigidActor *a0, *a1;
    d6->getActors(a0, a1);
    EXPECT_EQ(b, a0);
    EXPECT_EQ(nullptr, a1);
    EXPECT_EQ(PxVec3(1, 0, 0), d6->getLocalPose(PxJointActorIndex::eACTOR0).p);

    PxDistanceJoint* distance = PxDistanceJointCreate(*physics, a, PxTransform(), nullptr, PxTransform());
    EXPECT_EQ((PxU32)PxDistanceJointFlag::eMAX_DISTANCE_ENABLED, distance->getDistanceJointFlags());
    // A minimum above the maximum is accepted and both are stored as given. Neither setter adjusts
    // the other value.
    distance->setMinDistance(3);
    distance->setMaxDistance(1);
    EXPECT_EQ(3.0f, distance->getMinDistance());
    EXPECT_EQ(1.0f, distance->getMaxDistance());
    PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, a, PxTransform(), nullptr, PxTransform());
    // The type numbers are written out here and below, so a change in the enumeration's values
    // fails the test even if its names stay.
    EXPECT_EQ(257, hinge->getConcreteType());
    hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, true);
    hinge->setDriveVelocity(-2);
    EXPECT_EQ((PxU32)PxRevoluteJointFlag::eDRIVE_FREESPIN, hinge->getRevoluteJointFlags());
    EXPECT_EQ(-2.0f, hinge->getDriveVelocity());
    PxFixedJoint* fixed = PxFixedJointCreate(*physics, a, PxTransform(), b, PxTransform());
    EXPECT_EQ(259, fixed->getConcreteType());
    EXPECT_EQ(260, distance->getConcreteType());

    const std::vector<fake::JointCall>& calls = fake::JointCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("PxD6JointCreate", calls[0].name);
    EXPECT_EQ("setMotion", calls[1].name);
    // Record 0 belongs to the D6 joint, so if setMaxDistance were never recorded, maxAt would stay
    // 0 and the comparison would fail.
    size_t minAt = 0, maxAt = 0;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        if (calls[i].joint == distance && calls[i].name == "setMinDistance")
            minAt = i;
        if (calls[i].joint == distance && calls[i].name == "setMaxDistance")
            maxAt = i;
    }
    EXPECT_LT(minAt, maxAt);
    for (PxJoint* j : std::vector<PxJoint*>{d6, distance, hinge, fixed})
        j->release();
    EXPECT_EQ("release", fake::JointCalls().back().name);
}

TEST_F(JointFakeTest, RefusesBadActorsAndPoses)
{
    PxRigidDynamic* a = Box(PxVec3(0, 1, 0));
    // Two positions that are not finite, a quaternion of length 2 and one containing NaN: a finite
    // rotation is refused too if it isn't of unit length.
    const PxTransform bad[] = {PxTransform(PxVec3(kNaN, 0, 0)), PxTransform(PxVec3(0, kInf, 0)), PxTransform(PxQuat(0, 0, 0, 2)),
                               PxTransform(PxQuat(kNaN, 0, 0, 1))};
    for (const PxTransform& pose : bad)
    {
        // Clearing in each round lets the comparison below demand exactly one error per refusal.
        errors.codes.clear();
        EXPECT_EQ(nullptr, PxFixedJointCreate(*physics, a, pose, nullptr, PxTransform()));
        EXPECT_EQ(std::vector<int>{PxErrorCode::eINVALID_PARAMETER}, errors.codes);
    }
    errors.codes.clear();
    // A joint needs at least one actor, and its two actors must differ. Each of these calls
    // returns null and reports one error, which makes the count of 2.
    EXPECT_EQ(nullptr, PxRevoluteJointCreate(*physics, nullptr, PxTransform(), nullptr, PxTransform()));
    EXPECT_EQ(nullptr, PxD6JointCreate(*physics, a, PxTransform(), a, PxTransform()));
    EXPECT_EQ(2u, errors.codes.size());

    PxD6Joint* joint = PxD6JointCreate(*physics, a, PxTransform(PxVec3(0, 1, 0)), nullptr, PxTransform());
    ASSERT_NE(joint, nullptr);
    for (const PxTransform& pose : bad)
    {
        errors.codes.clear();
        // A refused pose leaves the earlier one in place, so (0, 1, 0) must still be read back
        // after each attempt.
        joint->setLocalPose(PxJointActorIndex::eACTOR0, pose);
        EXPECT_EQ(std::vector<int>{PxErrorCode::eINVALID_PARAMETER}, errors.codes);
        EXPECT_EQ(PxVec3(0, 1, 0), joint->getLocalPose(PxJointActorIndex::eACTOR0).p);
    }
    errors.codes.clear();
    // Clearing both actors is refused under the same rule as at creation, and the joint keeps the
    // actors it had.
    joint->setActors(nullptr, nullptr);
    EXPECT_EQ(std::vector<int>{PxErrorCode::eINVALID_PARAMETER}, errors.codes);
    PxRigidActor *a0, *a1;
    joint->getActors(a0, a1);
    EXPECT_EQ(a, a0);
    joint->release();
}

TEST_F(JointFakeTest, ScriptedBreakArrivesAtTheNextFetchWithItsForce)
{
    PxRigidDynamic* a = Box(PxVec3(0, 1, 0));
    PxFixedJoint* joint = PxFixedJointCreate(*physics, a, PxTransform(), nullptr, PxTransform());
    // The script only queues the break. Nothing reaches the callback until the step's results are
    // fetched, which the empty list right after it confirms.
    fake::ScriptJointBreak(*scene, *joint, PxVec3(0, 196, 0), PxVec3(1, 0, 0));
    EXPECT_TRUE(breaks.broken.empty());
    Step();
    ASSERT_EQ(1u, breaks.broken.size());
    EXPECT_EQ(joint, breaks.broken[0]);
    EXPECT_EQ(joint->getConstraint(), breaks.constraints[0]);
    PxVec3 force, torque;
    // The scripted force can still be read from the constraint after the break has been reported.
    joint->getConstraint()->getForce(force, torque);
    EXPECT_EQ(PxVec3(0, 196, 0), force);
    EXPECT_TRUE(joint->getConstraintFlags() & PxConstraintFlag::eBROKEN);
    // A second step must not report the same break again.
    Step();
    EXPECT_EQ(1u, breaks.broken.size());
    joint->release();
}

// ---- Bullet: outcomes ---------------------------------------------------------------------

TEST_F(JointLayerTest, HingePendulumKeepsItsPivot)
{
    // A box swinging on a hinge about z through (0, 3, 0), one metre from its centre.
    PxRigidDynamic* bob = Box(PxVec3(1, 3, 0));
    // A revolute joint turns about the x axis of its frames. Minus 90 degrees about y carries (1,
    // 0, 0) to (0, 0, 1), and both frames get the same rotation so that the joint starts at angle
    // zero.
    const PxQuat xToZ(-1.5707964f, PxVec3(0, 1, 0));  // the frame's x axis along world z
    // The anchor at -1 along the box's x is the world point (0, 3, 0), so the joint is already
    // satisfied at the start and the first step has no error to correct.
    PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, bob, PxTransform(PxVec3(-1, 0, 0), xToZ), nullptr,
                                                   PxTransform(PxVec3(0, 3, 0), xToZ));
    ASSERT_NE(hinge, nullptr);
    float lowest = 3.0f;
    for (int i = 0; i < 250; ++i)
    {
        Step();
        const PxVec3 p = bob->getGlobalPose().p;
        // Checked at every step, because a pivot that drifted and recovered would go unseen at the
        // end.
        EXPECT_NEAR(1.0f, (p - PxVec3(0, 3, 0)).magnitude(), 0.01f) << i;
        EXPECT_NEAR(0.0f, p.z, 0.01f);
        lowest = std::min(lowest, p.y);
    }
    // The lowest point of the swing is y 2, so staying above 2.1 would mean that the box never got
    // near the bottom.
    EXPECT_LT(lowest, 2.1f);  // it swung down
    hinge->release();
}

TEST_F(JointLayerTest, HingeDriveAndLimitFollowTheAngleOfActorOneRelativeToActorZero)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* wheel = Box(PxVec3(0, 0, 0));
    // With the world as actor 0, a positive drive velocity turns the wheel about positive x.
    // Exchanging the actors would reverse the sign.
    PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, nullptr, PxTransform(), wheel, PxTransform());
    hinge->setDriveVelocity(1.0f);
    hinge->setDriveForceLimit(1000.0f);
    hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
    Step(5);
    EXPECT_NEAR(1.0f, wheel->getAngularVelocity().x, 0.05f);
    // After five steps of 0.02 s at 1 rad/s the wheel has turned by roughly 0.1, so it is inside
    // the new range when the limit comes on. The motor then keeps pushing and holds it against the
    // upper bound of 0.5.
    hinge->setLimit(PxJointAngularLimitPair(-0.1f, 0.5f));
    hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
    Step(100);
    EXPECT_NEAR(0.5f, JointAngleAboutX(wheel->getGlobalPose().q), 0.05f);
    hinge->release();
}

TEST_F(JointLayerTest, FixedJointHoldsTheRelativePose)
{
    PxRigidDynamic* top = Box(PxVec3(0, 3, 0));
    PxRigidDynamic* bottom = Box(PxVec3(0.5f, 2.5f, 0));
    PxFixedJoint* toWorld = PxFixedJointCreate(*physics, top, PxTransform(), nullptr, PxTransform(PxVec3(0, 3, 0)));
    // The frame on the upper box is offset by exactly the difference between the two starting
    // positions, so the joint begins without error.
    PxFixedJoint* joint = PxFixedJointCreate(*physics, top, PxTransform(PxVec3(0.5f, -0.5f, 0)), bottom, PxTransform());
    // The joint has to take up this spin. Without it the lower box would turn by 0.06 rad in the
    // first step, beyond the angle allowed below.
    bottom->setAngularVelocity(PxVec3(0, 0, 3));
    for (int i = 0; i < 100; ++i)
    {
        Step();
        // This is the lower box's pose as seen from the upper one, so any shared movement of the
        // pair cancels out.
        const PxTransform relative = top->getGlobalPose().getInverse() * bottom->getGlobalPose();
        EXPECT_NEAR(0.0f, (relative.p - PxVec3(0.5f, -0.5f, 0)).magnitude(), 0.01f) << i;
        // A quaternion and its negative are the same rotation, so the absolute value of w picks
        // the smaller angle, and the min keeps acos within its domain. The bound is about 1
        // degree.
        EXPECT_LT(2.0f * std::acos(std::min(1.0f, std::fabs(relative.q.w))), 0.0175f) << i;
    }
    joint->release();
    toWorld->release();
}

TEST_F(JointLayerTest, DistanceJointKeepsItsMaximum)
{
    PxRigidDynamic* ball = Box(PxVec3(0, 5, 0));
    // The anchor is at the ball's starting point, so the distance begins at 0 and the ball falls
    // freely until the rope is taut.
    PxDistanceJoint* rope = PxDistanceJointCreate(*physics, ball, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
    rope->setMaxDistance(2.0f);
    rope->setTolerance(0.0f);  // no slack beyond the maximum
    rope->setStiffness(1e6f);
    rope->setDamping(10.0f);
    // This call replaces the whole set, so the maximum, enabled by default, has to be named again
    // beside the spring.
    rope->setDistanceJointFlags(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eSPRING_ENABLED);
    ball->setLinearVelocity(PxVec3(4, 0, 0));
    float longest = 0;
    for (int i = 0; i < 200; ++i)
    {
        Step();
        const float d = (ball->getGlobalPose().p - PxVec3(0, 5, 0)).magnitude();
        longest = std::max(longest, d);
        EXPECT_LE(d, 2.01f) << i;
    }
    EXPECT_GT(longest, 1.9f);  // it fell to the end of the rope
    rope->release();
}

TEST_F(JointLayerTest, D6FreeAxesMoveAndLockedOnesHold)
{
    PxRigidDynamic* slider = Box(PxVec3(0, 3, 0));
    // Here the body is actor 0 and the world actor 1, the reverse of JointFromWorld. The limit is
    // symmetric, so the result is the same either way.
    PxD6Joint* joint = PxD6JointCreate(*physics, slider, PxTransform(), nullptr, PxTransform(PxVec3(0, 3, 0)));
    joint->setMotion(PxD6Axis::eY, PxD6Motion::eLIMITED);
    joint->setLinearLimit(PxJointLinearLimit(0.5f, 0.01f));
    // The push along x is against a locked axis and must disappear, while gravity moves the box
    // along the limited y axis from 3 to 2.5.
    slider->setLinearVelocity(PxVec3(2, 0, 0));
    Step(100);
    const PxVec3 p = slider->getGlobalPose().p;
    EXPECT_NEAR(0.0f, p.x, 0.01f);
    EXPECT_NEAR(2.5f, p.y, 0.02f);  // down to the limit
    joint->release();
}

TEST_F(JointLayerTest, NonFiniteDriveLeavesTheWorldFinite)
{
    PxRigidDynamic* a = Box(PxVec3(0, 3, 0));
    // This body has no joint. It shows whether a bad number in one joint spreads to the rest of
    // the simulated world.
    PxRigidDynamic* other = Box(PxVec3(3, 3, 0));
    PxD6Joint* joint = PxD6JointCreate(*physics, a, PxTransform(), nullptr, PxTransform(PxVec3(0, 3, 0)));
    joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
    joint->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(kNaN, 1, PX_MAX_F32));
    joint->setDrive(PxD6Drive::eX, PxD6JointDrive(10, 1, PX_MAX_F32));
    joint->setDrivePosition(PxTransform(PxVec3(kInf, 0, 0)));
    joint->setTwistLimit(PxJointAngularLimitPair(kNaN, 1));
    Step(20);
    EXPECT_TRUE(a->getGlobalPose().isValid());
    EXPECT_TRUE(other->getGlobalPose().isValid());
    EXPECT_TRUE(other->getLinearVelocity().isFinite());
    joint->release();
}

TEST_F(JointLayerTest, OverloadedJointBreaksOnceWithItsForce)
{
    PxRigidDynamic* heavy = Box(PxVec3(0, 3, 0), 20.0f);
    PxFixedJoint* joint = PxFixedJointCreate(*physics, heavy, PxTransform(), nullptr, PxTransform(PxVec3(0, 3, 0)));
    // The weight is 20 * 9.81 = 196.2 N, above the 100 N limit. The torque limit is left at the
    // largest float, so only the force can break the joint. The lighter box below weighs 49.05 N
    // and has to hold under the same limit.
    joint->setBreakForce(100.0f, PX_MAX_F32);
    PxRigidDynamic* light = Box(PxVec3(3, 3, 0), 5.0f);
    PxFixedJoint* holds = PxFixedJointCreate(*physics, light, PxTransform(), nullptr, PxTransform(PxVec3(3, 3, 0)));
    holds->setBreakForce(100.0f, PX_MAX_F32);
    Step(3);
    ASSERT_EQ(1u, breaks.broken.size());
    EXPECT_EQ(joint, breaks.broken[0]);
    PxVec3 force, torque;
    joint->getConstraint()->getForce(force, torque);
    // The force read after the break is the load that caused it, allowed to be off by a tenth.
    EXPECT_NEAR(196.2f, force.magnitude(), 19.6f);
    EXPECT_TRUE(joint->getConstraintFlags() & PxConstraintFlag::eBROKEN);
    // One more second of falling covers about 4.9 m, so the box must end far below its start, and
    // the break must not be reported a second time.
    Step(50);
    EXPECT_EQ(1u, breaks.broken.size());
    EXPECT_LT(heavy->getGlobalPose().p.y, 0.5f);  // fell
    EXPECT_NEAR(3.0f, light->getGlobalPose().p.y, 0.01f);
    holds->release();
    joint->release();
}

TEST_F(JointLayerTest, SetActorsRebuildsBehindTheSameJointAndReleasedActorsAreLetGo)
{
    PxRigidDynamic* first = Box(PxVec3(0, 3, 0));
    PxRigidDynamic* second = Box(PxVec3(2, 3, 0));
    PxFixedJoint* joint = PxFixedJointCreate(*physics, first, PxTransform(), nullptr, PxTransform(PxVec3(0, 3, 0)));
    Step(10);
    EXPECT_NEAR(3.0f, first->getGlobalPose().p.y, 0.01f);
    joint->setActors(second, nullptr);
    // The world frame still sits where the first box was. Without moving it to (2, 3, 0) the joint
    // would drag the second box across.
    joint->setLocalPose(PxJointActorIndex::eACTOR1, PxTransform(PxVec3(2, 3, 0)));
    Step(10);
    // Ten steps are 0.2 s, in which a released box falls about 0.2 m from y 3.
    EXPECT_LT(first->getGlobalPose().p.y, 2.9f);
    EXPECT_NEAR(3.0f, second->getGlobalPose().p.y, 0.01f);
    // Releasing an actor leaves its joint alive but without effect. The joint still belongs to the
    // caller, who releases it afterwards.
    second->release();
    Step(10);  // the joint's actor is gone: nothing holds, nothing breaks
    EXPECT_TRUE(breaks.broken.empty());
    joint->release();
}

TEST_F(JointLayerTest, AJointIsSteppedAndReportedOnlyByItsOwnScene)
{
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = PassShader;
    desc.cpuDispatcher = &dispatcher;
    PxScene* other = physics->createScene(desc);
    // Declared before the other scene is released at the end of the test, so the callback stays
    // valid for that scene's whole life.
    BreakRecorder otherBreaks;
    other->setSimulationEventCallback(&otherBreaks);
    PxRigidDynamic* heavy = Box(PxVec3(0, 3, 0), 20.0f);
    PxFixedJoint* joint = PxFixedJointCreate(*physics, heavy, PxTransform(), nullptr, PxTransform(PxVec3(0, 3, 0)));
    // The joint is stepped once while it can still hold, so the break can only follow from the
    // limit set next: 196.2 N against 100 N.
    Step(1);
    joint->setBreakForce(100.0f, PX_MAX_F32);
    // The other scene goes first in each round. If it stepped this joint too, it would be the one
    // to report the break.
    for (int i = 0; i < 3; ++i)
    {
        other->simulate(0.02f);
        other->fetchResults(true);
        Step(1);
    }
    EXPECT_TRUE(otherBreaks.broken.empty());
    ASSERT_EQ(1u, breaks.broken.size());
    EXPECT_EQ(joint, breaks.broken[0]);
    joint->release();
    other->release();
}

TEST_F(JointLayerTest, CollisionFlagDecidesWhetherTheTwoBodiesTouch)
{
    scene->setGravity(PxVec3(0, 0, 0));
    for (bool collide : {false, true})
    {
        PxRigidDynamic* a = Box(PxVec3(10, 0, 0));
        // Boxes 0.5 wide with centres 0.3 apart overlap by 0.2, so contacts push them towards a
        // distance of 0.5 if they are allowed to collide.
        PxRigidDynamic* b = Box(PxVec3(10.3f, 0, 0));  // overlapping
        PxD6Joint* joint = PxD6JointCreate(*physics, a, PxTransform(), b, PxTransform(PxVec3(-0.3f, 0, 0)));
        // With all six axes free the joint applies no force of its own, which leaves the collision
        // flag as the only influence on the distance.
        for (PxU32 axis = 0; axis < 6; ++axis)
            joint->setMotion((PxD6Axis::Enum)axis, PxD6Motion::eFREE);
        joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, collide);
        Step(20);
        const float apart = (b->getGlobalPose().p - a->getGlobalPose().p).magnitude();
        if (collide)
            EXPECT_GT(apart, 0.45f);
        else
            EXPECT_NEAR(0.3f, apart, 0.01f);
        // The boxes of one round are removed before the next, which starts at the same place and
        // would otherwise collide with them.
        joint->release();
        a->release();
        b->release();
    }
}
TEST_F(JointLayerTest, LimitedLinearAxesShareOneRadius)
{
    // Two limited axes keep the weight on a circle about the anchor, three on
    // a sphere; per-axis limits of the same size would let it reach a corner.
    const PxVec3 anchor(0, 3, 0);
    for (bool sphere : {false, true})
    {
        PxRigidDynamic* weight = Box(anchor);
        PxD6Joint* joint = JointFromWorld(*physics, weight, anchor,
                                          {{PxD6Axis::eX, PxD6Motion::eLIMITED}, {PxD6Axis::eY, PxD6Motion::eLIMITED},
                                           {PxD6Axis::eZ, sphere ? PxD6Motion::eLIMITED : PxD6Motion::eLOCKED},
                                           {PxD6Axis::eTWIST, PxD6Motion::eFREE}, {PxD6Axis::eSWING1, PxD6Motion::eFREE},
                                           {PxD6Axis::eSWING2, PxD6Motion::eFREE}});
        // Separate limits of 1 on two axes would allow the corner (1, -1), 1.41 from the anchor,
        // which the bound of 1.02 below rules out.
        joint->setLinearLimit(PxJointLinearLimit(1.0f, 0.05f));
        weight->setLinearVelocity(PxVec3(3, 0, sphere ? 2.0f : 0.0f));
        float farthest = 0, widest = 0;
        for (int i = 0; i < 150; ++i)
        {
            Step();
            const PxVec3 d = weight->getGlobalPose().p - anchor;
            farthest = std::max(farthest, d.magnitude());
            // The sideways reach counts only well below the anchor. This shows that the weight
            // followed the curve of the limit and didn't just fly out level or drop straight down.
            if (d.y < -0.5f)
                widest = std::max(widest, std::sqrt(d.x * d.x + d.z * d.z));
            if (!sphere)
            {
                ASSERT_NEAR(0.0f, d.z, 0.01f) << i;
            }
        }
        EXPECT_LE(farthest, 1.02f) << sphere;
        EXPECT_GT(widest, 0.5f) << sphere;  // it slid along the limit, beside and below the anchor
        joint->release();
        weight->release();
    }
}

TEST_F(JointLayerTest, SwingConesReachPastARightAngle)
{
    // A cone of 2.5 radians on both swings: an arm turning about y (swing 1)
    // or z (swing 2) swings past the right angle and stops at the cone.
    scene->setGravity(PxVec3(0, 0, 0));
    for (const PxVec3& spin : {PxVec3(0, 4, 0), PxVec3(0, 0, 4)})
    {
        PxRigidDynamic* arm = Box(PxVec3(0, 3, 0));
        PxD6Joint* joint = JointFromWorld(*physics, arm, PxVec3(0, 3, 0),
                                          {{PxD6Axis::eTWIST, PxD6Motion::eFREE}, {PxD6Axis::eSWING1, PxD6Motion::eLIMITED},
                                           {PxD6Axis::eSWING2, PxD6Motion::eLIMITED}});
        joint->setSwingLimit(PxJointLimitCone(2.5f, 2.5f, 0.1f));
        arm->setAngularVelocity(spin);
        float widest = 0;
        // 60 steps at 4 rad/s would cover 4.8 rad, so the arm has time to reach the limit at 2.5,
        // which it does after about 0.6 s.
        for (int i = 0; i < 60; ++i)
        {
            Step();
            widest = std::max(widest, JointSwingOf(arm->getGlobalPose().q));
        }
        EXPECT_NEAR(2.5f, widest, 0.05f) << spin.y;
        joint->release();
        arm->release();
    }
}

TEST_F(JointLayerTest, VelocityDrivesReachTheirTargetVelocity)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* wheel = Box(PxVec3(0, 3, 0));
    PxD6Joint* axle = JointFromWorld(*physics, wheel, PxVec3(0, 3, 0), {{PxD6Axis::eTWIST, PxD6Motion::eFREE}});
    // With no stiffness the drive has no position to pull towards. The damping alone acts on the
    // difference between actual and target velocity.
    axle->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(0, 1000, PX_MAX_F32));
    axle->setDriveVelocity(PxVec3(0, 0, 0), PxVec3(2, 0, 0));
    PxRigidDynamic* slider = Box(PxVec3(3, 3, 0));
    PxD6Joint* rail = JointFromWorld(*physics, slider, PxVec3(3, 3, 0), {{PxD6Axis::eX, PxD6Motion::eFREE}});
    rail->setDrive(PxD6Drive::eX, PxD6JointDrive(0, 1000, PX_MAX_F32));
    rail->setDriveVelocity(PxVec3(1, 0, 0), PxVec3(0, 0, 0));
    Step(50);
    EXPECT_NEAR(2.0f, wheel->getAngularVelocity().x, 0.05f);
    EXPECT_NEAR(1.0f, slider->getLinearVelocity().x, 0.02f);
    // 50 steps are one second, so at 1 m/s the slider moves from x 3 to x 4.
    EXPECT_NEAR(4.0f, slider->getGlobalPose().p.x, 0.05f);
    axle->release();
    rail->release();
}

TEST_F(JointLayerTest, APositionDriveHoldsOnlyUpToItsForceLimit)
{
    // 1 kg on a stiff vertical drive: 50 N hold it against its weight, 5 N
    // only slow its fall, and the joint's force is the limit.
    for (float limit : {50.0f, 5.0f})
    {
        PxRigidDynamic* load = Box(PxVec3(0, 3, 0));
        PxD6Joint* joint = JointFromWorld(*physics, load, PxVec3(0, 3, 0), {{PxD6Axis::eY, PxD6Motion::eFREE}});
        // At a stiffness of 1e4 the box sags by only 9.81 / 1e4, about 1 mm, when the force limit
        // is high enough to carry it.
        joint->setDrive(PxD6Drive::eY, PxD6JointDrive(1e4f, 100, limit));
        Step(50);
        PxVec3 force, torque;
        joint->getConstraint()->getForce(force, torque);
        if (limit > 10)
        {
            EXPECT_NEAR(3.0f, load->getGlobalPose().p.y, 0.01f);
            EXPECT_NEAR(9.81f, force.magnitude(), 0.2f);
        }
        else
        {
            // With 5 N against 9.81 N, the 1 kg box accelerates downwards at 4.81 m/s2, which
            // gives -4.81 m/s after one second.
            EXPECT_NEAR(-4.81f, load->getLinearVelocity().y, 0.2f);
            EXPECT_NEAR(5.0f, force.magnitude(), 0.1f);
        }
        joint->release();
        load->release();
    }
}

TEST_F(JointLayerTest, AFreeSpinningHingeMotorNeverBrakes)
{
    scene->setGravity(PxVec3(0, 0, 0));
    const struct
    {
        bool freeSpin;
        float start, expected;
    } cases[] = {{false, 5, 1}, {true, 5, 5}, {true, 0, 1}};
    for (const auto& c : cases)
    {
        PxRigidDynamic* wheel = Box(PxVec3(0, 3, 0));
        PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, nullptr, PxTransform(PxVec3(0, 3, 0)), wheel, PxTransform());
        hinge->setDriveVelocity(1.0f);
        hinge->setDriveForceLimit(1000.0f);
        hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, c.freeSpin);
        wheel->setAngularVelocity(PxVec3(c.start, 0, 0));
        Step(20);
        EXPECT_NEAR(c.expected, wheel->getAngularVelocity().x, 0.15f) << c.freeSpin << " " << c.start;
        hinge->release();
        wheel->release();
    }
}

TEST_F(JointLayerTest, ADistanceJointActsBeyondItsTolerance)
{
    for (float tolerance : {0.0f, 0.5f})
    {
        PxRigidDynamic* ball = Box(PxVec3(0, 4, 0));
        // The anchor is 1 m above the ball, so the ball falls before the rope acts. It should come
        // to hang at y 3 without tolerance and at y 2.5 with a tolerance of 0.5.
        PxDistanceJoint* rope = PxDistanceJointCreate(*physics, ball, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
        rope->setMaxDistance(2.0f);
        rope->setTolerance(tolerance);
        Step(100);
        EXPECT_NEAR(2.0f + tolerance, 5.0f - ball->getGlobalPose().p.y, 0.01f) << tolerance;
        rope->release();
        ball->release();
    }
}

TEST_F(JointLayerTest, ASoftDistanceSpringSwingsAsASpringDoes)
{
    // 1 kg on a spring of 10 N/m beyond a maximum of 0, let go at the bound:
    // it sinks about twice its resting stretch m g / k (less what the damper
    // takes in half a swing) and comes back up.
    PxRigidDynamic* ball = Box(PxVec3(0, 5, 0));
    PxDistanceJoint* spring = PxDistanceJointCreate(*physics, ball, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
    spring->setMaxDistance(0.0f);
    spring->setTolerance(0.0f);
    spring->setStiffness(10.0f);
    spring->setDamping(0.2f);
    spring->setDistanceJointFlags(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eSPRING_ENABLED);
    float lowest = 5.0f, after = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        Step();
        const float y = ball->getGlobalPose().p.y;
        // Each new low point resets the second value, so it ends up as the highest position
        // reached after the lowest one.
        if (y < lowest)
            lowest = after = y;
        after = std::max(after, y);
    }
    const float rest = 9.81f / 10.0f;
    // The resting stretch is 0.981 m, and the damper leaves a factor of about 0.905 after half a
    // swing, so the ball should sink 0.981 * 1.905 = 1.87 m, to about y 3.13. Half a swing takes
    // close to 50 steps, so the 100 steps also include the way back up.
    EXPECT_NEAR(5.0f - rest * (1.0f + std::exp(-0.2f / (2.0f * std::sqrt(10.0f)) * 3.1415927f)), lowest, 0.12f);
    EXPECT_GT(after, 4.5f);  // back up most of the way (lightly damped)
    spring->release();
}

TEST_F(JointLayerTest, ProjectionPutsADriftedBodyBack)
{
    // Every axis locked, the body put 1 m (or 1 radian) off: the step pulls it
    // most of the way back; with projection the rest is gone beyond the tolerances.
    scene->setGravity(PxVec3(0, 0, 0));
    for (bool turned : {false, true})
        for (bool projected : {false, true})
        {
            PxRigidDynamic* body = Box(PxVec3(0, 3, 0));
            PxD6Joint* joint = JointFromWorld(*physics, body, PxVec3(0, 3, 0), {});
            joint->setProjectionLinearTolerance(0.1f);
            joint->setProjectionAngularTolerance(0.1f);
            joint->setConstraintFlag(PxConstraintFlag::ePROJECTION, projected);
            Step(2);
            // The pose is set directly, which leaves the joint with a sudden error to correct in a
            // single step.
            body->setGlobalPose(turned ? PxTransform(PxVec3(0, 3, 0), PxQuat(1.0f, PxVec3(0, 0, 1))) : PxTransform(PxVec3(0, 3, 1)));
            Step(1);
            const PxTransform pose = body->getGlobalPose();
            // Drift is the angle left in the turned case and the distance left otherwise, so the
            // same bounds serve for radians and metres.
            const float drift = turned ? 2.0f * std::acos(std::min(1.0f, std::fabs(pose.q.w))) : (pose.p - PxVec3(0, 3, 0)).magnitude();
            if (projected)
            {
                EXPECT_LT(drift, 0.02f) << turned;
            }
            else
            {
                // The remainder without projection must exceed the tolerances of 0.1, or
                // projection would have nothing to do and the comparison would prove nothing.
                EXPECT_GT(drift, 0.1f) << turned;
            }
            joint->release();
            body->release();
        }
}

TEST_F(JointLayerTest, LimitSpringsGiveAndPushBack)
{
    // A twist limited to +-0.2 rad and a linear limit of 0.5 m, hit fast: a
    // hard limit stops the body there, one with a spring lets it through and
    // pushes it back.
    scene->setGravity(PxVec3(0, 0, 0));
    for (bool linear : {false, true})
        for (bool soft : {false, true})
        {
            PxRigidDynamic* body = Box(PxVec3(0, 3, 0));
            PxD6Joint* joint = JointFromWorld(*physics, body, PxVec3(0, 3, 0),
                                              {{linear ? PxD6Axis::eX : PxD6Axis::eTWIST, PxD6Motion::eLIMITED}});
            if (linear)
            {
                PxJointLinearLimit limit(0.5f, 0.05f);
                // At 1 kg and 3 m/s the body carries 4.5 J, which a spring of 20 N/m takes up in
                // about 0.67 m if damping is left out. That is well past the 0.25 m beyond the
                // bound which the soft case requires.
                limit.stiffness = soft ? 20.0f : 0.0f;
                limit.damping = soft ? 2.0f : 0.0f;
                joint->setLinearLimit(limit);
                body->setLinearVelocity(PxVec3(3, 0, 0));
            }
            else
            {
                PxJointAngularLimitPair limit(-0.2f, 0.2f, 0.05f);
                limit.stiffness = soft ? 2.0f : 0.0f;
                limit.damping = soft ? 0.1f : 0.0f;
                joint->setTwistLimit(limit);
                body->setAngularVelocity(PxVec3(5, 0, 0));
            }
            const float bound = linear ? 0.5f : 0.2f;
            float farthest = 0, back = bound;  // back: the least coordinate after the farthest
            for (int i = 0; i < 100; ++i)
            {
                Step();
                const PxTransform pose = body->getGlobalPose();
                const float at = linear ? pose.p.x : JointAngleAboutX(pose.q);
                // A new farthest point also resets the second value, so only movement after the
                // final turning point counts as being pushed back.
                if (at > farthest)
                    farthest = back = at;
                back = std::min(back, at);
            }
            if (soft)
            {
                EXPECT_GT(farthest, bound * 1.5f) << linear;
                EXPECT_LT(back, bound) << linear;  // pushed back inside
            }
            else
            {
                EXPECT_LT(farthest, bound + 0.01f) << linear;
            }
            joint->release();
            body->release();
        }
}

TEST_F(JointLayerTest, LimitsBounceWithTheirRestitutionAboveTheBounceThreshold)
{
    // A linear D6 limit and a hinge's limit, hit at 2 m/s (rad/s).
    scene->setGravity(PxVec3(0, 0, 0));
    const struct
    {
        float restitution, threshold, after;
    } cases[] = {{1.0f, 0.5f, -2.0f}, {1.0f, 3.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.5f, 0.5f, -1.0f}};
    for (const auto& c : cases)
    {
        PxRigidDynamic* slider = Box(PxVec3(0, 3, 0));
        PxD6Joint* rail = JointFromWorld(*physics, slider, PxVec3(0, 3, 0), {{PxD6Axis::eX, PxD6Motion::eLIMITED}});
        PxJointLinearLimit linear(0.5f, 0.05f);
        linear.restitution = c.restitution;
        linear.bounceThreshold = c.threshold;
        rail->setLinearLimit(linear);
        slider->setLinearVelocity(PxVec3(2, 0, 0));
        // The wheel stands 3 m away from the slider, so both kinds of limit are tried in one run
        // without the bodies touching.
        PxRigidDynamic* wheel = Box(PxVec3(3, 3, 0));
        PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, nullptr, PxTransform(PxVec3(3, 3, 0)), wheel, PxTransform());
        PxJointAngularLimitPair pair(-0.5f, 0.5f, 0.05f);
        pair.restitution = c.restitution;
        pair.bounceThreshold = c.threshold;
        hinge->setLimit(pair);
        hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
        wheel->setAngularVelocity(PxVec3(2, 0, 0));
        // That leaves about 8 steps after the impact, at most 0.3 m of travel back. The opposite
        // limit is out of reach, so the speed read is that after a single bounce.
        Step(20);  // half a metre (radian) takes 12 steps
        EXPECT_NEAR(c.after, slider->getLinearVelocity().x, 0.15f) << c.restitution << " " << c.threshold;
        EXPECT_NEAR(c.after, wheel->getAngularVelocity().x, 0.15f) << c.restitution << " " << c.threshold;
        rail->release();
        hinge->release();
        slider->release();
        wheel->release();
    }
}

TEST_F(JointLayerTest, AContactDistanceStopsAFastBodyAtTheLimit)
{
    // At 10 m/s a step moves 0.2 m: a limit that acts from 0.3 m before it is
    // never passed; without a contact distance the body overshoots by a step.
    scene->setGravity(PxVec3(0, 0, 0));
    for (float contact : {0.0f, 0.3f})
    {
        PxRigidDynamic* slider = Box(PxVec3(0, 3, 0));
        PxD6Joint* rail = JointFromWorld(*physics, slider, PxVec3(0, 3, 0), {{PxD6Axis::eX, PxD6Motion::eLIMITED}});
        rail->setLinearLimit(PxJointLinearLimit(0.5f, contact));
        slider->setLinearVelocity(PxVec3(10, 0, 0));
        float farthest = 0;
        for (int i = 0; i < 10; ++i)
        {
            Step();
            farthest = std::max(farthest, slider->getGlobalPose().p.x);
        }
        if (contact > 0)
        {
            EXPECT_LT(farthest, 0.505f);
        }
        else
        {
            // Without early braking the positions are 0.2, 0.4 and then 0.6, so the body is first
            // stopped after it has passed 0.5.
            EXPECT_GT(farthest, 0.55f);
        }
        rail->release();
        slider->release();
    }
}

TEST_F(JointLayerTest, LimitsOutOfOrderAndTargetsThatAreNotNumbersLeaveTheWorldFinite)
{
    // The value is finite, so a check for infinity or NaN alone lets it through, yet even doubling
    // it overflows a float.
    const float kHuge = 3.4028233e38f;  // what the engine stores for a target that is not a number
    std::vector<PxRigidDynamic*> bodies;
    std::vector<PxJoint*> joints;
    for (int i = 0; i < 4; ++i)
        bodies.push_back(Box(PxVec3(2.0f * i, 3, 0)));
    PxD6Joint* d6 = JointFromWorld(*physics, bodies[0], PxVec3(0, 3, 0),
                                   {{PxD6Axis::eX, PxD6Motion::eLIMITED}, {PxD6Axis::eY, PxD6Motion::eLIMITED},
                                    {PxD6Axis::eTWIST, PxD6Motion::eLIMITED}, {PxD6Axis::eSWING1, PxD6Motion::eLIMITED},
                                    {PxD6Axis::eSWING2, PxD6Motion::eLIMITED}});
    d6->setLinearLimit(PxJointLinearLimit(-1.0f, kNaN));
    // The lower bound is above the upper one here and in the hinge's limit, and the distance
    // joint's minimum is above its maximum, so no position can satisfy them.
    d6->setTwistLimit(PxJointAngularLimitPair(0.5f, -0.5f));
    d6->setSwingLimit(PxJointLimitCone(-1.0f, kNaN));
    d6->setDrive(PxD6Drive::eX, PxD6JointDrive(10, 1, PX_MAX_F32));
    d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(10, 1, kHuge));
    d6->setDrivePosition(PxTransform(PxVec3(kHuge, kNaN, 0), PxQuat(0, 0, 0, 1)));
    d6->setDriveVelocity(PxVec3(kNaN, kHuge, -kHuge), PxVec3(kHuge, kNaN, 0));
    joints.push_back(d6);
    PxD6Joint* slerp = JointFromWorld(*physics, bodies[1], PxVec3(2, 3, 0), {{PxD6Axis::eTWIST, PxD6Motion::eFREE}});
    // A separate body carries the slerp drive, so its extreme stiffness, damping and force limit
    // are tried apart from the limits of the first joint.
    slerp->setDrive(PxD6Drive::eSLERP, PxD6JointDrive(kHuge, kHuge, kHuge));
    slerp->setDriveVelocity(PxVec3(0, 0, 0), PxVec3(kHuge, kHuge, kHuge));
    joints.push_back(slerp);
    PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, nullptr, PxTransform(PxVec3(4, 3, 0)), bodies[2], PxTransform());
    hinge->setLimit(PxJointAngularLimitPair(1.0f, -1.0f));
    hinge->setDriveVelocity(kHuge);
    hinge->setDriveForceLimit(kNaN);
    hinge->setRevoluteJointFlags(PxRevoluteJointFlag::eLIMIT_ENABLED | PxRevoluteJointFlag::eDRIVE_ENABLED);
    joints.push_back(hinge);
    // The anchor at (6, 5, 0) is 2 m above the fourth body, a distance that breaks both the
    // minimum of 3 and the maximum of 1 from the first step.
    PxDistanceJoint* rope = PxDistanceJointCreate(*physics, bodies[3], PxTransform(), nullptr, PxTransform(PxVec3(6, 5, 0)));
    rope->setMinDistance(3.0f);
    rope->setMaxDistance(1.0f);
    rope->setTolerance(kNaN);
    rope->setStiffness(kHuge);
    rope->setDamping(kNaN);
    rope->setDistanceJointFlags(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eMIN_DISTANCE_ENABLED |
                                PxDistanceJointFlag::eSPRING_ENABLED);
    joints.push_back(rope);
    Step(50);
    for (PxRigidDynamic* b : bodies)
    {
        EXPECT_TRUE(b->getGlobalPose().isValid());
        EXPECT_TRUE(b->getLinearVelocity().isFinite());
        EXPECT_TRUE(b->getAngularVelocity().isFinite());
        // Being finite isn't enough: a body flung far away would pass the checks above, so it must
        // also stay within 100 m of the origin.
        EXPECT_LT(b->getGlobalPose().p.magnitude(), 100.0f);
    }
    for (PxJoint* j : joints)
        j->release();
}
} // namespace physx_test
