// The wheel-collider calls as scripts make them, on the fake back end: the
// stored settings read back as stored, the slot calls of a wheel in no
// vehicle, the ground hit written only on the ground, the world pose left
// alone without a body, and every call on a destroyed wheel raising.

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/JointRecords.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Physics/WheelTireForce.h"

using namespace physx;

namespace
{
/// The script's WheelHit: the native record with a managed collider last.
struct WheelCallHit
{
    // The binding writes a hit through a pointer to this memory, so the field order and types are
    // part of the contract: moving one field here would make the checks read another field's
    // bytes.
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    // Holds the managed wrapper and not the native collider pointer, which is why the tests
    // compare it with what Wrap returns for a box.
    MonoObject* collider;
};

// Fixture for the wheel calls. Each test builds either a loose wheel or one under a body, wraps
// it, and calls the script-side members by name through Engine, then checks both the returned
// value and the native state behind it.
class WheelColliderCallTest : public PhysicsCallFakeTest
{
protected:
    // The static cast is right only because the class ID asked for is WheelCollider's own; change
    // both together.
    WheelCollider& AddWheel(Orvel::GameObject& go)
    {
        return *static_cast<WheelCollider*>(AddComponentUnchecked(go, ClassTraits_WheelCollider::kClassID, nullptr, nullptr));
    }

    /// A body with one wheel on a child below its front.
    WheelCollider& WheelOnBody(Rigidbody** body = nullptr)
    {
        // The body goes on the parent, and the child is parented and placed, before the wheel is
        // added. The wheel therefore starts under a body and at its final local place.
        Orvel::GameObject& car = NewGameObject("Car");
        Rigidbody& carBody = AddBody(car);
        if (body != nullptr)
            *body = &carBody;
        Orvel::GameObject& child = NewGameObject("Wheel");
        child.GetComponentTransform().SetParent(&car.GetComponentTransform(), Transform::kKeepLocalPose);
        // The wheel sits 0.3 below and 1 ahead of the body's origin; the world pose test relies on
        // that 1 for its expected z.
        child.GetComponentTransform().SetLocalPosition(Vector3f(0.0f, -0.3f, 1.0f));
        return AddWheel(child);
    }

    static float WheelCallFloat(MonoObject* self, const char* getter) { return Unbox<float>(Engine("WheelCollider", getter, {}, self)); }

    static std::string WheelCallExceptionMessage(MonoObject* exception)
    {
        MonoClass* klass = mono_object_get_class(exception);
        MonoProperty* message = mono_class_get_property_from_name(klass, "Message");
        MonoObject* text = message != nullptr ? mono_property_get_value(message, exception, nullptr, nullptr) : nullptr;
        if (text == nullptr)
            return "<none>";
        // Mono allocates this buffer and the caller owns it: the text is copied into the string
        // first, then released with mono_free.
        char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
        std::string result(utf8);
        mono_free(utf8);
        return result;
    }
};

// The getters of the stored settings return the fields as stored; the
// setters keep the component's limits; a wheel in no vehicle answers 0.
TEST_F(WheelColliderCallTest, StoredSettingsReadBackAsStoredAndSlotCallsOfAWheelOutsideAVehicleAnswerZero)
{
    WheelCollider& wheel = AddWheel(NewGameObject("Loose"));
    MonoObject* self = Wrap(&wheel);
    // Index -1 marks a wheel that has no vehicle slot, the precondition for all the zero answers
    // below.
    ASSERT_EQ(-1, wheel.GetWheelIndex());

    struct FloatCase
    {
        // The name without its prefix; the loop puts set_ and get_ in front of it to reach both
        // accessors.
        const char* property;
        float value;
        float expected;
    };
    // Only mass and damping have a lower limit here: a mass of 0 reads back as 0.00001 and a
    // damping rate of 0 as 0.001. A radius of 0 and a suspension distance of -2 pass through
    // unchanged.
    const FloatCase cases[] = {
        {"mass", 0.0f, 0.00001f},      {"mass", 35.0f, 35.0f},
        {"wheelDampingRate", 0.0f, 0.001f}, {"radius", 0.0f, 0.0f},
        {"suspensionDistance", -2.0f, -2.0f}, {"forceAppPointDistance", 0.25f, 0.25f},
    };
    for (const FloatCase& c : cases)
    {
        // Arguments travel as untyped pointers to the values, so the const case value is copied
        // into a local that can be pointed to.
        float value = c.value;
        Engine("WheelCollider", (std::string("set_") + c.property).c_str(), {&value}, self);
        EXPECT_EQ(c.expected, WheelCallFloat(self, (std::string("get_") + c.property).c_str())) << c.property << " " << c.value;
    }
    // NaN never compares equal to itself, so it cannot be a row of the table and needs isnan. The
    // setter neither rejects nor replaces it.
    float nan = std::numeric_limits<float>::quiet_NaN();
    Engine("WheelCollider", "set_radius", {&nan}, self);
    EXPECT_TRUE(std::isnan(WheelCallFloat(self, "get_radius")));

    // Structures cross as their fields; targetPosition is not clamped here.
    JointSpring spring;
    spring.spring = 100.0f;
    spring.damper = 20.0f;
    spring.targetPosition = 1.5f;
    Engine("WheelCollider", "INTERNAL_set_suspensionSpring", {&spring}, self);
    JointSpring springOut;
    Engine("WheelCollider", "INTERNAL_get_suspensionSpring", {&springOut}, self);
    EXPECT_EQ(100.0f, springOut.spring);
    EXPECT_EQ(20.0f, springOut.damper);
    EXPECT_EQ(1.5f, springOut.targetPosition);
    // Five different values make a swapped field show up: the fourth must return as the asymptote
    // value and the fifth as the stiffness.
    WheelFrictionCurve curve{1, 2, 3, 4, 5};
    Engine("WheelCollider", "INTERNAL_set_sidewaysFriction", {&curve}, self);
    // Both curves are read after only the sideways one was set. The forward curve still has its
    // initial extremum slip of 0.4, so the two settings do not share storage.
    WheelFrictionCurve sideways{}, forward{};
    Engine("WheelCollider", "INTERNAL_get_sidewaysFriction", {&sideways}, self);
    Engine("WheelCollider", "INTERNAL_get_forwardFriction", {&forward}, self);
    EXPECT_EQ(4.0f, sideways.m_AsymptoteValue);
    EXPECT_EQ(5.0f, sideways.m_Stiffness);
    EXPECT_EQ(0.4f, forward.m_ExtremumSlip);
    Vector3f centre(1, 2, 3), centreOut;
    Engine("WheelCollider", "INTERNAL_set_center", {&centre}, self);
    Engine("WheelCollider", "INTERNAL_get_center", {&centreOut}, self);
    EXPECT_EQ(Vector3f(1, 2, 3), centreOut);

    // The same 400 is sent as torque and as steer angle. With no slot to hold them, both getters
    // still return 0 afterwards.
    float torque = 400.0f;
    Engine("WheelCollider", "set_motorTorque", {&torque}, self);
    Engine("WheelCollider", "set_steerAngle", {&torque}, self);
    for (const char* getter : {"get_motorTorque", "get_brakeTorque", "get_steerAngle", "get_sprungMass", "get_rpm"})
        EXPECT_EQ(0.0f, WheelCallFloat(self, getter)) << getter;
    EXPECT_FALSE(Unbox<bool>(Engine("WheelCollider", "get_isGrounded", {}, self)));
    // The recorder is made just before the call so that it covers it. A loose wheel takes the zero
    // counts without a log line, whereas the live wheel in the next test logs an error for its bad
    // configuration.
    LogRecorder log;
    float speed = 0.0f;
    int below = 0, above = 0;
    Engine("WheelCollider", "ConfigureVehicleSubsteps", {&speed, &below, &above}, self);
    EXPECT_TRUE(log.entries().empty());
}

// A live wheel: the drive inputs reach its slot, the bad substeps are
// reported without an exception.
TEST_F(WheelColliderCallTest, ALiveWheelsCallsReachItsVehicleSlot)
{
    Rigidbody* body = nullptr;
    WheelCollider& wheel = WheelOnBody(&body);
    MonoObject* self = Wrap(&wheel);
    // The checks below dereference the vehicle, so the test has to stop here if the wheel did not
    // create one.
    ASSERT_NE(nullptr, body->m_Vehicle);
    float torque = 400.0f, brake = 150.0f, steer = 400.0f;
    Engine("WheelCollider", "set_motorTorque", {&torque}, self);
    Engine("WheelCollider", "set_brakeTorque", {&brake}, self);
    Engine("WheelCollider", "set_steerAngle", {&steer}, self);
    // The body has a single wheel, so its slot is 0. Reading the vehicle directly proves the value
    // arrived there and was not just kept by the component.
    EXPECT_EQ(400.0f, body->m_Vehicle->getDriveTorque(0));
    EXPECT_EQ(400.0f, WheelCallFloat(self, "get_motorTorque"));
    EXPECT_EQ(150.0f, WheelCallFloat(self, "get_brakeTorque"));
    // A steer angle of 400 is limited to 360 and not wrapped, which would have given 40.
    EXPECT_NEAR(360.0f, WheelCallFloat(self, "get_steerAngle"), 0.001f);
    EXPECT_EQ(body->m_Vehicle->mWheelsSimData.getSuspensionData(0).mSprungMass, WheelCallFloat(self, "get_sprungMass"));
    // The slot holds radians per second: 6.2831855 is one full turn a second, hence 60 turns a
    // minute.
    body->m_Vehicle->mWheelsDynData.setWheelRotationSpeed(0, 6.2831855f);
    EXPECT_FLOAT_EQ(60.0f, WheelCallFloat(self, "get_rpm"));

    LogRecorder log;
    float speed = 0.0f;
    int below = 5, above = 1;
    // Passing an exception slot lets the test see that it stays null, since this failure is
    // reported only in the log.
    MonoObject* exception = nullptr;
    Engine("WheelCollider", "ConfigureVehicleSubsteps", {&speed, &below, &above}, &exception, self);
    EXPECT_EQ(nullptr, exception);
    // This must be an assertion that stops the test, because the next line indexes the first
    // error.
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_EQ("Invalid configuration of vehicle substeps.", Errors(log)[0]);
    // The same variables are reused with an accepted configuration, and the vehicle then holds
    // exactly these three values.
    speed = 10.0f;
    below = 3;
    above = 2;
    Engine("WheelCollider", "ConfigureVehicleSubsteps", {&speed, &below, &above}, self);
    EXPECT_EQ(10.0f, body->m_Vehicle->mWheelsSimData.getSubStepThresholdSpeed());
    EXPECT_EQ(3u, body->m_Vehicle->mWheelsSimData.getLowForwardSpeedSubStepCount());
    EXPECT_EQ(2u, body->m_Vehicle->mWheelsSimData.getHighForwardSpeedSubStepCount());
}

// In the air the script's hit keeps every field, its collider included; on
// the ground it gets the contact and the ground collider's managed object.
TEST_F(WheelColliderCallTest, GroundHitIsWrittenOnlyOnTheGround)
{
    Rigidbody* body = nullptr;
    WheelCollider& wheel = WheelOnBody(&body);
    MonoObject* self = Wrap(&wheel);
    BoxCollider& ground = PlacedBox("Ground", Vector3f(0, -2, 0), Vector3f(10, 1, 10));
    // This box only supplies the collider the hit starts with. It differs from the ground, so a
    // stale collider cannot pass for a fresh one later.
    BoxCollider& other = PlacedBox("Other", Vector3f(20, 0, 0));

    WheelCallHit hit;
    // Every field gets its own value, so that a write to any one of them while the wheel is in the
    // air is noticed.
    hit.point = Vector3f(7, 7, 7);
    hit.normal = Vector3f(6, 6, 6);
    hit.forwardDir = Vector3f(5, 5, 5);
    hit.sidewaysDir = Vector3f(4, 4, 4);
    hit.force = 3.0f;
    hit.forwardSlip = 2.0f;
    hit.sidewaysSlip = 1.0f;
    hit.collider = Wrap(&other);
    const WheelCallHit before = hit;
    EXPECT_FALSE(Unbox<bool>(Engine("WheelCollider", "GetGroundHit", {&hit}, self)));
    EXPECT_EQ(before.point, hit.point);
    EXPECT_EQ(before.normal, hit.normal);
    EXPECT_EQ(before.forwardDir, hit.forwardDir);
    EXPECT_EQ(before.sidewaysDir, hit.sidewaysDir);
    EXPECT_EQ(3.0f, hit.force);
    EXPECT_EQ(2.0f, hit.forwardSlip);
    EXPECT_EQ(1.0f, hit.sidewaysSlip);
    EXPECT_EQ(Wrap(&other), hit.collider);

    // No simulation step runs here. The test fills in the body's query result for slot 0 by hand,
    // through a reference, and the next calls read it from there.
    PxWheelQueryResult& result = body->m_VehicleWheelQueryResults[0];
    result.isInAir = false;
    result.tireContactShape = ground.m_Shape;
    result.tireContactActor = ground.m_Shape->getActor();
    result.tireContactPoint = PxVec3(1, -1.5f, 2);
    result.tireContactNormal = PxVec3(0, 1, 0);
    // The longitudinal direction must come out as forwardDir and the lateral one as sidewaysDir;
    // different axes reveal a swap.
    result.tireLongitudinalDir = PxVec3(0, 0, 1);
    result.tireLateralDir = PxVec3(1, 0, 0);
    result.suspSpringForce = 3600.0f;
    result.longitudinalSlip = 0.1f;
    // The negative slip checks that the sign survives the trip to the script.
    result.lateralSlip = -0.2f;
    EXPECT_TRUE(Unbox<bool>(Engine("WheelCollider", "get_isGrounded", {}, self)));
    EXPECT_TRUE(Unbox<bool>(Engine("WheelCollider", "GetGroundHit", {&hit}, self)));
    EXPECT_EQ(Vector3f(1, -1.5f, 2), hit.point);
    EXPECT_EQ(Vector3f(0, 1, 0), hit.normal);
    EXPECT_EQ(Vector3f(0, 0, 1), hit.forwardDir);
    EXPECT_EQ(Vector3f(1, 0, 0), hit.sidewaysDir);
    EXPECT_EQ(3600.0f, hit.force);
    EXPECT_EQ(0.1f, hit.forwardSlip);
    EXPECT_EQ(-0.2f, hit.sidewaysSlip);
    EXPECT_EQ(Wrap(&ground), hit.collider);

    // The managed record has the native layout: the collider after the seven
    // floats' worth of vectors and scalars.
    MonoClass* managed = TestClass("OrvelEngine", "WheelHit");
    ASSERT_NE(nullptr, managed);
    // The value size counts the fields with their padding but no object header, so it can be
    // compared directly with sizeof.
    EXPECT_EQ((int32_t)sizeof(WheelCallHit), mono_class_value_size(managed, nullptr));
}

// Without a body the wheel is in no vehicle: both out parameters stay as the
// script passed them. With one, the pose lies below the body's wheel place.
TEST_F(WheelColliderCallTest, WorldPoseIsLeftAloneWithoutABody)
{
    WheelCollider& loose = AddWheel(NewGameObject("Loose"));
    Vector3f position(9, 8, 7);
    // A rotation that is far from identity, so that a reset to identity would be seen.
    Quaternionf rotation(0.5f, 0.5f, 0.5f, 0.5f);
    Engine("WheelCollider", "GetWorldPose", {&position, &rotation}, Wrap(&loose));
    EXPECT_EQ(Vector3f(9, 8, 7), position);
    EXPECT_EQ(0.5f, rotation.x);
    EXPECT_EQ(0.5f, rotation.w);

    Rigidbody* body = nullptr;
    WheelCollider& wheel = WheelOnBody(&body);
    // The body is moved after the wheel was attached, so the pose has to follow the body's current
    // place.
    body->GetGameObject().GetComponentTransform().SetPosition(Vector3f(0, 5, 0));
    // The variables still hold the values from the loose wheel; a call that wrote nothing would
    // fail on x and z.
    Engine("WheelCollider", "GetWorldPose", {&position, &rotation}, Wrap(&wheel));
    EXPECT_NEAR(0.0f, position.x, 0.001f);
    EXPECT_NEAR(1.0f, position.z, 0.001f);
    // The height is only bounded from above, while x and z are checked closely.
    EXPECT_LT(position.y, 5.0f);
    EXPECT_NEAR(1.0f, rotation.w, 0.001f);
}

// Every call on a destroyed wheel raises the null-reference exception with
// an empty message and changes nothing.
TEST_F(WheelColliderCallTest, EveryCallOnADestroyedWheelRaises)
{
    Rigidbody* body = nullptr;
    WheelCollider& wheel = WheelOnBody(&body);
    // The managed object is wrapped while the wheel still exists, and it outlives the native one;
    // that is what a script holding an old reference has.
    MonoObject* self = Wrap(&wheel);
    DestroyObjectHighLevel(&wheel, true);

    Vector3f vector(1, 2, 3);
    Quaternionf rotation(0, 0, 0, 1);
    JointSpring spring;
    WheelFrictionCurve curve{1, 2, 3, 4, 5};
    WheelCallHit hit{};
    float value = 1.0f;
    int count = 1;
    struct CallCase
    {
        const char* method;
        std::vector<void*> arguments;
    };
    // The rows share the variables above, so getters and setters point at the same storage and one
    // check after the loop covers several calls.
    const CallCase calls[] = {
        {"INTERNAL_get_center", {&vector}},
        {"INTERNAL_set_center", {&vector}},
        {"get_radius", {}},
        {"set_radius", {&value}},
        {"get_suspensionDistance", {}},
        {"set_suspensionDistance", {&value}},
        {"INTERNAL_get_suspensionSpring", {&spring}},
        {"INTERNAL_set_suspensionSpring", {&spring}},
        {"get_forceAppPointDistance", {}},
        {"set_forceAppPointDistance", {&value}},
        {"get_mass", {}},
        {"set_mass", {&value}},
        {"get_wheelDampingRate", {}},
        {"set_wheelDampingRate", {&value}},
        {"INTERNAL_get_forwardFriction", {&curve}},
        {"INTERNAL_set_forwardFriction", {&curve}},
        {"INTERNAL_get_sidewaysFriction", {&curve}},
        {"INTERNAL_set_sidewaysFriction", {&curve}},
        {"get_motorTorque", {}},
        {"set_motorTorque", {&value}},
        {"get_brakeTorque", {}},
        {"set_brakeTorque", {&value}},
        {"get_steerAngle", {}},
        {"set_steerAngle", {&value}},
        {"get_isGrounded", {}},
        {"ConfigureVehicleSubsteps", {&value, &count, &count}},
        {"get_sprungMass", {}},
        {"GetGroundHit", {&hit}},
        {"GetWorldPose", {&vector, &rotation}},
        {"get_rpm", {}},
    };
    // Ties the table to the number of bound calls: a new binding needs a row here and a new count.
    EXPECT_EQ(30u, sizeof(calls) / sizeof(calls[0]));
    LogRecorder log;
    for (const CallCase& call : calls)
    {
        // Cleared on each turn, so an exception from an earlier call cannot stand in for a missing
        // one.
        MonoObject* exception = nullptr;
        Engine("WheelCollider", call.method, call.arguments, &exception, self);
        // Stops the test on a mismatch, because the next line reads the message from the exception
        // object.
        ASSERT_EQ("NullReferenceException", ExceptionClass(exception)) << call.method;
        EXPECT_EQ("", WheelCallExceptionMessage(exception)) << call.method;
    }
    // These would have changed if a getter had written its result before raising; the log check
    // shows that the exception is the only report.
    EXPECT_EQ(Vector3f(1, 2, 3), vector);
    EXPECT_EQ(1.0f, curve.m_ExtremumSlip);
    EXPECT_EQ(nullptr, hit.collider);
    EXPECT_TRUE(log.entries().empty());
}
} // namespace
