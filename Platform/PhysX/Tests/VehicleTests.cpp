// Vehicles of the layer: wheel descriptions and state, set-up, the friction
// table, the two batch steps as the fake back end records them, and the
// vehicle model that runs them on Bullet.
#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/PxVehicle.h"
#include "Platform/PhysX/Tests/PhysXFixture.h"

namespace physx_test
{
// The set-up links the vehicle to the actor it is given but copies the wheel description. The
// source is therefore changed and freed right after it, and the vehicle must still hold the old
// values.
TEST_F(PhysXTest, VehicleTakesItsActorAndACopyOfTheWheelDescription)
{
    PxRigidDynamic* body = AddBody(PxBoxGeometry(1, 0.5f, 2), PxVec3(0, 1, 0));
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(3);
    ASSERT_EQ(3u, wheels->getNbWheels());
    // The data differs for each wheel, so a mix-up of slots would show: wheel 1 gets 1, 11, 21,
    // 31.
    for (PxU32 i = 0; i < 3; ++i)
        wheels->setSceneQueryFilterData(i, PxFilterData(i, 10 + i, 20 + i, 30 + i));
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(3);
    ASSERT_NE(nullptr, vehicle);
    EXPECT_EQ(PxVehicleTypes::eNODRIVE, vehicle->getVehicleType());
    vehicle->setup(physics, body, *wheels);
    wheels->setSceneQueryFilterData(1, PxFilterData());
    wheels->free();

    EXPECT_EQ(body, vehicle->getRigidDynamicActor());
    ASSERT_EQ(3u, vehicle->mWheelsSimData.getNbWheels());
    ASSERT_EQ(3u, vehicle->mWheelsDynData.getNbWheels());
    EXPECT_EQ(PxFilterData(1, 11, 21, 31), vehicle->mWheelsSimData.getSceneQueryFilterData(1));
    // User data is an opaque pointer, so the address of a local serves as a recognisable value.
    int marker = 0;
    vehicle->mWheelsDynData.setUserData(2, &marker);
    EXPECT_EQ(&marker, vehicle->mWheelsDynData.getUserData(2));
    EXPECT_EQ(nullptr, vehicle->mWheelsDynData.getUserData(0));
    EXPECT_TRUE(errors.codes.empty());

    // Wheels past the count are refused.
    vehicle->mWheelsSimData.setSceneQueryFilterData(3, PxFilterData(1, 1, 1, 1));
    // Reading past the count gives default data and raises an error as well, which is why two
    // writes and two reads make four codes.
    EXPECT_EQ(PxFilterData(), vehicle->mWheelsSimData.getSceneQueryFilterData(3));
    vehicle->mWheelsDynData.setUserData(3, &marker);
    EXPECT_EQ(nullptr, vehicle->mWheelsDynData.getUserData(3));
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    vehicle->free();
}

// A set-up that is refused leaves the vehicle as it was allocated: no actor, and its own number of
// wheels.
TEST_F(PhysXTest, VehicleRefusesNoWheelsAndAMismatchedSetUp)
{
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 1, 0));
    EXPECT_EQ(nullptr, PxVehicleNoDrive::allocate(0));
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(4);
    PxVehicleWheelsSimData* two = PxVehicleWheelsSimData::allocate(2);
    PxVehicleWheelsSimData* four = PxVehicleWheelsSimData::allocate(4);
    // The wheel count has to match the one the vehicle was allocated with, here 4.
    vehicle->setup(physics, body, *two);
    vehicle->setup(physics, nullptr, *four);
    vehicle->setup(nullptr, body, *four);
    EXPECT_EQ(nullptr, vehicle->getRigidDynamicActor());
    EXPECT_EQ(4u, vehicle->mWheelsSimData.getNbWheels());  // as allocated
    // One error comes from the allocation without wheels and three from the set-ups.
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    two->free();
    four->free();
    vehicle->free();
}

// The table has a fixed size from its allocation, and set-up fills in the surfaces. Values that
// are refused raise an error and leave the stored friction alone.
TEST_F(PhysXTest, FrictionTableHoldsItsSurfacesAndPairs)
{
    EXPECT_EQ(nullptr, PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(0, 1));
    EXPECT_EQ(nullptr, PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 0));
    EXPECT_EQ((std::vector<int>{4, 4}), errors.codes);
    errors.codes.clear();
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(2, 2);
    ASSERT_NE(nullptr, pairs);
    // A null material is accepted as a surface entry.
    const PxMaterial* materials[2] = {material, nullptr};
    PxVehicleDrivableSurfaceType types[2];
    types[0].mType = 1;
    types[1].mType = 0;
    // This is set before the set-up on purpose, to show that it does not survive it. Frictions
    // therefore have to be set after the set-up.
    pairs->setTypePairFriction(1, 1, 0.25f);
    pairs->setup(2, 2, materials, types);
    EXPECT_EQ(2u, pairs->getNbTireTypes());
    EXPECT_EQ(2u, pairs->getNbSurfaceTypes());
    EXPECT_EQ(material, pairs->getDrivableSurfaceMaterial(0));
    EXPECT_EQ(nullptr, pairs->getDrivableSurfaceMaterial(1));
    EXPECT_EQ(1u, pairs->getDrivableSurfaceType(0).mType);
    EXPECT_FLOAT_EQ(1.0f, pairs->getTypePairFriction(1, 1));  // set-up resets every pair
    pairs->setTypePairFriction(0, 1, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, pairs->getTypePairFriction(0, 1));
    EXPECT_TRUE(errors.codes.empty());

    errors.codes.clear();
    // The sizes have to agree with those of the allocation, which were 2 and 2.
    pairs->setup(1, 2, materials, types);
    pairs->setTypePairFriction(2, 0, 1.0f);
    pairs->setTypePairFriction(0, 0, kNaN);
    pairs->setTypePairFriction(0, 0, -1.0f);
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    // The pair still has the 1 that set-up gave it, so neither the NaN nor the negative value was
    // stored.
    EXPECT_FLOAT_EQ(1.0f, pairs->getTypePairFriction(0, 0));
    // A pair outside the table reads as no friction, not as the default of 1.
    EXPECT_EQ(0.0f, pairs->getTypePairFriction(5, 0));
    pairs->release();
}

// Runs the fixture on the fake back end, which records calls instead of simulating them.
class PhysXFakeVehicleTest : public PhysXTest
{
protected:
    void SetUp() override
    {
        // The switch is on only while the base fixture builds its objects. It is turned off again
        // at once so that it does not reach later tests, and the calls made during set-up are
        // dropped.
        fake::UseFakeBackend(true);
        PhysXTest::SetUp();
        fake::UseFakeBackend(false);
        fake::ClearCalls();
    }
};

// The batch steps' arguments, as the fake records them and as Bullet leaves them.
void RunVehicleSteps(PxPhysics& physics, PxScene& scene, PxRigidDynamic& body, std::vector<fake::Call>& calls,
                     bool& firstWheelInAir)
{
    // Shared by the fake and the Bullet test: it sets up a two-wheeled vehicle, runs both batch
    // steps once and hands back the recorded calls. The scene is not stepped.
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(2);
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(2);
    vehicle->setup(&physics, &body, *wheels);
    wheels->free();
    PxVehicleWheels* vehicles[1] = {vehicle};
    PxWheelQueryResult wheelResults[2];
    // A fresh result says it is in the air, so it starts as false here. The caller can then tell
    // whether the update wrote to it.
    wheelResults[0].isInAir = false;
    PxVehicleWheelQueryResult perVehicle[1];
    perVehicle[0].wheelQueryResults = wheelResults;
    perVehicle[0].nbWheelQueryResults = 2;
    // There is room for four rays although the vehicle has two wheels, so that the recorded
    // capacity cannot be mistaken for a wheel count.
    PxRaycastQueryResult rayResults[4];
    PxRaycastHit hits[4];
    PxBatchQueryDesc desc(4);
    desc.queryMemory.userRaycastResultBuffer = rayResults;
    desc.queryMemory.userRaycastTouchBuffer = hits;
    desc.queryMemory.raycastTouchBufferSize = 4;
    PxBatchQuery* batch = scene.createBatchQuery(desc);
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);

    // The rays come first, as the update works from the ground they find.
    PxVehicleSuspensionRaycasts(batch, 1, vehicles, 4, rayResults);
    PxVehicleUpdates(0.02f, PxVec3(0, -9.81f, 0), *pairs, 1, vehicles, perVehicle);
    firstWheelInAir = wheelResults[0].isInAir;
    // Vehicle updates do not move the body by themselves; that takes a step of the scene.
    EXPECT_EQ(body.getGlobalPose().p, PxVec3(0, 1, 0));
    vehicle->free();
    pairs->release();
    batch->release();
    // The copy is taken after the vehicle is freed, so that the call for the free is in it.
    calls = fake::Calls();
    // Pointers the calls kept, as the test compares them.
    for (fake::Call& call : calls)
    {
        // The pointers are compared here because they lead to locals that end with this function.
        // Batch and table are already released, so only their addresses are used.
        if (call.name == "vehicleSuspensionRaycasts")
        {
            EXPECT_EQ(batch, call.object);
            EXPECT_EQ(rayResults, call.buffer);
            EXPECT_EQ(static_cast<const void*>(vehicles), call.vehicles);
        }
        if (call.name == "vehicleUpdates")
        {
            EXPECT_EQ(perVehicle, call.buffer);
            EXPECT_EQ(pairs, call.object);
        }
        if (call.name == "vehicleFree")
        {
            EXPECT_EQ(&body, call.actor);
        }
    }
}

TEST_F(PhysXFakeVehicleTest, FakeRecordsTheVehicleStepsAndTheFree)
{
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 1, 0));
    // Drops what adding the body recorded, so the list holds the vehicle calls alone.
    fake::ClearCalls();
    std::vector<fake::Call> calls;
    // It starts as the opposite of what is expected, so the check below cannot pass unless the
    // helper wrote it.
    bool inAir = true;
    RunVehicleSteps(*physics, *scene, *body, calls, inAir);
    EXPECT_FALSE(inAir);  // the fake leaves the results as they were
    // Exactly the two batch steps and the free are recorded, in that order.
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("vehicleSuspensionRaycasts", calls[0].name);
    EXPECT_EQ(1u, calls[0].count);
    // The capacity is the size of the result array that was passed, not the two rays that the
    // wheels would need.
    EXPECT_EQ(4u, calls[0].capacity);
    EXPECT_EQ("vehicleUpdates", calls[1].name);
    EXPECT_EQ(1u, calls[1].count);
    EXPECT_FLOAT_EQ(0.02f, calls[1].timestep);
    EXPECT_EQ(PxVec3(0, -9.81f, 0), calls[1].vector);
    EXPECT_EQ("vehicleFree", calls[2].name);
}

// The same steps on the Bullet back end must leave the fake's record empty and do write the wheel
// results.
TEST_F(PhysXTest, BulletRecordsNoVehicleCall)
{
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 1, 0));
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    fake::ClearCalls();
    std::vector<fake::Call> calls;
    bool inAir = false;
    RunVehicleSteps(*physics, *scene, *body, calls, inAir);
    EXPECT_TRUE(inAir);  // wheels without suspension cast no ray
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(errors.codes.empty());
}
// Sum and moments of sprung masses about the centre of mass, across the Y axis.
void ExpectSprungMassesBalance(const std::vector<PxVec3>& points, const PxVec3& com, float mass, const float* masses)
{
    // Sums are kept in double so that rounding of the single-precision masses does not use up the
    // tolerance. The height of the points plays no part, since gravity acts along y.
    double sum = 0, mx = 0, mz = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        sum += masses[i];
        mx += masses[i] * (points[i].x - com.x);
        mz += masses[i] * (points[i].z - com.z);
    }
    // The tolerances grow with the mass: for 1500 kg they are 0.015 for the sum and 0.15 for the
    // moments.
    EXPECT_NEAR(mass, sum, mass * 1e-5);
    EXPECT_NEAR(0.0, mx, mass * 1e-4);
    EXPECT_NEAR(0.0, mz, mass * 1e-4);
}

// The masses have to add up to the total and balance about the centre of mass in the plane across
// gravity. Up to three wheels in general position have one solution, while larger or degenerate
// sets need a rule for choosing, which the later cases pin down.
TEST(PhysXVehicleSprungMasses, ClosedFormsForOneTwoAndThreeWheelsAndEqualSharesForASymmetricFour)
{
    struct Case
    {
        const char* name;
        std::vector<PxVec3> points;
        PxVec3 com;
        std::vector<float> expected;
    };
    // The lever rule puts the centre one quarter of the way from the first wheel to the second, so
    // they take 3/4 and 1/4 of 900. For the three wheels the z balance gives the last one a third,
    // 300, and the x balance splits the other 600 into 400 and 200. Two wheels in one place away
    // from the centre cannot balance at all and share equally.
    const Case cases[] = {
        {"one wheel takes everything", {PxVec3(3, -1, 2)}, PxVec3(0, 0, 0), {900}},
        {"two by the lever rule", {PxVec3(-1, 0, 0), PxVec3(3, 0, 0)}, PxVec3(0, 5, 0), {675, 225}},
        {"two on a slanted line", {PxVec3(0, 0, 0), PxVec3(2, 0, 2)}, PxVec3(0.5f, 0, 0.5f), {675, 225}},
        {"three not on a line", {PxVec3(-1, 0, 0), PxVec3(2, 0, 0), PxVec3(0, 0, 3)}, PxVec3(0, 0, 1), {400, 200, 300}},
        {"four symmetric", {PxVec3(-1, 0, -2), PxVec3(1, 0, -2), PxVec3(-1, 0, 2), PxVec3(1, 0, 2)}, PxVec3(0, 0.3f, 0),
         {225, 225, 225, 225}},
        {"three on a line", {PxVec3(-1, 0, 0), PxVec3(0, 0, 0), PxVec3(1, 0, 0)}, PxVec3(0, 0, 0), {300, 300, 300}},
        {"all in one place", {PxVec3(1, 0, 1), PxVec3(1, 2, 1)}, PxVec3(0, 0, 0), {450, 450}},
    };
    for (const Case& c : cases)
    {
        float masses[PX_MAX_NB_WHEELS];
        // The argument before the output is the axis of gravity: 1 stands for y, and 2, used
        // further down, for z.
        PxVehicleComputeSprungMasses((PxU32)c.points.size(), c.points.data(), c.com, 900.0f, 1, masses);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(c.expected[i], masses[i], 0.01f) << c.name << " wheel " << i;
    }
    // Four or more unequal points still balance.
    const std::vector<PxVec3> car = {PxVec3(-0.8f, 0, 1.5f), PxVec3(0.8f, 0, 1.5f), PxVec3(-0.9f, 0, -1.2f),
                                     PxVec3(0.9f, 0, -1.3f), PxVec3(0, 0, -2)};
    float masses[5];
    // Five uneven wheels have many solutions, so the test checks the balance and not particular
    // masses.
    PxVehicleComputeSprungMasses(5, car.data(), PxVec3(0.1f, 0, 0.2f), 1500.0f, 1, masses);
    ExpectSprungMassesBalance(car, PxVec3(0.1f, 0, 0.2f), 1500.0f, masses);

    // Gravity along z: the balance is in x and y.
    const PxVec3 upright[2] = {PxVec3(0, -1, 5), PxVec3(0, 3, -5)};
    // On y the wheels are at -1 and 3 about a centre at 0, which gives 3/4 and 1/4 again. Their
    // distance of 10 along z must not count.
    PxVehicleComputeSprungMasses(2, upright, PxVec3(0, 0, 0), 900.0f, 2, masses);
    EXPECT_NEAR(675.0f, masses[0], 0.01f);
    EXPECT_NEAR(225.0f, masses[1], 0.01f);
}

TEST_F(PhysXTest, SprungMassesRefuseBadArguments)
{
    const PxVec3 points[21];
    float masses[21];
    // The marker value shows afterwards that a refused call left the output untouched.
    for (float& m : masses)
        m = -7.0f;
    // The four calls are wrong in one way each: no wheels, too many wheels, an axis beyond 2 and a
    // mass that is not a number.
    PxVehicleComputeSprungMasses(0, points, PxVec3(), 10.0f, 1, masses);
    PxVehicleComputeSprungMasses(21, points, PxVec3(), 10.0f, 1, masses);
    PxVehicleComputeSprungMasses(2, points, PxVec3(), 10.0f, 3, masses);
    PxVehicleComputeSprungMasses(2, points, PxVec3(), kNaN, 1, masses);
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    EXPECT_EQ(-7.0f, masses[0]);
}
// Goes through the setters of the wheel description, the defaults, the copying of a slot and the
// refusals. Only wheel 1 is filled in, so wheel 0 keeps the defaults for comparison.
TEST_F(PhysXTest, WheelDescriptionHoldsEveryWheelsDataAndCopiesSlots)
{
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(2);
    EXPECT_EQ(2u, wheels->mNbActiveWheels);
    PxVehicleSuspensionData suspension;
    suspension.mSpringStrength = 35000;
    suspension.mSpringDamperRate = 4500;
    suspension.mMaxCompression = 0.15f;
    suspension.mMaxDroop = 0.15f;
    suspension.mSprungMass = 375;
    PxVehicleWheelData wheel;
    wheel.mRadius = 0.4f;
    wheel.mWidth = 0.1f;
    wheel.mMass = 20;
    wheel.mMOI = 1.6f;
    PxVehicleTireData tire;
    tire.mType = 3;
    wheels->setSuspensionData(1, suspension);
    wheels->setWheelData(1, wheel);
    wheels->setTireData(1, tire);
    wheels->setSuspTravelDirection(1, PxVec3(0, -1, 0));
    wheels->setWheelCentreOffset(1, PxVec3(1, -0.2f, 1.5f));
    wheels->setSuspForceAppPointOffset(1, PxVec3(1, -0.5f, 1.5f));
    wheels->setTireForceAppPointOffset(1, PxVec3(1, -0.6f, 1.5f));
    wheels->setWheelShapeMapping(1, -5);
    wheels->setSceneQueryFilterData(1, PxFilterData(1, 2, 3, 4));
    wheels->disableWheel(1);
    EXPECT_TRUE(errors.codes.empty());

    EXPECT_EQ(375.0f, wheels->getSuspensionData(1).mSprungMass);
    EXPECT_EQ(0.4f, wheels->getWheelData(1).mRadius);
    EXPECT_EQ(3u, wheels->getTireData(1).mType);
    EXPECT_EQ(PxVec3(1, -0.6f, 1.5f), wheels->getTireForceAppPointOffset(1));
    // The mapping was set to -5 but reads back as -1.
    EXPECT_EQ(-1, wheels->getWheelShapeMapping(1));
    EXPECT_TRUE(wheels->getIsWheelDisabled(1));
    EXPECT_FALSE(wheels->getIsWheelDisabled(0));
    // The usual tire by default.
    const PxVehicleTireData usual = wheels->getTireData(0);
    // Wheel 0 was given no tire data, so these are the values a caller gets without setting a
    // tire.
    EXPECT_EQ(2.0f, usual.mLatStiffX);
    EXPECT_NEAR(17.904932f, usual.mLatStiffY, 1e-5f);
    EXPECT_EQ(1000.0f, usual.mLongitudinalStiffnessPerUnitGravity);
    EXPECT_NEAR(5.729578f, usual.mCamberStiffnessPerUnitGravity, 1e-5f);
    EXPECT_EQ(0.1f, usual.mFrictionVsSlipGraph[1][0]);
    EXPECT_EQ(1.0f, usual.mFrictionVsSlipGraph[2][1]);

    // A copy takes the whole slot.
    PxVehicleWheelsSimData* bigger = PxVehicleWheelsSimData::allocate(3);
    // The arguments are the source, its wheel and the wheel to write: slot 1 of the smaller
    // description goes to slot 2 of the larger one.
    bigger->copy(*wheels, 1, 2);
    EXPECT_EQ(35000.0f, bigger->getSuspensionData(2).mSpringStrength);
    EXPECT_EQ(PxVec3(1, -0.2f, 1.5f), bigger->getWheelCentreOffset(2));
    EXPECT_EQ(PxFilterData(1, 2, 3, 4), bigger->getSceneQueryFilterData(2));
    // The disabled state travels with the slot, so a caller may have to enable the copy, as is
    // done below.
    EXPECT_TRUE(bigger->getIsWheelDisabled(2));
    // The other slots of the target are not touched.
    EXPECT_EQ(0.0f, bigger->getSuspensionData(0).mSpringStrength);
    bigger->enableWheel(2);
    EXPECT_FALSE(bigger->getIsWheelDisabled(2));

    // Vehicle-wide settings.
    bigger->setSubStepCount(5.0f, 5, 1);
    EXPECT_EQ(5.0f, bigger->getSubStepThresholdSpeed());
    EXPECT_EQ(5u, bigger->getLowForwardSpeedSubStepCount());
    EXPECT_EQ(1u, bigger->getHighForwardSpeedSubStepCount());
    bigger->setMinLongSlipDenominator(4.0f);
    PxVehicleTireLoadFilterData filter;
    filter.mMaxNormalisedLoad = 4;
    bigger->setTireLoadFilterData(filter);
    EXPECT_EQ(4.0f, bigger->getTireLoadFilterData().mMaxNormalisedLoad);
    EXPECT_TRUE(errors.codes.empty());

    // Refused: indices past the count, values that are not finite, bad vehicle-wide settings.
    PxVehicleSuspensionData bad = suspension;
    // One bad field in otherwise good data is enough for the whole record to be refused.
    bad.mSpringStrength = kNaN;
    wheels->setSuspensionData(0, bad);
    wheels->setWheelCentreOffset(0, PxVec3(kInf, 0, 0));
    wheels->setWheelData(2, wheel);
    // Wheel 2 exists in the source, which has three, but not in the target, which has two.
    wheels->copy(*bigger, 2, 2);
    bigger->setSubStepCount(0.0f, 5, 1);
    bigger->setSubStepCount(5.0f, 0, 1);
    bigger->setMinLongSlipDenominator(0.0f);
    filter.mMaxNormalisedLoad = kNaN;
    bigger->setTireLoadFilterData(filter);
    // The list was empty before this block, so the eight codes match the eight refused calls one
    // for one.
    EXPECT_EQ(8u, errors.codes.size());
    for (int code : errors.codes)
        EXPECT_EQ(4, code);
    // Refusals keep the earlier values: zero stiffness and offset for wheel 0, and the substep and
    // slip settings made further up.
    EXPECT_EQ(0.0f, wheels->getSuspensionData(0).mSpringStrength);
    EXPECT_EQ(PxVec3(), wheels->getWheelCentreOffset(0));
    EXPECT_EQ(5u, bigger->getLowForwardSpeedSubStepCount());
    EXPECT_EQ(4.0f, bigger->getMinLongSlipDenominator());
    wheels->free();
    bigger->free();
}

// Inputs live on the vehicle and the wheel state in its dynamics data. Going back to rest has to
// clear both, but not the pointer that the tire shader needs.
TEST_F(PhysXTest, NoDriveInputsAndWheelStateGoBackToRest)
{
    PxRigidDynamic* body = AddBody(PxBoxGeometry(1, 0.5f, 2), PxVec3(0, 1, 0));
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(2);
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(2);
    vehicle->setup(physics, body, *wheels);
    wheels->free();
    int friction = 0;
    vehicle->setDriveTorque(0, 300);
    vehicle->setBrakeTorque(1, 1500);
    vehicle->setSteerAngle(0, 0.5f);
    // This is one turn per second, in radians.
    vehicle->mWheelsDynData.setWheelRotationSpeed(0, 6.2831855f);
    vehicle->mWheelsDynData.setWheelRotationAngle(1, 1.0f);
    vehicle->mWheelsDynData.setTireForceShaderData(1, &friction);
    EXPECT_EQ(300.0f, vehicle->getDriveTorque(0));
    EXPECT_EQ(1500.0f, vehicle->getBrakeTorque(1));
    EXPECT_EQ(0.5f, vehicle->getSteerAngle(0));
    EXPECT_EQ(6.2831855f, vehicle->mWheelsDynData.getWheelRotationSpeed(0));
    EXPECT_EQ(&friction, vehicle->mWheelsDynData.getTireForceShaderData(1));
    EXPECT_TRUE(errors.codes.empty());

    // One call each for a negative brake torque, a wheel past the count, an angle that is not a
    // number and an infinite speed.
    vehicle->setBrakeTorque(0, -1);
    vehicle->setDriveTorque(2, 1);
    vehicle->setSteerAngle(1, kNaN);
    vehicle->mWheelsDynData.setWheelRotationSpeed(1, kInf);
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    EXPECT_EQ(0.0f, vehicle->getBrakeTorque(0));
    // Reading the drive torque of a wheel that does not exist gives zero.
    EXPECT_EQ(0.0f, vehicle->getDriveTorque(2));

    vehicle->setToRestState();
    EXPECT_EQ(0.0f, vehicle->getDriveTorque(0));
    EXPECT_EQ(0.0f, vehicle->getBrakeTorque(1));
    EXPECT_EQ(0.0f, vehicle->getSteerAngle(0));
    EXPECT_EQ(0.0f, vehicle->mWheelsDynData.getWheelRotationSpeed(0));
    EXPECT_EQ(0.0f, vehicle->mWheelsDynData.getWheelRotationAngle(1));
    // The shader data stays with its slot.
    EXPECT_EQ(&friction, vehicle->mWheelsDynData.getTireForceShaderData(1));
    vehicle->free();
}

// A result that no update has written must not look like ground contact, so it starts in the air,
// without shape, actor or material.
TEST(PhysXVehicleWheelQueryResult, AFreshResultIsInTheAirWithNoSurface)
{
    const PxWheelQueryResult fresh;
    EXPECT_TRUE(fresh.isInAir);
    // Zero is a valid surface type, so having no surface needs a value of its own.
    EXPECT_EQ(0xFFFFFFFFu, fresh.tireSurfaceType);
    EXPECT_EQ(nullptr, fresh.tireContactShape);
    EXPECT_EQ(nullptr, fresh.tireContactActor);
    EXPECT_EQ(nullptr, fresh.tireSurfaceMaterial);
    EXPECT_EQ(0.0f, fresh.suspJounce);
    EXPECT_EQ(0.0f, fresh.steerAngle);
    EXPECT_TRUE(fresh.localPose.q == PxQuat(0, 0, 0, 1));
    EXPECT_EQ(PxVec3(), fresh.localPose.p);
}
// ---- the vehicle model on Bullet (tested by outcome) ----------------------------------

// Rays of vehicle n (word2 >> 16) skip that vehicle's own shapes.
PxQueryHitType::Enum VehicleTestPreFilter(PxFilterData query, PxFilterData shape, const void*, PxU32, PxHitFlags&)
{
    // The upper half of the third filter word holds the vehicle's number, and zero means that no
    // vehicle is meant. A ray with 1 << 16 skips the chassis marked 1 << 16 but is stopped by a
    // shape with 0 there.
    const PxU32 vehicle = query.word2 >> 16;
    return vehicle != 0 && vehicle == (shape.word2 >> 16) ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
}

// A saturating tire: force factors linear in the slips up to 0.2, then 1.
void VehicleTestTireForce(const void*, PxF32, PxF32 longSlip, PxF32 latSlip, PxF32, PxF32, PxF32 wheelRadius, PxF32,
                          PxF32, PxF32, PxF32 tireLoad, PxF32, PxF32, PxF32& wheelTorque, PxF32& tireLongForceMag,
                          PxF32& tireLatForceMag, PxF32& tireAlignMoment)
{
    // A slip of 0.1 gives 0.5, one of 0.5 gives 1 and one of -0.3 gives -1. The force can
    // therefore not exceed the load on the tire.
    auto factor = [](float slip) { return slip / 0.2f > 1.0f ? 1.0f : (slip / 0.2f < -1.0f ? -1.0f : slip / 0.2f); };
    tireLongForceMag = factor(longSlip) * tireLoad;
    // The sign makes the sideways force act against the sideways slip.
    tireLatForceMag = -factor(latSlip) * tireLoad;
    // The force that pushes the car forward holds the wheel back, with the radius as its lever
    // arm.
    wheelTorque = -wheelRadius * tireLongForceMag;
    tireAlignMoment = 0.0f;
}

// Puts a car of 1500 kg with four equal wheels on the floor and runs it through the real Bullet
// model. The numbers are chosen so that it starts at its resting height, which keeps the settling
// short and the expected values simple. The tests steer it through Drive, which repeats the
// sequence that a game frame would need.
class PhysXVehicleModelTest : public PhysXTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because everything below uses its scene and physics object.
        PhysXTest::SetUp();
        AddFloor();
        // At a height of 0.9, with wheel centres 0.5 lower, the wheels hang at 0.4. That equals
        // their radius, so they just touch the floor.
        body = AddBody(PxBoxGeometry(1.0f, 0.25f, 2.0f), PxVec3(0, 0.9f, 0));
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1500.0f);
        PxShape* shape = nullptr;
        body->getShapes(&shape, 1);
        // Marks the chassis as vehicle 1. Without it the suspension rays could hit the car's own
        // box and take it for ground.
        shape->setQueryFilterData(PxFilterData(0, 0, 1u << 16, 0));

        // Wheels 0 and 1 are at the front, 2 and 3 at the back, as the car faces along z.
        const PxVec3 centres[4] = {PxVec3(-0.9f, -0.5f, 1.5f), PxVec3(0.9f, -0.5f, 1.5f), PxVec3(-0.9f, -0.5f, -1.5f),
                                   PxVec3(0.9f, -0.5f, -1.5f)};
        float sprung[4];
        // The layout is symmetric about the centre of mass, so each wheel gets 375 kg.
        PxVehicleComputeSprungMasses(4, centres, PxVec3(), 1500.0f, 1, sprung);
        PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(4);
        for (PxU32 w = 0; w < 4; ++w)
        {
            PxVehicleSuspensionData suspension;
            suspension.mSpringStrength = 35000;
            suspension.mSpringDamperRate = 4500;
            suspension.mMaxCompression = 0.15f;
            suspension.mMaxDroop = 0.15f;
            suspension.mSprungMass = sprung[w];
            wheels->setSuspensionData(w, suspension);
            PxVehicleWheelData wheel;
            wheel.mRadius = 0.4f;
            wheel.mWidth = 0.1f;
            wheel.mMass = 20;
            // A solid disc: 0.5 * 20 * 0.16 = 1.6.
            wheel.mMOI = 0.5f * 20 * 0.4f * 0.4f;
            wheel.mDampingRate = 0.25f;
            wheel.mMaxBrakeTorque = 1500;
            wheels->setWheelData(w, wheel);
            wheels->setSuspTravelDirection(w, PxVec3(0, -1, 0));
            wheels->setWheelCentreOffset(w, centres[w]);
            // One radius below the wheel centre is the bottom of the tire at rest, so both
            // suspension and tire forces act at the ground.
            wheels->setSuspForceAppPointOffset(w, centres[w] + PxVec3(0, -0.4f, 0));
            wheels->setTireForceAppPointOffset(w, centres[w] + PxVec3(0, -0.4f, 0));
            // The same vehicle number as on the chassis, which is what the pre-filter compares.
            wheels->setSceneQueryFilterData(w, PxFilterData(0, 1, 1u << 16, 0));
        }
        // Below 5 m/s the model takes five substeps per update, above it one.
        wheels->setSubStepCount(5.0f, 5, 1);
        vehicle = PxVehicleNoDrive::allocate(4);
        vehicle->setup(physics, body, *wheels);
        wheels->free();
        vehicle->setToRestState();
        // The tire function here ignores its shader data, so any pointer that is not null will do
        // for it.
        for (PxU32 w = 0; w < 4; ++w)
            vehicle->mWheelsDynData.setTireForceShaderData(w, this);
        vehicle->mWheelsDynData.setTireForceShaderFunction(&VehicleTestTireForce);

        // The batch keeps these buffers between calls. They are members of the fixture and so are
        // still there each time Drive runs.
        PxBatchQueryDesc desc(4);
        desc.queryMemory.userRaycastResultBuffer = rayResults;
        desc.queryMemory.userRaycastTouchBuffer = rayHits;
        desc.queryMemory.raycastTouchBufferSize = 4;
        desc.preFilterShader = &VehicleTestPreFilter;
        batch = scene->createBatchQuery(desc);
        pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
        // The single surface has no material of its own, yet the wheels on the floor must still
        // report surface type 0.
        const PxMaterial* materials[1] = {nullptr};
        PxVehicleDrivableSurfaceType types[1];
        pairs->setup(1, 1, materials, types);
        perVehicle.wheelQueryResults = results;
        perVehicle.nbWheelQueryResults = 4;
    }
    void TearDown() override
    {
        // The vehicle, the table and the batch are given back before the base fixture takes its
        // own objects down.
        vehicle->free();
        pairs->release();
        batch->release();
        PhysXTest::TearDown();
    }
    void Drive(int steps)
    {
        // Order matters: the rays find the ground, the update turns it into forces on the body,
        // and the step then moves the body by them. The update and the step use the same 0.02 s.
        for (int i = 0; i < steps; ++i)
        {
            // The batch functions take arrays of vehicles, hence an array of one.
            PxVehicleWheels* vehicles[1] = {vehicle};
            PxVehicleSuspensionRaycasts(batch, 1, vehicles, 4, rayResults);
            PxVehicleUpdates(0.02f, scene->getGravity(), *pairs, 1, vehicles, &perVehicle);
            Step(1, 0.02f);
        }
    }

    PxRigidDynamic* body = nullptr;
    PxVehicleNoDrive* vehicle = nullptr;
    PxBatchQuery* batch = nullptr;
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = nullptr;
    // One entry for each wheel, written by the batch and passed on to the suspension step.
    PxRaycastQueryResult rayResults[4];
    PxRaycastHit rayHits[4];
    PxWheelQueryResult results[4];
    PxVehicleWheelQueryResult perVehicle;
};

TEST_F(PhysXVehicleModelTest, ACarSettlesOnItsSpringsDrivesAndBrakes)
{
    // Three seconds let the small movements after the start die out.
    Drive(150);
    const float restJounce = 0.0f;  // the spring carries the sprung mass at the rest point
    for (int w = 0; w < 4; ++w)
    {
        EXPECT_FALSE(results[w].isInAir) << w;
        EXPECT_NEAR(restJounce, results[w].suspJounce, 0.01f) << w;
        // A quarter of the car's weight, 375 * 9.81, is about 3679 N. The margin allows for the
        // springs still moving a little.
        EXPECT_NEAR(375.0f * 9.81f, results[w].suspSpringForce, 200.0f) << w;
        EXPECT_EQ(0u, results[w].tireSurfaceType) << w;
        EXPECT_NE(nullptr, results[w].tireContactShape) << w;
        EXPECT_NEAR(1.0f, results[w].tireContactNormal.y, 1e-3f) << w;
        EXPECT_NEAR(0.0f, results[w].tireContactPoint.y, 1e-3f) << w;
    }
    EXPECT_LT(body->getLinearVelocity().magnitude(), 0.05f);
    // The body is back at the height it started from, which confirms the chosen geometry.
    EXPECT_NEAR(0.9f, body->getGlobalPose().p.y, 0.01f);

    // Rear-wheel drive pushes the car forward, along its z axis.
    vehicle->setDriveTorque(2, 600.0f);
    vehicle->setDriveTorque(3, 600.0f);
    Drive(50);
    const float speed = body->getLinearVelocity().z;
    EXPECT_GT(speed, 0.5f);
    EXPECT_LT(std::fabs(body->getLinearVelocity().x), 0.05f);
    EXPECT_GT(vehicle->mWheelsDynData.getWheelRotationSpeed(2), 0.0f);
    // The tire makes a forward force only from a positive slip, so the driven wheel has to turn
    // faster than the car rolls.
    EXPECT_GT(results[2].longitudinalSlip, 0.0f);

    // Brakes on every wheel stop it again.
    for (PxU32 w = 0; w < 4; ++w)
    {
        // The drive torque has to go, or the rear wheels would work against their brakes.
        vehicle->setDriveTorque(w, 0.0f);
        vehicle->setBrakeTorque(w, 1500.0f);
    }
    Drive(150);
    EXPECT_LT(body->getLinearVelocity().magnitude(), 0.05f);
    // An exact zero is expected: the brake holds the wheel still and does not merely slow it down.
    EXPECT_EQ(0.0f, vehicle->mWheelsDynData.getWheelRotationSpeed(0));
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(PhysXVehicleModelTest, AWheelWithoutGroundIsInTheAirAndANonFiniteWheelPushesNothing)
{
    // Lift the car out of the rays' reach: every wheel in the air, no force.
    body->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    // Without gravity any speed that the body gains would have to come from the vehicle model.
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    Drive(5);
    for (int w = 0; w < 4; ++w)
    {
        EXPECT_TRUE(results[w].isInAir) << w;
        EXPECT_EQ(nullptr, results[w].tireContactShape) << w;
        // With nothing under it the wheel hangs at the end of its droop, 0.15 m below rest, which
        // counts as negative.
        EXPECT_FLOAT_EQ(-0.15f, results[w].suspJounce) << w;
    }
    EXPECT_NEAR(0.0f, body->getLinearVelocity().magnitude(), 1e-4f);

    // A spring that is not finite never reaches the wheel (refused with code
    // 4), so back on the ground the body and every wheel stay finite.
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, false);
    // This is the resting height from the set-up, so the wheels touch the ground at once.
    body->setGlobalPose(PxTransform(PxVec3(0, 0.9f, 0)));
    // Taking the current data and changing one field makes sure that the stiffness is the reason
    // for the refusal.
    PxVehicleSuspensionData broken = vehicle->mWheelsSimData.getSuspensionData(0);
    broken.mSpringStrength = kNaN;
    vehicle->mWheelsSimData.setSuspensionData(0, broken);
    EXPECT_EQ((std::vector<int>{4}), errors.codes);
    // The good stiffness is still in place, so the steps below run with a working spring.
    EXPECT_EQ(35000.0f, vehicle->mWheelsSimData.getSuspensionData(0).mSpringStrength);
    Drive(50);
    // A value that is not finite would spread from one wheel to the body and from there to the
    // other wheels, so all of them are checked.
    EXPECT_TRUE(body->getGlobalPose().p.isFinite());
    EXPECT_TRUE(body->getLinearVelocity().isFinite());
    for (int w = 0; w < 4; ++w)
        EXPECT_TRUE(std::isfinite(results[w].suspJounce)) << w;
}
} // namespace physx_test
