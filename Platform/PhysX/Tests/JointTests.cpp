// Joints of the physics layer: what the getters answer, refused arguments, the
// fake back end's records and scripted breaks, and on Bullet the outcome of
// hinges, fixed, distance and D6 joints and of breaking.
#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/Tests/PhysXFixture.h"

#include <cmath>

namespace physx_test
{
namespace
{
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

class JointLayerTest : public PhysXTest
{
protected:
    void SetUp() override
    {
        PhysXTest::SetUp();
        scene->setSimulationEventCallback(&breaks);
    }
    PxRigidDynamic* Box(const PxVec3& at, float mass = 1.0f)
    {
        PxRigidDynamic* body = AddBody(PxBoxGeometry(0.25f, 0.25f, 0.25f), at);
        PxRigidBodyExt::setMassAndUpdateInertia(*body, mass);
        return body;
    }
    BreakRecorder breaks;
};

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

float JointAngleAboutX(const PxQuat& relative)
{
    return 2.0f * std::atan2(relative.x, relative.w);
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
    EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eX));
    PxJointAngularLimitPair pair(-0.5f, 0.25f, 0.2f);
    pair.restitution = 0.3f;
    d6->setTwistLimit(pair);
    EXPECT_EQ(-0.5f, d6->getTwistLimit().lower);
    EXPECT_EQ(0.3f, d6->getTwistLimit().restitution);
    d6->setDrive(PxD6Drive::eSLERP, PxD6JointDrive(4, 5, 6));
    EXPECT_EQ(6.0f, d6->getDrive(PxD6Drive::eSLERP).forceLimit);
    EXPECT_EQ(PX_MAX_F32, d6->getDrive(PxD6Drive::eTWIST).forceLimit);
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
    d6->setActors(b, nullptr);
    PxRigidActor *a0, *a1;
    d6->getActors(a0, a1);
    EXPECT_EQ(b, a0);
    EXPECT_EQ(nullptr, a1);
    EXPECT_EQ(PxVec3(1, 0, 0), d6->getLocalPose(PxJointActorIndex::eACTOR0).p);

    PxDistanceJoint* distance = PxDistanceJointCreate(*physics, a, PxTransform(), nullptr, PxTransform());
    EXPECT_EQ((PxU32)PxDistanceJointFlag::eMAX_DISTANCE_ENABLED, distance->getDistanceJointFlags());
    distance->setMinDistance(3);
    distance->setMaxDistance(1);
    EXPECT_EQ(3.0f, distance->getMinDistance());
    EXPECT_EQ(1.0f, distance->getMaxDistance());
    PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, a, PxTransform(), nullptr, PxTransform());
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
    const PxTransform bad[] = {PxTransform(PxVec3(kNaN, 0, 0)), PxTransform(PxVec3(0, kInf, 0)), PxTransform(PxQuat(0, 0, 0, 2)),
                               PxTransform(PxQuat(kNaN, 0, 0, 1))};
    for (const PxTransform& pose : bad)
    {
        errors.codes.clear();
        EXPECT_EQ(nullptr, PxFixedJointCreate(*physics, a, pose, nullptr, PxTransform()));
        EXPECT_EQ(std::vector<int>{PxErrorCode::eINVALID_PARAMETER}, errors.codes);
    }
    errors.codes.clear();
    EXPECT_EQ(nullptr, PxRevoluteJointCreate(*physics, nullptr, PxTransform(), nullptr, PxTransform()));
    EXPECT_EQ(nullptr, PxD6JointCreate(*physics, a, PxTransform(), a, PxTransform()));
    EXPECT_EQ(2u, errors.codes.size());

    PxD6Joint* joint = PxD6JointCreate(*physics, a, PxTransform(PxVec3(0, 1, 0)), nullptr, PxTransform());
    ASSERT_NE(joint, nullptr);
    for (const PxTransform& pose : bad)
    {
        errors.codes.clear();
        joint->setLocalPose(PxJointActorIndex::eACTOR0, pose);
        EXPECT_EQ(std::vector<int>{PxErrorCode::eINVALID_PARAMETER}, errors.codes);
        EXPECT_EQ(PxVec3(0, 1, 0), joint->getLocalPose(PxJointActorIndex::eACTOR0).p);
    }
    errors.codes.clear();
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
    fake::ScriptJointBreak(*scene, *joint, PxVec3(0, 196, 0), PxVec3(1, 0, 0));
    EXPECT_TRUE(breaks.broken.empty());
    Step();
    ASSERT_EQ(1u, breaks.broken.size());
    EXPECT_EQ(joint, breaks.broken[0]);
    EXPECT_EQ(joint->getConstraint(), breaks.constraints[0]);
    PxVec3 force, torque;
    joint->getConstraint()->getForce(force, torque);
    EXPECT_EQ(PxVec3(0, 196, 0), force);
    EXPECT_TRUE(joint->getConstraintFlags() & PxConstraintFlag::eBROKEN);
    Step();
    EXPECT_EQ(1u, breaks.broken.size());
    joint->release();
}

// ---- Bullet: outcomes ---------------------------------------------------------------------

TEST_F(JointLayerTest, HingePendulumKeepsItsPivot)
{
    // A box swinging on a hinge about z through (0, 3, 0), one metre from its centre.
    PxRigidDynamic* bob = Box(PxVec3(1, 3, 0));
    const PxQuat xToZ(-1.5707964f, PxVec3(0, 1, 0));  // the frame's x axis along world z
    PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, bob, PxTransform(PxVec3(-1, 0, 0), xToZ), nullptr,
                                                   PxTransform(PxVec3(0, 3, 0), xToZ));
    ASSERT_NE(hinge, nullptr);
    float lowest = 3.0f;
    for (int i = 0; i < 250; ++i)
    {
        Step();
        const PxVec3 p = bob->getGlobalPose().p;
        EXPECT_NEAR(1.0f, (p - PxVec3(0, 3, 0)).magnitude(), 0.01f) << i;
        EXPECT_NEAR(0.0f, p.z, 0.01f);
        lowest = std::min(lowest, p.y);
    }
    EXPECT_LT(lowest, 2.1f);  // it swung down
    hinge->release();
}

TEST_F(JointLayerTest, HingeDriveAndLimitFollowTheAngleOfActorOneRelativeToActorZero)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* wheel = Box(PxVec3(0, 0, 0));
    PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, nullptr, PxTransform(), wheel, PxTransform());
    hinge->setDriveVelocity(1.0f);
    hinge->setDriveForceLimit(1000.0f);
    hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
    Step(5);
    EXPECT_NEAR(1.0f, wheel->getAngularVelocity().x, 0.05f);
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
    PxFixedJoint* joint = PxFixedJointCreate(*physics, top, PxTransform(PxVec3(0.5f, -0.5f, 0)), bottom, PxTransform());
    bottom->setAngularVelocity(PxVec3(0, 0, 3));
    for (int i = 0; i < 100; ++i)
    {
        Step();
        const PxTransform relative = top->getGlobalPose().getInverse() * bottom->getGlobalPose();
        EXPECT_NEAR(0.0f, (relative.p - PxVec3(0.5f, -0.5f, 0)).magnitude(), 0.01f) << i;
        EXPECT_LT(2.0f * std::acos(std::min(1.0f, std::fabs(relative.q.w))), 0.0175f) << i;
    }
    joint->release();
    toWorld->release();
}

TEST_F(JointLayerTest, DistanceJointKeepsItsMaximum)
{
    PxRigidDynamic* ball = Box(PxVec3(0, 5, 0));
    PxDistanceJoint* rope = PxDistanceJointCreate(*physics, ball, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
    rope->setMaxDistance(2.0f);
    rope->setStiffness(1e6f);
    rope->setDamping(10.0f);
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
    PxD6Joint* joint = PxD6JointCreate(*physics, slider, PxTransform(), nullptr, PxTransform(PxVec3(0, 3, 0)));
    joint->setMotion(PxD6Axis::eY, PxD6Motion::eLIMITED);
    joint->setLinearLimit(PxJointLinearLimit(0.5f, 0.01f));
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
    joint->setBreakForce(100.0f, PX_MAX_F32);
    PxRigidDynamic* light = Box(PxVec3(3, 3, 0), 5.0f);
    PxFixedJoint* holds = PxFixedJointCreate(*physics, light, PxTransform(), nullptr, PxTransform(PxVec3(3, 3, 0)));
    holds->setBreakForce(100.0f, PX_MAX_F32);
    Step(3);
    ASSERT_EQ(1u, breaks.broken.size());
    EXPECT_EQ(joint, breaks.broken[0]);
    PxVec3 force, torque;
    joint->getConstraint()->getForce(force, torque);
    EXPECT_NEAR(196.2f, force.magnitude(), 19.6f);
    EXPECT_TRUE(joint->getConstraintFlags() & PxConstraintFlag::eBROKEN);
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
    joint->setLocalPose(PxJointActorIndex::eACTOR1, PxTransform(PxVec3(2, 3, 0)));
    Step(10);
    EXPECT_LT(first->getGlobalPose().p.y, 2.9f);
    EXPECT_NEAR(3.0f, second->getGlobalPose().p.y, 0.01f);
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
    BreakRecorder otherBreaks;
    other->setSimulationEventCallback(&otherBreaks);
    PxRigidDynamic* heavy = Box(PxVec3(0, 3, 0), 20.0f);
    PxFixedJoint* joint = PxFixedJointCreate(*physics, heavy, PxTransform(), nullptr, PxTransform(PxVec3(0, 3, 0)));
    Step(1);
    joint->setBreakForce(100.0f, PX_MAX_F32);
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
        PxRigidDynamic* b = Box(PxVec3(10.3f, 0, 0));  // overlapping
        PxD6Joint* joint = PxD6JointCreate(*physics, a, PxTransform(), b, PxTransform(PxVec3(-0.3f, 0, 0)));
        for (PxU32 axis = 0; axis < 6; ++axis)
            joint->setMotion((PxD6Axis::Enum)axis, PxD6Motion::eFREE);
        joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, collide);
        Step(20);
        const float apart = (b->getGlobalPose().p - a->getGlobalPose().p).magnitude();
        if (collide)
            EXPECT_GT(apart, 0.45f);
        else
            EXPECT_NEAR(0.3f, apart, 0.01f);
        joint->release();
        a->release();
        b->release();
    }
}
} // namespace physx_test
