// SDK objects, tasks, memory routing, geometry queries and bad input.
#include "Platform/PhysX/Tests/PhysXFixture.h"

#include "Runtime/Core/Jobs/JobFence.h"

#include <chrono>
#include <thread>
#include <vector>

namespace physx_test
{
// Walks the SDK through its whole life with one counting allocator, so the final comparison covers
// the failed creation, the modules and the scene together.
TEST(PhysXSdk, VersionMismatchFailsAndEverythingIsFreedAfterRelease)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    // The refused creation must report an error as well as return null. It shares the allocator
    // with the real run, so anything it took and kept would unbalance the final count.
    EXPECT_EQ(PxCreateFoundation(0x03020000, allocator, errors), nullptr);
    EXPECT_FALSE(errors.codes.empty());

    PxFoundation* f = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(f, nullptr);
    PxPhysics* p = PxCreateBasePhysics(PX_PHYSICS_VERSION, *f, PxTolerancesScale());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTolerancesScale().mass, 1000.0f);
    PxRegisterArticulations(*p);
    PxRegisterHeightFields(*p);
    PxRegisterCloth(*p);
    PxRegisterParticles(*p);
    EXPECT_TRUE(PxInitExtensions(*p));
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *f, PxCookingParams(p->getTolerancesScale()));
    ASSERT_NE(cooking, nullptr);
    EXPECT_TRUE(PxInitVehicleSDK(*p));
    {
        // The scene keeps a pointer to this dispatcher, so the scene has to be released before the
        // block ends and the dispatcher is destroyed.
        InlineDispatcher dispatcher;
        PxSceneDesc desc(p->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = PassShader;
        desc.cpuDispatcher = &dispatcher;
        PxScene* scene = p->createScene(desc);
        ASSERT_NE(scene, nullptr);
        PxMaterial* m = p->createMaterial(0.5f, 0.5f, 0);
        PxRigidStatic* floor = p->createRigidStatic(PxTransform());
        floor->createShape(PxBoxGeometry(5, 0.5f, 5), *m);
        scene->addActor(*floor);
        PxRigidDynamic* box = p->createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
        box->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *m);
        scene->addActor(*box);
        for (int i = 0; i < 20; ++i)
        {
            scene->simulate(0.02f);
            scene->fetchResults(true);
        }
        // Shows that the SDK really allocates through this allocator; without it, the equality at
        // the end would also hold as 0 == 0.
        EXPECT_GT(allocator.allocations.load(), 0);
        box->release();
        floor->release();
        scene->release();
        m->release();
    }
    // Teardown runs against the order of creation. The foundation goes last because the physics
    // and cooking objects were created from it.
    PxCloseVehicleSDK();
    cooking->release();
    PxCloseExtensions();
    p->release();
    f->release();
    // Meaningful only after the foundation is gone, since whatever is still alive would count as
    // allocated but not freed.
    EXPECT_EQ(allocator.allocations.load(), allocator.frees.load());
}

// A completion task that can live on the stack and be used for several steps, because the base
// class's release does not delete it. The counter is a plain int, so it should be read only once
// the step has finished.
class CountingTask : public PxLightCpuTask
{
public:
    void run() override { ++runs; }
    const char* getName() const override { return "counting"; }
    int runs = 0;
};

TEST_F(PhysXTest, CompletionTaskRunsOncePerStep)
{
    AddBody(PxSphereGeometry(0.5f), PxVec3(0, 2, 0));
    CountingTask completion;
    for (int i = 0; i < 3; ++i)
    {
        // Arms the task again for this pass: it takes one reference for the caller and has no task
        // to follow it. This has to come before simulate, which adds the step's own reference.
        completion.setContinuation(*scene->getTaskManager(), nullptr);
        scene->simulate(0.02f, &completion);
        // Drops the caller's reference. The completion becomes ready only when both this one and
        // the step's are gone, so without this call it would never run.
        completion.removeReference();
        scene->fetchResults(true);
    }
    EXPECT_EQ(completion.runs, 3);
    EXPECT_EQ(dispatcher.submitted, 6);  // the step and the completion, each time
}

// An empty scene's step and its completion run where they become ready, and
// nothing goes to the dispatcher, until the scene has an actor again; the
// completion runs once per step either way.
TEST_F(PhysXTest, AnEmptySceneStepsWithoutTheDispatcher)
{
    CountingTask completion;
    auto step = [&] {
        // Taken before the step so that the lambda can tell a completion that ran too early,
        // inside simulate, from one that ran after the reference was dropped.
        const int before = completion.runs;
        completion.setContinuation(*scene->getTaskManager(), nullptr);
        scene->simulate(0.02f, &completion);
        EXPECT_EQ(completion.runs, before);  // the caller's own reference is still held
        completion.removeReference();
        EXPECT_TRUE(scene->fetchResults(true));
    };
    step();
    step();
    EXPECT_EQ(completion.runs, 2);
    EXPECT_EQ(dispatcher.submitted, 0);
    // The flag must read false between steps, even though the scene is still empty here.
    EXPECT_FALSE(scene->getTaskManager()->getRunReadyTasksHere());

    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 2, 0));
    step();
    EXPECT_EQ(completion.runs, 3);
    EXPECT_EQ(dispatcher.submitted, 2);  // the step and the completion
    EXPECT_LT(body->getGlobalPose().p.y, 2.0f);
    // Empties the scene again, so the next step adds one completion run while the submitted count
    // stays at 2.
    scene->removeActor(*body);
    body->release();
    step();
    EXPECT_EQ(completion.runs, 4);
    EXPECT_EQ(dispatcher.submitted, 2);
}

// A body added to a scene that stepped empty meanwhile moves exactly as one
// added to a fresh scene: the empty steps leave nothing behind.
TEST_F(PhysXTest, ABodyAfterEmptyStepsMovesAsInAFreshScene)
{
    // Drops a spinning box for 25 steps and returns its pose by value, since the body is released
    // first. Removing it leaves the scene empty for the steps between the two calls.
    auto fall = [&] {
        PxRigidDynamic* body = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 3, 0));
        body->addTorque(PxVec3(0, 1, 0), PxForceMode::eIMPULSE);
        Step(25);
        const PxTransform pose = body->getGlobalPose();
        scene->removeActor(*body);
        body->release();
        return pose;
    };
    const PxTransform fresh = fall();
    Step(7);
    const PxTransform later = fall();
    // Compared exactly rather than within a tolerance: the same inputs must give the same bits, so
    // even a tiny remnant of the seven empty steps would show.
    EXPECT_EQ(fresh.p, later.p);
    EXPECT_EQ(fresh.q.x, later.q.x);
    EXPECT_EQ(fresh.q.y, later.q.y);
    EXPECT_EQ(fresh.q.z, later.q.z);
    EXPECT_EQ(fresh.q.w, later.q.w);
    EXPECT_LT(later.p.y, 3.0f);
}

// Submits each task as a job of the engine's queue.
class JobQueueDispatcher : public PxCpuDispatcher
{
public:
    // Static because the queue takes a plain function and a data pointer. Release comes after run,
    // as it signals that the task is finished and lets its continuation proceed; the task must not
    // be touched afterwards.
    static void RunTask(void* data)
    {
        PxBaseTask* task = static_cast<PxBaseTask*>(data);
        task->run();
        task->release();
    }
    void submitTask(PxBaseTask& task) override
    {
        JobFence fence;
        ScheduleJobInternal(fence, RunTask, &task, kJobPriorityNormal);
        // Lets go of the local fence without waiting for the job. Syncing here would hold
        // submitTask, and with it simulate, until the task had run; callers wait through
        // fetchResults instead.
        ClearFenceWithoutSync(fence);
    }
    // Stays 0 whatever the queue was created with, so also in the test with two workers.
    PxU32 getWorkerCount() const override { return 0; }
};

TEST_F(PhysXTest, MainThreadRunsTheQueuedStepWithoutWorkers)
{
    // With no workers, the queued step can finish only if the calling thread runs it by the time
    // the blocking fetch returns.
    CreateJobQueueWithWorkerCountForTests(0);
    JobQueueDispatcher jobs;
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -10, 0);
    desc.filterShader = PassShader;
    desc.cpuDispatcher = &jobs;
    PxScene* queued = physics->createScene(desc);
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    body->createShape(PxSphereGeometry(0.5f), *material);
    queued->addActor(*body);
    queued->simulate(0.1f);
    EXPECT_TRUE(queued->fetchResults(true));
    // One step from rest gives v = -10 * 0.1 = -1.
    EXPECT_NEAR(body->getLinearVelocity().y, -1.0f, 1e-4f);
    body->release();
    queued->release();
    DestroyJobQueue();
}

TEST_F(PhysXTest, WorkerThreadStepsAndEventsArriveInFetchResults)
{
    CreateJobQueueWithWorkerCountForTests(2);
    JobQueueDispatcher jobs;
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = PassShader;
    desc.cpuDispatcher = &jobs;
    PxScene* threaded = physics->createScene(desc);
    RecordingCallback threadedEvents;
    threaded->setSimulationEventCallback(&threadedEvents);
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    floor->createShape(PxBoxGeometry(10, 0.5f, 10), *material)->setSimulationFilterData(PxFilterData(0x14 << 8, 0, 1, 0));
    threaded->addActor(*floor);
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 1, 0)));
    ball->createShape(PxSphereGeometry(0.5f), *material);
    threaded->addActor(*ball);
    // 50 steps of 0.02 make 1 s. The floor's top is at -0.5 + 0.5 = 0, so the ball falls 0.5,
    // which takes about 0.32 s, and then rests with its centre at its radius, 0.5.
    for (int i = 0; i < 50; ++i)
    {
        threaded->simulate(0.02f);
        ASSERT_TRUE(threaded->fetchResults(true));
    }
    // Exactly one: the touch is reported when it begins and not again while the ball lies on the
    // floor.
    EXPECT_EQ(threadedEvents.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.02f);
    // Here the scene goes before its actors, which stay valid and are released on their own. The
    // queue is destroyed last, once nothing can submit to it.
    threaded->release();
    ball->release();
    floor->release();
    DestroyJobQueue();
}

TEST(PhysXGeometry, BoundsAndRaycasts)
{
    // The capsule lies along x, so it reaches 1 + 0.5 = 1.5 there and only its radius, 0.5, in y
    // and z. An inflation of 1 leaves the bounds as they are.
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(PxCapsuleGeometry(0.5f, 1.0f), PxTransform(), 1.0f);
    EXPECT_NEAR(b.minimum.x, -1.5f, 1e-6f);
    EXPECT_NEAR(b.maximum.x, 1.5f, 1e-6f);
    EXPECT_NEAR(b.maximum.y, 0.5f, 1e-6f);
    EXPECT_NEAR(b.minimum.z, -0.5f, 1e-6f);

    PxRaycastHit hit;
    // A ray that starts inside the sphere counts as a hit at distance 0.
    EXPECT_EQ(PxGeometryQuery::raycast(PxVec3(0.1f, 0, 0), PxVec3(1, 0, 0), PxSphereGeometry(1), PxTransform(), 10, PxHitFlag::eDEFAULT, 1, &hit), 1u);
    EXPECT_EQ(hit.distance, 0.0f);

    struct Case { const char* name; const PxGeometry* g; float expected; };
    const PxSphereGeometry sphere(1);
    const PxBoxGeometry box(1, 2, 3);
    const PxCapsuleGeometry capsule(0.5f, 1);
    // The ray starts at x = -5. Sphere and box begin at x = -1, giving 5 - 1 = 4; the capsule's
    // cap begins at -1.5, giving 3.5.
    const Case cases[] = {{"sphere", &sphere, 4.0f}, {"box", &box, 4.0f}, {"capsule", &capsule, 3.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(PxGeometryQuery::raycast(PxVec3(-5, 0, 0), PxVec3(1, 0, 0), *c.g, PxTransform(), 10, PxHitFlag::eDEFAULT, 1, &hit), 1u);
        EXPECT_NEAR(hit.distance, c.expected, 1e-4f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
        // At y = 5 the ray passes above all three shapes; the tallest, the box, ends at y = 2.
        EXPECT_EQ(PxGeometryQuery::raycast(PxVec3(-5, 5, 0), PxVec3(1, 0, 0), *c.g, PxTransform(), 10, PxHitFlag::eDEFAULT, 1, &hit), 0u);
    }
}

TEST_F(PhysXTest, InvalidArgumentsAreReportedAndIgnored)
{
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 1, 0));
    PxShape* shape = nullptr;
    ASSERT_EQ(body->getShapes(&shape, 1), 1u);
    const float offset = shape->getContactOffset();
    const float mass = body->getMass();
    // Drops whatever the setup recorded, so that the count below covers only the calls that
    // follow.
    errors.codes.clear();

    shape->setContactOffset(0.0f);
    shape->setContactOffset(-1.0f);
    body->setGlobalPose(PxTransform(PxVec3(NAN, 0, 0)));
    body->setGlobalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, 0, 2)));
    body->setMass(-1.0f);
    body->setMassSpaceInertiaTensor(PxVec3(-1, 1, 1));
    body->setSleepThreshold(-1.0f);
    body->addForce(PxVec3(NAN, 0, 0));
    body->addTorque(PxVec3(0, INFINITY, 0), PxForceMode::eIMPULSE);
    // A rotation 0.005 off unit length is a valid pose; 0.02 off is not.
    body->setGlobalPose(PxTransform(PxVec3(0, 1, 0), PxQuat(0, 0, 0, 1.005f)));
    // The tenth rejected call: nine come before the accepted pose. It aims at the origin, so the
    // position check below would fail if it were applied.
    body->setGlobalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, 0, 1.02f)));
    EXPECT_EQ(errors.codes.size(), 10u);
    for (int code : errors.codes)
        EXPECT_EQ(code, PxErrorCode::eINVALID_PARAMETER);
    EXPECT_EQ(shape->getContactOffset(), offset);
    EXPECT_EQ(body->getMass(), mass);
    EXPECT_EQ(body->getGlobalPose().p, PxVec3(0, 1, 0));
    EXPECT_GE(body->getSleepThreshold(), 0.0f);
    EXPECT_EQ(body->getLinearVelocity(), PxVec3(0, 0, 0));
    // A stored NaN or infinite force would reach the velocities only when a step integrates it,
    // hence the second check after stepping.
    Step();
    EXPECT_TRUE(body->getLinearVelocity().isFinite());
    EXPECT_TRUE(body->getAngularVelocity().isFinite());

    // Buffers smaller than the contents are filled only to their size.
    body->createShape(PxBoxGeometry(1, 1, 1), *material);
    // The second slot holds a marker address that is compared but never dereferenced; a write past
    // the given size of 1 would replace it.
    PxShape* one[2] = {nullptr, reinterpret_cast<PxShape*>(0x1)};
    EXPECT_EQ(body->getShapes(one, 1), 1u);
    EXPECT_EQ(one[1], reinterpret_cast<PxShape*>(0x1));
    // Starting at index 1 skips the sphere, leaving one of the two shapes to return.
    EXPECT_EQ(body->getShapes(one, 1, 1), 1u);
    PxActor* actors[2] = {nullptr, reinterpret_cast<PxActor*>(0x1)};
    AddFloor();
    // Mask 3 matches both the body and the floor, as the count of 2 below shows, yet only one fits
    // the buffer.
    EXPECT_EQ(scene->getActors(3, actors, 1), 1u);
    EXPECT_EQ(actors[1], reinterpret_cast<PxActor*>(0x1));
    EXPECT_EQ(scene->getNbActors(3), 2u);
}

// Keeps the tasks handed to it until Run: a step that waits for a worker.
class HoldingDispatcher : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& task) override { held.push_back(&task); }
    PxU32 getWorkerCount() const override { return 1; }
    void Run()
    {
        // Each task leaves the list before it runs, and the list is checked anew each time, so a
        // task submitted during run or release is picked up by the same loop.
        while (!held.empty())
        {
            PxBaseTask* task = held.front();
            held.erase(held.begin());
            task->run();
            task->release();
        }
    }
    // Has no lock. The threaded test touches it on the main thread only before the worker starts
    // or after it is joined.
    std::vector<PxBaseTask*> held;
};

// An empty scene's step is over when simulate returns: fetching it does not
// wait. A dispatched step is not fetched before its task ran, and a blocking
// fetch waits for a step another thread runs.
TEST_F(PhysXTest, AFetchAnswersWhetherTheStepRan)
{
    EXPECT_TRUE(scene->fetchResults(false));
    scene->simulate(0.02f);
    EXPECT_TRUE(scene->fetchResults(false));
    EXPECT_TRUE(scene->fetchResults(false));  // fetched already

    HoldingDispatcher holding;
    scene->getTaskManager()->setCpuDispatcher(holding);
    // The body makes the scene non-empty, so the next step goes to the holding dispatcher instead
    // of running inside simulate.
    PxRigidDynamic* body = AddBody(PxSphereGeometry(0.5f), PxVec3(0, 2, 0));
    scene->simulate(0.02f);
    ASSERT_EQ(holding.held.size(), 1u);
    EXPECT_FALSE(scene->fetchResults(false));
    holding.Run();
    EXPECT_TRUE(scene->fetchResults(false));
    EXPECT_LT(body->getGlobalPose().p.y, 2.0f);

    for (int i = 0; i < 20; ++i)
    {
        const float before = body->getGlobalPose().p.y;
        scene->simulate(0.02f);
        ASSERT_EQ(holding.held.size(), 1u);
        std::thread worker([&] {
            // Even passes run the task at once, odd ones after 500 microseconds, so the fetch gets
            // to meet both a step that may be done and one that is likely still pending.
            std::this_thread::sleep_for(std::chrono::microseconds(i % 2 == 0 ? 0 : 500));
            holding.Run();
        });
        EXPECT_TRUE(scene->fetchResults(true));
        // The fetch can return while the worker is still finishing Run, so the join must come
        // before the next simulate adds to the held list and before the loop changes i, which the
        // thread reads by reference.
        worker.join();
        EXPECT_LT(body->getGlobalPose().p.y, before);
    }
    // The holding dispatcher dies with this function while the scene belongs to the fixture, so
    // the scene must not keep pointing at it.
    scene->getTaskManager()->setCpuDispatcher(dispatcher);
}

TEST_F(PhysXTest, FetchWithoutSimulateReturnsAtOnce)
{
    // An actor is present, so the immediate answers below come from no step being started, not
    // from the scene being empty.
    AddFloor(0x1C << 8);
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_TRUE(scene->fetchResults(false));
    EXPECT_TRUE(events.contacts.empty());
}
} // namespace physx_test
