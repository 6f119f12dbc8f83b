// The vehicle lists on the fake back end: wheel totals, removal by moving the
// last vehicle, the vehicle numbers written into query filter data, the query
// block and its growth, the wheel raycasts' pre-filter, wheel results on a
// released collider, and the set-up and release with the scene.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Physics/PhysicsVehicles.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

using namespace physx;

namespace
{
// Builds small vehicles over fake actors, runs the manager's vehicle update and compares the
// global lists, the filter data and the recorded engine calls with expected values. MakeVehicle
// ties a body, its shapes and a vehicle to one slot of the lists, while MakeBareVehicle leaves out
// the body. Adding a vehicle flags its slot as dirty, and UpdateVehicles then writes slot plus one
// into the upper 16 bits of word2 on shapes and wheels and empties the dirty list. The lists are
// globals, so a test that loops over cases has to empty them itself. Vehicles taken off the lists
// move to m_Removed, which owns them until tear-down.
class PhysicsVehicleTest : public PhysicsTest
{
protected:
    struct TestVehicle
    {
        Orvel::GameObject* go = nullptr;
        Rigidbody* body = nullptr;
        PxVehicleNoDrive* vehicle = nullptr;
        // The lists keep the address of this buffer, so it must not be resized while the vehicle
        // is listed.
        std::vector<PxWheelQueryResult> results;
        // The slot AddVehicle returned. It is not updated when a removal moves the vehicle to
        // another slot; the body's m_VehicleIndex is.
        unsigned index = 0;
    };

    // A vehicle is either still listed or in m_Removed, because Remove and RemoveAll take it off
    // the lists before pushing it. That keeps it from being freed twice.
    void TearDown() override
    {
        // Vehicles still listed go with the scene; removed ones are ours.
        for (PxVehicleNoDrive* vehicle : m_Removed)
            vehicle->free();
        PhysicsTest::TearDown();
    }

    /// A body with `shapes` box colliders and a vehicle of `wheels` wheels
    /// over its actor, added to the lists as the wheel colliders add theirs.
    TestVehicle& MakeVehicle(unsigned wheels, int shapes = 1)
    {
        // Held through a unique_ptr so that the reference returned here stays valid when later
        // calls make the vector grow.
        m_Vehicles.emplace_back(new TestVehicle);
        TestVehicle& made = *m_Vehicles.back();
        made.go = &NewGameObject("Car");
        made.body = &AddBody(*made.go);
        for (int i = 0; i < shapes; ++i)
            AddBox(*made.go);
        made.vehicle = PxVehicleNoDrive::allocate(wheels);
        PxVehicleWheelsSimData* description = PxVehicleWheelsSimData::allocate(wheels);
        // Gives each wheel its own low bits in word2, for example 0x5A03 for wheel 3, so that a
        // test can tell whether an update replaced the upper half alone. The 1 in word1 serves the
        // same purpose for a neighbouring word.
        for (unsigned wheel = 0; wheel < wheels; ++wheel)
            description->setSceneQueryFilterData(wheel, PxFilterData(0, 1, 0x5A00u + wheel, 0));
        made.vehicle->setup(GetDynamicsSDK(), made.body->GetActor(), *description);
        // The vehicle has its own copy of the wheel data after setup, so the description can go at
        // once; tests read the filter data back from the vehicle.
        description->free();
        // Sized before AddVehicle takes the address. A later resize could leave the lists pointing
        // at released memory.
        made.results.resize(wheels);
        made.index = AddVehicle(made.vehicle, wheels, made.results.data());
        // The links back from the body are what a removal uses to renumber a moved vehicle and
        // what InvalidateAssociatedVehicle uses to find the slot. They can be set only once
        // AddVehicle has returned the index.
        made.body->m_Vehicle = made.vehicle;
        made.body->m_VehicleIndex = (int32_t)made.index;
        return made;
    }

    /// A vehicle over an actor of its own in no scene (released by the test).
    PxVehicleNoDrive* MakeBareVehicle(unsigned wheels, PxRigidDynamic*& actor)
    {
        // No Rigidbody is made for this actor, so its userData stays null, which RemoveAll allows
        // for. The caller receives the actor through the reference and has to see to its release.
        actor = GetDynamicsSDK()->createRigidDynamic(PxTransform());
        PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(wheels);
        PxVehicleWheelsSimData* description = PxVehicleWheelsSimData::allocate(wheels);
        vehicle->setup(GetDynamicsSDK(), actor, *description);
        description->free();
        // Growing the outer vector moves the inner ones, and a moved vector keeps its heap buffer,
        // so addresses handed to AddVehicle earlier remain good.
        m_BareResults.emplace_back(wheels);
        AddVehicle(vehicle, wheels, m_BareResults.back().data());
        return vehicle;
    }

    /// Removes every listed vehicle, the last first, so that nothing moves.
    void RemoveAll()
    {
        while (!gVehicles.empty())
        {
            // Reads the slot from the list size instead of TestVehicle::index, which may be out of
            // date after an earlier removal.
            const unsigned last = (unsigned)gVehicles.size() - 1;
            PxVehicleNoDrive* vehicle = static_cast<PxVehicleNoDrive*>(gVehicles[last]);
            RemoveVehicle(vehicle, last);
            // A bare vehicle's actor has no body behind it, so there are no back links to clear.
            if (Rigidbody* body = static_cast<Rigidbody*>(vehicle->getRigidDynamicActor()->userData))
            {
                body->m_Vehicle = nullptr;
                body->m_VehicleIndex = -1;
            }
            m_Removed.push_back(vehicle);
        }
    }

    // Trusts vehicle.index to be the present slot. After a removal that moved this vehicle, the
    // test must correct the index first.
    void Remove(TestVehicle& vehicle)
    {
        RemoveVehicle(vehicle.vehicle, vehicle.index);
        vehicle.body->m_Vehicle = nullptr;
        vehicle.body->m_VehicleIndex = -1;
        m_Removed.push_back(vehicle.vehicle);
    }

    // Returns pointers into the call log, not copies, so that their addresses can also show the
    // order of two calls. Use them before anything more is recorded or the log is cleared.
    static std::vector<const fake::Call*> VehicleCalls(const char* name)
    {
        std::vector<const fake::Call*> found;
        for (const fake::Call& call : fake::Calls())
            if (call.name == name)
                found.push_back(&call);
        return found;
    }

    static std::vector<PxShape*> Shapes(PxRigidActor& actor)
    {
        // Sized from the actor's own count, so one fetch returns the full set however many shapes
        // the test added.
        std::vector<PxShape*> shapes(actor.getNbShapes());
        actor.getShapes(shapes.data(), (PxU32)shapes.size(), 0);
        return shapes;
    }

    // Owns the records whose result buffers the lists point into.
    std::vector<std::unique_ptr<TestVehicle>> m_Vehicles;
    // Vehicles no longer in gVehicles, which the scene's clean-up therefore does not reach.
    std::vector<PxVehicleNoDrive*> m_Removed;
    std::vector<std::vector<PxWheelQueryResult>> m_BareResults;
};

using PhysicsVehicleDeathTest = PhysicsVehicleTest;

// The running total stays a multiple of four, so subtracting a count and rounding down takes off
// exactly what adding it and rounding up put on. Five wheels add 8 to a total of 4, since 9 rounds
// up to 12; removing them from 16 gives 11, which rounds down to 8.
TEST_F(PhysicsVehicleTest, WheelTotalsRoundToMultiplesOfFourAndRemovalRoundsDownAfterSubtracting)
{
    struct Case
    {
        unsigned wheels[3];
        uint32_t totals[3];
        int removed;
        uint32_t afterRemoval;
    };
    // The rows remove from the middle and from the front. In the last one the totals run 3 to 4, 6
    // to 8 and 15 to 16, and removing the 3 wheels leaves 13, which becomes 12.
    const Case cases[] = {
        {{2, 5, 4}, {4, 12, 16}, 1, 8},
        {{4, 3, 1}, {4, 8, 12}, 1, 8},
        {{3, 2, 7}, {4, 8, 16}, 0, 12},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(gVehicles.empty());
        std::vector<TestVehicle*> made;
        for (int i = 0; i < 3; ++i)
        {
            made.push_back(&MakeVehicle(c.wheels[i]));
            EXPECT_EQ(c.totals[i], gNumVehicleWheels) << c.wheels[0] << c.wheels[1] << c.wheels[2];
        }
        Remove(*made[c.removed]);
        EXPECT_EQ(c.afterRemoval, gNumVehicleWheels) << c.wheels[0] << c.wheels[1] << c.wheels[2];
        RemoveAll();
        // Removed vehicles leave their indices in the dirty list. An update with no vehicles drops
        // them, so that the next case starts with an empty list.
        manager->UpdateVehicles(0.02f);
        gNumVehicleWheels = 0;
    }
}

TEST_F(PhysicsVehicleTest, AddingFlagsTheIndexAndGrowsTheBitsetWhenTooSmall)
{
    TestVehicle& first = MakeVehicle(4);
    EXPECT_EQ(0u, first.index);
    EXPECT_EQ((std::vector<uint32_t>{0}), gDirtyVehicles);
    EXPECT_TRUE(gDirtyVehiclesBitset.test(0));
    ASSERT_EQ(1u, gVehicleWheelQueryResults.size());
    // The list refers to the caller's buffer itself, which is why that buffer has to outlive the
    // listing.
    EXPECT_EQ(first.results.data(), gVehicleWheelQueryResults[0].wheelQueryResults);
    EXPECT_EQ(4u, gVehicleWheelQueryResults[0].nbWheelQueryResults);

    // A bitset smaller than the next index grows to hold it, keeping its bits.
    gDirtyVehiclesBitset.resize(1);
    TestVehicle& second = MakeVehicle(2);
    EXPECT_EQ(1u, second.index);
    // Growth goes just as far as needed: index 1 requires two bits, so the size becomes 2.
    EXPECT_EQ(2u, gDirtyVehiclesBitset.size());
    EXPECT_TRUE(gDirtyVehiclesBitset.test(0));
    EXPECT_TRUE(gDirtyVehiclesBitset.test(1));
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), gDirtyVehicles);

    // Flagging again does not list an index twice.
    manager->InvalidateVehicle(1);
    // Reaches slot 0 through the body's m_VehicleIndex. Its bit is already set, so the list stays
    // as it was.
    first.body->InvalidateAssociatedVehicle();
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), gDirtyVehicles);
}

TEST_F(PhysicsVehicleTest, RemovingMovesTheLastVehicleIntoTheSlotAndFlagsIt)
{
    TestVehicle& v0 = MakeVehicle(4);
    TestVehicle& v1 = MakeVehicle(4);
    TestVehicle& v2 = MakeVehicle(8);
    // Empties the dirty list first, so that whatever is flagged afterwards comes from the removal.
    manager->UpdateVehicles(0.02f);
    ASSERT_TRUE(gDirtyVehicles.empty());

    // Slot 0 is filled by v2 from slot 2, while v1 keeps slot 1. The slot decides the number in
    // the filter data, so v2 goes from number 3 to number 1 and must be flagged to have it written
    // again.
    Remove(v0);
    ASSERT_EQ(2u, gVehicles.size());
    EXPECT_EQ(v2.vehicle, gVehicles[0]);
    EXPECT_EQ(v1.vehicle, gVehicles[1]);
    // The query results have to move along with the vehicle. If the two lists fell out of step, v2
    // would write its 8 wheels into another vehicle's buffer.
    EXPECT_EQ(v2.results.data(), gVehicleWheelQueryResults[0].wheelQueryResults);
    EXPECT_EQ(8u, gVehicleWheelQueryResults[0].nbWheelQueryResults);
    EXPECT_EQ(0, v2.body->m_VehicleIndex);
    EXPECT_EQ(1, v1.body->m_VehicleIndex);
    EXPECT_EQ((std::vector<uint32_t>{0}), gDirtyVehicles);
    EXPECT_TRUE(gDirtyVehiclesBitset.test(0));
    // Slot 2 no longer exists, so its bit is cleared; an update must not look there.
    EXPECT_FALSE(gDirtyVehiclesBitset.test(2));

    // Removing the last moves nothing.
    v1.index = 1;
    Remove(v1);
    ASSERT_EQ(1u, gVehicles.size());
    EXPECT_EQ(v2.vehicle, gVehicles[0]);
    EXPECT_EQ(0, v2.body->m_VehicleIndex);
    // The 0 is left from the first removal. Taking away the last slot adds no entry of its own.
    EXPECT_EQ((std::vector<uint32_t>{0}), gDirtyVehicles);
    EXPECT_FALSE(gDirtyVehiclesBitset.test(1));
}

// Removal clears the bit but leaves the index in the list, so the bit decides whether an entry
// still counts. An update that trusted the list alone would read slot 2 of a list with two
// entries.
TEST_F(PhysicsVehicleTest, AStaleDirtyIndexOfARemovedVehicleIsSkipped)
{
    TestVehicle& v0 = MakeVehicle(4);
    TestVehicle& v1 = MakeVehicle(4);
    TestVehicle& v2 = MakeVehicle(4);
    Remove(v2);  // the last: index 2 stays listed, its bit cleared
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), gDirtyVehicles);
    EXPECT_FALSE(gDirtyVehiclesBitset.test(2));

    manager->UpdateVehicles(0.02f);
    EXPECT_TRUE(gDirtyVehicles.empty());
    EXPECT_FALSE(gDirtyVehiclesBitset.any());
    EXPECT_EQ(1u, v0.body->GetActor()->getNbShapes());
    // The number is the slot plus one: slot 0 gives 0x10000 and slot 1 gives 0x20000. Zero is thus
    // left for shapes that belong to no vehicle.
    EXPECT_EQ(1u << 16, Shapes(*v0.body->GetActor())[0]->getQueryFilterData().word2);
    EXPECT_EQ(2u << 16, Shapes(*v1.body->GetActor())[0]->getQueryFilterData().word2);
    // The removed vehicle was not numbered.
    EXPECT_EQ(0u, Shapes(*v2.body->GetActor())[0]->getQueryFilterData().word2);
    // The wheel also keeps the word it was made with, its upper half still zero.
    EXPECT_EQ(0x5A00u, v2.vehicle->mWheelsSimData.getSceneQueryFilterData(0).word2);
}

// Steps with nothing flagged keep the bitset as it is (every bit clear, its
// size kept), and a vehicle flagged after them is listed once and numbered by
// the next step.
TEST_F(PhysicsVehicleTest, StepsWithNothingFlaggedKeepTheBitsetClearAndTheNextFlagIsNumbered)
{
    TestVehicle& v0 = MakeVehicle(4);
    TestVehicle& v1 = MakeVehicle(4);
    manager->UpdateVehicles(0.02f);
    // Remembered so that the steps below can show that clearing the bits does not shrink the
    // bitset.
    const size_t bits = gDirtyVehiclesBitset.size();
    for (int step = 0; step < 3; ++step)
    {
        manager->UpdateVehicles(0.02f);
        EXPECT_TRUE(gDirtyVehicles.empty());
        EXPECT_FALSE(gDirtyVehiclesBitset.any());
        EXPECT_EQ(bits, gDirtyVehiclesBitset.size());
    }
    PxShape* shape = Shapes(*v1.body->GetActor())[0];
    PxFilterData data = shape->getQueryFilterData();
    // Wipes the vehicle number and leaves a mark of 7 in the low bits. The next numbering must
    // turn this into 0x20007.
    data.word2 = 0x0007u;
    shape->setQueryFilterData(data);
    manager->InvalidateVehicle(1);
    manager->InvalidateVehicle(1);
    EXPECT_EQ((std::vector<uint32_t>{1}), gDirtyVehicles);
    EXPECT_TRUE(gDirtyVehiclesBitset.test(1));
    manager->UpdateVehicles(0.02f);
    EXPECT_TRUE(gDirtyVehicles.empty());
    EXPECT_FALSE(gDirtyVehiclesBitset.any());
    EXPECT_EQ(bits, gDirtyVehiclesBitset.size());
    EXPECT_EQ((2u << 16) | 0x0007u, shape->getQueryFilterData().word2);
    // Slot 0 was not flagged this time and still has the number from the first update.
    EXPECT_EQ(1u << 16, Shapes(*v0.body->GetActor())[0]->getQueryFilterData().word2);
}

TEST_F(PhysicsVehicleTest, UpdateWritesTheVehicleNumberIntoEveryShapeAndWheelKeepingTheLowBits)
{
    MakeVehicle(3);
    // The car takes slot 1, so number 2 is expected on its shapes and wheels.
    TestVehicle& car = MakeVehicle(5, 11);  // more shapes than one fetch of 8
    std::vector<PxShape*> shapes = Shapes(*car.body->GetActor());
    ASSERT_EQ(11u, shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        PxFilterData data = shapes[i]->getQueryFilterData();
        // Puts a wrong number in the upper half and a different mark in each lower half. Shape 3
        // starts as 0x77770103 and must end as 0x00020103, which shows that the old number is
        // replaced and not merged with the new one.
        data.word2 = 0x77770000u | (uint32_t)(0x100 + i);
        shapes[i]->setQueryFilterData(data);
    }
    manager->UpdateVehicles(0.02f);

    for (size_t i = 0; i < shapes.size(); ++i)
    {
        const PxFilterData data = shapes[i]->getQueryFilterData();
        EXPECT_EQ(2u, data.word2 >> 16) << "shape " << i;
        EXPECT_EQ(0x100u + i, data.word2 & 0xFFFFu) << "shape " << i;
        // Numbering rewrites the whole filter data, so the words beside word2 are checked for
        // having come through unchanged.
        EXPECT_EQ(shapes[i]->getSimulationFilterData().word0, data.word0) << "shape " << i;
    }
    for (PxU32 wheel = 0; wheel < 5; ++wheel)
    {
        const PxFilterData data = car.vehicle->mWheelsSimData.getSceneQueryFilterData(wheel);
        // Wheel 4 ends as 0x00025A04.
        EXPECT_EQ((2u << 16) | (0x5A00u + wheel), data.word2) << "wheel " << wheel;
        EXPECT_EQ(1u, data.word1) << "wheel " << wheel;
    }
    EXPECT_EQ(1u << 16 | 0x5A00u, gVehicles[0]->mWheelsSimData.getSceneQueryFilterData(0).word2);
    EXPECT_TRUE(gDirtyVehicles.empty());
    EXPECT_FALSE(gDirtyVehiclesBitset.any());
    // The update clears the bits but keeps the size of 256 that the set-up gave.
    EXPECT_EQ(256u, gDirtyVehiclesBitset.size());
}

TEST_F(PhysicsVehicleTest, TheUpdateRaycastsAndUpdatesAllVehiclesThroughOneQueryBlock)
{
    // No vehicle: only the dirty list and the capacity.
    manager->UpdateVehicles(0.02f);
    EXPECT_TRUE(VehicleCalls("vehicleSuspensionRaycasts").empty());
    EXPECT_TRUE(VehicleCalls("vehicleUpdates").empty());
    EXPECT_EQ(128u, GetVehicleRaycastCapacity());
    PxBatchQuery* const firstQuery = gVehicleBatchedSceneQuery;
    ASSERT_NE(nullptr, firstQuery);
    EXPECT_EQ(128u, firstQuery->getUserMemory().raycastResultBufferSize);

    // Seven vehicles of 20 wheels make 140, more than the 128 rays the block holds at first, so
    // this update has to grow it. The new capacity is 172, which is 32 above the need.
    for (int i = 0; i < 7; ++i)
        MakeVehicle(20);
    EXPECT_EQ(140u, gNumVehicleWheels);
    // Gravity is set on both the manager and the scene, so the expected vector holds whichever of
    // the two the update reads.
    manager->m_Gravity = Vector3f(0.0f, -3.0f, 0.0f);
    GetDynamicsScene()->setGravity(PxVec3(0.0f, -3.0f, 0.0f));
    fake::ClearCalls();
    manager->UpdateVehicles(0.025f);

    ASSERT_NE(nullptr, gVehicleSceneQueryData);
    const VehicleSceneQueryHeader& header = *static_cast<const VehicleSceneQueryHeader*>(gVehicleSceneQueryData);
    const char* block = static_cast<const char*>(gVehicleSceneQueryData);
    EXPECT_EQ(0u, (uintptr_t)block % 16);
    EXPECT_EQ(172u, header.capacity);
    EXPECT_EQ(0u, header.reserved);
    EXPECT_EQ(nullptr, header.postFilter);
    EXPECT_EQ(&VehicleWheelRaycastPreFilter, header.preFilter);
    // Header, results and hits share one allocation: the results start 40 bytes in, and the hits
    // start right after 172 results. The header's pointers and the query's buffers must match this
    // layout, or the raycasts would write over each other.
    EXPECT_EQ(static_cast<const void*>(block + 40), header.results);
    EXPECT_EQ(static_cast<const void*>(block + 40 + sizeof(PxRaycastQueryResult) * 172), header.hits);

    ASSERT_NE(nullptr, gVehicleBatchedSceneQuery);
    const PxBatchQueryMemory& memory = gVehicleBatchedSceneQuery->getUserMemory();
    // The batch query has a fixed buffer size, so it must be in step with the grown block. A query
    // left at 128 could not take 140 rays.
    EXPECT_EQ(172u, memory.raycastResultBufferSize);
    EXPECT_EQ(172u, memory.raycastTouchBufferSize);
    EXPECT_EQ(header.results, memory.userRaycastResultBuffer);
    EXPECT_EQ(header.hits, memory.userRaycastTouchBuffer);
    EXPECT_EQ(&VehicleWheelRaycastPreFilter, gVehicleBatchedSceneQuery->getPreFilterShader());
    // The pre-filter gets no shader data; it works from the two filter words alone.
    EXPECT_EQ(nullptr, gVehicleBatchedSceneQuery->getFilterShaderData());

    const std::vector<const fake::Call*> raycasts = VehicleCalls("vehicleSuspensionRaycasts");
    const std::vector<const fake::Call*> updates = VehicleCalls("vehicleUpdates");
    ASSERT_EQ(1u, raycasts.size());
    ASSERT_EQ(1u, updates.size());
    EXPECT_EQ(gVehicleBatchedSceneQuery, raycasts[0]->object);
    // The engine is handed the list's own storage, so the list must not change while the calls
    // run.
    EXPECT_EQ(gVehicles.data(), raycasts[0]->vehicles);
    EXPECT_EQ(7u, raycasts[0]->count);
    EXPECT_EQ(172u, raycasts[0]->capacity);
    EXPECT_EQ(header.results, raycasts[0]->buffer);
    EXPECT_EQ(gVehicleFrictionPairs, updates[0]->object);
    EXPECT_EQ(gVehicleWheelQueryResults.data(), updates[0]->buffer);
    EXPECT_EQ(gVehicles.data(), updates[0]->vehicles);
    EXPECT_EQ(7u, updates[0]->count);
    EXPECT_FLOAT_EQ(0.025f, updates[0]->timestep);
    EXPECT_EQ(PxVec3(0.0f, -3.0f, 0.0f), updates[0]->vector);
    // The raycasts come before the update.
    EXPECT_LT(raycasts[0], updates[0]);

    // Enough room now: the block stays.
    const void* grown = gVehicleSceneQueryData;
    manager->UpdateVehicles(0.02f);
    EXPECT_EQ(grown, gVehicleSceneQueryData);
    EXPECT_EQ(172u, GetVehicleRaycastCapacity());
}

// The update puts the wheel forces on the bodies, so it has to run before simulate for them to
// count in the same step.
TEST_F(PhysicsVehicleTest, TheFixedStepUpdatesTheVehiclesBeforeItSimulates)
{
    MakeVehicle(4);
    fake::ClearCalls();
    manager->FixedUpdate();
    std::vector<std::string> names;
    // Keeps the three names of interest, so other calls recorded during the step do not affect the
    // comparison.
    for (const fake::Call& call : fake::Calls())
        if (call.name == "vehicleSuspensionRaycasts" || call.name == "vehicleUpdates" || call.name == "simulate")
            names.push_back(call.name);
    EXPECT_EQ((std::vector<std::string>{"vehicleSuspensionRaycasts", "vehicleUpdates", "simulate"}), names);
}

TEST_F(PhysicsVehicleTest, PreFilterCases)
{
    TestBoxCollider& wheel = AddBox(NewGameObject("Wheel"));
    TestBoxCollider& ground = AddBox(NewGameObject("Ground"));
    TestBoxCollider& trigger = AddBox(NewGameObject("Trigger"));
    trigger.SetIsTrigger(true);
    TestBoxCollider& noTriggerMode = AddBox(NewGameObject("NoTriggerMode"));
    noTriggerMode.SetIsTrigger(true);
    // Support is withdrawn after the flag was set, which leaves a collider that carries the flag
    // without being a trigger. The wheel must still stand on it.
    noTriggerMode.supportsTrigger = false;
    TestBoxCollider& ignored = AddBox(NewGameObject("Ignored"));
    manager->IgnoreCollision(wheel, ignored, true);
    // Asymmetric loaded data: row 3 lacks bit 5, row 5 keeps bit 3.
    manager->m_LayerCollisionMatrix[3] &= ~(1u << 5);

    // Packs the words as the filter expects them: the layer, the low half of the collider pointer,
    // the vehicle number with its flag bits, and the high half of the pointer.
    auto words = [](const Collider& collider, PxU32 layer, PxU32 word2) {
        uint32_t low, high;
        collider.SelfPointerToWords(low, high);
        return PxFilterData(layer, low, word2, high);
    };
    const PxU32 car1 = 1u << 16, car2 = 2u << 16;
    const PxU32 none = PxQueryHitType::eNONE, block = PxQueryHitType::eBLOCK;
    struct Case
    {
        const char* name;
        PxFilterData query;
        PxFilterData shape;
        PxU32 expected;
        size_t layerErrors;
    };
    // Same-vehicle cases compare just the upper halves, so the 5 in the first row makes no
    // difference. Value 16 in word2 switches collisions off from either side. The ray's layer
    // picks the matrix row and the shape's layer the bit, hence the different answers for 3
    // against 5 and 5 against 3. A layer above 31 logs one error and skips the matrix, so the hit
    // blocks.
    const Case cases[] = {
        {"a shape of the same vehicle", words(wheel, 0, car2), words(ground, 0, car2 | 5), none, 0},
        {"a shape of another vehicle on the same layer", words(wheel, 0, car1), words(ground, 0, car2), block, 0},
        {"not on a vehicle, the ray of vehicle 0 numbering", words(wheel, 0, 0), words(ground, 0, 0), block, 0},
        {"no collider behind the ray", PxFilterData(0, 0, car1, 0), words(ground, 0, 0), none, 0},
        {"a trigger", words(wheel, 0, car1), words(trigger, 0, 0), none, 0},
        {"a trigger flag on a collider without trigger mode", words(wheel, 0, car1), words(noTriggerMode, 0, 0), block, 0},
        {"the ray's layer 33", words(wheel, 33, car1), words(ground, 0, 0), block, 1},
        {"the shape's layer 40 on an ignoring row", words(wheel, 3, car1), words(ground, 40, 0), block, 1},
        {"row 3 ignores layer 5", words(wheel, 3, car1), words(ground, 5, 0), none, 0},
        {"row 5 keeps layer 3", words(wheel, 5, car1), words(ground, 3, 0), block, 0},
        {"a collider the wheel ignores", words(wheel, 0, car1), words(ignored, 0, 0), none, 0},
        {"collisions disabled on the ray", words(wheel, 0, car1 | 16), words(ground, 0, 0), none, 0},
        {"collisions disabled on the shape", words(wheel, 0, car1), words(ground, 0, car2 | 16), none, 0},
        {"a shape without a collider", words(wheel, 0, car1), PxFilterData(0, 0, 0, 0), block, 0},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so that an error logged by one is not counted in the next.
        LogRecorder log;
        PxHitFlags flags = PxHitFlag::eDEFAULT;
        EXPECT_EQ(c.expected, (PxU32)VehicleWheelRaycastPreFilter(c.query, c.shape, nullptr, 0, flags)) << c.name;
        // The flags are passed by reference, and the filter must leave them alone whatever it
        // answers.
        EXPECT_EQ((PxHitFlags)PxHitFlag::eDEFAULT, flags) << c.name;
        const std::vector<std::string> errors = Errors(log);
        ASSERT_EQ(c.layerErrors, errors.size()) << c.name;
        for (const std::string& error : errors)
            EXPECT_EQ("layer numbers must be between 0 and 31", error) << c.name;
    }
}

TEST_F(PhysicsVehicleTest, ReleasingAColliderAWheelStandsOnPutsThatWheelInTheAir)
{
    TestVehicle& car = MakeVehicle(3);
    TestBoxCollider& ground = AddBox(NewGameObject("Ground"));
    TestBoxCollider& other = AddBox(NewGameObject("Other"));
    PxShape* groundShape = ground.m_Shape;
    // Contacts are written by hand: first the three wheels are put on the ground, then wheel 1 is
    // moved to the other box, so that one release must tell them apart.
    for (PxWheelQueryResult& result : car.results)
    {
        result.tireContactShape = groundShape;
        result.tireContactActor = groundShape->getActor();
        result.isInAir = false;
    }
    car.results[1].tireContactShape = other.m_Shape;
    car.results[1].tireContactActor = other.m_Shape->getActor();

    // The shape is gone after this, so groundShape must not be used again; the checks read the
    // wheel results instead.
    ground.Cleanup();
    for (int wheel : {0, 2})
    {
        EXPECT_EQ(nullptr, car.results[wheel].tireContactShape) << wheel;
        EXPECT_EQ(nullptr, car.results[wheel].tireContactActor) << wheel;
        EXPECT_TRUE(car.results[wheel].isInAir) << wheel;
    }
    EXPECT_EQ(other.m_Shape, car.results[1].tireContactShape);
    EXPECT_FALSE(car.results[1].isInAir);

    // A collider without a shape touches no wheel, not even one in the air.
    car.results[0].isInAir = false;
    // The ground's shape and wheel 0's contact shape are both null by now. A plain comparison
    // would take them for a match and put the wheel in the air, so a missing shape has to end the
    // call early.
    manager->ResetWheelQueriesTouchingCollider(&ground);
    EXPECT_FALSE(car.results[0].isInAir);
}

TEST_F(PhysicsVehicleTest, SceneCreationMakesTheMaterialsAndTheGlobalsAndCleanUpFreesEveryVehicle)
{
    PxRigidDynamic* actorA = nullptr;
    PxRigidDynamic* actorB = nullptr;
    MakeBareVehicle(4, actorA);
    MakeBareVehicle(6, actorB);
    // Four wheels give 4, and six more give 10, which rounds up to 12.
    EXPECT_EQ(12u, gNumVehicleWheels);
    fake::ClearCalls();

    manager->CleanupReports();
    PhysicsManager::CleanupDynamicsScene();
    // Counts by actor, which shows that each vehicle was freed exactly once.
    EXPECT_EQ(1, CountCalls("vehicleFree", actorA));
    EXPECT_EQ(1, CountCalls("vehicleFree", actorB));
    // Freeing a vehicle does not release its actor, and these actors are in no scene, so the test
    // releases them.
    actorA->release();
    actorB->release();
    EXPECT_TRUE(gVehicles.empty());
    EXPECT_TRUE(gVehicleWheelQueryResults.empty());
    EXPECT_TRUE(gDirtyVehicles.empty());
    EXPECT_EQ(0u, gDirtyVehiclesBitset.size());
    EXPECT_EQ(0u, gNumVehicleWheels);
    EXPECT_EQ(nullptr, gVehicleSceneQueryData);
    EXPECT_EQ(nullptr, gVehicleBatchedSceneQuery);
    EXPECT_EQ(nullptr, gVehicleFrictionPairs);
    EXPECT_EQ(0u, GetVehicleRaycastCapacity());

    // The materials outlive the scene and are refreshed by the next one.
    PxMaterial* const hole = PhysicsManager::s_HoleMaterial;
    PxMaterial* const wheel = PhysicsManager::s_WheelMaterial;
    ASSERT_NE(nullptr, hole);
    ASSERT_NE(nullptr, wheel);
    // Spoils values that the next scene must write again. Otherwise the checks below would pass on
    // what the first scene had left.
    hole->setRestitution(0.5f);
    wheel->setStaticFriction(0.5f);
    wheel->setFlags(0);
    PhysicsManager::CreateDynamicsScene(false);
    manager->CreateReports();

    PxMaterial* first = nullptr;
    // Asks for a single material starting at index 0, so this also fixes the hole material as the
    // first one in the SDK.
    ASSERT_EQ(1u, GetDynamicsSDK()->getMaterials(&first, 1, 0));
    EXPECT_EQ(hole, first);
    EXPECT_EQ(hole, PhysicsManager::s_HoleMaterial);
    EXPECT_FLOAT_EQ(1.0f, hole->getStaticFriction());
    EXPECT_FLOAT_EQ(1.0f, hole->getDynamicFriction());
    EXPECT_FLOAT_EQ(0.01f, hole->getRestitution());
    EXPECT_EQ(wheel, PhysicsManager::s_WheelMaterial);
    EXPECT_FLOAT_EQ(0.0f, wheel->getStaticFriction());
    EXPECT_FLOAT_EQ(0.0f, wheel->getDynamicFriction());
    EXPECT_FLOAT_EQ(1.0f, wheel->getRestitution());
    EXPECT_EQ((PxMaterialFlags)PxMaterialFlag::eDISABLE_FRICTION, wheel->getFlags());

    // Room for 256 entries is reserved in advance, in line with the 256 bits of the dirty bitset.
    EXPECT_GE(gVehicles.capacity(), 256u);
    EXPECT_GE(gVehicleWheelQueryResults.capacity(), 256u);
    EXPECT_GE(gDirtyVehicles.capacity(), 256u);
    EXPECT_EQ(256u, gDirtyVehiclesBitset.size());
    EXPECT_FALSE(gDirtyVehiclesBitset.any());
    EXPECT_EQ(kMemDefault, gDirtyVehiclesBitset.get_memory_label());
    EXPECT_EQ(0u, gNumVehicleWheels);
    EXPECT_EQ(128u, GetVehicleRaycastCapacity());
    ASSERT_NE(nullptr, gVehicleBatchedSceneQuery);
    EXPECT_EQ(128u, gVehicleBatchedSceneQuery->getUserMemory().raycastResultBufferSize);
    ASSERT_NE(nullptr, gVehicleFrictionPairs);
    EXPECT_EQ(1u, gVehicleFrictionPairs->getNbTireTypes());
    EXPECT_EQ(1u, gVehicleFrictionPairs->getNbSurfaceTypes());
    EXPECT_EQ(nullptr, gVehicleFrictionPairs->getDrivableSurfaceMaterial(0));
    EXPECT_EQ(0u, gVehicleFrictionPairs->getDrivableSurfaceType(0).mType);
}

TEST_F(PhysicsVehicleTest, ClassCleanUpFreesTheListsStorage)
{
    PxRigidDynamic* actor = nullptr;
    MakeBareVehicle(4, actor);  // the actor goes with the SDK
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    PhysicsManager::CleanupClass();
    // Checks capacity and not size, because clearing a vector empties it but keeps its memory.
    EXPECT_EQ(0u, gVehicles.capacity());
    EXPECT_EQ(0u, gVehicleWheelQueryResults.capacity());
    EXPECT_EQ(0u, gDirtyVehicles.capacity());
    EXPECT_EQ(0u, gDirtyVehiclesBitset.size());
    EXPECT_EQ(nullptr, gVehicleSceneQueryData);
    EXPECT_EQ(nullptr, PhysicsManager::s_HoleMaterial);
    EXPECT_EQ(nullptr, PhysicsManager::s_WheelMaterial);
    // Sets the class up again, since the fixture's tear-down still has to run after this test.
    PhysicsManager::InitializeClass();
    EXPECT_EQ(128u, GetVehicleRaycastCapacity());
}

// The bitset holds 256 bits, so 0 to 255 are valid. GoogleTest runs suites whose names end in
// DeathTest before the others, which is what the alias is for.
TEST_F(PhysicsVehicleDeathTest, FlaggingAnIndexPastTheBitsetIsRefused)
{
    MakeVehicle(4);
    manager->UpdateVehicles(0.02f);
#if ORVEL_DEBUG_ASSERTIONS
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement dies in a child process, so this process's lists are untouched and the checks
    // below hold in both builds.
    EXPECT_DEATH(InvalidateVehicle(256), "Debug assertion failed");
#else
    InvalidateVehicle(256);
    // Adding one to this index wraps to 0, so a bound check written as index + 1 against the size
    // would let it through.
    InvalidateVehicle(0xFFFFFFFFu);
#endif
    EXPECT_TRUE(gDirtyVehicles.empty());
    EXPECT_EQ(256u, gDirtyVehiclesBitset.size());
    EXPECT_FALSE(gDirtyVehiclesBitset.any());
    // The last index the bitset holds is flagged as usual.
    InvalidateVehicle(255);
    // Slot 255 has no vehicle, yet it is listed: the bound is the size of the bitset, not the
    // number of vehicles.
    EXPECT_EQ((std::vector<uint32_t>{255}), gDirtyVehicles);
}
} // namespace
