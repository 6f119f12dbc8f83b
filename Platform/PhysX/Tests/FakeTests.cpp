// The fake back end: failure injection, the call log, scripted events.
#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/Tests/PhysXFixture.h"

namespace physx_test
{
// Checks the fake back end that other tests can run on: creation that fails on demand, a log of
// calls, and events scripted ahead of time. The fixture turns the fake on just while the base
// fixture builds its objects, then empties the log so that a test sees its own calls first.
// Scripted events wait in the scene until a simulated step is fetched, and then reach the
// recording callbacks.
TEST(PhysXFake, FoundationAndSdkCreationCanFail)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    fake::FailFoundationCreation(true);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    fake::FailFoundationCreation(false);
    PxFoundation* f = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(f, nullptr);
    fake::FailPhysicsCreation(true);
    EXPECT_EQ(PxCreateBasePhysics(PX_PHYSICS_VERSION, *f, PxTolerancesScale()), nullptr);
    fake::FailPhysicsCreation(false);
    f->release();
}

class PhysXFakeTest : public PhysXTest
{
protected:
    void SetUp() override
    {
        fake::UseFakeBackend(true);
        PhysXTest::SetUp();
        // The switch matters while the objects are being built. It is turned off again at once, so
        // that later fixtures do not inherit it.
        fake::UseFakeBackend(false);
        fake::ClearCalls();
    }
};

TEST_F(PhysXFakeTest, RecordsCallsAndNeverMovesBodies)
{
    ASSERT_TRUE(fake::IsFakeBackend());
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 5, 0));
    body->addForce(PxVec3(1, 2, 3), PxForceMode::eIMPULSE);
    scene->resetFiltering(*body);
    Step(10);
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(0, 5, 0));
    const std::vector<fake::Call>& calls = fake::Calls();
    // Ten steps log more than this; just the order of the first four is fixed.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "addActor");
    EXPECT_EQ(calls[1].name, "addForce");
    EXPECT_EQ(calls[1].actor, body);
    EXPECT_EQ(calls[1].mode, PxForceMode::eIMPULSE);
    EXPECT_EQ(calls[1].vector, PxVec3(1, 2, 3));
    EXPECT_EQ(calls[2].name, "resetFiltering");
    EXPECT_EQ(calls[3].name, "simulate");
}

TEST_F(PhysXFakeTest, ScriptedPairsArriveAtTheNextFetch)
{
    PxRigidStatic* floor = AddFloor();
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 5, 0));
    PxContactPairHeader header;
    header.actors[0] = floor;
    header.actors[1] = body;
    PxContactPair pair;
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxContactPairPoint point;
    point.normal = PxVec3(0, -1, 0);
    fake::ScriptContact(*scene, header, pair, {point, point});
    PxTriggerPair trigger;
    trigger.triggerActor = floor;
    fake::ScriptTrigger(*scene, trigger);
    PxConstraintInfo info;
    fake::ScriptConstraintBreak(*scene, info);
    // A fetch without a simulate must neither deliver the script nor use it up.
    scene->fetchResults(true);  // no simulate yet
    EXPECT_TRUE(events.contacts.empty());
    Step();
    ASSERT_EQ(events.contacts.size(), 1u);
    EXPECT_EQ(events.contacts[0].actors[1], body);
    EXPECT_EQ(events.contacts[0].points.size(), 2u);
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].triggerActor, floor);
    EXPECT_EQ(events.breaks, 1);
    // The script is spent after one delivery, so a second step adds no contact.
    Step();
    EXPECT_EQ(events.contacts.size(), 1u);
}
} // namespace physx_test
