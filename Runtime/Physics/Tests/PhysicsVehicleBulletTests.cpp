// The vehicle lists on Bullet: the wheel rays of the fixed step skip their own
// vehicle's shapes, stand on another vehicle, and a released collider puts the
// wheel on it in the air.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsVehicles.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Physics/WheelTireForce.h"

using namespace physx;

namespace
{
class PhysicsVehicleBulletTest : public PhysicsBulletTest
{
protected:
    struct OneWheelCar
    {
        Rigidbody* body = nullptr;
        TestBoxCollider* box = nullptr;
        PxVehicleNoDrive* vehicle = nullptr;
        PxWheelQueryResult results[1];
        WheelFrictionCurve curves[2];
    };

    void TearDown() override
    {
        for (size_t i = m_Cars.size(); i-- > 0;)
        {
            OneWheelCar& car = *m_Cars[i];
            if (car.body->m_VehicleIndex >= 0)
                RemoveVehicle(car.vehicle, (unsigned)car.body->m_VehicleIndex);
            car.vehicle->free();
            car.body->m_Vehicle = nullptr;
            car.body->m_VehicleIndex = -1;
        }
        PhysicsBulletTest::TearDown();
    }

    /// A unit box body at the position with one wheel under its centre: the
    /// ray starts inside the box and reaches 0.75 below its centre.
    OneWheelCar& MakeCar(const char* name, const Vector3f& position)
    {
        m_Cars.emplace_back(new OneWheelCar);
        OneWheelCar& car = *m_Cars.back();
        Orvel::GameObject& go = NewGameObject(name);
        go.GetComponentTransform().SetPosition(position);
        car.body = &AddBody(go);
        car.box = &AddBox(go);
        uint32_t low, high;
        car.box->SelfPointerToWords(low, high);
        PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(1);
        PxVehicleSuspensionData suspension;
        suspension.mSpringStrength = 35000.0f;
        suspension.mSpringDamperRate = 4500.0f;
        suspension.mMaxCompression = 0.15f;
        suspension.mMaxDroop = 0.15f;
        suspension.mSprungMass = 1.0f;
        wheels->setSuspensionData(0, suspension);
        PxVehicleWheelData wheel;
        wheel.mRadius = 0.4f;
        wheel.mMass = 20.0f;
        wheel.mMOI = 1.6f;
        wheel.mDampingRate = 0.25f;
        wheels->setWheelData(0, wheel);
        wheels->setSuspTravelDirection(0, PxVec3(0, -1, 0));
        wheels->setWheelCentreOffset(0, PxVec3(0, -0.2f, 0));
        wheels->setSceneQueryFilterData(0, PxFilterData(0, low, 0, high));
        car.vehicle = PxVehicleNoDrive::allocate(1);
        car.vehicle->setup(GetDynamicsSDK(), car.body->GetActor(), *wheels);
        wheels->free();
        car.curves[0].SetToDefault(0);
        car.curves[1].SetToDefault(1);
        car.vehicle->mWheelsDynData.setTireForceShaderData(0, car.curves);
        car.vehicle->mWheelsDynData.setTireForceShaderFunction(&VehicleComputeTireForce);
        car.body->m_Vehicle = car.vehicle;
        car.body->m_VehicleIndex = (int32_t)AddVehicle(car.vehicle, 1, car.results);
        return car;
    }

    std::vector<std::unique_ptr<OneWheelCar>> m_Cars;
};

TEST_F(PhysicsVehicleBulletTest, WheelRaysSkipTheirOwnVehicleAndStandOnAnother)
{
    OneWheelCar& lower = MakeCar("Lower", Vector3f(0.0f, 2.0f, 0.0f));
    OneWheelCar& upper = MakeCar("Upper", Vector3f(0.0f, 3.0f, 0.0f));
    manager->FixedUpdate();

    // The upper car's ray starts inside its own box and ends on the lower car's roof.
    EXPECT_FALSE(upper.results[0].isInAir);
    EXPECT_EQ(lower.box->m_Shape, upper.results[0].tireContactShape);
    EXPECT_EQ(lower.body->GetActor(), upper.results[0].tireContactActor);
    EXPECT_NEAR(2.5f, upper.results[0].tireContactPoint.y, 1e-3f);
    // The lower car's ray also starts inside its own box, and finds nothing below it.
    EXPECT_TRUE(lower.results[0].isInAir);
    EXPECT_EQ(nullptr, lower.results[0].tireContactShape);

    // Releasing the roof puts the wheel on it in the air until the next raycast.
    lower.box->Cleanup();
    EXPECT_TRUE(upper.results[0].isInAir);
    EXPECT_EQ(nullptr, upper.results[0].tireContactShape);
    EXPECT_EQ(nullptr, upper.results[0].tireContactActor);
    manager->FixedUpdate();
    EXPECT_TRUE(upper.results[0].isInAir);
}

TEST_F(PhysicsVehicleBulletTest, WheelRaysFollowTheLayerMatrix)
{
    OneWheelCar& lower = MakeCar("Lower", Vector3f(0.0f, 2.0f, 0.0f));
    OneWheelCar& upper = MakeCar("Upper", Vector3f(0.0f, 3.0f, 0.0f));
    // The upper wheel's ray is on layer 0; the lower box moves to layer 9, which layer 0 ignores.
    lower.box->GetGameObject().SetLayer(9);
    lower.box->SetupLayer();
    manager->IgnoreCollision(0, 9, true);
    manager->FixedUpdate();
    EXPECT_TRUE(upper.results[0].isInAir);
    manager->IgnoreCollision(0, 9, false);
    manager->FixedUpdate();
    EXPECT_FALSE(upper.results[0].isInAir);
    EXPECT_EQ(lower.box->m_Shape, upper.results[0].tireContactShape);
}
} // namespace
