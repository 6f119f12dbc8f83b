// Rigid bodies: creation and re-creation, the settings carried over, report
// bits on every shape of the actor, the serialized form, and one body falling
// on the Bullet back end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace physx;

namespace
{
// The alias gives these tests a suite name of their own while they run on the shared PhysicsTest
// set-up.
typedef PhysicsTest RigidbodyTest;

// Lets ReadSafe fill a body that already exists: Transfer passes straight on to it. The pointer is
// borrowed, so it must be set and stay valid for the whole read. The type string equals the root
// type of the stored tree built further down.
struct BodyFields
{
    Rigidbody* body;
    static const char* GetTypeString() { return "Rigidbody"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        body->Transfer(transfer);
    }
};

TEST_F(RigidbodyTest, CreateOnlyActsWhenTheSceneStateChanges)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    PxRigidDynamic* actor = body.GetActor();
    ASSERT_NE(nullptr, actor);
    EXPECT_TRUE(body.m_ActorInScene);
    EXPECT_EQ(GetDynamicsScene(), actor->getScene());
    EXPECT_EQ(&body, actor->userData);
    // Clearing the record here leaves nothing in it but what the second Create does. The body is
    // already in the scene, so Create(true) asks for no change and must not reach the back end.
    fake::ClearCalls();
    body.Create(true);
    EXPECT_EQ(actor, body.GetActor());
    EXPECT_TRUE(fake::Calls().empty());

    // On an inactive object the body still gets an actor, but one that belongs to no scene.
    // Create(false) then matches the present state and keeps that actor.
    Orvel::GameObject& sleeping = NewGameObject("Inactive", false);
    Rigidbody& outside = AddBody(sleeping);
    outside.AwakeFromLoad(kDefaultAwakeFromLoad);
    PxRigidDynamic* outsideActor = outside.GetActor();
    ASSERT_NE(nullptr, outsideActor);
    EXPECT_FALSE(outside.m_ActorInScene);
    EXPECT_EQ(nullptr, outsideActor->getScene());
    outside.Create(false);
    EXPECT_EQ(outsideActor, outside.GetActor());
}

TEST_F(RigidbodyTest, ReactivationCarriesVelocityIterationsAndSleepThreshold)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    // The constraint goes straight into the field. It shows after the re-creation: the velocity
    // (1, 2, 3) comes back as (1, 0, 3), so the value 4 holds the y movement.
    body.m_Constraints = 4;
    body.SetSolverIterationCount(17);
    body.SetSleepThreshold(0.25f);
    body.SetMaxAngularVelocity(50.0f);
    body.GetActor()->setLinearVelocity(PxVec3(1, 2, 3));
    // Leaving the scene and coming back forces a re-creation, so whatever is read afterwards had
    // to be carried over to the body's new state.
    go.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_FALSE(body.m_ActorInScene);
    go.Activate();
    ASSERT_TRUE(body.m_ActorInScene);
    const PxVec3 v = body.GetActor()->getLinearVelocity();
    EXPECT_EQ(PxVec3(1, 0, 3), v);
    EXPECT_EQ(17, body.GetSolverIterationCount());
    EXPECT_EQ(0.25f, body.GetSleepThreshold());
    // The angular velocity limit is the exception: it is not carried over, so the 50 set above is
    // gone.
    EXPECT_NE(50.0f, body.GetMaxAngularVelocity());
    // The collider came back onto the new actor.
    EXPECT_EQ(1u, body.GetActor()->getNbShapes());
}

TEST_F(RigidbodyTest, ReportBitsReachEveryShapeOfTheActor)
{
    Orvel::GameObject& go = NewGameObject("Go");
    go.SetLayer(5);
    Rigidbody& body = AddBody(go);
    TestBoxCollider& own = AddBox(go);
    Orvel::GameObject& child = NewGameObject("Child");
    child.SetLayer(6);
    // The child has no body of its own, so under this parent its box becomes a shape of the
    // parent's actor.
    child.GetComponentTransform().SetParent(&go.GetComponentTransform(), Transform::kKeepWorldPose);
    TestBoxCollider& childBox = AddBox(child);
    ASSERT_EQ(body.GetActor(), childBox.m_Shape->getActor());

    JournalComponent& script = AddScript(go, 2);  // "OnCollisionExit" only
    // The low bits hold the layer of the shape's own object and the bits above them the reports:
    // 0x21405 here and 0x21406 for the child. The script sits on the parent, yet its bits reach
    // the child's shape too.
    EXPECT_EQ(0x21400u | 5u, own.m_Shape->getSimulationFilterData().word0);
    EXPECT_EQ(0x21400u | 6u, childBox.m_Shape->getSimulationFilterData().word0);
    script.supportedMessages = 0;
    // The mask was changed behind the object's back, so this call is what carries the change to
    // the shapes. With no message left, the words fall back to the bare layers 5 and 6.
    go.SetSupportedMessagesDirty();
    EXPECT_EQ(5u, own.m_Shape->getSimulationFilterData().word0);
    EXPECT_EQ(6u, childBox.m_Shape->getSimulationFilterData().word0);
}

TEST_F(RigidbodyTest, CollisionDetectionModeRecreatesCollidersOnlyOnChange)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    TestBoxCollider& a = AddBox(go);
    TestBoxCollider& b = AddBox(go);
    const int createsA = a.creates, createsB = b.creates;
    body.m_CollisionDetection = 2;  // a field that differs from the applied mode
    // The setter compares with the mode applied to the actor, not with the field. Mode 0 is
    // already applied, so it returns early: the field keeps its 2 and no collider is made again.
    body.SetCollisionDetectionMode(0);
    EXPECT_EQ(2, body.m_CollisionDetection);
    EXPECT_EQ(createsA, a.creates);

    // Mode 1 differs from the applied 0, so the field is written and both boxes are created once
    // more, which gives their shapes the new filter word.
    body.SetCollisionDetectionMode(1);
    EXPECT_EQ(1, body.m_CollisionDetection);
    EXPECT_EQ(createsA + 1, a.creates);
    EXPECT_EQ(createsB + 1, b.creates);
    EXPECT_EQ(6u, a.m_Shape->getSimulationFilterData().word2);
    EXPECT_TRUE(body.GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_CCD);
}

TEST_F(RigidbodyTest, ExplicitTensorTooSmallIsReportedOnReCreation)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    body.m_ImplicitTensor = false;
    // The y value is above zero but still too small, so the limit is not a plain comparison with
    // zero.
    body.GetActor()->setMassSpaceInertiaTensor(PxVec3(0.5f, 1e-8f, 2.0f));
    LogRecorder log;
    // The body is in the scene, so asking for the opposite state makes Create do its full work,
    // the tensor check included.
    body.Create(false);
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_EQ("Inertia tensor must be larger then zero in all coordinates.", Errors(log)[0]);
    EXPECT_EQ(body.GetInstanceID(), log.entries()[0].instanceID);
    // One bad coordinate replaces the whole tensor; the usable 0.5 and 2 are not kept.
    EXPECT_EQ(PxVec3(1, 1, 1), body.GetActor()->getMassSpaceInertiaTensor());
}

TEST_F(RigidbodyTest, KinematicSwitchRecreatesCollidersAndConsistencyRepairsMass)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    TestBoxCollider& box = AddBox(go);
    const int creates = box.creates;
    body.SetIsKinematic(true);
    EXPECT_TRUE(body.GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC);
    EXPECT_EQ(creates + 1, box.creates);
    // Setting the same value again must not touch the colliders; the count moves on real switches,
    // here to creates + 1 and then creates + 2.
    body.SetIsKinematic(true);
    EXPECT_EQ(creates + 1, box.creates);
    body.SetIsKinematic(false);
    EXPECT_EQ(creates + 2, box.creates);

    // NaN is false in every ordered comparison, so a plain "mass below minimum" test would let it
    // through. The check has to catch it and store the minimum instead.
    body.m_Mass = std::numeric_limits<float>::quiet_NaN();
    body.CheckConsistency();
    EXPECT_EQ(1e-7f, body.m_Mass);
    // The actor holds the setting inverted: gravity off means the disable flag is raised.
    body.SetUseGravity(false);
    EXPECT_TRUE(body.GetActor()->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY);
    EXPECT_FALSE(body.GetUseGravity());
}

TEST_F(RigidbodyTest, SerializedFormAndVersionOneFreezeRotation)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    body.m_Mass = 3.0f;
    body.m_Drag = 0.5f;
    // 112 is 16 + 32 + 64, the value a version one freeze flag turns into below; with the 4 it
    // makes the 116 expected from the copy.
    body.m_Constraints = 112 | 4;
    body.m_CollisionDetection = 2;
    body.m_Interpolate = 1;
    dynamic_array<uint8_t> bytes = WriteStreamed(body);
    Rigidbody* copy = NewObject<Rigidbody>(ClassTraits_Rigidbody::kClassID);
    ReadStreamed(bytes, *copy);
    EXPECT_EQ(3.0f, copy->m_Mass);
    EXPECT_EQ(0.5f, copy->m_Drag);
    EXPECT_EQ(116, copy->m_Constraints);
    EXPECT_EQ(2, copy->m_CollisionDetection);
    EXPECT_EQ(1, copy->m_Interpolate);

    for (int freeze = 0; freeze < 2; ++freeze)
    {
        TypeTree stored;
        SetTypeTreeRoot(stored, "Rigidbody", "Base", 1);
        AddTypeTreeNode(stored, stored.Root(), "float", "m_Mass", 4, 0);
        AddTypeTreeNode(stored, stored.Root(), "bool", "m_FreezeRotation", 1, 0);
        FinishTypeTree(stored);
        dynamic_array<uint8_t> old = TypeTreeValueWriter(stored).Set("m_Mass", 2.0f).Set("m_FreezeRotation", freeze).Write();
        // The 5 is there to be overwritten. If the old flag were merged in, freeze 1 would give
        // 117 and freeze 0 would leave 5, instead of 112 and 0.
        copy->m_Constraints = 5;
        BodyFields fields{copy};
        ReadSafe(stored, old, fields);
        EXPECT_EQ(freeze ? 112 : 0, copy->m_Constraints);
        EXPECT_EQ(2.0f, copy->m_Mass);
    }
}

TEST_F(RigidbodyTest, InterpolationRecordFollowsTheScene)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    body.SetInterpolation(kInterpolate);
    ASSERT_NE(nullptr, body.m_InterpolationInfo);
    // The record starts out disabled, before any step has run.
    EXPECT_EQ(1, body.m_InterpolationInfo->disabled);
    EXPECT_FALSE(manager->m_InterpolationList.empty());
    go.Deactivate(Orvel::kNormalDeactivate);
    // Leaving the scene drops both the record and its list entry, so the manager's list keeps
    // nothing of a body that is out. The mode itself stays with the body: Activate makes a new
    // record without another SetInterpolation.
    EXPECT_EQ(nullptr, body.m_InterpolationInfo);
    EXPECT_TRUE(manager->m_InterpolationList.empty());
    go.Activate();
    EXPECT_NE(nullptr, body.m_InterpolationInfo);
}

TEST_F(PhysicsBulletTest, BodyWithABoxColliderFallsUnderTheScenesGravity)
{
    Orvel::GameObject& go = NewGameObject("Falling");
    go.GetComponentTransform().SetPosition(Vector3f(0.0f, 10.0f, 0.0f));
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    PxScene* scene = GetDynamicsScene();
    // 25 steps of 0.02 make half a second.
    for (int step = 0; step < 25; ++step)
    {
        // The order matters: the task is reset for the scene before simulate takes it, then waited
        // for, and fetchResults ends the step. The next simulate may not start before that.
        s_SceneCompletionTask.Reset(scene);
        scene->simulate(0.02f, &s_SceneCompletionTask);
        s_SceneCompletionTask.RemoveReferenceAndWait();
        scene->fetchResults(true);
    }
    const PxTransform pose = body.GetActor()->getGlobalPose();
    // About half g t^2 after half a second (1.2 m); no motion sideways.
    EXPECT_LT(pose.p.y, 9.0f);
    // A fall of 1.2 m from 10 leaves about 8.8, between the two bounds. The speed by then is about
    // 4.9 downwards, well past the 4 asked for below.
    EXPECT_GT(pose.p.y, 8.5f);
    EXPECT_NEAR(0.0f, pose.p.x, 1e-4f);
    EXPECT_LT(body.GetActor()->getLinearVelocity().y, -4.0f);
}
}
