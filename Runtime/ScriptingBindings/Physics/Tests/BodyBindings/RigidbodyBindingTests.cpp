// The rigid-body and constant-force calls as scripts make them: the sweeps'
// degenerate directions, the stored modes, the obsolete sleep velocities, a
// script's NaN mass, the impulse a script gives, the constant force's plain
// fields, and the null-reference exception on destroyed components.

#include "Runtime/ScriptingBindings/Physics/Tests/BodyBindings/BodyBindingTestSupport.h"

#include <cmath>

#include "Runtime/Physics/ConstantForce.h"

using namespace physx;

namespace
{
// The tests call a rigid body or a constant force through the managed callers and compare the
// returned text with the component's fields, the simulated actor or the recorded calls. The fake
// back end serves where stored values or the calls made matter; the Bullet one serves where
// sweeps, masses and velocities must come out of a simulation. A value can live in two places, the
// component's field and the actor, and several tests check the two separately. Changes of state
// such as sleeping, deactivating or stepping are placed between the calls on purpose.
typedef BodyBindingTest RigidbodyBindingTest;
typedef BodyBindingBulletTest RigidbodyBindingBulletTest;

// The collider's object must carry a rigid body, as the result of the query is dereferenced at
// once. AddAt gives it one when its last argument is true.
Rigidbody& BodyOf(Collider& collider)
{
    return *collider.GetGameObject().QueryComponent<Rigidbody>();
}

TEST_F(RigidbodyBindingTest, SweepsWithADegenerateDirectionAnswerEmptyBeforeLookingAtTheBody)
{
    Rigidbody& body = BodyOf(AddAt<BoxCollider>("Body", Vector3f(0, 2, 0), true));
    // Destroyed before the first sweep: an empty answer instead of an exception then proves that
    // the direction is tested ahead of the body.
    MonoObject* destroyed = DestroyedWrapper(body);
    EXPECT_EQ("miss null", CallOn("OnBody", destroyed, "sweep zero"));
    // (0, 0.000001, 0) is not longer than 0.00001.
    EXPECT_EQ("hits 0", CallOn("OnBody", destroyed, "sweep all zero"));
    // With a direction to sweep along, the destroyed body raises.
    EXPECT_EQ(kBodyNullReference, CallOn("OnBody", destroyed, "sweep down"));
    EXPECT_EQ(kBodyNullReference, CallOn("OnBody", destroyed, "sweep all down"));
}

// The script's direction is 3 long. Without normalising, the distance of 1.5 m would come out as
// 1.5 / 3 = 0.5.
TEST_F(RigidbodyBindingBulletTest, SweepsNormaliseTheDirectionAndNameTheHitCollider)
{
    BoxCollider& floor = AddAt<BoxCollider>("Floor", Vector3f(0, -0.5f, 0), false);
    // A height of 1 around y = -0.5 puts the floor's top at y = 0, and the body's bottom is at 2 -
    // 0.5 = 1.5.
    floor.SetSize(Vector3f(20, 1, 20));
    Rigidbody& body = BodyOf(AddAt<BoxCollider>("Body", Vector3f(0, 2, 0), true));
    // Down by (0, -3, 0): 1.5 m from the body's bottom to the floor's top.
    EXPECT_EQ("hit Floor 1.5", Call("OnBody", &body, "sweep down"));
    // The floor is the single hit; the sweeping body's own collider is not counted.
    EXPECT_EQ("hits 1", Call("OnBody", &body, "sweep all down"));
}

TEST_F(RigidbodyBindingTest, ModesReadTheStoredValues)
{
    Orvel::GameObject& go = NewGameObject("Body");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    EXPECT_EQ("2", Call("OnBody", &body, "continuous dynamic"));
    EXPECT_EQ(2, body.m_CollisionDetection);
    // 112 is 16 + 32 + 64, so three separate bits must survive the way through the setter and
    // back.
    EXPECT_EQ("112", Call("OnBody", &body, "constraints"));

    // Outside the scene the stored interpolation is still what reads back.
    go.Deactivate(Orvel::kNormalDeactivate);
    // Confirms the precondition of the next calls: with the actor out of the scene, the answer has
    // to come from the field.
    ASSERT_FALSE(body.m_ActorInScene);
    EXPECT_EQ("1", Call("OnBody", &body, "interpolate"));
    EXPECT_EQ(1, body.m_Interpolate);
}

TEST_F(RigidbodyBindingTest, ObsoleteSleepVelocitiesStoreNothingAndReadZero)
{
    Rigidbody& body = BodyOf(AddAt<BoxCollider>("Body", Vector3f(0, 0, 0), true));
    // Taken before the script writes the obsolete velocities, to show that these do not end up in
    // the sleep threshold.
    const float threshold = body.GetSleepThreshold();
    EXPECT_EQ("0 0", Call("OnBody", &body, "sleep velocity"));
    EXPECT_EQ(threshold, body.GetSleepThreshold());
}

// A script's NaN mass stays in the stored field, and the layer refuses it on
// the actor with its invalid-parameter error, so the simulated mass is the
// one before; re-applying the stored NaN (activation) is refused the same way.
TEST_F(RigidbodyBindingBulletTest, ANaNMassFromAScriptLeavesTheSimulatedMassAndLogsTheLayersError)
{
    // The error differs because the mass takes another path: with a collider it goes through the
    // call that also updates the inertia, without one it is set directly.
    const struct
    {
        const char* name;
        bool withCollider;
        const char* error;
    } cases[] = {
        {"with a collider", true, "PxRigidBodyExt::setMassAndUpdateInertia: the mass must be positive"},
        {"without colliders", false, "PxRigidBody::setMass: the mass must be non-negative"},
    };
    for (const auto& c : cases)
    {
        Orvel::GameObject& go = NewGameObject(c.name);
        Rigidbody& body = AddBody(go);
        if (c.withCollider)
            Add<BoxCollider>(go);
        body.AwakeFromLoad(kDefaultAwakeFromLoad);
        // Gives the actor a known valid mass that the refused NaN must leave in place.
        EXPECT_EQ("2", Call("OnBody", &body, "mass 2")) << c.name;
        {
            LogRecorder log;
            // The script reads 2 although the field now holds NaN, so the getter answers from the
            // actor.
            EXPECT_EQ("2", Call("OnBody", &body, "mass NaN")) << c.name;
            EXPECT_TRUE(std::isnan(body.m_Mass)) << c.name;
            EXPECT_EQ(2.0f, body.GetActor()->getMass()) << c.name;
            const std::vector<std::string> errors = Errors(log);
            // Stops the test before errors[0] is read from an empty list.
            ASSERT_FALSE(errors.empty()) << c.name;
            EXPECT_NE(std::string::npos, errors[0].find(c.error)) << c.name << ": " << errors[0];
        }
        {
            // A new recorder, so that the errors counted below come from the deactivation and
            // activation and not from the script's call.
            LogRecorder log;
            go.Deactivate(Orvel::kNormalDeactivate);
            go.Activate();
            EXPECT_TRUE(std::isnan(body.m_Mass)) << c.name;
            EXPECT_FALSE(std::isnan(body.GetMass())) << c.name;
            EXPECT_FALSE(Errors(log).empty()) << c.name;
        }
        // Replaces the NaN in the field by 1e-7, the smallest mass expected here, rather than by
        // the actor's 2.
        body.CheckConsistency();
        EXPECT_EQ(1e-7f, body.m_Mass) << c.name;
    }
}

TEST_F(RigidbodyBindingBulletTest, AnImpulseChangesTheVelocityByItsSizeOverTheMassAfterTheNextStep)
{
    Orvel::GameObject& go = NewGameObject("Ball");
    go.GetComponentTransform().SetPosition(Vector3f(0, 5, 0));
    Rigidbody& body = AddBody(go);
    Add<SphereCollider>(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    // Gravity would add a downward speed in each step and spoil the exact comparison with (0, 0,
    // 2).
    EXPECT_EQ("False", Call("OnBody", &body, "gravity off"));
    EXPECT_EQ("2", Call("OnBody", &body, "mass 2"));
    EXPECT_EQ("pushed", Call("OnBody", &body, "impulse"));
    // The layer applies pushes in the next step.
    EXPECT_EQ("(0, 0, 0)", Call("OnBody", &body, "velocity"));
    Steps(1);
    // With a mass of 2, a speed of 2 along z stands for an impulse of 4.
    EXPECT_EQ("(0, 0, 2)", Call("OnBody", &body, "velocity"));
    Steps(1);
    // The impulse is spent after one step; a push that stayed on would have raised the speed
    // again.
    EXPECT_EQ("(0, 0, 2)", Call("OnBody", &body, "velocity"));
}

// Writing the fields must not touch the actor; the force reaches it when the component's
// FixedUpdate runs.
TEST_F(RigidbodyBindingTest, AConstantForceWrittenByAScriptPushesAtTheNextFixedStepWithoutWakingBefore)
{
    Orvel::GameObject& go = NewGameObject("Pushed");
    Rigidbody& body = AddBody(go);
    Add<BoxCollider>(go);
    body.AwakeFromLoad(kDefaultAwakeFromLoad);
    ConstantForce& force = Add<ConstantForce>(go);
    body.Sleep();
    // Drops what the setup and Sleep recorded, so the empty list checked below speaks for the
    // script's calls alone.
    fake::ClearCalls();
    EXPECT_EQ("(0, 5, 0) (0, 0, 1)", Call("OnForce", &force, "push"));
    EXPECT_EQ("(0, 5, 0) (0, 0, 0) (0, 0, 0) (0, 0, 1)", Call("OnForce", &force, "read"));
    EXPECT_EQ(Vector3f(0, 5, 0), force.m_Force);
    EXPECT_EQ(Vector3f(0, 0, 1), force.m_RelativeTorque);
    EXPECT_TRUE(fake::Calls().empty());
    EXPECT_TRUE(body.IsSleeping());

    force.FixedUpdate();
    // The step may record other calls too, so the loop looks for one addForce with this actor and
    // this vector instead of expecting a fixed list.
    bool pushed = false;
    for (const fake::Call& call : fake::Calls())
        pushed |= call.name == "addForce" && call.actor == body.GetActor() && call.vector == PxVec3(0, 5, 0);
    EXPECT_TRUE(pushed);
}

TEST_F(RigidbodyBindingTest, CallsOnADestroyedBodyOrForceRaiseTheNullReferenceException)
{
    const char* const bodyActions[] = {"drag",  "velocity", "velocity set", "position", "world center", "constraints",
                                       "mass 2", "impulse", "sleeping",     "wake",     "closest",      "move",
                                       "density", "continuous dynamic", "interpolate", "sleep velocity"};
    for (const char* action : bodyActions)
    {
        // A new body for each action, since the wrapper's object is destroyed by the call below.
        // The action also serves as the object's name.
        Rigidbody& body = BodyOf(AddAt<BoxCollider>(action, Vector3f(0, 0, 0), true));
        EXPECT_EQ(kBodyNullReference, CallOn("OnBody", DestroyedWrapper(body), action)) << action;
    }
    for (const char* action : {"push", "read", "relative"})
    {
        Orvel::GameObject& go = NewGameObject(action);
        // The force's object has a living body, so the exception is due to the destroyed force.
        AddBody(go);
        EXPECT_EQ(kBodyNullReference, CallOn("OnForce", DestroyedWrapper(Add<ConstantForce>(go)), action)) << action;
    }
}
}
