// The physics manager: the layer matrix and its resets, the simulation filter
// shader, the settings, start-up without physics, the serialized form, the
// error stream and the completion task.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace physx;

namespace
{
// Lets ReadSafe load into a manager that already exists: it holds a borrowed pointer and forwards
// Transfer to it. GetTypeString returns the same name as the root of the type tree that the
// serialization test builds by hand.
struct ManagerFields
{
    PhysicsManager* manager;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        manager->Transfer(transfer);
    }
};

// In the shader cases word0 carries the layer number in its low bits, with 0x1000 as an extra bit,
// and word2 carries flag bits. Words 1 and 3 stay zero.
PxFilterData Data(PxU32 word0, PxU32 word2)
{
    return PxFilterData(word0, 0, word2, 0);
}

// Three objects show which actors a change to the pair 4 and 9 touches: a body on layer 9, a
// collider without a body on layer 9, and a body on layer 3. Only the first may have its filtering
// reset.
TEST_F(PhysicsTest, LayerMatrixIgnoresSymmetricallyAndResetsOnlyDynamicActorsOnThoseLayers)
{
    for (int row = 0; row < 32; ++row)
        EXPECT_EQ(0xFFFFFFFFu, manager->m_LayerCollisionMatrix[row]);
    // A layer outside 0 to 31 gets a fixed mask with every bit but bit 2. The loop above found all
    // the rows full, so this mask cannot have been read from one of them.
    EXPECT_EQ(0xFFFFFFFBu, manager->GetLayerCollisionMask(40));
    EXPECT_EQ(0xFFFFFFFBu, manager->GetLayerCollisionMask(-1));

    Orvel::GameObject& moving = NewGameObject("Moving");
    moving.SetLayer(9);
    AddBody(moving);
    AddBox(moving);
    Orvel::GameObject& still = NewGameObject("Still");
    still.SetLayer(9);
    TestBoxCollider& wall = AddBox(still);
    Orvel::GameObject& other = NewGameObject("Other");
    other.SetLayer(3);
    AddBody(other);
    AddBox(other);
    // Calls made while building the objects are dropped here, so the counts below belong to
    // IgnoreCollision alone.
    fake::ClearCalls();

    manager->IgnoreCollision(4, 9, true);
    // Row 4 loses bit 9 (0xFFFFFDFF) and row 9 loses bit 4 (0xFFFFFFEF). Both rows have to change,
    // because the filter shader looks at one row only and the order of the two shapes in a pair is
    // not fixed.
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 9), manager->m_LayerCollisionMatrix[4]);
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 4), manager->m_LayerCollisionMatrix[9]);
    EXPECT_TRUE(manager->GetIgnoreCollision(4, 9));
    EXPECT_TRUE(manager->GetIgnoreCollision(9, 4));
    EXPECT_EQ(1, CountCalls("resetFiltering", moving.QueryComponent<Rigidbody>()->GetActor()));
    EXPECT_EQ(0, CountCalls("resetFiltering", wall.m_Shape->getActor()));
    EXPECT_EQ(0, CountCalls("resetFiltering", other.QueryComponent<Rigidbody>()->GetActor()));

    fake::ClearCalls();
    // Asking for the state the matrix already holds must stay free of calls to the physics layer,
    // since each reset makes it filter the actor's pairs again.
    manager->IgnoreCollision(4, 9, true);
    EXPECT_TRUE(fake::Calls().empty());

    // With a layer against itself both writes fall on the same bit, so row 6 becomes 0xFFFFFFBF
    // and nothing else in it changes.
    manager->IgnoreCollision(6, 6, true);
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 6), manager->m_LayerCollisionMatrix[6]);
    manager->IgnoreCollision(4, 9, false);
    EXPECT_EQ(0xFFFFFFFFu, manager->m_LayerCollisionMatrix[4]);
}

// Probes one value just past each end of the range. The setter and the getter each log one error;
// the getter then answers false, and the setter leaves row 0 full even though its second layer was
// valid.
TEST_F(PhysicsTest, LayersOutsideTheRangeAreRefused)
{
    LogRecorder log;
    manager->IgnoreCollision(32, 0, true);
    EXPECT_FALSE(manager->GetIgnoreCollision(-1, 0));
    ASSERT_EQ(2u, Errors(log).size());
    EXPECT_EQ("layer numbers must be between 0 and 31", Errors(log)[0]);
    EXPECT_EQ(0xFFFFFFFFu, manager->m_LayerCollisionMatrix[0]);
}

// Calls the shader directly with hand-made attributes and filter data, so no scene or actor is
// needed. It reads the manager's matrix, which is why the test can steer it by editing a row.
TEST_F(PhysicsTest, FilterShaderCases)
{
    // Asymmetric loaded data: row 3 lacks bit 5, row 5 keeps bit 3.
    manager->m_LayerCollisionMatrix[3] &= ~(1u << 5);
    const PxU32 trigger = PxFilterObjectFlag::eTRIGGER;
    // One shader call: what goes in for each shape, the filter flags it returns and the pair flags
    // it leaves behind.
    struct Case
    {
        const char* name;
        PxFilterObjectAttributes attributesA;
        PxFilterData a;
        PxFilterObjectAttributes attributesB;
        PxFilterData b;
        PxFilterFlags filter;
        PxPairFlags pairs;  // as returned; 0xDEAD when untouched
    };
    // An ordinary pair yields 0x401. The 0x1000 bit on A turns that into 0x411, and a continuous
    // shape adds 0x800, giving 0xC01. A trigger pair yields 0x14 instead, even when A has the
    // 0x1000 bit. The two rows for layers 3 and 5 differ only in order and give opposite answers,
    // which shows that the row of the first shape decides. Switched-off collisions win over the
    // trigger attribute.
    const Case cases[] = {
        {"reports of A", 1, Data(0x1000 | 4, 2), 1, Data(9, 2), 0, 0x411},
        {"B a trigger", 1, Data(0x1000 | 4, 2), 1 | trigger, Data(9, 2), 0, 0x14},
        {"static and continuous", 0, Data(0, 1), 1, Data(0, 6), 0, 0xC01},
        {"continuous dynamic and static", 1, Data(0, 14), 0, Data(0, 1), 0, 0xC01},
        {"two dynamics", 1, Data(0, 2), 1, Data(0, 2), 0, 0x401},
        {"row of layer 3 ignores 5", 1, Data(3, 2), 1, Data(5, 2), PxFilterFlag::eSUPPRESS, 0xDEAD},
        {"row of layer 5 keeps 3", 1, Data(5, 2), 1, Data(3, 2), 0, 0x401},
        {"collisions off on B", 1, Data(0, 2), 1 | trigger, Data(0, 18), PxFilterFlag::eSUPPRESS, 0xDEAD},
        {"trigger with continuous dynamic", 1, Data(0, 14), 1 | trigger, Data(0, 2), 0, 0x815},
    };
    for (const Case& c : cases)
    {
        // A marker that is none of the expected results. It must survive a suppressed pair,
        // because the shader returns before writing any pair flags.
        PxPairFlags pairs = 0xDEAD;
        EXPECT_EQ(c.filter, PhysicsManager::_SimulationFilterShader(c.attributesA, c.a, c.attributesB, c.b, pairs, nullptr, 0)) << c.name;
        EXPECT_EQ(c.pairs, pairs) << c.name;
    }

    LogRecorder log;
    PxPairFlags pairs = 0;
    // Layer 37 has no row. The shader logs one error and lets the pair collide as an ordinary one,
    // so a bad layer number does not make shapes fall through each other.
    EXPECT_EQ(0u, PhysicsManager::_SimulationFilterShader(1, Data(37, 2), 1, Data(0, 2), pairs, nullptr, 0));
    EXPECT_EQ(0x401u, pairs);
    ASSERT_EQ(1u, Errors(log).size());
    EXPECT_EQ("layer numbers must be between 0 and 31", Errors(log)[0]);
}

TEST_F(PhysicsTest, FilterShaderSuppressesIgnoredColliderPairs)
{
    TestBoxCollider& a = AddBox(NewGameObject("A"));
    TestBoxCollider& b = AddBox(NewGameObject("B"));
    // These are copies taken before the pair is ignored. The same copies are suppressed
    // afterwards, so the ignore state is looked up from the filter data and not stored in the
    // shape's flags.
    const PxFilterData da = a.m_Shape->getSimulationFilterData();
    const PxFilterData db = b.m_Shape->getSimulationFilterData();
    PxPairFlags pairs = 0;
    EXPECT_EQ(0u, PhysicsManager::_SimulationFilterShader(0, da, 0, db, pairs, nullptr, 0));
    EXPECT_FALSE(manager->GetIgnoreCollision(&da, &db));

    fake::ClearCalls();
    manager->IgnoreCollision(a, b, true);
    // Both actors are reset although neither box has a body. That differs from ignoring layers,
    // which leaves actors without a body alone.
    EXPECT_EQ(1, CountCalls("resetFiltering", a.m_Shape->getActor()));
    EXPECT_EQ(1, CountCalls("resetFiltering", b.m_Shape->getActor()));
    EXPECT_EQ((PxFilterFlags)PxFilterFlag::eSUPPRESS, PhysicsManager::_SimulationFilterShader(0, da, 0, db, pairs, nullptr, 0));
    // Asked in the opposite order to the call that set it: the pair has no direction.
    EXPECT_TRUE(manager->GetIgnoreCollision(&db, &da));

    fake::ClearCalls();
    manager->IgnoreCollision(a, b, true);
    EXPECT_TRUE(fake::Calls().empty());
}

TEST_F(PhysicsTest, SettingsClampCheckAndWake)
{
    // Each pair is the value set and the value expected back. The count is held within 1 to 100,
    // so -3 and 0 become 1 and 101 becomes 100, without a refusal.
    const std::pair<int, int> iterations[] = {{-3, 1}, {0, 1}, {101, 100}, {100, 100}, {7, 7}};
    for (const auto& entry : iterations)
    {
        manager->SetSolverIterationCount(entry.first);
        EXPECT_EQ(entry.second, manager->GetSolverIterationCount()) << entry.first;
    }

    {
        LogRecorder log;
        // Unlike the iteration count, a bad offset is not clamped. It is refused with an error and
        // the default of 0.01 stays.
        manager->SetDefaultContactOffset(-0.5f);
        ASSERT_EQ(1u, Errors(log).size());
        EXPECT_EQ("The default contact offset must be greater than zero", Errors(log)[0]);
        EXPECT_FLOAT_EQ(0.01f, manager->GetDefaultContactOffset());
    }

    Orvel::GameObject& go = NewGameObject("Body");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    fake::ClearCalls();
    // Setting the gravity to its present value must leave sleeping bodies asleep.
    manager->SetGravity(manager->GetGravity());
    EXPECT_EQ(0, CountCalls("wakeUp", body.GetActor()));

    // A gravity that is not finite is refused, as the scene refuses it: not
    // stored, no body woken, one error each time.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f before = manager->GetGravity();
    // The last entry repeats the first, so a value that was refused before is still reported the
    // second time. Each kind of bad component appears: NaN, plus infinity and minus infinity.
    for (const Vector3f& refused : { Vector3f(0.0f, nan, 0.0f), Vector3f(nan, nan, nan), Vector3f(inf, -9.81f, 0.0f),
                                     Vector3f(0.0f, 0.0f, -inf), Vector3f(0.0f, nan, 0.0f) })
    {
        SCOPED_TRACE(testing::Message() << refused.x << " " << refused.y << " " << refused.z);
        // A new recorder for every value keeps the count at one error per refusal.
        LogRecorder log;
        manager->SetGravity(refused);
        ASSERT_EQ(1u, Errors(log).size());
        EXPECT_EQ("The gravity must be finite", Errors(log)[0]);
        EXPECT_EQ(0, CountCalls("wakeUp", body.GetActor()));
        EXPECT_EQ(before.y, manager->GetGravity().y);
        EXPECT_EQ(before.y, GetDynamicsScene()->getGravity().y);
    }
    manager->SetGravity(Vector3f(0.0f, -1.0f, 0.0f));
    // The calls have not been cleared since the body was set up, so a total of 1 also confirms
    // that none of the refused values woke it.
    EXPECT_EQ(1, CountCalls("wakeUp", body.GetActor()));
    EXPECT_EQ(-1.0f, GetDynamicsScene()->getGravity().y);
}

TEST_F(PhysicsTest, SerializedFormRoundTripsAndReadsThroughTheSetters)
{
    // Some values are written straight into the fields and others go through their setters. All of
    // them are chosen to differ from the defaults, so a field that is skipped on reading shows up.
    manager->m_Gravity = Vector3f(1.0f, -2.0f, 3.0f);
    manager->m_BounceThreshold = 4.0f;
    manager->SetSleepThreshold(0.25f);
    manager->SetDefaultContactOffset(0.5f);
    manager->SetSolverIterationCount(12);
    manager->m_QueriesHitTriggers = false;
    manager->m_EnableAdaptiveForce = true;
    manager->m_LayerCollisionMatrix[7] = 0x1234u;
    dynamic_array<uint8_t> bytes = WriteStreamed(*manager);

    PhysicsManager* copy = NewObject<PhysicsManager>(ClassTraits_PhysicsManager::kClassID);
    ReadStreamed(bytes, *copy);
    EXPECT_EQ(3.0f, copy->m_Gravity.z);
    EXPECT_EQ(4.0f, copy->m_BounceThreshold);
    EXPECT_EQ(0.25f, copy->GetSleepThreshold());
    EXPECT_EQ(0.5f, copy->GetDefaultContactOffset());
    EXPECT_EQ(12, copy->GetSolverIterationCount());
    EXPECT_FALSE(copy->m_QueriesHitTriggers);
    EXPECT_TRUE(copy->m_EnableAdaptiveForce);
    ASSERT_EQ(32u, copy->m_LayerCollisionMatrix.size());
    EXPECT_EQ(0x1234u, copy->m_LayerCollisionMatrix[7]);

    // A stored gravity that is not finite is refused as SetGravity refuses it.
    manager->m_Gravity = Vector3f(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    // The NaN was assigned to the field directly, past the setter, and writing does not check it.
    // The refusal therefore has to happen on reading.
    dynamic_array<uint8_t> bad = WriteStreamed(*manager);
    PhysicsManager* refused = NewObject<PhysicsManager>(ClassTraits_PhysicsManager::kClassID);
    {
        LogRecorder log;
        ReadStreamed(bad, *refused);
        ASSERT_EQ(1u, Errors(log).size());
        EXPECT_EQ("The gravity must be finite", Errors(log)[0]);
    }
    // Only the gravity is dropped: it keeps its default while the bounce threshold beside it still
    // loads as 4.
    EXPECT_EQ(-9.81f, refused->m_Gravity.y);
    EXPECT_EQ(4.0f, refused->m_BounceThreshold);

    // An iteration count of 0 goes through the setter (1); a version-1 file
    // names the trigger flag after raycasts and the bounce threshold with its old spelling.
    TypeTree stored;
    // Describes a version-1 layout by hand, with each node's byte size: 4 for the float and the
    // int, 1 for the bool. Fields left out of this tree count as absent when it is read.
    SetTypeTreeRoot(stored, "PhysicsManager", "Base", 1);
    AddTypeTreeNode(stored, stored.Root(), "float", "m_BounceTreshold", 4, 0);
    AddTypeTreeNode(stored, stored.Root(), "int", "m_SolverIterationCount", 4, 0);
    AddTypeTreeNode(stored, stored.Root(), "bool", "m_RaycastsHitTriggers", 1, 0);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> old = TypeTreeValueWriter(stored)
                                     .Set("m_BounceTreshold", 5.5f)
                                     .Set("m_SolverIterationCount", 0)
                                     .Set("m_RaycastsHitTriggers", 0)
                                     .Write();
    // The round trip left this false. Setting it to true first makes the false read from the old
    // data visible.
    copy->m_QueriesHitTriggers = true;
    ManagerFields fields{copy};
    ReadSafe(stored, old, fields);
    EXPECT_EQ(5.5f, copy->m_BounceThreshold);
    EXPECT_EQ(1, copy->GetSolverIterationCount());
    EXPECT_FALSE(copy->m_QueriesHitTriggers);
    EXPECT_EQ(0.5f, copy->GetDefaultContactOffset());  // absent: the setter is not run
}

TEST_F(PhysicsTest, WithoutTheSdkOnlyGravityAndTheTriggerFlagAreStored)
{
    // The manager leaves the context before the class is cleaned up. The loop callback is cleared
    // as well, so a value found there later can only come from InitializeClass.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    PhysicsManager::CleanupClass();
    gPlayerLoopCallbacks.PhysicsFixedUpdate = nullptr;
    const uint32_t callbacksBefore = GlobalCallbacks::Get().didDestroyWorld.GetNumRegistered();
    fake::FailPhysicsCreation(true);
    {
        LogRecorder log;
        // Failure to create the SDK is reported once and does not stop the rest of the set-up: the
        // fixed-update callback and one world-destroyed callback are still registered.
        PhysicsManager::InitializeClass();
        ASSERT_EQ(1u, Errors(log).size());
        EXPECT_EQ("Couldn't load physics", Errors(log)[0]);
    }
    EXPECT_EQ(nullptr, GetDynamicsSDK());
    EXPECT_EQ(nullptr, GetDynamicsScene());
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsFixedUpdate);
    EXPECT_EQ(callbacksBefore + 1, GlobalCallbacks::Get().didDestroyWorld.GetNumRegistered());

    PhysicsManager* bare = StartManager();
    // Without an SDK the first four setters leave the defaults in place (6, 0.01, 0.005 and 2),
    // while gravity and the trigger flag are stored.
    bare->SetSolverIterationCount(50);
    bare->SetDefaultContactOffset(0.5f);
    bare->SetSleepThreshold(1.0f);
    bare->SetBounceThreshold(7.0f);
    bare->SetGravity(Vector3f(0.0f, -1.0f, 0.0f));
    bare->SetQueriesHitTriggers(false);
    EXPECT_EQ(6, bare->GetSolverIterationCount());
    EXPECT_EQ(0.01f, bare->GetDefaultContactOffset());
    EXPECT_EQ(0.005f, bare->GetSleepThreshold());
    EXPECT_EQ(2.0f, bare->GetBounceThreshold());
    EXPECT_EQ(-1.0f, bare->GetGravity().y);
    EXPECT_FALSE(bare->GetQueriesHitTriggers());
    // Zero is not the default for a row, so a Reset that refilled the matrix would show. Without
    // the SDK, Reset keeps both this row and the changed gravity.
    bare->m_LayerCollisionMatrix[0] = 0;
    bare->Reset();
    EXPECT_EQ(-1.0f, bare->GetGravity().y);
    EXPECT_EQ(0u, bare->m_LayerCollisionMatrix[0]);
    bare->RecreateScene();
    EXPECT_EQ(nullptr, GetDynamicsScene());
}

TEST_F(PhysicsTest, SceneIsRecreatedOnlyWhenEmpty)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>(ClassTraits_PhysicMaterial::kClassID);
    material->Reset();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    PxMaterial* before = material->GetPxMaterial();
    ASSERT_NE(nullptr, before);

    TestBoxCollider& box = AddBox(NewGameObject("Survivor"));
    PxScene* scene = GetDynamicsScene();
    // One collider is still in the scene, so the request is ignored: the scene and the material
    // keep their pointers. Replacing the scene here would leave the collider's shape in a scene
    // that is gone.
    manager->RecreateScene();
    EXPECT_EQ(scene, GetDynamicsScene());
    EXPECT_EQ(before, material->GetPxMaterial());

    // Removing the collider's shape empties the scene. The next request goes through, and the new
    // scene must again have the manager as its event callback and the material must again have a
    // physics object.
    box.Cleanup();
    manager->RecreateScene();
    ASSERT_NE(nullptr, GetDynamicsScene());
    EXPECT_EQ(manager, GetDynamicsScene()->getSimulationEventCallback());
    EXPECT_NE(nullptr, material->GetPxMaterial());
}

// Four reports leave three log entries. Debug info appears twice, first as a plain message and
// then as an error; the two warnings leave nothing, and the invalid parameter appears once as an
// error.
TEST(PhysicsHost, ErrorStreamLogsDebugInfoTwiceAndDropsWarnings)
{
    LogRecorder log;
    gErrorStream.reportError(PxErrorCode::eDEBUG_INFO, "info", "layer.cpp", 12);
    gErrorStream.reportError(PxErrorCode::eDEBUG_WARNING, "warning", "layer.cpp", 13);
    gErrorStream.reportError(PxErrorCode::ePERF_WARNING, "slow", "layer.cpp", 14);
    gErrorStream.reportError(PxErrorCode::eINVALID_PARAMETER, "bad", "layer.cpp", 15);
    ASSERT_EQ(3u, log.entries().size());
    EXPECT_EQ("info", log.entries()[0].text);
    EXPECT_FALSE(log.entries()[0].mode & kLogModeError);
    EXPECT_EQ("info", log.entries()[1].text);
    EXPECT_TRUE(log.entries()[1].mode & kLogModeError);
    EXPECT_EQ("bad", log.entries()[2].text);
    EXPECT_TRUE(log.entries()[2].mode & kLogModeError);

    // 40 is not a multiple of 16, so the alignment cannot follow from the size. PhysX requires
    // 16-byte aligned memory from its allocator.
    void* memory = gAllocator.allocate(40, "type", "file", 1);
    EXPECT_EQ(0u, (uintptr_t)memory % 16);
    gAllocator.deallocate(memory);
}

TEST_F(PhysicsBulletTest, CompletionTaskIsDoneOnlyOnceItsRunnerHasReleasedIt)
{
    // A job runs a task, then releases it; the waiting thread resets the task
    // for the next step as soon as it reads done.
    CompletionTask task;
    // The order is that of a real step, played by hand on one thread: prepare, drop the reference,
    // run, release. Done may become true only at the last of these, or a waiter could reset the
    // task under the runner.
    task.Reset(nullptr);
    task.removeReference();
    task.run();
    EXPECT_FALSE(task.IsDone()) << "the runner still writes the task in its release";
    task.release();
    EXPECT_TRUE(task.IsDone());
}

TEST_F(PhysicsBulletTest, CompletionTaskEndsEachStepAndTheMainThreadRunsQueuedJobs)
{
    // Another test may have left a queue running. Only a queue created here is destroyed at the
    // end. With 0 workers no other thread takes the jobs, so the wait itself has to run them.
    const bool hadQueue = JobQueueCreated();
    if (!hadQueue)
        CreateJobQueueWithWorkerCountForTests(0);
    EXPECT_EQ(GetJobQueueThreadCount(), gCpuDispatcher.getWorkerCount());
    PxScene* scene = GetDynamicsScene();
    // The same static task serves three steps in a row, so each round also checks that Reset makes
    // a finished task usable again.
    for (int step = 0; step < 3; ++step)
    {
        s_SceneCompletionTask.Reset(scene);
        scene->simulate(0.02f, &s_SceneCompletionTask);
        // Drops the caller's own reference, without which the task could not run, and returns once
        // it is done. The results are fetched only after that, and must be fetched before the next
        // simulate.
        s_SceneCompletionTask.RemoveReferenceAndWait();
        EXPECT_TRUE(s_SceneCompletionTask.IsDone());
        EXPECT_EQ(0, s_SceneCompletionTask.getReference());
        scene->fetchResults(true);
    }
    EXPECT_STREQ("Completion Task", s_SceneCompletionTask.getName());
    if (!hadQueue)
        DestroyJobQueue();
}
}

namespace
{
TEST_F(PhysicsTest, AddBodyFilesTooDeepBodiesInTheLastListWithAnError)
{
    Orvel::GameObject& go = NewGameObject("Go");
    Rigidbody& body = AddBody(go);
    // The error starts at depth 63, the last list, and not one past it: 62 is filed silently, 63
    // and 100 both land in list 63 with an error. The closing 0 shows that the body can move back
    // out.
    const struct
    {
        int depth;
        int list;
        bool error;
    } cases[] = {{62, 62, false}, {63, 63, true}, {100, 63, true}, {0, 0, false}};
    for (const auto& c : cases)
    {
        LogRecorder log;
        // The same node is filed again on every round, so each call has to unlink it from the list
        // it was in before. Otherwise the count of non-empty lists below would exceed 1.
        manager->AddBody(c.depth, body.m_SortedNode);
        const std::vector<std::string> errors = Errors(log);
        ASSERT_EQ(c.error ? 1u : 0u, errors.size()) << c.depth;
        if (c.error)
        {
            EXPECT_NE(std::string::npos,
                      errors[0].find("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
        }
        // Filed once, in its list only.
        int lists = 0;
        for (int i = 0; i < PhysicsManager::kBodyListCount; ++i)
            lists += manager->m_BodyLists[i].empty() ? 0 : 1;
        EXPECT_EQ(1, lists) << c.depth;
        EXPECT_FALSE(manager->m_BodyLists[c.list].empty()) << c.depth;
    }
}
}
