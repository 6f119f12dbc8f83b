// Rigid bodies in motion, on the fake back end unless the fixture says
// Bullet: transform changes and the pose setters, kinematic targets,
// velocities with frozen axes, the force modes and their gate, explosions,
// point velocities, the closest point of the bounds and root motion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/RootMotion/RootMotionData.h"
#include "Runtime/Physics/Tests/PhysicsMessageTestSupport.h"

using namespace physx;

namespace
{
// A quaternion stores the sine and cosine of half its angle, so (0, k, 0, k) with this k is a turn
// of 90 degrees about Y.
const float kHalfTurn = 0.70710677f;  // sin and cos of 45 degrees: quarter turns
// Compared as a whole string, so a change to the logged wording has to be made here too.
const char* kUnitError = "Rotation quaternions must be unit length.";

// A copy of one recorded call, which stays valid after fake::ClearCalls empties the list it came
// from.
struct RecordedPush
{
    std::string name;
    PxVec3 vector;
    int mode;
};

// Runs on the fake back end, where calls to the layer are recorded. Tests build a body with
// NewBody, act on it, and check either the actor's state or the pushes recorded since the last
// clear.
class RigidbodyMotionTest : public PhysicsMessageTest
{
protected:
    void SetUp() override
    {
        PhysicsMessageTest::SetUp();
        // Root motion turns a displacement into a velocity with this factor: 0.1 in one step of
        // 1/50 s becomes 5 per second.
        time->m_ActiveTime.m_InvDeltaTime = 50.0f;
    }

    /// A body with a unit box collider at position, awake in the scene (or
    /// outside it on an inactive game object).
    Rigidbody& NewBody(const Vector3f& position = Vector3f(0, 0, 0), bool active = true)
    {
        Orvel::GameObject& go = NewGameObject("Body", active);
        // Placed before the body is added, so this move is not a transform change that an existing
        // body would have to follow.
        go.GetComponentTransform().SetPosition(position);
        Rigidbody& body = AddBody(go);
        Add<BoxCollider>(go);
        body.AwakeFromLoad(kDefaultAwakeFromLoad);
        // Drops what creation and AwakeFromLoad recorded. Tests that expect an empty call list
        // rely on starting from nothing here.
        fake::ClearCalls();
        return body;
    }

    static Transform& TransformOf(Rigidbody& body) { return body.GetGameObject().GetComponentTransform(); }

    /// The forces and torques handed to the layer since the last clear.
    static std::vector<RecordedPush> Pushes()
    {
        // Keeps the order of the calls, so a push made of a force and a torque has its force at
        // index 0 and its torque at index 1.
        std::vector<RecordedPush> pushes;
        for (const fake::Call& call : fake::Calls())
            if (call.name == "addForce" || call.name == "addTorque")
                pushes.push_back({call.name, call.vector, call.mode});
        return pushes;
    }

    // Failures are reported at the lines in here, not at the caller, which is why the loops over
    // cases set a SCOPED_TRACE.
    static void ExpectNear(const PxVec3& expected, const PxVec3& actual, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
        EXPECT_NEAR(expected.z, actual.z, tolerance);
    }

    // Expects a target to exist. The check is not fatal, so without one the test goes on with a
    // pose that means nothing, and later comparisons may fail as well.
    static PxTransform Target(Rigidbody& body)
    {
        PxTransform target;
        EXPECT_TRUE(body.GetActor()->getKinematicTarget(target));
        return target;
    }
};

// ---- transform changes ------------------------------------------------------------

TEST_F(RigidbodyMotionTest, TransformChangeMasksPickWhatIsReadFromTheTransform)
{
    const Vector3f position(1, 2, 3);
    const Quaternionf turn(0, kHalfTurn, 0, kHalfTurn);
    // The actor starts with a position and a rotation that both differ from the transform's, so
    // the resulting pose tells which of the two was read.
    const PxVec3 actorPosition(-1, 0, 0);
    const PxQuat actorRotation(kHalfTurn, 0, 0, kHalfTurn);
    // Bit 1 takes the position, bit 2 the rotation and bit 8 both. 32 and 0x40 alone take nothing,
    // and extra bits such as 0x100 or 32 do not disturb the others.
    const struct
    {
        int mask;
        bool position;
        bool rotation;
    } cases[] = {
        {32, false, false}, {0x40, false, false}, {1, true, false},     {0x101, true, false},
        {2, false, true},   {3, true, true},      {8, true, true},      {8 | 32, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mask);
        Rigidbody& body = NewBody();
        body.GetActor()->setGlobalPose(PxTransform(actorPosition, actorRotation));
        TransformOf(body).SetPositionWithoutNotification(position);
        TransformOf(body).SetLocalRotation(turn);  // notifies: the actor turns; put it back
        body.GetActor()->setGlobalPose(PxTransform(actorPosition, actorRotation));
        body.TransformChanged(c.mask);
        const PxTransform pose = body.GetActor()->getGlobalPose();
        ExpectNear(c.position ? PxVec3(1, 2, 3) : actorPosition, pose.p);
        const PxQuat expected = c.rotation ? PxQuat(turn.x, turn.y, turn.z, turn.w) : actorRotation;
        // The absolute dot product is 1 for equal rotations, and also for q and -q, which are the
        // same turn. The two rotations used here have a dot product of 0.5, so a mix-up is caught.
        EXPECT_NEAR(1.0f, std::fabs(expected.x * pose.q.x + expected.y * pose.q.y + expected.z * pose.q.z + expected.w * pose.q.w), 1e-5f);
    }
}

TEST_F(RigidbodyMotionTest, MovingTheTransformTeleportsAndWakesASleepingBody)
{
    Rigidbody& body = NewBody();
    body.SetInterpolation(kInterpolate);
    // Cleared by hand so that the 1 found later must come from the teleport, which suspends
    // interpolation.
    body.m_InterpolationInfo->disabled = 0;
    body.Sleep();
    ASSERT_TRUE(body.IsSleeping());
    TransformOf(body).SetPosition(Vector3f(0, 4, 0));
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_EQ(Vector3f(0, 4, 0), body.GetPosition());
    EXPECT_EQ(1, body.m_InterpolationInfo->disabled);
    EXPECT_FALSE(body.m_TransformDrivesPose);
}

// While transform messages are off, an awake dynamic body ignores changes to its transform.
// Sleeping and kinematic bodies still take them over.
TEST_F(RigidbodyMotionTest, DuringTheWriteBackOnlySleepingAndKinematicBodiesFollowTheirTransform)
{
    Rigidbody& awake = NewBody();
    Rigidbody& sleeping = NewBody();
    sleeping.Sleep();
    Rigidbody& kinematic = NewBody();
    kinematic.SetIsKinematic(true);
    manager->SetTransformMessageEnabled(false);
    for (Rigidbody* body : {&awake, &sleeping, &kinematic})
        TransformOf(*body).SetPosition(Vector3f(5, 0, 0));
    // Switched on again before the checks, so that manager state does not stay changed if an
    // expectation fails.
    manager->SetTransformMessageEnabled(true);
    EXPECT_EQ(Vector3f(0, 0, 0), awake.GetPosition());
    EXPECT_EQ(Vector3f(5, 0, 0), sleeping.GetPosition());
    EXPECT_EQ(Vector3f(5, 0, 0), kinematic.GetPosition());
}

// Follows one kinematic body through three ways of moving it: by animation (target only), by a
// plain transform change (jump and target) and by a script's setter (target only).
// m_TransformDrivesPose records whether the transform or the setter is in charge.
TEST_F(RigidbodyMotionTest, AKinematicBodyMovedByAnimationIsTargetedNotTeleported)
{
    Rigidbody& body = NewBody();
    body.SetIsKinematic(true);
    TransformOf(body).SetPositionWithoutNotification(Vector3f(0, 0, 2));
    // 16 marks the change as animation and 1 says that the position changed. Together they set a
    // target, and the pose stays at the origin until a step is simulated.
    body.TransformChanged(16 | 1);
    EXPECT_EQ(Vector3f(0, 0, 0), body.GetPosition());
    ExpectNear(PxVec3(0, 0, 2), Target(body).p);
    EXPECT_TRUE(body.m_TransformDrivesPose);

    // Without the animation bit it jumps there, and the target holds it.
    TransformOf(body).SetPositionWithoutNotification(Vector3f(0, 0, 3));
    body.TransformChanged(1);
    EXPECT_EQ(Vector3f(0, 0, 3), body.GetPosition());
    ExpectNear(PxVec3(0, 0, 3), Target(body).p);

    // The script's setters hand the pose back to the body.
    body.MovePosition(Vector3f(1, 0, 3));
    EXPECT_FALSE(body.m_TransformDrivesPose);
    // The new target is at x = 1 while the pose below still reads x = 0: MovePosition on a
    // kinematic body takes effect in the next step.
    ExpectNear(PxVec3(1, 0, 3), Target(body).p);
    EXPECT_EQ(Vector3f(0, 0, 3), body.GetPosition());
}

// ---- pose setters -----------------------------------------------------------------

TEST_F(RigidbodyMotionTest, RotationsMustBeWithinOneHundredthOfUnitLength)
{
    for (bool kinematic : {false, true})
    {
        SCOPED_TRACE(kinematic);
        Rigidbody& body = NewBody();
        body.SetIsKinematic(kinematic);
        LogRecorder log;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // 1.02 and 0.98 lie just outside the allowed 0.01 on either side of 1. The NaN must be
        // refused too, although a comparison with NaN is false whichever way it is written.
        for (const Quaternionf& bad : {Quaternionf(0, 0, 0, 1.02f), Quaternionf(0, 0, 0, 0.98f), Quaternionf(nan, 0, 0, 1)})
        {
            body.MoveRotation(bad);
            body.SetRotation(bad);
        }
        // Three bad rotations through two setters make six errors. The recorder is created anew
        // for each kind of body, so the count does not carry over.
        ASSERT_EQ(6u, Errors(log).size());
        for (const std::string& error : Errors(log))
            EXPECT_EQ(kUnitError, error);
        EXPECT_EQ(body.GetInstanceID(), log.entries()[0].instanceID);
        EXPECT_EQ(Quaternionf(0, 0, 0, 1), body.GetRotation());
        PxTransform target;
        // A refused rotation must not leave a target behind, not even on the kinematic body.
        EXPECT_FALSE(body.GetActor()->getKinematicTarget(target));

        // 1.005 long: used as given (the layer takes rotations that near unit length).
        const Quaternionf longish(0, 0, 1.005f * kHalfTurn, 1.005f * kHalfTurn);
        body.MoveRotation(longish);
        EXPECT_TRUE(Errors(log).size() == 6u);
        // The kinematic result is read from the target, since no step runs here and the pose has
        // not turned yet.
        const PxQuat turned = kinematic ? Target(body).q : body.GetActor()->getGlobalPose().q;
        // The target keeps the given components exactly. The dynamic pose comes back at unit
        // length: 1.005 * 0.7071 is about 0.7106, which the tolerance of 1e-5 would not accept as
        // 0.7071.
        if (kinematic)
            EXPECT_EQ(PxQuat(longish.x, longish.y, longish.z, longish.w), turned);
        else
            EXPECT_NEAR(kHalfTurn, turned.z, 1e-5f);
    }
}

// On a dynamic body both kinds of setter change the pose at once and differ in the interpolation.
// On a kinematic body SetPosition jumps and sets the target, while the Move functions set the
// target alone.
TEST_F(RigidbodyMotionTest, SettersTeleportOrTargetByKind)
{
    Rigidbody& dynamicBody = NewBody(Vector3f(0, 1, 0));
    dynamicBody.SetInterpolation(kInterpolate);
    dynamicBody.m_InterpolationInfo->disabled = 0;
    dynamicBody.MovePosition(Vector3f(2, 1, 0));
    EXPECT_EQ(Vector3f(2, 1, 0), dynamicBody.GetPosition());
    EXPECT_EQ(0, dynamicBody.m_InterpolationInfo->disabled);  // a move keeps the interpolation
    dynamicBody.SetPosition(Vector3f(3, 1, 0));
    EXPECT_EQ(Vector3f(3, 1, 0), dynamicBody.GetPosition());
    EXPECT_EQ(1, dynamicBody.m_InterpolationInfo->disabled);
    dynamicBody.Move(Vector3f(4, 0, 0), Quaternionf(0, 0, kHalfTurn, kHalfTurn));
    EXPECT_EQ(Vector3f(4, 0, 0), dynamicBody.GetPosition());
    EXPECT_NEAR(kHalfTurn, dynamicBody.GetRotation().z, 1e-5f);

    Rigidbody& kinematic = NewBody(Vector3f(0, 1, 0));
    kinematic.SetIsKinematic(true);
    // Set by hand to show that SetPosition clears it.
    kinematic.m_TransformDrivesPose = true;
    kinematic.SetPosition(Vector3f(0, 2, 0));
    EXPECT_EQ(Vector3f(0, 2, 0), kinematic.GetPosition());
    ExpectNear(PxVec3(0, 2, 0), Target(kinematic).p);
    EXPECT_FALSE(kinematic.m_TransformDrivesPose);
    // Rotation and position targets build on the target already set.
    kinematic.MoveRotation(Quaternionf(0, kHalfTurn, 0, kHalfTurn));
    // The rotation has to come from the pending target. Built on the current pose, which is still
    // unturned, this call would undo the MoveRotation before it.
    kinematic.MovePosition(Vector3f(0, 5, 0));
    const PxTransform target = Target(kinematic);
    ExpectNear(PxVec3(0, 5, 0), target.p);
    EXPECT_NEAR(kHalfTurn, target.q.y, 1e-6f);
    EXPECT_EQ(Vector3f(0, 2, 0), kinematic.GetPosition());
    kinematic.Move(Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1));
    ExpectNear(PxVec3(1, 1, 1), Target(kinematic).p);
}

// An inactive game object has an actor, but one outside the scene. Targets are then dropped
// without an error, whether they come from MovePosition or from UpdateKinematicTarget directly.
TEST_F(RigidbodyMotionTest, KinematicTargetsOutsideTheSceneAreDropped)
{
    Rigidbody& body = NewBody(Vector3f(0, 0, 0), false);
    ASSERT_NE(nullptr, body.GetActor());
    ASSERT_FALSE(body.m_ActorInScene);
    body.SetIsKinematic(true);
    LogRecorder log;
    body.MovePosition(Vector3f(0, 3, 0));
    body.UpdateKinematicTarget(PxTransform(PxVec3(1, 1, 1)));
    PxTransform target;
    EXPECT_FALSE(body.GetActor()->getKinematicTarget(target));
    EXPECT_EQ(Vector3f(0, 0, 0), body.GetPosition());
    body.SetPosition(Vector3f(0, 4, 0));  // the teleport still happens
    EXPECT_EQ(Vector3f(0, 4, 0), body.GetPosition());
    // SetPosition on a kinematic body in the scene would also set a target. Here just the teleport
    // half takes place.
    EXPECT_FALSE(body.GetActor()->getKinematicTarget(target));
    EXPECT_TRUE(Errors(log).empty());
}

TEST_F(RigidbodyMotionTest, VelocitySettersZeroTheFrozenAxes)
{
    Rigidbody& body = NewBody();
    body.SetConstraints(4 | 16);  // position Y, rotation X
    // The filter works per axis as the value is set: Y = 2 is lost here and X = 4 in the angular
    // velocity, while the free axes pass unchanged.
    body.SetVelocity(Vector3f(1, 2, 3));
    body.SetAngularVelocity(Vector3f(4, 5, 6));
    EXPECT_EQ(Vector3f(1, 0, 3), body.GetVelocity());
    EXPECT_EQ(Vector3f(0, 5, 6), body.GetAngularVelocity());
}

// ---- forces -----------------------------------------------------------------------

TEST_F(RigidbodyMotionTest, ForceModesMapToTheLayerWithMassForVelocityChangesAndAccelerations)
{
    // Modes 2 and 5 ask for a change that does not depend on mass, so the force is multiplied by
    // it: 1 becomes 4 for this body. Torques go out unscaled in the layer's own velocity-change or
    // acceleration mode, since the mass is not what resists turning. Numbers without a mode of
    // their own, such as 3 or -1, act as a plain force.
    const struct
    {
        int mode;
        int forceMode;
        float forceScale;  // times the mass
        int torqueMode;
    } cases[] = {
        {0, PxForceMode::eFORCE, 1, PxForceMode::eFORCE},
        {1, PxForceMode::eIMPULSE, 1, PxForceMode::eIMPULSE},
        {2, PxForceMode::eIMPULSE, 4, PxForceMode::eVELOCITY_CHANGE},
        {3, PxForceMode::eFORCE, 1, PxForceMode::eFORCE},
        {4, PxForceMode::eFORCE, 1, PxForceMode::eFORCE},
        {5, PxForceMode::eFORCE, 4, PxForceMode::eACCELERATION},
        {6, PxForceMode::eFORCE, 1, PxForceMode::eFORCE},
        {-1, PxForceMode::eFORCE, 1, PxForceMode::eFORCE},
    };
    Rigidbody& body = NewBody();
    body.SetMass(4.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        fake::ClearCalls();
        body.AddForce(Vector3f(0, 1, 0), c.mode);
        body.AddTorque(Vector3f(0, 0, 1), c.mode);
        const std::vector<RecordedPush> pushes = Pushes();
        // Exactly one call per push: AddForce sends no torque along with it, unlike
        // AddRelativeForce and AddForceAtPosition.
        ASSERT_EQ(2u, pushes.size());
        EXPECT_EQ("addForce", pushes[0].name);
        EXPECT_EQ(PxVec3(0, c.forceScale, 0), pushes[0].vector);
        EXPECT_EQ(c.forceMode, pushes[0].mode);
        EXPECT_EQ("addTorque", pushes[1].name);
        EXPECT_EQ(PxVec3(0, 0, 1), pushes[1].vector);
        EXPECT_EQ(c.torqueMode, pushes[1].mode);
    }
}

// Zero pushes, explosions out of reach, kinematic bodies and bodies outside the scene are stopped
// before the layer. A sleeping body therefore stays asleep.
TEST_F(RigidbodyMotionTest, PushesThatCannotActReachNothing)
{
    Rigidbody& body = NewBody();
    Rigidbody& kinematic = NewBody();
    kinematic.SetIsKinematic(true);
    Rigidbody& outside = NewBody(Vector3f(0, 0, 0), false);
    // Asleep from here on, so a push that got through would also show by waking it.
    body.Sleep();
    fake::ClearCalls();
    // Negative zero compares equal to zero, so it counts as no push.
    body.AddForce(Vector3f(-0.0f, 0, 0), 0);
    body.AddTorque(Vector3f(0, 0, 0), 1);
    body.AddForceAtPosition(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0);
    // The box reaches to x = 0.5, which leaves a distance of 19.5 against a radius of 5.
    body.AddExplosionForce(10.0f, Vector3f(20, 0, 0), 5.0f, 0.0f, 0);  // beyond the radius
    for (Rigidbody* other : {&kinematic, &outside})
    {
        other->AddForce(Vector3f(1, 0, 0), 0);
        other->AddRelativeForce(Vector3f(1, 0, 0), 0);
        other->AddTorque(Vector3f(1, 0, 0), 0);
        other->AddRelativeTorque(Vector3f(1, 0, 0), 0);
        other->AddForceAtPosition(Vector3f(1, 0, 0), Vector3f(0, 0, 0), 0);
        // Radius 0 means full force at any distance, so it is the state of the body that stops
        // this one and not the fall-off.
        other->AddExplosionForce(10.0f, Vector3f(2, 0, 0), 0.0f, 0.0f, 0);
    }
    EXPECT_TRUE(fake::Calls().empty());
    EXPECT_TRUE(body.IsSleeping());

    // A NaN component is not zero: the push reaches the layer, which refuses it.
    LogRecorder log;
    body.AddForce(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0), 0);
    // A refused push is not recorded, so the single error is the evidence that it went as far as
    // the layer.
    EXPECT_TRUE(Pushes().empty());
    EXPECT_EQ(1u, Errors(log).size());
}

TEST_F(RigidbodyMotionTest, RelativePushesTurnWithTheBodyAndActAtTheCentreOfMass)
{
    Rigidbody& body = NewBody();
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(0, kHalfTurn, 0, kHalfTurn)));  // 90 degrees about Y
    // Moved off the origin to tell the two points of application apart. The force (2, 0, 0)
    // applied at the origin would give a torque of 1 about Z; applied at the centre of mass it
    // gives none.
    body.SetCenterOfMass(Vector3f(0, 0.5f, 0));
    fake::ClearCalls();
    body.AddRelativeForce(Vector3f(0, 0, 2), 0);
    std::vector<RecordedPush> pushes = Pushes();
    ASSERT_EQ(2u, pushes.size());
    // The quarter turn about Y carries the body's Z onto world X, so (0, 0, 2) arrives as (2, 0,
    // 0).
    ExpectNear(PxVec3(2, 0, 0), pushes[0].vector);
    EXPECT_EQ("addTorque", pushes[1].name);
    ExpectNear(PxVec3(0, 0, 0), pushes[1].vector);

    fake::ClearCalls();
    body.AddRelativeTorque(Vector3f(0, 0, 3), 1);
    pushes = Pushes();
    ASSERT_EQ(1u, pushes.size());
    ExpectNear(PxVec3(3, 0, 0), pushes[0].vector);
    EXPECT_EQ(PxForceMode::eIMPULSE, pushes[0].mode);

    // Off the centre of mass a force turns the body.
    fake::ClearCalls();
    body.AddForceAtPosition(Vector3f(0, 0, 1), Vector3f(1, 0.5f, 0), 2);
    pushes = Pushes();
    ASSERT_EQ(2u, pushes.size());
    ExpectNear(PxVec3(0, 0, 1), pushes[0].vector);  // mass 1
    // The lever arm is (1, 0.5, 0) - (0, 0.5, 0) = (1, 0, 0), and its cross product with (0, 0, 1)
    // is (0, -1, 0).
    ExpectNear(PxVec3(0, -1, 0), pushes[1].vector);
}

// The fall-off is 1 - distance / radius, measured to the bounds and not to the centre. An
// explosion inside the bounds has no such distance: there the vector to the centre of mass scales
// the force, so 0.2 away gives 0.2 * 10 = 2.
TEST_F(RigidbodyMotionTest, ExplosionsFallOffWithTheDistanceToTheBounds)
{
    const float force = 10.0f;
    const struct
    {
        const char* name;
        Vector3f position;
        float radius;
        float upwards;
        // For the explosion at x = 10 the bounds are 9.5 away, so radius 19 gives 1 - 9.5 / 19 =
        // 0.5 and half of the 10. At the centre of mass there is no direction to take, and the
        // full force goes up.
        PxVec3 expected;  // the force handed to the layer
        PxVec3 at;        // the force's position gives this torque
    } cases[] = {
        {"inside: towards the centre of mass, by the distance", Vector3f(0.2f, 0, 0), 5.0f, 0.0f, PxVec3(-2, 0, 0), PxVec3(0, 0, 0)},
        {"inside, further out", Vector3f(0.4f, 0, 0), 5.0f, 0.0f, PxVec3(-4, 0, 0), PxVec3(0, 0, 0)},
        {"at the centre of mass: straight up", Vector3f(0, 0, 0), 5.0f, 0.0f, PxVec3(0, 10, 0), PxVec3(0, 0, 0)},
        {"radius 0: full force at any distance", Vector3f(100, 0, 0), 0.0f, 0.0f, PxVec3(-10, 0, 0), PxVec3(0, 0, 0)},
        {"half way out of the radius", Vector3f(10, 0, 0), 19.0f, 0.0f, PxVec3(-5, 0, 0), PxVec3(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody& body = NewBody();
        body.AddExplosionForce(force, c.position, c.radius, c.upwards, 0);
        const std::vector<RecordedPush> pushes = Pushes();
        ASSERT_EQ(2u, pushes.size());
        ExpectNear(c.expected, pushes[0].vector, 1e-4f);
    }

    // Lowered by 2: direction and point from (10, -2, 0), fall-off from (10, 0, 0).
    Rigidbody& body = NewBody();
    body.AddExplosionForce(force, Vector3f(10, 0, 0), 19.0f, 2.0f, 0);
    const std::vector<RecordedPush> pushes = Pushes();
    ASSERT_EQ(2u, pushes.size());
    // This is (-9.5, 1.5, 0), about 9.62 long, so the force is about (-4.94, 0.78, 0). Its size is
    // still 5, because the fall-off uses the distance from the centre before it was lowered.
    const PxVec3 towards = PxVec3(0.5f, -0.5f, 0) - PxVec3(10, -2, 0);
    ExpectNear(towards * (0.5f * force / towards.magnitude()), pushes[0].vector, 1e-4f);
    // Applied at the box's corner (0.5, -0.5, 0) nearest the lowered centre.
    ExpectNear(PxVec3(0.5f, -0.5f, 0).cross(pushes[0].vector), pushes[1].vector, 1e-4f);
}

// GetRelativePointVelocity takes an offset from the body in world axes, GetPointVelocity a point
// in the world. Both rest on the cross product of the spin with the lever arm.
TEST_F(RigidbodyMotionTest, PointVelocitiesOfASpinningBody)
{
    Rigidbody& body = NewBody(Vector3f(1, 0, 0));
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(1, 0, 0), PxQuat(0, 0, kHalfTurn, kHalfTurn)));  // 90 degrees about Z
    body.GetActor()->setAngularVelocity(PxVec3(0, 0, 2));
    // One unit along world X, not along the body's turned X.
    EXPECT_LT(Magnitude(Vector3f(0, 2, 0) - body.GetRelativePointVelocity(Vector3f(1, 0, 0))), 1e-5f);
    // The body sits at x = 1, so the lever arm is (0, 1, 0), and a spin of 2 about Z gives (-2, 0,
    // 0).
    EXPECT_LT(Magnitude(Vector3f(-2, 0, 0) - body.GetPointVelocity(Vector3f(1, 1, 0))), 1e-5f);
}

TEST_F(RigidbodyMotionTest, ClosestPointOnBoundsTakesTheNearestShape)
{
    Rigidbody& body = NewBody();
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetPosition(Vector3f(4, 0, 0));
    // The child is placed first and parented with its world pose kept, so its box spans x = 3.5 to
    // 4.5.
    child.GetComponentTransform().SetParent(&TransformOf(body), Transform::kKeepWorldPose);
    Add<BoxCollider>(child);
    // The child has no body of its own, so its collider becomes a second shape on the parent's
    // actor. Without it the query below would measure to the parent's box alone.
    ASSERT_EQ(2u, body.GetActor()->getNbShapes());
    Vector3f closest;
    float sqrDistance;
    body.ClosestPointOnBounds(Vector3f(6, 0, 0), closest, sqrDistance);
    EXPECT_EQ(Vector3f(4.5f, 0, 0), closest);
    // The result is squared: from x = 6 to the face at 4.5 is 1.5, and 1.5 * 1.5 = 2.25.
    EXPECT_FLOAT_EQ(2.25f, sqrDistance);
    // A point inside a shape is its own closest point, at distance 0.
    body.ClosestPointOnBounds(Vector3f(0.1f, 0.2f, 0), closest, sqrDistance);
    EXPECT_EQ(Vector3f(0.1f, 0.2f, 0), closest);
    EXPECT_EQ(0.0f, sqrDistance);

    // Without shapes: the world centre of mass.
    Orvel::GameObject& bare = NewGameObject("Bare");
    bare.GetComponentTransform().SetPosition(Vector3f(0, 3, 0));
    Rigidbody& shapeless = AddBody(bare);
    shapeless.AwakeFromLoad(kDefaultAwakeFromLoad);
    shapeless.ClosestPointOnBounds(Vector3f(1, 0, 0), closest, sqrDistance);
    EXPECT_EQ(Vector3f(0, 3, 0), closest);
    // From (1, 0, 0) to (0, 3, 0) is 1 + 9 = 10, squared as before.
    EXPECT_FLOAT_EQ(10.0f, sqrDistance);
}

// ---- root motion ------------------------------------------------------------------

TEST_F(RigidbodyMotionTest, RootMotionBlendsTheVerticalVelocityByTheGravityWeight)
{
    // The animation asks for (0.1, 0.5, 0) * 50 = (5, 25, 0) and the body falls at -3. The
    // vertical part becomes w * -3 + (1 - w) * 25, which is 11 at w = 0.5. The upward force needs
    // a weight below 1, gravity switched on and a body in the scene. Freezing Y zeroes the
    // vertical velocity but not this force.
    const struct
    {
        const char* name;
        float weight;
        int constraints;
        bool useGravity;
        bool active;
        PxVec3 velocity;
        bool force;
    } cases[] = {
        {"weight 1: the body's own vertical velocity", 1.0f, 0, true, true, PxVec3(5, -3, 0), false},
        {"weight 0: the animation's, against gravity", 0.0f, 0, true, true, PxVec3(5, 25, 0), true},
        {"half and half", 0.5f, 0, true, true, PxVec3(5, 11, 0), true},
        {"position Y frozen", 0.0f, 4, true, true, PxVec3(5, 0, 0), true},
        {"gravity off", 0.0f, 0, false, true, PxVec3(5, 25, 0), false},
        {"outside the scene", 0.0f, 0, true, false, PxVec3(5, 25, 0), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody& body = NewBody(Vector3f(0, 0, 0), c.active);
        body.SetUseGravity(c.useGravity);
        // Written to the field, so that the constraint is not applied before root motion runs and
        // the frozen case starts from the same -3.
        body.m_Constraints = c.constraints;
        body.GetActor()->setLinearVelocity(PxVec3(0, -3, 0));
        fake::ClearCalls();
        RootMotionData motion;
        motion.deltaPosition = Vector3f(0.1f, 0.5f, 0);  // over 1/50 s
        motion.targetRotation = Quaternionf(0, kHalfTurn, 0, kHalfTurn);
        motion.gravityWeight = c.weight;
        body.ApplyRootMotionBuiltin(&motion);
        EXPECT_TRUE(motion.didApply);
        ExpectNear(c.velocity, body.GetActor()->getLinearVelocity(), 1e-4f);
        EXPECT_NEAR(kHalfTurn, body.GetRotation().y, 1e-5f);
        const std::vector<RecordedPush> pushes = Pushes();
        // The count has to be fatal because pushes[0] is read below.
        ASSERT_EQ(c.force ? 1u : 0u, pushes.size());
        if (c.force)
        {
            // -(1 - w) times gravity, not scaled by the mass.
            ExpectNear(PxVec3(0, (1.0f - c.weight) * 9.81f, 0), pushes[0].vector, 1e-4f);
            EXPECT_EQ(PxForceMode::eFORCE, pushes[0].mode);
        }
    }
}

TEST_F(RigidbodyMotionTest, RootMotionInTheBodysFrame)
{
    // Turned 90 degrees about Z, the body's up is world -X: that is the axis the weight blends.
    Rigidbody& body = NewBody();
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, kHalfTurn, kHalfTurn)));
    // Without gravity no balancing force is sent, which leaves the velocity as the one effect to
    // look at.
    body.SetUseGravity(false);
    // Along the body's up, world -X, the body moves at 2, and weight 1 keeps that. The other axes
    // come from the animation: 0.1 * 50 = 5 replaces the 7, and 0.02 * 50 = 1 is the Z part.
    // Blending along world Y would have kept the 7 instead.
    body.GetActor()->setLinearVelocity(PxVec3(-2, 7, 0));
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0, 0.1f, 0.02f);
    motion.targetRotation = Quaternionf(0, 0, kHalfTurn, kHalfTurn);
    motion.gravityWeight = 1.0f;
    body.ApplyRootMotionBuiltin(&motion);
    ExpectNear(PxVec3(-2, 5, 1), body.GetActor()->getLinearVelocity(), 1e-4f);
}

// A kinematic body has no use for a velocity, so the displacement is added to its position at
// once, without the factor 50, and the target is set to match.
TEST_F(RigidbodyMotionTest, RootMotionMovesAKinematicBodyAndSkipsAppliedMotion)
{
    Rigidbody& body = NewBody(Vector3f(1, 1, 1));
    body.SetIsKinematic(true);
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0, 0, 2);
    motion.targetRotation = Quaternionf(0, kHalfTurn, 0, kHalfTurn);
    body.ApplyRootMotionBuiltin(&motion);
    EXPECT_TRUE(motion.didApply);
    EXPECT_EQ(Vector3f(1, 1, 3), body.GetPosition());
    const PxTransform target = Target(body);
    ExpectNear(PxVec3(1, 1, 3), target.p);
    EXPECT_EQ(PxQuat(0, kHalfTurn, 0, kHalfTurn), target.q);

    // Already applied by another component: nothing.
    Rigidbody& other = NewBody();
    other.GetActor()->setLinearVelocity(PxVec3(0, -1, 0));
    RootMotionData applied;
    applied.deltaPosition = Vector3f(1, 1, 1);
    // didApply is both result and guard: the component that applies the motion sets it, and a body
    // that finds it set leaves its velocity and pose alone.
    applied.didApply = true;
    other.ApplyRootMotionBuiltin(&applied);
    EXPECT_EQ(PxVec3(0, -1, 0), other.GetActor()->getLinearVelocity());
    EXPECT_EQ(Vector3f(0, 0, 0), other.GetPosition());
    EXPECT_TRUE(fake::Calls().empty());
}

// Sends the motion through the game object's message instead of calling the body, so it also
// covers the handler's registration and the type of its parameter.
TEST_F(RigidbodyMotionTest, TheAnimatorMessageReachesTheBody)
{
    Rigidbody& body = NewBody();
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.02f, 0, 0);
    motion.gravityWeight = 1.0f;
    MessageData data;
    // The message carries the address of motion, so the didApply set by the receiver can be read
    // here afterwards.
    data.SetData(&motion, kAnimatorMoveBuiltin.parameterClassID);
    body.GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    // 0.02 in a step of 1/50 s is a velocity of 1.
    EXPECT_NEAR(1.0f, body.GetVelocity().x, 1e-5f);
}

// ---- on Bullet --------------------------------------------------------------------

class RigidbodyMotionBulletTest : public PhysicsMessageBulletTest
{
protected:
    // Steps through the manager and not through the scene, so collision and trigger messages are
    // delivered as part of it.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            manager->FixedUpdate();
    }

    // One unit high and centred at y = -0.5, so its top face lies at y = 0. It has no Rigidbody
    // and stays in place.
    Orvel::GameObject& Floor()
    {
        Orvel::GameObject& floor = NewGameObject("Floor");
        floor.GetComponentTransform().SetPosition(Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(floor).SetSize(Vector3f(40, 1, 40));
        return floor;
    }
};

TEST_F(RigidbodyMotionBulletTest, AKinematicBodyMovedByAnimationTravelsThereInTheNextStep)
{
    BoxCollider& box = AddAt<BoxCollider>("Lift", Vector3f(0, 5, 0), true);
    // The dereference relies on AddAt having added a Rigidbody, which its last argument, true,
    // asks for.
    Rigidbody& body = *box.GetGameObject().QueryComponent<Rigidbody>();
    body.SetIsKinematic(true);
    Transform& transform = box.GetGameObject().GetComponentTransform();
    // Moved silently, so the TransformChanged call below is the one notice the body gets, and it
    // carries the animation bit.
    transform.SetPositionWithoutNotification(Vector3f(0, 5, 1));
    body.TransformChanged(16 | 1);
    EXPECT_EQ(Vector3f(0, 5, 0), body.GetPosition());
    Steps(1);
    EXPECT_NEAR(1.0f, body.GetPosition().z, 1e-4f);
    // The transform was ahead of the body during the step. It must keep its value and not be set
    // back to the old pose.
    EXPECT_EQ(Vector3f(0, 5, 1), transform.GetPosition());
}

// Switching a resting body to kinematic re-creates its colliders: the lost
// contact comes as a removed shape, which is dropped, so no exit follows.
TEST_F(RigidbodyMotionBulletTest, ARestingBodySwitchedToKinematicAndLiftedSendsNoCollisionExit)
{
    Floor();
    Orvel::GameObject& boxObject = NewGameObject("Box");
    // The box starts with its lower face 0.1 above the floor, so it has to fall and make contact,
    // which yields the one enter message before it comes to rest at y = 0.5.
    boxObject.GetComponentTransform().SetPosition(Vector3f(0, 0.6f, 0));
    AddScript(boxObject, Orvel::kSupportsCollisionStay | Orvel::kSupportsCollisionEnterExit);
    Rigidbody& body = AddBody(boxObject);
    Add<BoxCollider>(boxObject);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    Steps(50);
    ASSERT_EQ(1u, CountHeard("OnCollisionEnter", "Box"));
    ASSERT_NEAR(0.5f, body.GetPosition().y, 0.05f);

    // Forgets the enter and stay messages from the landing, so the zero counts at the end cover
    // the switch and the lift alone.
    HeardPhysicsMessages().clear();
    body.SetIsKinematic(true);
    for (int i = 1; i <= 20; ++i)
    {
        // One target per step, 0.1 higher each time: after 20 steps the body is at 0.5 + 2.0 =
        // 2.5.
        body.MovePosition(Vector3f(0, 0.5f + 0.1f * (float)i, 0));
        Steps(1);
    }
    EXPECT_NEAR(2.5f, body.GetPosition().y, 1e-4f);
    EXPECT_EQ(0u, CountHeard("OnCollisionExit"));
    EXPECT_EQ(0u, CountHeard("OnCollisionEnter"));
    EXPECT_EQ(0u, CountHeard("OnCollisionStay"));
}

// Neither the volume nor the kinematic gate is a simulated dynamic body, yet the pair must report
// the overlap, once on entering and once on leaving, however many steps it lasts.
TEST_F(RigidbodyMotionBulletTest, AKinematicBodyMovedThroughAStaticTriggerEntersAndLeavesItOnce)
{
    GetDynamicsScene()->setGravity(PxVec3(0, 0, 0));
    Floor();
    AddAt<BoxCollider>("Volume", Vector3f(0, 0.5f, 0), false).SetIsTrigger(true);
    BoxCollider& gateBox = AddAt<BoxCollider>("Gate", Vector3f(-3, 0.5f, 0), true);
    Rigidbody& gate = *gateBox.GetGameObject().QueryComponent<Rigidbody>();
    gate.SetIsKinematic(true);
    Transform& transform = gateBox.GetGameObject().GetComponentTransform();
    for (int i = 1; i <= 60; ++i)
    {
        // The gate goes from x = -3 to 3 in steps of 0.1. Both boxes are one unit wide and overlap
        // while x is between -1 and 1, so the run starts and ends clear of the volume and spends
        // about 20 steps inside.
        transform.SetPosition(Vector3f(-3.0f + 0.1f * (float)i, 0.5f, 0));
        Steps(1);
    }
    EXPECT_NEAR(3.0f, gate.GetPosition().x, 1e-4f);
    EXPECT_EQ(1u, CountHeard("OnTriggerEnter", "Volume"));
    EXPECT_EQ(1u, CountHeard("OnTriggerExit", "Volume"));
    // The gate hears the same entry as the volume: the message goes to both sides of the pair.
    EXPECT_EQ(1u, CountHeard("OnTriggerEnter", "Gate"));
    // The gate's lower face lies at the height of the floor's top, and this contact between
    // kinematic and static must not be reported as a collision.
    EXPECT_EQ(0u, CountHeard("OnCollisionEnter"));
}
}
