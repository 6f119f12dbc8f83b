// The physics fixed step and the per-frame interpolation on the fake back
// end: write-back order and muting, velocity messages, interpolation and
// extrapolation between steps, sleeping and script-driven bodies, and the
// pending collider warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/Tests/PhysicsMessageTestSupport.h"

using namespace physx;

namespace
{
const float kPi = 3.14159265f;

// Tests play the solver by hand: SetPose moves the actor, FixedUpdate writes that pose back to the
// transform, and SetTimeSinceFixedStep followed by Update picks the moment that interpolation or
// extrapolation is evaluated for. The manager and the fake back end come from the base fixture,
// which starts physics anew for each test.
class PhysicsStepTest : public PhysicsMessageTest
{
protected:
    /// A body with a box collider at position, awake in the scene.
    Rigidbody& NewBody(const char* name, const Vector3f& position, Orvel::GameObject* parent = nullptr)
    {
        Orvel::GameObject& go = NewGameObject(name);
        // Attached before the position is set, so the position is applied to a transform that
        // already sits in its hierarchy.
        if (parent != nullptr)
            Attach(go, *parent);
        go.GetComponentTransform().SetPosition(position);
        Rigidbody& body = AddBody(go);
        Add<BoxCollider>(go);
        // The body awakes last, when parent, position and collider are already in place.
        body.AwakeFromLoad(kDefaultAwakeFromLoad);
        return body;
    }

    // Moves only the actor, as a simulation result would. The transform keeps its old value until
    // the manager writes the pose back.
    static void SetPose(Rigidbody& body, const Vector3f& p, const Quaternionf& q = Quaternionf(0, 0, 0, 1))
    {
        body.GetActor()->setGlobalPose(PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w)));
    }

    /// Frame time now minus the time of the last fixed step.
    void SetTimeSinceFixedStep(double dt)
    {
        // The last step is pinned at 1.0, so a dt of 0.01 gives a frame time of 1.01, and a
        // negative dt puts the frame before the step.
        time->m_FixedTime.m_CurFrameTime = 1.0;
        time->m_ActiveTime.m_CurFrameTime = 1.0 + dt;
    }

    static Transform& TransformOf(Rigidbody& body) { return body.GetGameObject().GetComponentTransform(); }

    // The handler is asked per class, not per object, so one answer covers every BoxCollider in
    // the test.
    static bool CollidersHearTransformChanges()
    {
        return Orvel::GameObject::GetMessageHandler().HasMessageCallback(ClassTraits_BoxCollider::kClassID,
                                                                        kTransformChanged.messageID);
    }
};

TEST_F(PhysicsStepTest, WriteBackRunsParentsFirstWithCollidersMutedAndReportsVelocities)
{
    Rigidbody& parent = NewBody("Parent", Vector3f(0, 0, 0));
    Rigidbody& child = NewBody("Child", Vector3f(0, 1, 0), &parent.GetGameObject());
    // Filed in the wrong order on purpose: the depth lists decide, not the filing order.
    child.UpdateSortedBody();
    parent.UpdateSortedBody();
    AddScript(parent.GetGameObject(), 0x20);
    AddScript(child.GetGameObject(), 0x20);
    SetPose(parent, Vector3f(5, 0, 0));
    SetPose(child, Vector3f(5, 2, 0));
    child.GetActor()->setLinearVelocity(PxVec3(1, 2, 3));

    std::vector<bool> mutedDuringWriteBack;
    std::vector<bool> bodiesHearDuringWriteBack;
    // The hook runs while FixedUpdate is delivering the velocity messages, so it samples the
    // callback state in the middle of the step. Checks after the step could not see the muting,
    // because the messages are back on by then.
    PhysicsMessageHook() = [&](Orvel::GameObject&, const std::string&) {
        mutedDuringWriteBack.push_back(!CollidersHearTransformChanges());
        bodiesHearDuringWriteBack.push_back(Orvel::GameObject::GetMessageHandler().HasMessageCallback(
            ClassTraits_Rigidbody::kClassID, kTransformChanged.messageID));
    };
    ASSERT_TRUE(CollidersHearTransformChanges());
    manager->FixedUpdate();

    EXPECT_EQ((std::vector<std::string>{ "Parent:OnDidVelocityChange", "Child:OnDidVelocityChange" }), HeardSequence());
    EXPECT_EQ(Vector3f(1, 2, 3), HeardPhysicsMessages()[1].vector);
    EXPECT_EQ((std::vector<bool>{ true, true }), mutedDuringWriteBack);
    // Only the colliders are muted; rigid bodies still hear transform changes during the
    // write-back.
    EXPECT_EQ((std::vector<bool>{ true, true }), bodiesHearDuringWriteBack);
    EXPECT_TRUE(CollidersHearTransformChanges());
    EXPECT_TRUE(manager->GetTransformMessageEnabled());
    EXPECT_EQ(Vector3f(5, 0, 0), TransformOf(parent).GetPosition());
    // This position depends on the order. Were the child written first, moving the parent from x =
    // 0 to x = 5 afterwards would carry it along to x = 10.
    EXPECT_EQ(Vector3f(5, 2, 0), TransformOf(child).GetPosition());
    EXPECT_EQ(1, std::count_if(fake::Calls().begin(), fake::Calls().end(),
                               [](const fake::Call& call) { return call.name == "simulate"; }));
    // The step is a float widened to double, slightly below 0.02, so the expected value is built
    // from 0.02f. The double literal 0.02 would differ by far more than EXPECT_DOUBLE_EQ
    // tolerates.
    EXPECT_DOUBLE_EQ(0.0 + 0.02f, manager->GetSimulationTime());
    manager->FixedUpdate();
    EXPECT_DOUBLE_EQ((double)0.02f + (double)0.02f, manager->GetSimulationTime());
}

TEST_F(PhysicsStepTest, WithoutBodiesCollidersKeepHearingAndABodyAddedLaterIsWrittenBackMuted)
{
    Orvel::GameObject& wall = NewGameObject("Wall");
    Add<BoxCollider>(wall);
    manager->FixedUpdate();
    manager->Update();
    EXPECT_TRUE(CollidersHearTransformChanges());
    EXPECT_TRUE(manager->GetTransformMessageEnabled());
    // Switched off from outside: the step and the frame end with the messages on, as with bodies.
    for (int frame = 0; frame < 2; ++frame)
    {
        manager->SetTransformMessageEnabled(false);
        ASSERT_FALSE(CollidersHearTransformChanges());
        // Round 0 goes through FixedUpdate and round 1 through Update, so each has to switch the
        // messages back on by itself.
        if (frame == 0)
            manager->FixedUpdate();
        else
            manager->Update();
        EXPECT_TRUE(CollidersHearTransformChanges()) << frame;
        EXPECT_TRUE(manager->GetTransformMessageEnabled()) << frame;
    }

    // The earlier steps ran with no body at all; the muting has to start working as soon as one
    // exists.
    Rigidbody& body = NewBody("Late", Vector3f(0, 0, 0));
    AddScript(body.GetGameObject(), 0x20);
    SetPose(body, Vector3f(4, 0, 0));
    std::vector<bool> mutedDuringWriteBack;
    PhysicsMessageHook() = [&](Orvel::GameObject&, const std::string&) {
        mutedDuringWriteBack.push_back(!CollidersHearTransformChanges());
    };
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<bool>{ true }), mutedDuringWriteBack);
    EXPECT_EQ(Vector3f(4, 0, 0), TransformOf(body).GetPosition());
    EXPECT_TRUE(CollidersHearTransformChanges());

    // The first interpolated body after frames without one is moved by the frame.
    body.SetInterpolation(kInterpolate);
    manager->FixedUpdate();  // saves (4, 0, 0)
    SetPose(body, Vector3f(6, 0, 0));
    SetTimeSinceFixedStep(0.01);
    manager->Update();
    // Half of the 0.02 step has passed, so the blend factor is 0.01 / 0.02 = 0.5 and x is 4 + 0.5
    // * (6 - 4) = 5.
    EXPECT_NEAR(5.0f, TransformOf(body).GetPosition().x, 1e-5f);
    EXPECT_TRUE(CollidersHearTransformChanges());
}

TEST_F(PhysicsStepTest, SleepingAndScriptDrivenBodiesKeepTheirTransforms)
{
    Rigidbody& sleeper = NewBody("Sleeper", Vector3f(0, 0, 0));
    SetPose(sleeper, Vector3f(3, 0, 0));
    // Sleep comes after the pose, since setGlobalPose wakes a dynamic actor by default.
    sleeper.GetActor()->putToSleep();
    ASSERT_TRUE(sleeper.IsSleeping());

    // A kinematic body that a script placed: the transform wins, its constraints still pin the actor.
    Orvel::GameObject& go = NewGameObject("Lift");
    go.GetComponentTransform().SetPosition(Vector3f(0, 3, 0));
    Rigidbody& lift = AddBody(go);
    Add<BoxCollider>(go);
    lift.SetIsKinematic(true);
    lift.AwakeFromLoad(kDefaultAwakeFromLoad);
    // Taking the pose from the transform is what sets m_TransformDrivesPose, which the next line
    // makes sure of before the step relies on it.
    lift.FetchPoseFromTransform();
    ASSERT_TRUE(lift.m_TransformDrivesPose);
    lift.SetConstraints(4);
    SetPose(lift, Vector3f(1, 7, 0));

    manager->FixedUpdate();
    EXPECT_EQ(Vector3f(0, 0, 0), TransformOf(sleeper).GetPosition());
    EXPECT_EQ(Vector3f(0, 3, 0), TransformOf(lift).GetPosition());
    // The actor was put at (1, 7, 0). Its x stays at 1, while the constraint brings y back to the
    // transform's 3.
    const PxVec3 liftPose = lift.GetActor()->getGlobalPose().p;
    EXPECT_FLOAT_EQ(1.0f, liftPose.x);
    EXPECT_FLOAT_EQ(3.0f, liftPose.y);
}

TEST_F(PhysicsStepTest, InterpolationBlendsTheSavedAndTheCurrentPose)
{
    Rigidbody& body = NewBody("Ball", Vector3f(0, 0, 0));
    body.SetInterpolation(kInterpolate);
    SetPose(body, Vector3f(0, 0, 0));

    // Switched on between steps: nothing moves until a fixed step saved a pose.
    TransformOf(body).SetPosition(Vector3f(9, 9, 9));
    SetTimeSinceFixedStep(0.01);
    manager->Update();
    EXPECT_EQ(Vector3f(9, 9, 9), TransformOf(body).GetPosition());
    // The transform change teleported the body: back to the origin.
    EXPECT_EQ(Vector3f(9, 9, 9), body.GetPosition());
    // Without this the next fixed step would save (9, 9, 9) as the start of the blend.
    SetPose(body, Vector3f(0, 0, 0));

    manager->FixedUpdate();  // saves (0, 0, 0) and identity
    const Quaternionf quarterTurn(0, 0, 0.70710677f, 0.70710677f);
    SetPose(body, Vector3f(2, 0, 0), quarterTurn);
    // The factor is the time since the step divided by 0.02, clamped to 0..1. So 0.01 gives 0.5
    // and x = 1, 0.05 gives 2.5 and is held at the current pose, and -0.01 is held at the saved
    // one. Going back to x = 0 after x = 2 also shows that each frame blends from the two poses,
    // not from the transform's last value.
    const struct
    {
        double sinceStep;
        float x;
        float angle;  // about Z, radians
    } cases[] = { { 0.01, 1.0f, kPi / 4 }, { 0.05, 2.0f, kPi / 2 }, { -0.01, 0.0f, 0.0f }, { 0.0, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SetTimeSinceFixedStep(c.sinceStep);
        manager->Update();
        const Transform& transform = TransformOf(body);
        EXPECT_NEAR(c.x, transform.GetPosition().x, 1e-5f) << c.sinceStep;
        // A turn by an angle about Z has sin(angle / 2) as its quaternion z, about 0.38268 for the
        // halfway case.
        EXPECT_NEAR(std::sin(c.angle / 2), transform.GetRotation().z, 1e-5f) << c.sinceStep;
    }
    EXPECT_TRUE(CollidersHearTransformChanges());

    // The reset puts the transform back on the simulated pose, whatever the interpolation did.
    manager->ResetInterpolatedTransformPosition();
    // The last case left the transform at x = 0, so x = 2 can only come from the actor's pose.
    EXPECT_NEAR(2.0f, TransformOf(body).GetPosition().x, 1e-6f);

    // A sleeping body is neither interpolated nor reset.
    TransformOf(body).SetPosition(Vector3f(7, 0, 0));
    body.GetActor()->putToSleep();
    ASSERT_TRUE(body.IsSleeping());
    SetTimeSinceFixedStep(0.01);
    manager->Update();
    manager->ResetInterpolatedTransformPosition();
    EXPECT_EQ(Vector3f(7, 0, 0), TransformOf(body).GetPosition());
}

TEST_F(PhysicsStepTest, ExtrapolationFollowsTheVelocities)
{
    Rigidbody& body = NewBody("Rocket", Vector3f(0, 0, 0));
    body.SetInterpolation(kExtrapolate);
    SetPose(body, Vector3f(1, 0, 0));
    manager->FixedUpdate();
    // The velocities are set after the step, so the expected pose depends on the frame reading
    // them from the actor at that moment.
    body.GetActor()->setLinearVelocity(PxVec3(1, 0, 0));
    body.GetActor()->setAngularVelocity(PxVec3(0, 0, kPi));
    SetTimeSinceFixedStep(0.5);
    manager->Update();
    const Transform& transform = TransformOf(body);
    // x is 1 + 1 * 0.5 = 1.5. Unlike interpolation, the time is not cut off at one step: 0.5 is 25
    // steps of 0.02.
    EXPECT_NEAR(1.5f, transform.GetPosition().x, 1e-5f);
    const Quaternionf q = transform.GetRotation();
    EXPECT_NEAR(0.0f, q.x, 1e-5f);
    EXPECT_NEAR(0.0f, q.y, 1e-5f);
    // The turn is kPi * 0.5, a quarter turn, so z and w are both sin(kPi / 4).
    EXPECT_NEAR(0.70710677f, q.z, 1e-5f);
    EXPECT_NEAR(0.70710677f, q.w, 1e-5f);

    // Without angular velocity the rotation is kept bit for bit.
    const Quaternionf odd = NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    SetPose(body, Vector3f(1, 0, 0), odd);
    body.GetActor()->setAngularVelocity(PxVec3(0, 0, 0));
    manager->FixedUpdate();
    // The fixed step has just written the odd rotation to the transform; this copy is what the
    // frame must leave unchanged.
    const Quaternionf written = transform.GetRotation();
    manager->Update();
    const Quaternionf extrapolated = transform.GetRotation();
    // Comparing bytes catches even a last-bit change, such as another normalization would cause,
    // which a tolerance would hide.
    EXPECT_EQ(0, std::memcmp(&written, &extrapolated, sizeof(Quaternionf)));
}

TEST_F(PhysicsStepTest, PendingWarningsAreLoggedOnceWithTheHierarchyPath)
{
    Orvel::GameObject& go = NewGameObject("Rock");
    BoxCollider& box = Add<BoxCollider>(go);
    PendingColliderWarning first;
    first.text = "The collider cannot be built.";
    first.collider = &box;
    // Both warnings name the same collider, and both must be logged, in the order they were added.
    PendingColliderWarning second;
    second.text = "Still no shape.";
    second.collider = &box;
    manager->AddPendingWarning(first);
    manager->AddPendingWarning(second);
    {
        LogRecorder log;
        manager->FixedUpdate();
        ASSERT_EQ(2u, log.entries().size());
        EXPECT_EQ("The collider cannot be built. Scene hierarchy path \"Rock\"", log.entries()[0].text);
        EXPECT_EQ("Still no shape. Scene hierarchy path \"Rock\"", log.entries()[1].text);
        EXPECT_EQ(box.GetInstanceID(), log.entries()[0].instanceID);
    }
    // Logging empties the list; otherwise every later step would repeat the warnings.
    EXPECT_TRUE(manager->m_PendingWarnings.empty());
    LogRecorder quiet;
    manager->FixedUpdate();
    EXPECT_TRUE(quiet.entries().empty());
}

TEST_F(PhysicsStepTest, WithoutTheSdkOnlyTheWarningsRun)
{
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    PhysicsManager::CleanupClass();
    // The switch must be set before InitializeClass, which is where creation then fails. TearDown
    // turns it off again and restarts physics.
    fake::FailPhysicsCreation(true);
    {
        LogRecorder startLog;
        PhysicsManager::InitializeClass();
    }
    PhysicsManager* bare = StartManager();
    PendingColliderWarning warning;
    warning.text = "No physics.";
    bare->AddPendingWarning(warning);
    // Drops the calls made during start-up, so the empty list below speaks for FixedUpdate alone.
    fake::ClearCalls();
    LogRecorder log;
    bare->FixedUpdate();
    ASSERT_EQ(1u, log.entries().size());
    // The warning has no collider, so its text is logged without a hierarchy path.
    EXPECT_EQ("No physics.", log.entries()[0].text);
    EXPECT_TRUE(fake::Calls().empty());
    EXPECT_EQ(0.0, bare->GetSimulationTime());
    // Nothing is checked after these two calls; they only have to return without an SDK behind
    // them.
    bare->Update();
    bare->ResetInterpolatedTransformPosition();
}
}
