// The wheel collider on the fake back end: which body's vehicle it joins,
// the vehicle's slots and rebuilds, the setters and drive inputs with their
// limits, the queries, sprung masses and substeps, and the transform masks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsVehicles.h"
#include "Runtime/Physics/Tests/BulletCarFixture.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Physics/WheelCollider.h"

using namespace physx;

namespace
{
// Builds bodies and wheels for the tests on top of PhysicsTest. The order of the helpers matters:
// a body is added before its wheels, because a wheel looks for a body above it as it is added.
class WheelColliderTest : public PhysicsTest
{
protected:
    // The cast relies on the class ID passed along with it. Under an object with a body, the wheel
    // has already tried to join that body's vehicle when this returns, which is why the tests read
    // its index straight away.
    WheelCollider& AddWheel(Orvel::GameObject& go)
    {
        return *static_cast<WheelCollider*>(AddComponentUnchecked(go, ClassTraits_WheelCollider::kClassID, nullptr, nullptr));
    }

    Orvel::GameObject& Child(Orvel::GameObject& parent, const char* name, const Vector3f& localPosition)
    {
        // The position is written after the parent is set, so it counts in the parent's space
        // wherever the parent stands.
        Orvel::GameObject& child = NewGameObject(name);
        child.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepLocalPose);
        child.GetComponentTransform().SetLocalPosition(localPosition);
        return child;
    }

    /// A body with its box and a wheel on a child at the position.
    struct Car
    {
        Orvel::GameObject* go;
        Rigidbody* body;
        // In the order they were added, which on a newly built vehicle is also the order of the
        // slots.
        std::vector<WheelCollider*> wheels;
    };
    // Wheels go in pairs at x -1 and +1, with z falling by 2 for each pair: four wheels stand at z
    // 1, 1, -1 and -1, evenly around the origin, which the equal sprung masses depend on. With 0
    // wheels the body has no vehicle yet and a test can place its own.
    Car MakeCar(int wheels)
    {
        Car car;
        car.go = &NewGameObject("Car");
        car.body = &AddBody(*car.go);
        AddBox(*car.go);
        for (int i = 0; i < wheels; ++i)
            car.wheels.push_back(&AddWheel(Child(*car.go, "Wheel", Vector3f((float)(i % 2) * 2.0f - 1.0f, -0.3f,
                                                                               (float)(i / 2) * -2.0f + 1.0f))));
        return car;
    }

    // Picks the entries with the warning bit set, in the order they were logged. The mode is a bit
    // mask, so it is tested with & and not compared.
    static std::vector<std::string> Warnings(const LogRecorder& log)
    {
        std::vector<std::string> warnings;
        for (const LogRecorder::Entry& entry : log.entries())
            if (entry.mode & kLogModeWarning)
                warnings.push_back(entry.text);
        return warnings;
    }
};

TEST_F(WheelColliderTest, AWheelOnAChildJoinsTheParentsVehicleAndMovesUpWhenThatBodyGoes)
{
    Orvel::GameObject& top = NewGameObject("Top");
    Rigidbody& topBody = AddBody(top);
    Orvel::GameObject& middle = Child(top, "Middle", Vector3f(0, 0, 0));
    Rigidbody& middleBody = AddBody(middle);
    // Two bodies stand above this wheel; the nearer one takes it.
    WheelCollider& wheel = AddWheel(Child(middle, "Wheel", Vector3f(0, -0.5f, 1)));

    EXPECT_EQ(&middleBody, wheel.GetRigidbody());
    EXPECT_EQ(0, wheel.GetWheelIndex());
    ASSERT_NE(nullptr, middleBody.m_Vehicle);
    EXPECT_EQ(0, middleBody.m_VehicleIndex);
    // The slot points back to its wheel through the user data.
    EXPECT_EQ(&wheel, middleBody.m_Vehicle->mWheelsDynData.getUserData(0));
    EXPECT_EQ(middleBody.GetActor(), middleBody.m_Vehicle->getRigidDynamicActor());
    ASSERT_EQ(1u, gVehicles.size());

    // Removing the body moves the wheel to the next body up.
    DestroyObjectHighLevel(&middleBody, true);
    EXPECT_EQ(&topBody, wheel.GetRigidbody());
    ASSERT_NE(nullptr, topBody.m_Vehicle);
    // Still one vehicle: the middle body's was freed when the top body got its own.
    EXPECT_EQ(1u, gVehicles.size());

    // Without another body the wheel warns and stays out.
    LogRecorder log;
    DestroyObjectHighLevel(&topBody, true);
    // The index -1 marks a wheel that has no slot.
    EXPECT_EQ(-1, wheel.GetWheelIndex());
    EXPECT_EQ(nullptr, wheel.GetRigidbody());
    EXPECT_TRUE(gVehicles.empty());
    const std::vector<std::string> warnings = Warnings(log);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("WheelCollider requires an attached Rigidbody to function.", warnings[0]);
    EXPECT_EQ(wheel.GetInstanceID(), log.entries().back().instanceID);
}

TEST_F(WheelColliderTest, TwentySlotsAFreeSlotIsReusedAndTheLastWheelFreesTheVehicle)
{
    Car car = MakeCar(20);
    PxVehicleNoDrive* vehicle = car.body->m_Vehicle;
    ASSERT_NE(nullptr, vehicle);
    EXPECT_EQ(20u, vehicle->mWheelsSimData.mNbActiveWheels);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i, car.wheels[i]->GetWheelIndex());

    LogRecorder log;
    // The wheel past the limit stays out with index -1 yet still knows its body, so a body pointer
    // does not prove that a wheel is live. The index does.
    WheelCollider& extra = AddWheel(Child(*car.go, "Extra", Vector3f(0, 0, 0)));
    EXPECT_EQ(-1, extra.GetWheelIndex());
    EXPECT_EQ(car.body, extra.GetRigidbody());
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_EQ("Could not create wheel collider.  Maximum number of wheels per actor is 20.", Errors(log)[0]);
    // The refused wheel did not cause a rebuild; the same vehicle is still there.
    EXPECT_EQ(vehicle, car.body->m_Vehicle);

    // A freed slot is taken without a rebuild.
    car.wheels[7]->Cleanup();
    // Cleanup leaves the slot in the vehicle but disables it, blanks its query filter and clears
    // the user data, so nothing points at the departed wheel.
    EXPECT_TRUE(vehicle->mWheelsSimData.getIsWheelDisabled(7));
    EXPECT_EQ(PxFilterData(), vehicle->mWheelsSimData.getSceneQueryFilterData(7));
    EXPECT_EQ(nullptr, vehicle->mWheelsDynData.getUserData(7));
    extra.CreateWheelIfNeeded();
    EXPECT_EQ(7, extra.GetWheelIndex());
    EXPECT_EQ(vehicle, car.body->m_Vehicle);
    EXPECT_FALSE(vehicle->mWheelsSimData.getIsWheelDisabled(7));

    // Every wheel gone: the vehicle is freed; a new wheel builds a one-slot vehicle.
    for (int i = 0; i < 20; ++i)
        car.wheels[i]->Cleanup();
    // The extra wheel holds slot 7 since the reuse above, so the vehicle is not empty until it
    // goes too.
    extra.Cleanup();
    EXPECT_EQ(nullptr, car.body->m_Vehicle);
    EXPECT_EQ(-1, car.body->m_VehicleIndex);
    EXPECT_TRUE(gVehicles.empty());
    car.wheels[0]->CreateWheelIfNeeded();
    ASSERT_NE(nullptr, car.body->m_Vehicle);
    // The slot count follows the wheels that join, not the earlier size: one slot now, after
    // twenty before.
    EXPECT_EQ(1u, car.body->m_Vehicle->mWheelsSimData.mNbActiveWheels);
    EXPECT_EQ(0, car.wheels[0]->GetWheelIndex());
}

TEST_F(WheelColliderTest, ARebuildKeepsTheOldSlotsAndRetagsTheirVehicleNumber)
{
    // Another vehicle first, so that the car's rebuilt vehicle gets another index.
    MakeCar(1);
    Car car = MakeCar(2);
    // Building the car's second wheel already replaced its vehicle once, so the number in its
    // filter words lags behind its index until this update.
    manager->UpdateVehicles(0.02f);  // the numbers of the moved vehicle rewritten
    PxVehicleNoDrive* before = car.body->m_Vehicle;
    ASSERT_EQ(1, car.body->m_VehicleIndex);
    // Gives slot 1 a speed and an angle that a fresh slot would not have, so the checks below can
    // tell copied state from new state.
    before->mWheelsDynData.setWheelRotationSpeed(1, 3.0f);
    before->mWheelsDynData.setWheelRotationAngle(1, 0.5f);
    // Taken by value, because the rebuild frees this vehicle; before must not be used once the
    // third wheel is added.
    const PxVehicleSuspensionData suspension = before->mWheelsSimData.getSuspensionData(1);
    const PxFilterData words = before->mWheelsSimData.getSceneQueryFilterData(1);
    // The upper half of word2 holds the vehicle's index plus one: index 1 gives 2.
    EXPECT_EQ(2u, words.word2 >> 16);

    // The vehicle has no free slot, so this wheel forces a rebuild with three. The two old slots
    // keep their numbers and the new wheel gets slot 2.
    WheelCollider& third = AddWheel(Child(*car.go, "Third", Vector3f(0, -0.3f, -2)));
    PxVehicleNoDrive* after = car.body->m_Vehicle;
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(3u, after->mWheelsSimData.mNbActiveWheels);
    EXPECT_EQ(2, third.GetWheelIndex());
    // The old vehicle went and the last one moved into its place: the car's
    // vehicle is now the last of two.
    ASSERT_EQ(2u, gVehicles.size());
    EXPECT_EQ(1, car.body->m_VehicleIndex);
    EXPECT_EQ(after, gVehicles[1]);
    EXPECT_EQ(3.0f, after->mWheelsDynData.getWheelRotationSpeed(1));
    EXPECT_EQ(0.5f, after->mWheelsDynData.getWheelRotationAngle(1));
    EXPECT_EQ(car.wheels[1], after->mWheelsDynData.getUserData(1));
    // The shader data is a pointer into the wheel component itself, so the slot must let go of it
    // before the wheel is destroyed.
    EXPECT_EQ(&car.wheels[1]->m_ForwardFriction, after->mWheelsDynData.getTireForceShaderData(1));
    EXPECT_EQ(suspension.mSpringStrength, after->mWheelsSimData.getSuspensionData(1).mSpringStrength);
    // Re-tagged with the new vehicle's index when it was added (2), then
    // renumbered by the next update after the move into slot 1.
    const PxFilterData retagged = after->mWheelsSimData.getSceneQueryFilterData(1);
    // Index 2 plus one. The vehicle has since moved to index 1, so the number is out of date until
    // UpdateVehicles turns it into 2.
    EXPECT_EQ(3u, retagged.word2 >> 16);
    manager->UpdateVehicles(0.02f);
    EXPECT_EQ(2u, after->mWheelsSimData.getSceneQueryFilterData(1).word2 >> 16);
    // The retagging touches the vehicle number; the words on either side come over unchanged.
    EXPECT_EQ(words.word1, retagged.word1);
    EXPECT_EQ(words.word3, retagged.word3);
    // The function is held in the vehicle's own wheel data, so a rebuilt vehicle has to be given
    // it again.
    EXPECT_EQ(&VehicleComputeTireForce, after->mWheelsDynData.getTireForceShaderFunction());
}

TEST_F(WheelColliderTest, SteerAngleLimitsAndInputsOfALiveWheelOnly)
{
    // Without a body there is no slot to hold the inputs: the setters drop the value and the
    // getters answer 0 instead of what was asked for.
    WheelCollider& loose = AddWheel(NewGameObject("Loose"));
    loose.SetSteerAngle(30.0f);
    EXPECT_EQ(0.0f, loose.GetSteerAngle());
    loose.SetMotorTorque(100.0f);
    EXPECT_EQ(0.0f, loose.GetMotorTorque());
    EXPECT_FALSE(loose.IsGrounded());
    EXPECT_EQ(0.0f, loose.GetRpm());

    Car car = MakeCar(1);
    WheelCollider& wheel = *car.wheels[0];
    struct Case
    {
        float degrees;
        float expected;
    };
    // The angle is held within 360 degrees either way. Infinity is clamped to 360 like any other
    // large value, while NaN matches no limit and becomes 0.
    const Case cases[] = {
        {400.0f, 360.0f},
        {-500.0f, -360.0f},
        {0.000001f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 360.0f},
        {30.0f, 30.0f},
    };
    for (const Case& c : cases)
    {
        wheel.SetSteerAngle(c.degrees);
        EXPECT_NEAR(c.expected, wheel.GetSteerAngle(), 1e-3f) << c.degrees;
    }
    wheel.SetMotorTorque(250.0f);
    wheel.SetBrakeTorque(40.0f);
    EXPECT_EQ(250.0f, wheel.GetMotorTorque());
    EXPECT_EQ(40.0f, wheel.GetBrakeTorque());
    // The earlier setters made calls of their own, so the record is cleared to count the one
    // below.
    fake::ClearCalls();
    wheel.SetMotorTorque(10.0f);
    // A new motor torque has to wake the body, because a sleeping actor is not moved by the
    // simulation.
    EXPECT_EQ(1, CountCalls("wakeUp", car.body->GetActor()));
}

TEST_F(WheelColliderTest, SettersStoreTheirLimitsAndPushToTheSlot)
{
    WheelCollider& loose = AddWheel(NewGameObject("Loose"));
    // Unlike the steering and torque inputs, these settings live in the component, so they are
    // kept and limited even without a vehicle. A mass of 0 is raised to the minimum.
    loose.SetMass(0.0f);
    EXPECT_EQ(0.00001f, loose.GetMass());
    loose.SetWheelDampingRate(0.0f);
    EXPECT_EQ(0.001f, loose.GetWheelDampingRate());
    // The setter returns early when the value equals the stored one, before its limit applies.
    // That is why 0.0005, put into the field directly, survives here although 0 was raised to
    // 0.001.
    loose.m_WheelDampingRate = 0.0005f;
    loose.SetWheelDampingRate(0.0005f);
    EXPECT_EQ(0.0005f, loose.GetWheelDampingRate());
    // The lower limit does not stop NaN here; the mass keeps it, where the steer angle turns it
    // into 0.
    loose.SetMass(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(loose.GetMass()));
    JointSpring spring = loose.GetSuspensionSpring();
    // The setter stores a target outside 0 to 1 as it is; CheckConsistency is what brings 1.5 back
    // to 1.
    spring.targetPosition = 1.5f;
    loose.SetSuspensionSpring(spring);
    EXPECT_EQ(1.5f, loose.GetSuspensionSpring().targetPosition);
    loose.CheckConsistency();
    EXPECT_EQ(1.0f, loose.GetSuspensionSpring().targetPosition);

    // World lengths from the scale's y: a negative scale still gives positive lengths.
    loose.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(1.0f, -2.0f, 1.0f));
    // A radius of 0.5 times 2 gives 1, and a distance of 0.3 times 2 gives 0.6.
    EXPECT_FLOAT_EQ(1.0f, loose.GetGlobalRadius());
    EXPECT_FLOAT_EQ(0.6f, loose.GetGlobalSuspensionDistance());
    loose.SetRadius(0.0f);
    // The limit applies to the world length after scaling: a stored radius of 0.00001 would come
    // out as 0.00002 under this scale.
    EXPECT_EQ(0.00001f, loose.GetGlobalRadius());

    Car car = MakeCar(1);
    WheelCollider& wheel = *car.wheels[0];
    // This reference points into the current vehicle. It holds until another wheel causes a
    // rebuild, which is why the data is fetched anew at the end of the test.
    PxVehicleWheelsSimData& sim = car.body->m_Vehicle->mWheelsSimData;
    wheel.SetRadius(0.4f);
    EXPECT_FLOAT_EQ(0.4f, sim.getWheelData(0).mRadius);
    // The moment of inertia is that of a solid disc, half the mass times the radius squared: 0.5 *
    // 20 * 0.16 = 1.6.
    EXPECT_FLOAT_EQ(0.5f * 20.0f * 0.16f, sim.getWheelData(0).mMOI);
    wheel.SetMass(40.0f);
    EXPECT_FLOAT_EQ(40.0f, sim.getWheelData(0).mMass);
    // A new mass must also renew the inertia, which doubles to 3.2; otherwise the slot would pair
    // the new mass with the old value.
    EXPECT_FLOAT_EQ(0.5f * 40.0f * 0.16f, sim.getWheelData(0).mMOI);
    wheel.SetWheelDampingRate(2.0f);
    EXPECT_FLOAT_EQ(2.0f, sim.getWheelData(0).mDampingRate);
    JointSpring stiff = wheel.GetSuspensionSpring();
    stiff.spring = 50000.0f;
    stiff.targetPosition = 0.25f;
    wheel.SetSuspensionSpring(stiff);
    EXPECT_EQ(50000.0f, sim.getSuspensionData(0).mSpringStrength);
    // The target splits the travel of 0.3 in two: 0.225 for compression and 0.075 for droop. The
    // two parts add up to the whole distance again.
    EXPECT_FLOAT_EQ(0.75f * 0.3f, sim.getSuspensionData(0).mMaxCompression);
    EXPECT_FLOAT_EQ(0.25f * 0.3f, sim.getSuspensionData(0).mMaxDroop);
    // The wheel rests (1 - t) D below its centre; the force points r - f below that.
    const PxVec3 centre = sim.getWheelCentreOffset(0);
    // The radius is 0.4 by now, so a distance of 0.1 puts both force points 0.3 below the centre.
    // The centre was read after the spring changed, so it already includes the new target.
    wheel.SetForceAppPointDistance(0.1f);
    EXPECT_NEAR(centre.y - 0.3f, sim.getTireForceAppPointOffset(0).y, 1e-5f);
    EXPECT_NEAR(centre.y - 0.3f, sim.getSuspForceAppPointOffset(0).y, 1e-5f);

    LogRecorder log;
    // A threshold speed of 0 is refused with an error.
    wheel.ConfigureVehicleSubsteps(0.0f, 5, 1);
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_EQ("Invalid configuration of vehicle substeps.", Errors(log)[0]);
    // The same bad values on a wheel without a vehicle are ignored without a word, so the count
    // stays at 1.
    loose.ConfigureVehicleSubsteps(0.0f, 5, 1);
    EXPECT_EQ(1u, Errors(log).size());
    wheel.ConfigureVehicleSubsteps(10.0f, 2, 3);
    EXPECT_EQ(10.0f, sim.getSubStepThresholdSpeed());
    // Another wheel resets the vehicle's substeps.
    AddWheel(Child(*car.go, "Second", Vector3f(1, -0.3f, -1)));
    const PxVehicleWheelsSimData& rebuilt = car.body->m_Vehicle->mWheelsSimData;
    // The rebuilt vehicle is back at 5, 5 and 1, not at the 10, 2 and 3 set before. Substeps have
    // to be configured again after the wheels change.
    EXPECT_EQ(5.0f, rebuilt.getSubStepThresholdSpeed());
    EXPECT_EQ(5u, rebuilt.getLowForwardSpeedSubStepCount());
    EXPECT_EQ(1u, rebuilt.getHighForwardSpeedSubStepCount());
}

TEST_F(WheelColliderTest, QueriesReadTheWheelsResult)
{
    Car car = MakeCar(1);
    WheelCollider& wheel = *car.wheels[0];
    // 2 pi radians a second is one turn a second, or 60 a minute.
    car.body->m_Vehicle->mWheelsDynData.setWheelRotationSpeed(0, 6.2831855f);
    EXPECT_FLOAT_EQ(60.0f, wheel.GetRpm());

    WheelHit hit;
    // A marker value: when there is no contact, GetGroundHit returns false and must leave the
    // caller's hit untouched.
    hit.force = 123.0f;
    hit.collider = nullptr;
    EXPECT_FALSE(wheel.IsGrounded());
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(123.0f, hit.force);

    TestBoxCollider& ground = AddBox(NewGameObject("Ground"));
    // Writes straight into the body's result for slot 0, standing in for a simulation step. The
    // wheel's queries read the same entry, so they see the change at once.
    PxWheelQueryResult& result = car.body->m_VehicleWheelQueryResults[0];
    result.isInAir = false;
    // The hit carries a collider and not a shape, so GetGroundHit has to find its way from this
    // shape back to the ground box.
    result.tireContactShape = ground.m_Shape;
    result.tireContactActor = ground.m_Shape->getActor();
    result.tireContactPoint = PxVec3(1, 0, 2);
    result.tireContactNormal = PxVec3(0, 1, 0);
    result.tireLongitudinalDir = PxVec3(0, 0, 1);
    result.tireLateralDir = PxVec3(1, 0, 0);
    result.suspSpringForce = 3600.0f;
    // The two slips differ in size and sign, so mixing up forward and sideways would show.
    result.longitudinalSlip = 0.1f;
    result.lateralSlip = -0.2f;
    EXPECT_TRUE(wheel.IsGrounded());
    ASSERT_TRUE(wheel.GetGroundHit(hit));
    EXPECT_EQ(Vector3f(1, 0, 2), hit.point);
    EXPECT_EQ(Vector3f(0, 1, 0), hit.normal);
    EXPECT_EQ(Vector3f(0, 0, 1), hit.forwardDir);
    EXPECT_EQ(Vector3f(1, 0, 0), hit.sidewaysDir);
    EXPECT_EQ(3600.0f, hit.force);
    EXPECT_EQ(0.1f, hit.forwardSlip);
    EXPECT_EQ(-0.2f, hit.sidewaysSlip);
    EXPECT_EQ(&ground, hit.collider);
}

TEST_F(WheelColliderTest, SprungMassesShareTheBodysMassAndNegativeSharesBecomeEqual)
{
    Car car = MakeCar(4);
    // The mass is set after the wheels have joined, so the shares must follow a later change: 1200
    // over four even wheels is 300 each.
    car.body->SetMass(1200.0f);
    const PxVehicleWheelsSimData& sim = car.body->m_Vehicle->mWheelsSimData;
    for (PxU32 w = 0; w < 4; ++w)
        EXPECT_NEAR(300.0f, sim.getSuspensionData(w).mSprungMass, 0.5f) << w;

    // Two wheels both in front of the centre of mass: the balance asks for a
    // negative share, so each takes half.
    Car front = MakeCar(0);
    // With the centre of mass at z 0, shares a and b would need a + b = 1000 and a + 2b = 0, which
    // gives 2000 and -1000. A spring cannot carry a negative mass, so both get 500.
    front.wheels.push_back(&AddWheel(Child(*front.go, "A", Vector3f(0, -0.3f, 1))));
    front.wheels.push_back(&AddWheel(Child(*front.go, "B", Vector3f(0, -0.3f, 2))));
    front.body->SetMass(1000.0f);
    // Fetched after both wheels are in, because the second one replaced the vehicle that the first
    // one built.
    const PxVehicleWheelsSimData& frontSim = front.body->m_Vehicle->mWheelsSimData;
    EXPECT_FLOAT_EQ(500.0f, frontSim.getSuspensionData(0).mSprungMass);
    EXPECT_FLOAT_EQ(500.0f, frontSim.getSuspensionData(1).mSprungMass);
}

TEST_F(WheelColliderTest, AParentChangeIsAllAMaskWithItsBitHandles)
{
    Car car = MakeCar(1);
    WheelCollider& wheel = *car.wheels[0];
    PxVehicleWheelsSimData& sim = car.body->m_Vehicle->mWheelsSimData;
    const PxVec3 centre = sim.getWheelCentreOffset(0);
    // A false centre that shows whether a call has worked the pose out again.
    sim.setWheelCentreOffset(0, PxVec3(9, 9, 9));
    // Bit 1 alone would restore the centre, as the next call shows. Together with the parent
    // change it has no effect: that branch takes the whole call, and since the body is still the
    // same, the slot is left alone.
    wheel.TransformChanged(1 | 2 | 8 | 32);
    EXPECT_EQ(PxVec3(9, 9, 9), sim.getWheelCentreOffset(0));
    EXPECT_EQ(car.body, wheel.GetRigidbody());
    wheel.TransformChanged(1);
    EXPECT_EQ(centre, sim.getWheelCentreOffset(0));

    // The layer message sets the first filter word.
    wheel.GetGameObject().SetLayer(5);
    // The layer goes into the slot's query filter without a rebuild, since sim still refers to the
    // same vehicle.
    EXPECT_EQ(5u, sim.getSceneQueryFilterData(0).word0);
}

TEST_F(WheelColliderTest, DefaultsAndTheStoredForm)
{
    WheelCollider& wheel = AddWheel(NewGameObject("Wheel"));
    // Other tests count on these defaults: the radius of 0.5 and the distance of 0.3 in the scaled
    // lengths, the mass of 20 in the inertia.
    wheel.Reset();
    EXPECT_EQ(0.5f, wheel.GetRadius());
    EXPECT_EQ(35000.0f, wheel.GetSuspensionSpring().spring);
    EXPECT_EQ(4500.0f, wheel.GetSuspensionSpring().damper);
    EXPECT_EQ(0.5f, wheel.GetSuspensionSpring().targetPosition);
    EXPECT_EQ(0.3f, wheel.GetSuspensionDistance());
    EXPECT_EQ(20.0f, wheel.GetMass());
    EXPECT_EQ(0.25f, wheel.GetWheelDampingRate());
    EXPECT_EQ(0.4f, wheel.GetForwardFriction().m_ExtremumSlip);
    EXPECT_EQ(0.75f, wheel.GetSidewaysFriction().m_AsymptoteValue);
    EXPECT_FALSE(wheel.SupportsMaterial());
}
} // namespace

namespace
{
using WheelColliderBulletTest = BulletCarTest;

TEST_F(WheelColliderBulletTest, AFourWheelCarSettlesDrivesAndBrakes)
{
    // This Car comes from the Bullet fixture and also holds the ground, unlike the one that
    // MakeCar returns.
    const Car car = NewCarOnGround(50.0f);
    TestBoxCollider& ground = *car.ground;
    Rigidbody& body = *car.body;
    const std::vector<WheelCollider*>& wheels = car.wheels;
    for (WheelCollider* wheel : wheels)
        ASSERT_NE(-1, wheel->GetWheelIndex());

    // Gives the car time to drop onto its springs and come to rest before anything is measured.
    for (int step = 0; step < 200; ++step)
        manager->FixedUpdate();
    // Read after the steps and indexed by the wheel's slot below, because a wheel's place in the
    // list need not be its slot.
    const physx::PxWheelQueryResult* results = body.m_VehicleWheelQueryResults;
    ASSERT_NE(nullptr, results);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(wheels[i]->IsGrounded()) << i;
        // The jounce is measured from the rest point, where the spring carries the sprung mass.
        EXPECT_NEAR(0.0f, results[wheels[i]->GetWheelIndex()].suspJounce, 0.01f) << i;
        // Four shares of 375 carry a sprung mass of 1500 in all.
        EXPECT_NEAR(375.0f, wheels[i]->GetSprungMass(), 1.0f) << i;
        WheelHit hit;
        ASSERT_TRUE(wheels[i]->GetGroundHit(hit)) << i;
        EXPECT_EQ(&ground, hit.collider) << i;
    }
    EXPECT_LT(Magnitude(body.GetVelocity()), 0.05f);

    // Two of the four wheels drive the car; the others roll along. Positive torque has to move it
    // towards +z and turn the driven wheels the positive way.
    wheels[2]->SetMotorTorque(500.0f);
    wheels[3]->SetMotorTorque(500.0f);
    for (int step = 0; step < 50; ++step)
        manager->FixedUpdate();
    EXPECT_GT(body.GetVelocity().z, 0.5f);
    EXPECT_GT(wheels[2]->GetRpm(), 0.0f);

    for (WheelCollider* wheel : wheels)
    {
        // The motor torque stays set until it is changed, so it is taken away first; otherwise the
        // driven wheels would keep pushing against the brakes.
        wheel->SetMotorTorque(0.0f);
        wheel->SetBrakeTorque(1500.0f);
    }
    for (int step = 0; step < 150; ++step)
        manager->FixedUpdate();
    // The same bound as for the settled car: braking must bring it back to rest and not just slow
    // it down.
    EXPECT_LT(Magnitude(body.GetVelocity()), 0.05f);
}
} // namespace

namespace
{
TEST_F(WheelColliderTest, DestroyingACarWarnsOfNothing)
{
    Orvel::GameObject& car = NewGameObject("Car");
    Rigidbody& body = AddBody(car);
    AddBox(car);
    Orvel::GameObject& child = NewGameObject("Wheel");
    child.GetComponentTransform().SetParent(&car.GetComponentTransform(), Transform::kKeepLocalPose);
    WheelCollider& wheel = *static_cast<WheelCollider*>(
        AddComponentUnchecked(child, ClassTraits_WheelCollider::kClassID, nullptr, nullptr));
    ASSERT_EQ(&body, wheel.GetRigidbody());
    // Starts once the car is complete, so what it records comes from the destruction alone.
    LogRecorder log;
    // Body and wheel go together here. Destroying just the body makes a wheel left behind warn
    // that it needs one; a wheel that is itself being destroyed must not.
    DestroyObjectHighLevel(&car, true);
    EXPECT_TRUE(log.entries().empty()) << (log.entries().empty() ? "" : log.entries()[0].text);
    EXPECT_TRUE(gVehicles.empty());
}
} // namespace

namespace
{
TEST_F(WheelColliderTest, RebuiltVehiclesCountTheirWheelsInTheRaycastTotal)
{
    // Cars built wheel by wheel: each rebuild adds the new vehicle and removes
    // the old, so fifty four-wheel cars need 200 rays.
    for (int i = 0; i < 50; ++i)
    {
        Orvel::GameObject& car = NewGameObject("Car");
        AddBody(car);
        // Each car passes through vehicles of 1, 2, 3 and 4 wheels. Those add 10 to the total and
        // the three replaced ones take 6 away, which leaves 4. Without the subtraction fifty cars
        // would count 500.
        for (int w = 0; w < 4; ++w)
            AddWheel(Child(car, "Wheel", Vector3f((float)(w % 2), -0.3f, (float)(w / 2))));
    }
    EXPECT_EQ(50u, gVehicles.size());
    EXPECT_EQ(200u, gNumVehicleWheels);
    manager->UpdateVehicles(0.02f);
    // The capacity lies 32 above the 200 rays needed.
    EXPECT_EQ(232u, GetVehicleRaycastCapacity());
}
} // namespace

namespace
{
TEST_F(WheelColliderTest, ABodyWithoutAnActorKeepsTheWheelOutWithTheActorError)
{
    // Switched on before the body is added, so the body exists without an actor.
    physx::fake::FailActorCreation(true);
    Orvel::GameObject& car = NewGameObject("Car");
    Rigidbody& body = AddBody(car);
    LogRecorder log;
    WheelCollider& wheel = AddWheel(Child(car, "Wheel", Vector3f(0, -0.3f, 1)));
    EXPECT_EQ(nullptr, body.GetActor());
    EXPECT_EQ(-1, wheel.GetWheelIndex());
    // The wheel has found its body even though it could not join, so a later attempt can start
    // from there.
    EXPECT_EQ(&body, wheel.GetRigidbody());
    EXPECT_EQ(nullptr, body.m_Vehicle);
    EXPECT_TRUE(gVehicles.empty());
    // Counts the errors that carry the wheel's ID, so one logged for another object does not
    // disturb the result.
    std::vector<LogRecorder::Entry> wheelErrors;
    for (const LogRecorder::Entry& entry : log.entries())
        if ((entry.mode & kLogModeError) && entry.instanceID == wheel.GetInstanceID())
            wheelErrors.push_back(entry);
    ASSERT_EQ(1u, wheelErrors.size());
    EXPECT_EQ("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
              wheelErrors[0].text);
    // Without a slot the queries answer as they do for a wheel without a body: not grounded and no
    // torque.
    EXPECT_FALSE(wheel.IsGrounded());
    EXPECT_EQ(0.0f, wheel.GetMotorTorque());

    // Once actors can be made again the wheel joins the body's vehicle.
    physx::fake::FailActorCreation(false);
    // Nothing else runs in between, so this call both gets the body its missing actor and builds
    // the vehicle. It returns the slot, here 0.
    EXPECT_EQ(0, wheel.CreateWheelIfNeeded());
    ASSERT_NE(nullptr, body.m_Vehicle);
    EXPECT_EQ(body.GetActor(), body.m_Vehicle->getRigidDynamicActor());
}
} // namespace

// The wheel's pose in the space of the body that would carry it: each
// transform between them adds its local rotation and position (no scale),
// the walk stops below the first parent with a body that is not ignored, and
// the root's own pose is never added.
TEST_F(WheelColliderTest, TheWheelsTransformIntoItsBodysSpaceWalksUpToThatBody)
{
    // The sine and cosine of 45 degrees, half the angle turned, as a quaternion needs them.
    const float h = std::sqrt(0.5f);
    const Quaternionf aboutY(0.0f, h, 0.0f, h);  // 90 degrees: +z turns to +x
    const Quaternionf aboutX(h, 0.0f, 0.0f, h);  // 90 degrees: +y turns to +z
    auto expectPose = [](const PxTransform& t, const Vector3f& p, const Quaternionf& q) {
        EXPECT_NEAR(p.x, t.p.x, 1e-5f);
        EXPECT_NEAR(p.y, t.p.y, 1e-5f);
        EXPECT_NEAR(p.z, t.p.z, 1e-5f);
        // q and -q are one rotation.
        const float dot = q.x * t.q.x + q.y * t.q.y + q.z * t.q.z + q.w * t.q.w;
        EXPECT_NEAR(1.0f, std::fabs(dot), 1e-5f);
    };

    Orvel::GameObject& car = NewGameObject("Car");
    // An offset that would show up as an extra 10 in x if the root's pose were ever added.
    car.GetComponentTransform().SetLocalPosition(Vector3f(10, 0, 0));
    Rigidbody& carBody = AddBody(car);
    Orvel::GameObject& axle = Child(car, "Axle", Vector3f(1, 0, 0));
    axle.GetComponentTransform().SetLocalRotation(aboutY);
    // The axle turns (0, 0, 2) into (2, 0, 0), and its own (1, 0, 0) makes that (3, 0, 0) in the
    // car's space.
    Orvel::GameObject& hub = Child(axle, "Hub", Vector3f(0, 0, 2));
    hub.GetComponentTransform().SetLocalRotation(aboutX);
    WheelCollider& wheel = AddWheel(hub);
    EXPECT_TRUE(wheel.HasActorRigidBody());

    // Hub then axle: the hub's position turned by the axle, plus the axle's.
    expectPose(wheel.FindRigidBodyToWheelTransform(nullptr), Vector3f(3, 0, 0), aboutY * aboutX);

    // A body on the axle carries the wheel unless it is the one ignored.
    Rigidbody& axleBody = AddBody(axle);
    // The walk now stops below the axle, so the hub's local pose is the whole answer.
    expectPose(wheel.FindRigidBodyToWheelTransform(nullptr), Vector3f(0, 0, 2), aboutX);
    // With the axle's body ignored the walk goes on to the car and gives the earlier pose again.
    expectPose(wheel.FindRigidBodyToWheelTransform(&axleBody), Vector3f(3, 0, 0), aboutY * aboutX);

    // The wheel's own body: identity, unless ignored.
    Rigidbody& hubBody = AddBody(hub);
    expectPose(wheel.FindRigidBodyToWheelTransform(nullptr), Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    // Ignoring the hub's own body makes the axle's body the carrier, so the result is the hub's
    // local pose once more.
    expectPose(wheel.FindRigidBodyToWheelTransform(&hubBody), Vector3f(0, 0, 2), aboutX);

    // Without a carrying ancestor the walk ends at the root, whose own pose
    // (at x 10) is not added; a wheel without a parent gets identity.
    DestroyObjectHighLevel(&hubBody, true);
    DestroyObjectHighLevel(&axleBody, true);
    // The car's body is the last one left and it is ignored, so the walk finds no carrier and ends
    // at the root.
    expectPose(wheel.FindRigidBodyToWheelTransform(&carBody), Vector3f(3, 0, 0), aboutY * aboutX);
    DestroyObjectHighLevel(&carBody, true);
    EXPECT_FALSE(wheel.HasActorRigidBody()) << "no body left to carry the wheel";
    expectPose(wheel.FindRigidBodyToWheelTransform(nullptr), Vector3f(3, 0, 0), aboutY * aboutX);
    Orvel::GameObject& loose = NewGameObject("Loose");
    loose.GetComponentTransform().SetLocalPosition(Vector3f(4, 5, 6));
    expectPose(AddWheel(loose).FindRigidBodyToWheelTransform(nullptr), Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
}
