// Rigid body mass distribution: the mass clamp, explicit centre of mass and
// inertia that survive recomputation, density, and the freeze constraints
// (waking rules on the fake back end, their effect on a simulated body on
// Bullet).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

using namespace physx;

namespace
{
// The alias adds no set-up of its own: a test starts from what PhysicsTest builds, and gtest
// reports it under this suite name.
typedef PhysicsTest RigidbodyMassTest;

// SetMass holds the mass within 1e-7 to 1e9, but a NaN gets through into m_Mass. CheckConsistency
// is the step that replaces it, with the lower limit.
TEST_F(RigidbodyMassTest, SetMassClampsAndLetsNaNThrough)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    const struct
    {
        float given;
        float stored;
    } cases[] = {{5e-8f, 1e-7f}, {0.0f, 1e-7f}, {1e10f, 1e9f}, {2e9f, 1e9f}, {3.5f, 3.5f}};
    for (const auto& c : cases)
    {
        body.SetMass(c.given);
        // The stored field has to match to the last bit, while the value read through GetMass may
        // differ by a few units of float rounding.
        EXPECT_EQ(c.stored, body.m_Mass) << c.given;
        EXPECT_FLOAT_EQ(c.stored, body.GetMass()) << c.given;
    }
    body.SetMass(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(body.m_Mass));
    body.CheckConsistency();
    EXPECT_EQ(1e-7f, body.m_Mass);
}

// A NaN in the stored field reaches the layer unchanged when the settings are
// re-applied; the layer refuses it, so the simulated mass stays as it was.
TEST_F(RigidbodyMassTest, ReappliedNaNMassIsRefusedByTheLayer)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.SetMass(3.0f);
    // Written past SetMass, so that the field holds NaN while the actor still has 3. AwakeFromLoad
    // is then the call that brings the two together.
    body.m_Mass = std::numeric_limits<float>::quiet_NaN();
    LogRecorder log;
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(std::isnan(body.m_Mass));
    EXPECT_FLOAT_EQ(3.0f, body.GetMass());
    EXPECT_FALSE(Errors(log).empty());
}

// On a kinematic body SetMass hands over the mass and stops there: centre of mass, inertia and
// velocity keep the values planted below.
TEST_F(RigidbodyMassTest, KinematicBodyOnlyReceivesItsMass)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.SetIsKinematic(true);
    PxRigidDynamic* actor = body.GetActor();
    // Odd values that a recomputation from the centred unit box would not produce, so finding them
    // again after SetMass proves that none took place.
    actor->setCMassLocalPose(PxTransform(PxVec3(1, 2, 3), PxQuat(0, 0, 0, 1)));
    actor->setMassSpaceInertiaTensor(PxVec3(4, 5, 6));
    // Bit 4 freezes position Y. It goes straight into the field, so nothing is applied yet; if
    // SetMass applied the constraints, the Y velocity of 7 set next would drop to 0.
    body.m_Constraints = 4;
    actor->setLinearVelocity(PxVec3(0, 7, 0));
    body.SetMass(2.0f);
    EXPECT_FLOAT_EQ(2.0f, actor->getMass());
    EXPECT_EQ(PxVec3(1, 2, 3), actor->getCMassLocalPose().p);
    EXPECT_EQ(PxVec3(4, 5, 6), actor->getMassSpaceInertiaTensor());
    EXPECT_EQ(PxVec3(0, 7, 0), actor->getLinearVelocity());
}

// A trigger does not count as a simulation shape, so there is nothing to derive a distribution
// from. The body falls back to inertia (1, 1, 1) with its centre at the origin.
TEST_F(RigidbodyMassTest, BodyWithoutSimulationShapesGetsUnitInertiaAtItsOrigin)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    TestBoxCollider& trigger = AddBox(go);
    trigger.SetIsTrigger(true);
    PxRigidDynamic* actor = body.GetActor();
    // A quarter turn about Y. The fallback resets the position of the mass frame and must leave
    // this rotation as it is.
    const PxQuat turned(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    actor->setCMassLocalPose(PxTransform(PxVec3(1, 2, 3), turned));
    body.SetMass(3.0f);
    EXPECT_FLOAT_EQ(3.0f, actor->getMass());
    EXPECT_EQ(PxVec3(0, 0, 0), actor->getCMassLocalPose().p);
    EXPECT_EQ(turned.y, actor->getCMassLocalPose().q.y);
    EXPECT_EQ(PxVec3(1, 1, 1), actor->getMassSpaceInertiaTensor());
}

// m_ImplicitTensor decides whether collider and mass changes recompute the inertia. Setting a
// tensor clears it, even when the value is refused, and ResetInertiaTensor sets it again.
TEST_F(RigidbodyMassTest, ExplicitInertiaTensorSurvivesColliderChangesUntilReset)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    const PxVec3 before = body.GetActor()->getMassSpaceInertiaTensor();
    {
        LogRecorder log;
        // One component that is too small refuses the whole vector: the valid 2s are not taken
        // over either, as the comparison with the earlier tensor shows.
        body.SetInertiaTensor(Vector3f(2.0f, 2.0f, 1e-9f));
        const std::vector<std::string> errors = Errors(log);
        // Fatal on purpose, because errors[0] is read on the next line.
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find("Inertia tensor must be larger then zero in all coordinates."));
    }
    EXPECT_FALSE(body.m_ImplicitTensor);
    EXPECT_EQ(before, body.GetActor()->getMassSpaceInertiaTensor());
    // A larger collider added afterwards leaves the refused-but-explicit tensor alone.
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&go.GetComponentTransform(), Transform::kKeepWorldPose);
    TestBoxCollider& big = AddBox(child);
    big.halfExtents = PxVec3(3, 3, 3);
    big.Create(nullptr);
    // Two shapes, not three: the second Create replaced the child's earlier shape instead of
    // adding to it.
    EXPECT_EQ(2u, body.GetActor()->getNbShapes());
    EXPECT_EQ(before, body.GetActor()->getMassSpaceInertiaTensor());

    body.SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(PxVec3(2, 3, 4), body.GetActor()->getMassSpaceInertiaTensor());
    body.SetMass(5.0f);
    EXPECT_EQ(PxVec3(2, 3, 4), body.GetActor()->getMassSpaceInertiaTensor());

    body.ResetInertiaTensor();
    EXPECT_TRUE(body.m_ImplicitTensor);
    const PxVec3 implicit = body.GetActor()->getMassSpaceInertiaTensor();
    EXPECT_NE(PxVec3(2, 3, 4), implicit);
    // Growing the box from half extent 3 to 4 has to change the tensor now, which shows that the
    // reset brought back recomputation and not just one fresh value.
    big.halfExtents = PxVec3(4, 4, 4);
    big.Create(nullptr);
    EXPECT_NE(implicit, body.GetActor()->getMassSpaceInertiaTensor());
}

// Like the tensor, the centre of mass has an implicit flag. While it is cleared, SetMass must not
// move the centre back between the colliders.
TEST_F(RigidbodyMassTest, ExplicitCenterOfMassIsKeptUntilReset)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&go.GetComponentTransform(), Transform::kKeepWorldPose);
    // Two equal boxes at x = 0 and x = 2 put the implicit centre at (0 + 2) / 2 = 1, well apart
    // from the explicit x = 0 used below.
    child.GetComponentTransform().SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
    AddBox(child);
    EXPECT_NEAR(1.0f, body.GetCenterOfMass().x, 1e-5f);

    body.SetCenterOfMass(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(body.m_ImplicitCenterOfMass);
    body.SetMass(4.0f);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), body.GetCenterOfMass());
    go.GetComponentTransform().SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // The actor is placed by hand as well, so the world centre is (10, 0, 0) + (0, 1, 0) whatever
    // the transform change did to it.
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(10, 0, 0), PxQuat(0, 0, 0, 1)));
    EXPECT_EQ(Vector3f(10.0f, 1.0f, 0.0f), body.GetWorldCenterOfMass());

    body.ResetCenterOfMass();
    EXPECT_TRUE(body.m_ImplicitCenterOfMass);
    EXPECT_NEAR(1.0f, body.GetCenterOfMass().x, 1e-5f);
    EXPECT_NEAR(0.0f, body.GetCenterOfMass().y, 1e-5f);
}

// SetDensity works out density times volume for the actor alone, so afterwards GetMass and m_Mass
// disagree: 10 against 2.
TEST_F(RigidbodyMassTest, DensityChangesTheActorsMassButNotTheStoredOne)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.SetMass(2.0f);
    body.SetDensity(10.0f);
    // A unit box at density 10.
    EXPECT_FLOAT_EQ(10.0f, body.GetMass());
    EXPECT_EQ(2.0f, body.m_Mass);
}

// Adding bits leaves a sleeping body asleep, repeating the same value makes no call to the layer,
// and removing a bit wakes the body.
TEST_F(RigidbodyMassTest, OnlyClearingAConstraintWakesTheBody)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.Sleep();
    ASSERT_TRUE(body.IsSleeping());
    body.SetConstraints(8);
    EXPECT_EQ(8, body.GetConstraints());
    EXPECT_TRUE(body.IsSleeping());
    fake::ClearCalls();
    body.SetConstraints(8);
    EXPECT_TRUE(fake::Calls().empty());
    body.SetConstraints(0);
    EXPECT_FALSE(body.IsSleeping());

    body.SetConstraints(2);
    // The three rotation bits are 16 + 32 + 64 = 112. They are added to the position bit already
    // there, so 2 becomes 114.
    body.SetFreezeRotation(true);
    EXPECT_EQ(114, body.GetConstraints());
    EXPECT_TRUE(body.GetFreezeRotation());
    // GetFreezeRotation needs all three rotation bits. 2 + 16 + 32 = 50 lacks 64, so it answers
    // false. Switching the freeze off later strips 112 and keeps the 2.
    body.SetConstraints(2 | 16 | 32);
    EXPECT_FALSE(body.GetFreezeRotation());
    body.SetFreezeRotation(true);
    body.SetFreezeRotation(false);
    EXPECT_EQ(2, body.GetConstraints());
}

TEST_F(RigidbodyMassTest, FrozenRotationAxisZeroesItsMomentOnce)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    // 64 is the rotation bit for Z, so z of the inertia becomes 0 and the X moment stays positive.
    body.SetConstraints(64);
    PxRigidDynamic* actor = body.GetActor();
    EXPECT_EQ(0.0f, actor->getMassSpaceInertiaTensor().z);
    EXPECT_GT(actor->getMassSpaceInertiaTensor().x, 0.0f);
    // The moment is already 0: a later application leaves the spin about Z alone.
    actor->setAngularVelocity(PxVec3(0, 0, 2));
    body.ApplyConstraints();
    EXPECT_EQ(PxVec3(0, 0, 2), actor->getAngularVelocity());
}

// The frozen coordinate comes from the transform and the free ones from the actor: Y 5 joins X 3
// and Z 4. The velocity loses its Y part in the same call, and the body sleeps on.
TEST_F(RigidbodyMassTest, FrozenPositionFollowsTheTransformWithoutWaking)
{
    Orvel::GameObject& go = NewGameObject("Go");
    go.GetComponentTransform().SetPosition(Vector3f(1.0f, 5.0f, 0.0f));
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    PxRigidDynamic* actor = body.GetActor();
    actor->setGlobalPose(PxTransform(PxVec3(3, 2, 4), PxQuat(0, 0, 0, 1)));
    body.Sleep();
    // The second argument is PhysX's autowake flag. With true the velocity itself would wake the
    // body and hide what ApplyConstraints does.
    actor->setLinearVelocity(PxVec3(1, -3, 2), false);
    body.m_Constraints = 4;
    body.ApplyConstraints();
    EXPECT_EQ(PxVec3(3, 5, 4), actor->getGlobalPose().p);
    EXPECT_EQ(PxVec3(1, 0, 2), actor->getLinearVelocity());
    EXPECT_TRUE(body.IsSleeping());
}

typedef PhysicsBulletTest RigidbodyMassBulletTest;

// Runs one 0.02 s step to its end. The shared completion task is reset before simulate receives
// it; dropping the reference and waiting blocks until the step is done, and fetchResults then
// makes the new poses readable.
void Step(PxScene* scene)
{
    s_SceneCompletionTask.Reset(scene);
    scene->simulate(0.02f, &s_SceneCompletionTask);
    s_SceneCompletionTask.RemoveReferenceAndWait();
    scene->fetchResults(true);
}

// Left unconstrained, at a gravity of 9.81 one step would give about 0.2 m/s downwards and 4 mm of
// fall, far more than the 1e-4 allowed. The height is therefore compared after each step and not
// just at the end.
TEST_F(RigidbodyMassBulletTest, FrozenHeightHoldsAFallingBodyInPlace)
{
    Orvel::GameObject& go = NewGameObject("Falling");
    go.GetComponentTransform().SetPosition(Vector3f(0.0f, 10.0f, 0.0f));
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    body.SetConstraints(4);
    const float start = body.GetWorldCenterOfMass().y;
    for (int step = 0; step < 10; ++step)
    {
        Step(GetDynamicsScene());
        // What the manager does after each step for an awake constrained body.
        body.ApplyConstraints();
        EXPECT_NEAR(start, body.GetWorldCenterOfMass().y, 1e-4f) << step;
        EXPECT_EQ(0.0f, body.GetActor()->getLinearVelocity().y) << step;
    }
}

TEST_F(RigidbodyMassBulletTest, FrozenRotationAboutZKeepsAGivenSpin)
{
    Orvel::GameObject& go = NewGameObject("Spinning");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    body.SetUseGravity(false);
    // The first application zeroes the Z moment. It has to come before the spin is set, since
    // later applications find the moment at 0 and leave the spin alone.
    body.SetConstraints(64);
    EXPECT_EQ(0.0f, body.GetInertiaTensor().z);
    body.GetActor()->setAngularVelocity(PxVec3(0, 0, 1.5f));
    body.ApplyConstraints();
    EXPECT_FLOAT_EQ(1.5f, body.GetActor()->getAngularVelocity().z);
    Step(GetDynamicsScene());
    body.ApplyConstraints();
    EXPECT_EQ(0.0f, body.GetInertiaTensor().z);
}
}
