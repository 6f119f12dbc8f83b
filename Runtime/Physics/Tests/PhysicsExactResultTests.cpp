// Exact results of stepped scenes on Bullet: the hinge angles a script reads,
// the poses the layer reports, and a car's wheel results and body path, bit
// for bit as this build computes them. Speed work on the pose read, the angle
// and the vehicle step may change how they are computed, never what comes out;
// a change here is a change of behaviour and needs its own reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Tests/BulletCarFixture.h"
#include "Runtime/Physics/Tests/JointTestSupport.h"
#include "Runtime/Physics/WheelCollider.h"

namespace
{
/// FNV-1a over the bit patterns of the values fed to it.
struct BitHash
{
    uint64_t value = 1469598103934665603ull;
    void Add(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        for (int i = 0; i < 4; ++i)
        {
            value ^= (bits >> (8 * i)) & 0xFFu;
            value *= 1099511628211ull;
        }
    }
    void Add(const physx::PxVec3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const physx::PxTransform& t)
    {
        Add(t.p);
        Add(t.q.x);
        Add(t.q.y);
        Add(t.q.z);
        Add(t.q.w);
    }
};

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

class PhysicsExactResultTest : public JointMessageBulletTest
{
};

TEST_F(PhysicsExactResultTest, HingeAnglesAndPosesAlongASwingAreTheSameBits)
{
    // A door hinged to the world about y, spun by hand, and a flap on a motor
    // hinged to a second, free body: both connections of the angle, read
    // through their steps.
    Orvel::GameObject& door = BodyObject("Door", Vector3f(0, 3, 0));
    AddBox(door);
    OwnBody(door)->SetAngularVelocity(Vector3f(0.0f, 1.0f, 0.0f));
    Orvel::HingeJoint& doorHinge = AddJoint<Orvel::HingeJoint>(door);
    doorHinge.SetAxis(Vector3f(0, 1, 0));
    doorHinge.SetAnchor(Vector3f(-0.5f, 0, 0));

    Orvel::GameObject& base = BodyObject("Base", Vector3f(4, 3, 0));
    AddBox(base);
    Orvel::GameObject& flap = BodyObject("Flap", Vector3f(5, 3, 0.5f));
    AddBox(flap);
    Orvel::HingeJoint& flapHinge = AddJoint<Orvel::HingeJoint>(flap);
    flapHinge.SetConnectedBody(OwnBody(base));
    flapHinge.SetAxis(Vector3f(0.3f, 0.8f, 0.1f));
    JointMotor motor;
    motor.targetVelocity = 200.0f;
    motor.force = 50.0f;
    flapHinge.SetMotor(motor);
    flapHinge.SetUseMotor(true);

    // A lid created turned, hinged to the world: its reference rotation is
    // not the identity.
    Orvel::GameObject& lid = BodyObject("Lid", Vector3f(-4, 3, 0));
    lid.GetComponentTransform().SetRotation(AxisAngleQuaternion(Vector3f(0.6f, 0.0f, 0.8f), 35.0f));
    AddBox(lid);
    OwnBody(lid)->SetAngularVelocity(Vector3f(0.5f, -1.5f, 0.25f));
    Orvel::HingeJoint& lidHinge = AddJoint<Orvel::HingeJoint>(lid);
    lidHinge.SetAxis(Vector3f(1, 0, 0));

    BitHash poses;
    std::vector<uint32_t> doorAngles, flapAngles, lidAngles;
    for (int step = 0; step < 60; ++step)
    {
        manager->FixedUpdate();
        doorAngles.push_back(Bits(doorHinge.GetAngle()));
        flapAngles.push_back(Bits(flapHinge.GetAngle()));
        lidAngles.push_back(Bits(lidHinge.GetAngle()));
        // A second read between steps answers the same.
        ASSERT_EQ(doorAngles.back(), Bits(doorHinge.GetAngle())) << step;
        for (Orvel::GameObject* go : {&door, &base, &flap, &lid})
            poses.Add(OwnBody(*go)->GetActor()->getGlobalPose());
    }
    const uint32_t door10 = doorAngles[9], door60 = doorAngles[59], flap10 = flapAngles[9], flap60 = flapAngles[59];
    EXPECT_EQ(0x4092405fu, door10) << std::hex << door10;
    EXPECT_EQ(0x41d924b9u, door60) << std::hex << door60;
    EXPECT_EQ(0x4220001fu, flap10) << std::hex << flap10;
    EXPECT_EQ(0xc2efff6au, flap60) << std::hex << flap60;
    EXPECT_EQ(0xc023b100u, lidAngles[9]) << std::hex << lidAngles[9];
    EXPECT_EQ(0xc16f5b40u, lidAngles[59]) << std::hex << lidAngles[59];
    BitHash angles, turned;
    for (size_t i = 0; i < doorAngles.size(); ++i)
    {
        float d, f;
        std::memcpy(&d, &doorAngles[i], sizeof(d));
        std::memcpy(&f, &flapAngles[i], sizeof(f));
        angles.Add(d);
        angles.Add(f);
        std::memcpy(&f, &lidAngles[i], sizeof(f));
        turned.Add(f);
    }
    EXPECT_EQ(0x4ff343fc3f37a03bull, turned.value) << std::hex << turned.value;
    EXPECT_EQ(0x728987a35e77b218ull, angles.value) << std::hex << angles.value;
    EXPECT_EQ(0xe314f6d75a57cf6cull, poses.value) << std::hex << poses.value;
}

TEST(PhysicsExactArcTangentTest, AtanOfTheQuotientIsAtan2ForPositiveArguments)
{
    // The hinge angle's half angle is atan2(|m.xyz|, m.w) with |m.xyz| > 0 and
    // |m.w| >= 1e-8; for m.w > 0 it is read as atan(|m.xyz| / m.w). The C
    // library's atan2f is atanf of that quotient there, bit for bit: pairs
    // from 1e-8 to 2 on a log scale, and rotations' halves on a circle.
    uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) / 16777216.0f;
    };
    int checked = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const float y = std::pow(10.0f, -8.0f + 8.3f * next());
        const float x = std::pow(10.0f, -8.0f + 8.3f * next());
        ASSERT_EQ(Bits(std::atan2(y, x)), Bits(std::atan(y / x))) << y << " " << x;
        ++checked;
    }
    for (int i = 1; i < 100000; ++i)
    {
        const float h = 1.5707963f * (float)i / 100000.0f;
        const float y = std::sin(h), x = std::cos(h);
        ASSERT_EQ(Bits(std::atan2(y, x)), Bits(std::atan(y / x))) << y << " " << x;
        ASSERT_EQ(Bits(std::atan2(y, 1.0f)), Bits(std::atan(y / 1.0f))) << y;
        ++checked;
    }
    EXPECT_EQ(299999, checked);
}

using PhysicsExactVehicleTest = BulletCarTest;

TEST_F(PhysicsExactVehicleTest, ACarsWheelResultsAndPathAreTheSameBits)
{
    // A four-wheel car dropped on a plane, then driven, steered and braked: the
    // settling, the substeps of both speeds, the tire forces and the brake.
    const Car car = NewCarOnGround(100.0f);
    Rigidbody& body = *car.body;
    const std::vector<WheelCollider*>& wheels = car.wheels;

    BitHash results, path;
    for (int step = 0; step < 300; ++step)
    {
        if (step == 60)
            for (int i = 2; i < 4; ++i)
                wheels[i]->SetMotorTorque(800.0f);
        if (step == 120)
            for (int i = 0; i < 2; ++i)
                wheels[i]->SetSteerAngle(20.0f);
        if (step == 200)
            for (WheelCollider* wheel : wheels)
            {
                wheel->SetMotorTorque(0.0f);
                wheel->SetBrakeTorque(1500.0f);
            }
        manager->FixedUpdate();
        path.Add(body.GetActor()->getGlobalPose());
        path.Add(body.GetActor()->getLinearVelocity());
        path.Add(body.GetActor()->getAngularVelocity());
        const physx::PxWheelQueryResult* q = body.m_VehicleWheelQueryResults;
        ASSERT_NE(nullptr, q);
        for (WheelCollider* wheel : wheels)
        {
            const physx::PxWheelQueryResult& r = q[wheel->GetWheelIndex()];
            results.Add(r.localPose);
            results.Add(r.suspJounce);
            results.Add(r.suspSpringForce);
            results.Add(r.longitudinalSlip);
            results.Add(r.lateralSlip);
            results.Add(r.tireContactPoint);
            results.Add(r.tireLongitudinalDir);
            results.Add(r.tireLateralDir);
            results.Add(r.isInAir ? 1.0f : 0.0f);
            Vector3f position;
            Quaternionf rotation;
            wheel->GetWorldPose(position, rotation);
            results.Add(physx::PxVec3(position.x, position.y, position.z));
            results.Add(physx::PxVec3(rotation.x, rotation.y, rotation.z));
            results.Add(rotation.w);
            results.Add(wheel->GetRpm());
        }
    }
    // It drove off, turned and stopped.
    EXPECT_GT(body.GetPosition().z, 2.0f);
    EXPECT_GT(std::fabs(body.GetPosition().x), 0.1f);
    EXPECT_LT(Magnitude(body.GetVelocity()), 0.5f);
    EXPECT_EQ(0x2c1f5e33315710bbull, results.value) << std::hex << results.value;
    EXPECT_EQ(0x439e6cd7fd8121eaull, path.value) << std::hex << path.value;
}
} // namespace
