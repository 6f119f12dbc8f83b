// The constant force component on the fake back end: what its fixed update
// hands the layer, the body it looks for, its place in the fixed behaviour
// manager and its stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Tests/PhysicsMessageTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace physx;

namespace
{
// Drives a ConstantForce component and compares the force and torque calls that reach the fake
// PhysX layer. NewPushedBody sets up the body and clears the recorded calls, the test fills the
// component's vectors and runs a fixed step, and Pushes turns the calls since the last clear into
// strings. The record is shared by everything that talks to the fake layer, so set-up has to be
// followed by a clear before a step is judged. The last test leaves the pushes aside and checks
// the stored form.
const float kHalfTurn = 0.70710677f;
const char* kMissingBody = "ConstantForce requires a Rigidbody component, but non is present.";

class ConstantForceTest : public PhysicsMessageTest
{
protected:
    ConstantForce& AddConstantForce(Orvel::GameObject& go)
    {
        // Adds the component even where the game object has no Rigidbody, which the missing-body
        // test depends on.
        return *static_cast<ConstantForce*>(AddComponentUnchecked(go, ClassTraits_ConstantForce::kClassID, nullptr, nullptr));
    }

    /// A body with a box collider and a constant force on one game object.
    ConstantForce& NewPushedBody(Rigidbody** outBody = nullptr)
    {
        Orvel::GameObject& go = NewGameObject("Pushed");
        Rigidbody& body = AddBody(go);
        Add<BoxCollider>(go);
        body.AwakeFromLoad(kDefaultAwakeFromLoad);
        if (outBody != nullptr)
            *outBody = &body;
        ConstantForce& force = AddConstantForce(go);
        // Drops whatever the set-up recorded, so a test starts with an empty list.
        fake::ClearCalls();
        return force;
    }

    /// "addForce (x, y, z)" and "addTorque (x, y, z)" of the calls since the last clear, rounded.
    static std::vector<std::string> Pushes()
    {
        std::vector<std::string> pushes;
        for (const fake::Call& call : fake::Calls())
        {
            if (call.name != "addForce" && call.name != "addTorque")
                continue;
            // Rounds to three decimals, since the turned pose gives values a little off 2 or 0.
            // Adding 0.0f turns a negative zero into a plain one, which %g would otherwise print
            // as "-0".
            const auto round = [](float v) { return std::round(v * 1000.0f) / 1000.0f + 0.0f; };
            char text[96];
            snprintf(text, sizeof(text), "%s (%g, %g, %g) mode %d", call.name.c_str(), round(call.vector.x),
                     round(call.vector.y), round(call.vector.z), call.mode);
            pushes.push_back(text);
        }
        return pushes;
    }
};

// The pose's quaternion holds the sine and cosine of 45 degrees, half of the 90 degree turn. It
// takes the relative force (0, 0, 2) to (2, 0, 0) and the relative torque (0, 0, 4) to (4, 0, 0).
// Mode 0 is PxForceMode::eFORCE.
TEST_F(ConstantForceTest, FixedUpdatePushesInOrderWithForceMode)
{
    Rigidbody* body = nullptr;
    ConstantForce& force = NewPushedBody(&body);
    // Turned 90 degrees about Y: body Z is world X.
    body->GetActor()->setGlobalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(0, kHalfTurn, 0, kHalfTurn)));
    // The lengths 1 to 4 differ, so each expected push can be traced to its field and a swapped
    // order shows.
    force.m_Force = Vector3f(0, 1, 0);
    force.m_RelativeForce = Vector3f(0, 0, 2);
    force.m_Torque = Vector3f(3, 0, 0);
    force.m_RelativeTorque = Vector3f(0, 0, 4);
    force.FixedUpdate();
    const std::vector<std::string> expected = {
        "addForce (0, 1, 0) mode 0",
        "addForce (2, 0, 0) mode 0",   // the relative force along world X,
        "addTorque (0, 0, 0) mode 0",  // at the centre of mass: no torque
        "addTorque (3, 0, 0) mode 0",
        "addTorque (4, 0, 0) mode 0",
    };
    EXPECT_EQ(expected, Pushes());
}

TEST_F(ConstantForceTest, ZeroVectorsAndKinematicBodiesReachNothing)
{
    Rigidbody* body = nullptr;
    ConstantForce& force = NewPushedBody(&body);
    LogRecorder log;
    force.FixedUpdate();
    EXPECT_TRUE(Pushes().empty());

    // Both vectors would push a dynamic body. A kinematic one must be passed over without an
    // error, unlike a missing body.
    force.m_Force = Vector3f(5, 0, 0);
    force.m_RelativeTorque = Vector3f(0, 1, 0);
    body->SetIsKinematic(true);
    fake::ClearCalls();
    force.FixedUpdate();
    EXPECT_TRUE(Pushes().empty());
    EXPECT_TRUE(Errors(log).empty());
}

// The body is looked up on the component's own game object, without climbing to Parent, whereas a
// collider takes the nearest body up the chain. A step without one pushes nothing and logs an
// error with the component's instance ID.
TEST_F(ConstantForceTest, OnlyABodyOnItsOwnGameObjectCounts)
{
    Orvel::GameObject& parent = NewGameObject("Parent");
    Rigidbody& parentBody = AddBody(parent);
    parentBody.AwakeFromLoad(kDefaultAwakeFromLoad);
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepWorldPose);
    ConstantForce& force = AddConstantForce(child);
    force.m_Force = Vector3f(1, 0, 0);
    fake::ClearCalls();
    LogRecorder log;
    force.FixedUpdate();
    force.FixedUpdate();
    EXPECT_TRUE(Pushes().empty());
    ASSERT_EQ(2u, Errors(log).size());  // every step
    EXPECT_EQ(kMissingBody, Errors(log)[0]);
    EXPECT_EQ(force.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(ConstantForceTest, TheFixedBehaviourManagerRunsItWhileEnabledAndActive)
{
    ConstantForce& force = NewPushedBody();
    force.m_Force = Vector3f(0, 0, 1);
    EXPECT_TRUE(force.IsAddedToManager());
    GetFixedBehaviourManager().Update();
    // A world force alone makes one addForce call and no addTorque, hence exactly one push.
    EXPECT_EQ(1u, Pushes().size());

    force.SetEnabled(false);
    fake::ClearCalls();
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(Pushes().empty());
    // Enabled again first, so that the silence after the next update is due to the inactive game
    // object alone.
    force.SetEnabled(true);
    force.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(Pushes().empty());
}

TEST_F(ConstantForceTest, StoredFormAndReset)
{
    ConstantForce& force = NewPushedBody();
    force.m_Force = Vector3f(1, 2, 3);
    force.m_RelativeForce = Vector3f(4, 5, 6);
    force.m_Torque = Vector3f(7, 8, 9);
    force.m_RelativeTorque = Vector3f(10, 11, 12);
    TypeTree tree = GenerateTypeTree(force);
    EXPECT_EQ(1, tree.Root().GetNode().m_Version);
    std::vector<std::string> vectors;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        // Fields of other types are passed over; the four vectors must still come in exactly this
        // order.
        if (std::string(field.Type()) != "Vector3f")
            continue;
        vectors.push_back(field.Name());
        EXPECT_EQ(0x200000u, field.GetNode().m_MetaFlag & 0x200000u) << field.Name();
        std::string children;
        for (TypeTreeIterator c = field.Children(); !c.IsNull(); c = c.Next())
            children += std::string(c.Type()) + " " + c.Name() + ";";
        EXPECT_EQ("float x;float y;float z;", children);
    }
    const std::vector<std::string> expected = {"m_Force", "m_RelativeForce", "m_Torque", "m_RelativeTorque"};
    EXPECT_EQ(expected, vectors);

    // Runs the round trip in both byte orders. The values 1 to 12 are all different, so a mixed-up
    // field or component would show.
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        // Each pass reads into a new object, so matching values can only have come from the
        // stream.
        ConstantForce* copy = NewObject<ConstantForce>(ClassTraits_ConstantForce::kClassID);
        if (swapped)
        {
            dynamic_array<uint8_t> bytes = WriteStreamed<true>(force);
            ReadStreamed<true>(bytes, *copy);
        }
        else
        {
            dynamic_array<uint8_t> bytes = WriteStreamed(force);
            ReadStreamed(bytes, *copy);
        }
        EXPECT_EQ(Vector3f(1, 2, 3), copy->m_Force);
        EXPECT_EQ(Vector3f(4, 5, 6), copy->m_RelativeForce);
        EXPECT_EQ(Vector3f(7, 8, 9), copy->m_Torque);
        EXPECT_EQ(Vector3f(10, 11, 12), copy->m_RelativeTorque);
    }
    // Reset clears the vectors but must leave the component enabled.
    force.Reset();
    EXPECT_EQ(Vector3f(0, 0, 0), force.m_Force);
    EXPECT_EQ(Vector3f(0, 0, 0), force.m_RelativeTorque);
    EXPECT_TRUE(force.GetEnabled());
}
}
