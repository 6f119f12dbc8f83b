// Vehicles of the layer: wheel descriptions and state, set-up, the friction
// table, and the two batch steps (recorded by the fake back end, nothing on
// Bullet yet).
#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/PxVehicle.h"
#include "Platform/PhysX/Tests/PhysXFixture.h"

namespace physx_test
{
TEST_F(PhysXTest, VehicleTakesItsActorAndACopyOfTheWheelDescription)
{
    PxRigidDynamic* body = AddBody(PxBoxGeometry(1, 0.5f, 2), PxVec3(0, 1, 0));
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(3);
    ASSERT_EQ(3u, wheels->getNbWheels());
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
    int marker = 0;
    vehicle->mWheelsDynData.setUserData(2, &marker);
    EXPECT_EQ(&marker, vehicle->mWheelsDynData.getUserData(2));
    EXPECT_EQ(nullptr, vehicle->mWheelsDynData.getUserData(0));
    EXPECT_TRUE(errors.codes.empty());

    // Wheels past the count are refused.
    vehicle->mWheelsSimData.setSceneQueryFilterData(3, PxFilterData(1, 1, 1, 1));
    EXPECT_EQ(PxFilterData(), vehicle->mWheelsSimData.getSceneQueryFilterData(3));
    vehicle->mWheelsDynData.setUserData(3, &marker);
    EXPECT_EQ(nullptr, vehicle->mWheelsDynData.getUserData(3));
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    vehicle->free();
}

TEST_F(PhysXTest, VehicleRefusesNoWheelsAndAMismatchedSetUp)
{
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 1, 0));
    EXPECT_EQ(nullptr, PxVehicleNoDrive::allocate(0));
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(4);
    PxVehicleWheelsSimData* two = PxVehicleWheelsSimData::allocate(2);
    PxVehicleWheelsSimData* four = PxVehicleWheelsSimData::allocate(4);
    vehicle->setup(physics, body, *two);
    vehicle->setup(physics, nullptr, *four);
    vehicle->setup(nullptr, body, *four);
    EXPECT_EQ(nullptr, vehicle->getRigidDynamicActor());
    EXPECT_EQ(0u, vehicle->mWheelsSimData.getNbWheels());
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    two->free();
    four->free();
    vehicle->free();
}

TEST_F(PhysXTest, FrictionTableHoldsItsSurfacesAndPairs)
{
    EXPECT_EQ(nullptr, PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(0, 1));
    EXPECT_EQ(nullptr, PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 0));
    EXPECT_EQ((std::vector<int>{4, 4}), errors.codes);
    errors.codes.clear();
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(2, 2);
    ASSERT_NE(nullptr, pairs);
    const PxMaterial* materials[2] = {material, nullptr};
    PxVehicleDrivableSurfaceType types[2];
    types[0].mType = 1;
    types[1].mType = 0;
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
    pairs->setup(1, 2, materials, types);
    pairs->setTypePairFriction(2, 0, 1.0f);
    pairs->setTypePairFriction(0, 0, kNaN);
    pairs->setTypePairFriction(0, 0, -1.0f);
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    EXPECT_FLOAT_EQ(1.0f, pairs->getTypePairFriction(0, 0));
    EXPECT_EQ(0.0f, pairs->getTypePairFriction(5, 0));
    pairs->release();
}

class PhysXFakeVehicleTest : public PhysXTest
{
protected:
    void SetUp() override
    {
        fake::UseFakeBackend(true);
        PhysXTest::SetUp();
        fake::UseFakeBackend(false);
        fake::ClearCalls();
    }
};

// The batch steps' arguments, as the fake records them and as Bullet leaves them.
void RunVehicleSteps(PxPhysics& physics, PxScene& scene, PxRigidDynamic& body, std::vector<fake::Call>& calls)
{
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(2);
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(2);
    vehicle->setup(&physics, &body, *wheels);
    wheels->free();
    PxVehicleWheels* vehicles[1] = {vehicle};
    PxWheelQueryResult wheelResults[2];
    wheelResults[0].isInAir = false;
    PxVehicleWheelQueryResult perVehicle[1];
    perVehicle[0].wheelQueryResults = wheelResults;
    perVehicle[0].nbWheelQueryResults = 2;
    PxRaycastQueryResult rayResults[4];
    PxRaycastHit hits[4];
    PxBatchQueryDesc desc(4);
    desc.queryMemory.userRaycastResultBuffer = rayResults;
    desc.queryMemory.userRaycastTouchBuffer = hits;
    desc.queryMemory.raycastTouchBufferSize = 4;
    PxBatchQuery* batch = scene.createBatchQuery(desc);
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);

    PxVehicleSuspensionRaycasts(batch, 1, vehicles, 4, rayResults);
    PxVehicleUpdates(0.02f, PxVec3(0, -9.81f, 0), *pairs, 1, vehicles, perVehicle);
    EXPECT_FALSE(wheelResults[0].isInAir);
    EXPECT_EQ(body.getGlobalPose().p, PxVec3(0, 1, 0));
    vehicle->free();
    pairs->release();
    batch->release();
    calls = fake::Calls();
    // Pointers the calls kept, as the test compares them.
    for (fake::Call& call : calls)
    {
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
    fake::ClearCalls();
    std::vector<fake::Call> calls;
    RunVehicleSteps(*physics, *scene, *body, calls);
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("vehicleSuspensionRaycasts", calls[0].name);
    EXPECT_EQ(1u, calls[0].count);
    EXPECT_EQ(4u, calls[0].capacity);
    EXPECT_EQ("vehicleUpdates", calls[1].name);
    EXPECT_EQ(1u, calls[1].count);
    EXPECT_FLOAT_EQ(0.02f, calls[1].timestep);
    EXPECT_EQ(PxVec3(0, -9.81f, 0), calls[1].vector);
    EXPECT_EQ("vehicleFree", calls[2].name);
}

TEST_F(PhysXTest, BulletRunsNoVehicleStepYet)
{
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 1, 0));
    fake::ClearCalls();
    std::vector<fake::Call> calls;
    RunVehicleSteps(*physics, *scene, *body, calls);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(errors.codes.empty());
}
// Sum and moments of sprung masses about the centre of mass, across the Y axis.
void ExpectSprungMassesBalance(const std::vector<PxVec3>& points, const PxVec3& com, float mass, const float* masses)
{
    double sum = 0, mx = 0, mz = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        sum += masses[i];
        mx += masses[i] * (points[i].x - com.x);
        mz += masses[i] * (points[i].z - com.z);
    }
    EXPECT_NEAR(mass, sum, mass * 1e-5);
    EXPECT_NEAR(0.0, mx, mass * 1e-4);
    EXPECT_NEAR(0.0, mz, mass * 1e-4);
}

TEST(PhysXVehicleSprungMasses, ClosedFormsForOneTwoAndThreeWheelsAndEqualSharesForASymmetricFour)
{
    struct Case
    {
        const char* name;
        std::vector<PxVec3> points;
        PxVec3 com;
        std::vector<float> expected;
    };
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
        PxVehicleComputeSprungMasses((PxU32)c.points.size(), c.points.data(), c.com, 900.0f, 1, masses);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(c.expected[i], masses[i], 0.01f) << c.name << " wheel " << i;
    }
    // Four or more unequal points still balance.
    const std::vector<PxVec3> car = {PxVec3(-0.8f, 0, 1.5f), PxVec3(0.8f, 0, 1.5f), PxVec3(-0.9f, 0, -1.2f),
                                     PxVec3(0.9f, 0, -1.3f), PxVec3(0, 0, -2)};
    float masses[5];
    PxVehicleComputeSprungMasses(5, car.data(), PxVec3(0.1f, 0, 0.2f), 1500.0f, 1, masses);
    ExpectSprungMassesBalance(car, PxVec3(0.1f, 0, 0.2f), 1500.0f, masses);

    // Gravity along z: the balance is in x and y.
    const PxVec3 upright[2] = {PxVec3(0, -1, 5), PxVec3(0, 3, -5)};
    PxVehicleComputeSprungMasses(2, upright, PxVec3(0, 0, 0), 900.0f, 2, masses);
    EXPECT_NEAR(675.0f, masses[0], 0.01f);
    EXPECT_NEAR(225.0f, masses[1], 0.01f);
}

TEST_F(PhysXTest, SprungMassesRefuseBadArguments)
{
    const PxVec3 points[21];
    float masses[21];
    for (float& m : masses)
        m = -7.0f;
    PxVehicleComputeSprungMasses(0, points, PxVec3(), 10.0f, 1, masses);
    PxVehicleComputeSprungMasses(21, points, PxVec3(), 10.0f, 1, masses);
    PxVehicleComputeSprungMasses(2, points, PxVec3(), 10.0f, 3, masses);
    PxVehicleComputeSprungMasses(2, points, PxVec3(), kNaN, 1, masses);
    EXPECT_EQ((std::vector<int>{4, 4, 4, 4}), errors.codes);
    EXPECT_EQ(-7.0f, masses[0]);
}
} // namespace physx_test
