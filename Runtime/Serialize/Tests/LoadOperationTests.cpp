/*
 * Tests the path of loaded objects from a queued operation to their integration on the main
 * thread. The fixture supplies serialized files and a preload manager that the tests step by hand
 * until an operation reports that it is done. Upload fences and the garbage collection callback
 * are replaced through global hooks, which have to be put back after use. Further tests work
 * directly on the byte queue and on the time-sliced integration queue, without a preload manager.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/AsyncUploadHooks.h"
#include "Runtime/Serialize/LoadOperation.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Serialize/Tests/PreloadManagerTestSupport.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

#include <algorithm>
#include <functional>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace
{
/// Hands out a fence for the listed instance IDs; uploads complete when told.
/// Install puts it into the loading's upload hooks; the fixture restores them.
class FakeUploadManager
{
public:
    // A listed object gets the shared instruction with its own instance ID as generation, so the
    // fences of two objects differ. Other objects get a default fence.
    AsyncFence GetAsyncFence(Object& object)
    {
        std::lock_guard<std::mutex> lock(mutex);
        AsyncFence fence;
        if (withFence.count(object.GetInstanceID()) != 0)
        {
            fence.instruction = instruction;
            fence.generation = (uint32_t)object.GetInstanceID();
        }
        return fence;
    }
    // A fence without an instruction counts as finished. The others share one flag, so setting it
    // completes them together.
    bool HasCompleted(const AsyncFence& fence) const { return fence.instruction == nullptr || completed.load(); }

    // The hooks capture nothing and find their object through s_Installed, so one fake can be
    // active at a time.
    void Install()
    {
        s_Installed = this;
        gAsyncUploadHooks.fenceOf = [](Object& object) { return s_Installed->GetAsyncFence(object); };
        gAsyncUploadHooks.hasCompleted = [](const AsyncFence& fence) { return s_Installed->HasCompleted(fence); };
    }

    /// Any address serves: loading only compares and passes the fence on.
    FileTextureUploadInstruction* instruction = reinterpret_cast<FileTextureUploadInstruction*>(&instructionStorage);
    // Only the address is used, and taking it in the initialiser above is valid although this
    // member is initialised later.
    int instructionStorage = 0;

    std::mutex mutex;
    std::set<int> withFence;
    // Starts as true, so fences hold nothing back unless a test clears it.
    std::atomic<bool> completed{true};

    static FakeUploadManager* s_Installed;
};
FakeUploadManager* FakeUploadManager::s_Installed = nullptr;

// The registered callback is a plain function without a context argument, so the test hands over
// its log and its snapshot through globals.
std::vector<std::string>* gCollectionLog = nullptr;
// Must be set before a collection runs with a log in place, because calling an empty std::function
// throws.
std::function<std::string()> gCollectionSnapshot;
void RecordCollection(GarbageCollectorThreadState&)
{
    if (gCollectionLog != nullptr)
        gCollectionLog->push_back(gCollectionSnapshot());
}

// Adds a private PreloadManager and an optional ResourceManager to the serialized file fixture,
// and undoes changes to the upload hooks after each test.
class LoadOperationTest : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        // Saved before a test can install its own hooks, so that TearDown restores what was there.
        m_SavedUploadHooks = gAsyncUploadHooks;
        preload = new PreloadManager();
    }
    void TearDown() override
    {
        // The manager goes first, while the objects of the base fixture that its operations work
        // on still exist.
        delete preload;
        gAsyncUploadHooks = m_SavedUploadHooks;
        FakeUploadManager::s_Installed = nullptr;
        if (resources != nullptr)
        {
            // Cleared before the object is destroyed, so the context never holds a dangling
            // pointer.
            SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
            DestroySingleObject(resources);
        }
        SerializedFileTest::TearDown();
    }

    // Must run before AddEntry or AddDependency, which use resources without checking it.
    void InstallResources()
    {
        resources = static_cast<ResourceManager*>(
            Object::Produce(ResourceManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    }
    void AddEntry(const char* path, int instanceID)
    {
        PPtr<Object> object;
        object.SetInstanceID(instanceID);
        resources->m_Container.insert(std::make_pair(OrvelStr(path), object));
    }
    void AddDependency(int instanceID, const std::vector<int>& needs)
    {
        ResourceManager::Dependency dependency;
        dependency.m_Object.SetInstanceID(instanceID);
        for (int id : needs)
        {
            PPtr<Object> need;
            need.SetInstanceID(id);
            dependency.m_Dependencies.push_back(need);
        }
        resources->m_DependentAssets.push_back(dependency);
        // Sorts again after each insertion, so the list stays ordered by instance ID in whatever
        // order a test adds its entries.
        std::sort(resources->m_DependentAssets.begin(), resources->m_DependentAssets.end(),
                  [](const ResourceManager::Dependency& a, const ResourceManager::Dependency& b) {
                      return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                  });
    }

    /// Steps the manager until the operation is done or a deadline passes.
    bool StepUntilDone(PreloadManagerOperation& operation, PreloadManager* stepped = nullptr)
    {
        // Resource loads are queued on the global manager, so their tests pass that one; the
        // default is the fixture's own.
        if (stepped == nullptr)
            stepped = preload;
        const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!operation.IsDone())
        {
            // Turns a load that never finishes into a failed assertion instead of a hanging test.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            stepped->UpdatePreloading();
            // Yields between steps, so that work on other threads can advance.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    /// A load operation of the given IDs, queued on the test's manager.
    LoadOperation* QueueLoad(const std::vector<int>& ids)
    {
        LoadOperation* operation = new LoadOperation();
        for (int id : ids)
        {
            operation->GetInstanceIDs().push_back(id);
            LoadedID(id);
        }
        // The ID list is complete before this call, since the operation may start as soon as it is
        // queued. The caller keeps a reference and has to call Release.
        preload->AddToQueue(operation);
        return operation;
    }

    PreloadManager* preload = nullptr;
    AsyncUploadHooks m_SavedUploadHooks = {};
    ResourceManager* resources = nullptr;
};
}

TEST_F(LoadOperationTest, LoadedObjectsAreIntegratedOnTheMainThreadAndProgressEndsAtOne)
{
    const std::string path = WriteChain("load.assets", 3, false);
    LoadOperation* operation = QueueLoad({ID(path, 1), ID(path, 2), ID(path, 3)});
    // Nothing has been integrated before the first step, so progress is still 0.
    EXPECT_EQ(0.0f, operation->GetProgress());
    ASSERT_TRUE(StepUntilDone(*operation));
    EXPECT_EQ(1.0f, operation->GetProgress());
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(nullptr, Object::IDToPointer(ID(path, n)));
    std::vector<std::string> awake = Calls("awake3");
    // Sorted because this test asks which objects awoke, not in what order.
    std::sort(awake.begin(), awake.end());
    EXPECT_EQ(std::vector<std::string>({"awake3 1", "awake3 2", "awake3 3"}), awake);
    EXPECT_FALSE(manager->HasThreadedObjectsToIntegrate());
    operation->Release();
}

TEST_F(LoadOperationTest, ResourcesLoadOfAMissingPathIsDoneAtOnce)
{
    // Runs once without a resource manager and once with one that lacks the path; both must end in
    // the same finished operation.
    for (int withManager = 0; withManager < 2; ++withManager)
    {
        if (withManager)
        {
            InstallResources();
            AddEntry("present", 2);
        }
        GetPreloadManager();
        LoadResourceOperation* operation = LoadResourceOperation::LoadResource("absent/path");
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(1.0f, operation->GetProgress());
        // The single reference is the caller's; a queue would have added its own.
        EXPECT_EQ(1, operation->GetRefCount()) << "never queued";
        EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
        operation->Release();
    }
    ReleasePreloadManager();
}

TEST_F(LoadOperationTest, ResourcesLoadReadsSharedDependenciesOnceInFirstSeenOrder)
{
    const std::string path = WriteChain("resources.assets", 4, false);
    for (int n = 1; n <= 4; ++n)
        LoadedID(ID(path, n));
    InstallResources();
    // Two objects share one path, and the load must return both.
    AddEntry("things", ID(path, 1));
    AddEntry("things", ID(path, 4));
    AddDependency(ID(path, 1), {ID(path, 3), ID(path, 2)});
    AddDependency(ID(path, 4), {ID(path, 2), ID(path, 3)});
    AddDependency(ID(path, 3), {ID(path, 2)});

    // Written with a capital letter although the entry is "things", so the lookup must ignore
    // case.
    LoadResourceOperation* operation = LoadResourceOperation::LoadResource("Things");
    // Object 1 comes first, followed by its dependencies 3 and 2 in their listed order. Object 4
    // follows, and its dependencies 2 and 3 are not listed again.
    EXPECT_EQ(std::vector<int>({ID(path, 1), ID(path, 3), ID(path, 2), ID(path, 4)}),
              std::vector<int>(operation->GetInstanceIDs().begin(), operation->GetInstanceIDs().end()));
    ASSERT_TRUE(StepUntilDone(*operation, &GetPreloadManager()));
    // The objects are read in the order of the ID list, each one once.
    EXPECT_EQ(std::vector<std::string>({"threaded 1", "threaded 3", "threaded 2", "threaded 4"}), Calls("threaded"));
    operation->Release();
    ReleasePreloadManager();
}

TEST_F(LoadOperationTest, AnUnfinishedUploadHoldsCompletionBack)
{
    const std::string path = WriteChain("upload.assets", 3, false);
    FakeUploadManager uploads;
    // One fence among three objects is enough to keep the whole operation open.
    uploads.withFence.insert(ID(path, 2));
    uploads.completed = false;
    uploads.Install();

    LoadOperation* operation = QueueLoad({ID(path, 1), ID(path, 2), ID(path, 3)});
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for kPerformed and not for IsDone, which cannot become true while the upload is
    // outstanding.
    while (operation->GetStatus() != PreloadManagerOperation::kPerformed && std::chrono::steady_clock::now() < deadline)
    {
        preload->UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Further steps give a premature completion the chance to show itself.
    for (int i = 0; i < 10; ++i)
        preload->UpdatePreloading();
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(3u, Calls("awake3").size()) << "every object is integrated; only the fence is outstanding";
    uploads.completed = true;
    ASSERT_TRUE(StepUntilDone(*operation));
    operation->Release();
}

TEST_F(LoadOperationTest, WithoutUploadHooksNoObjectWaitsForAnUpload)
{
    const std::string path = WriteChain("noupload.assets", 3, false);
    // Empties both hooks, so no fence can be requested; TearDown puts the saved ones back.
    gAsyncUploadHooks = {};
    LoadOperation* operation = QueueLoad({ID(path, 1), ID(path, 2), ID(path, 3)});
    ASSERT_TRUE(StepUntilDone(*operation));
    EXPECT_EQ(3u, Calls("awake3").size());
    EXPECT_FALSE(manager->HasThreadedObjectsToIntegrate());
    operation->Release();
}

TEST_F(LoadOperationTest, QueuesGrowBeyondTheirFirstBlocksAndKeepOrder)
{
    const int count = 1500;
    SerializedFileBuilder builder(15, false);
    const TypeTree tree = TestObjectTree();
    builder.AddType(FileTestObject::kClassID, &tree);
    for (int n = 1; n <= count; ++n)
        builder.AddObject(n, FileTestObject::kClassID, TestObjectBytes(n, 0.0f, "", false));
    const std::string path = Write(builder, "many.assets");

    FakeUploadManager uploads;
    std::vector<int> ids;
    for (int n = 1; n <= count; ++n)
    {
        ids.push_back(ID(path, n));
        // The first 700 objects carry a fence and the other 800 do not, so both kinds arrive in
        // large numbers.
        if (n <= 700)
            uploads.withFence.insert(ids.back());
    }
    uploads.Install();
    LoadOperation* operation = QueueLoad(ids);
    ASSERT_TRUE(StepUntilDone(*operation));
    // Each object awakes once; the order within the queues is checked on the queue itself.
    std::vector<std::string> awake = Calls("awake3");
    ASSERT_EQ((size_t)count, awake.size());
    // The set drops duplicates, so 1500 calls with 1500 distinct texts mean that no object awoke
    // twice.
    std::set<std::string> distinct(awake.begin(), awake.end());
    EXPECT_EQ((size_t)count, distinct.size());
    EXPECT_FALSE(manager->HasThreadedObjectsToIntegrate());
    operation->Release();
}

TEST_F(LoadOperationTest, UnusedAssetsCollectionWaitsForTheLoadAheadAndHoldsTheLoadingThread)
{
    std::vector<std::string> collections;
    gCollectionLog = &collections;
    ASSERT_TRUE(GlobalCallbacks::Get().garbageCollectSharedAssets.Register(&RecordCollection));

    const std::string path = WriteChain("before.assets", 2, false);
    OperationLog log;
    LoadOperation* load = QueueLoad({ID(path, 1), ID(path, 2)});
    UnloadUnusedAssetsOperation* unload = new UnloadUnusedAssetsOperation(true);
    // The queue now holds the load, the collection and the recording operation, in that order.
    preload->AddToQueue(unload);
    RecordingOperation* after = new RecordingOperation(log, "after");
    preload->AddToQueue(after);

    // Captures local variables by reference, so it must be cleared before the test returns.
    gCollectionSnapshot = [&] {
        return std::string(load->IsDone() ? "load done" : "load pending") + ", " +
               std::to_string(log.Entries().size()) + " performed after";
    };
    // Waiting for the last operation covers the two queued ahead of it.
    ASSERT_TRUE(StepUntilDone(*after));
    EXPECT_TRUE(unload->IsDone());
    // One entry proves a single collection. Its text says that the load was finished by then and
    // that the operation behind it had not yet run.
    EXPECT_EQ(std::vector<std::string>({"load done, 0 performed after"}), collections);
    EXPECT_EQ(1.0f, unload->GetProgress());
    // Undone before the locals go out of scope; a collection in a later test would otherwise write
    // into a destroyed vector.
    GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&RecordCollection);
    gCollectionLog = nullptr;
    gCollectionSnapshot = nullptr;
    load->Release();
    unload->Release();
    after->Release();
}

TEST(TimeSliceQueueTests, FifoChainsBlocksAsLargeAsTheCapacityAndKeepsOrder)
{
    struct Case
    {
        size_t firstBlock;
        size_t entrySize;
        int entries;
        size_t blocks;
    };
    // 4096 bytes hold 1024 entries of 4, so one more needs a second block. Blocks of equal size
    // would take four for 3073 entries; three show that later ones are larger. 512 * 24 is 12288,
    // yet 682 entries fit, as many as the next power of two holds: 682 * 24 = 16368 of 16384.
    const Case cases[] = {
        {4096, 4, 1024, 1},
        {4096, 4, 1025, 2},
        {4096, 4, 3073, 3},
        {512 * 24, 24, 682, 1},
        {512 * 24, 24, 683, 2},
    };
    for (const Case& c : cases)
    {
        SingleWriterByteFifo fifo(c.firstBlock);
        std::vector<uint8_t> entry(c.entrySize);
        for (int i = 0; i < c.entries; ++i)
        {
            // The running number in the first four bytes lets the reading loop detect lost or
            // reordered entries.
            memcpy(entry.data(), &i, sizeof(i));
            fifo.Write(entry.data(), entry.size());
        }
        EXPECT_EQ(c.blocks, fifo.GetBlockCount()) << c.entries;
        for (int i = 0; i < c.entries; ++i)
        {
            // Peek copies the front entry and leaves it in the queue; Consume must follow with the
            // same size to move on.
            ASSERT_TRUE(fifo.Peek(entry.data(), entry.size()));
            int value;
            memcpy(&value, entry.data(), sizeof(value));
            ASSERT_EQ(i, value);
            fifo.Consume(entry.size());
        }
        EXPECT_TRUE(fifo.IsEmpty());
        EXPECT_FALSE(fifo.Peek(entry.data(), entry.size()));
        EXPECT_EQ(1u, fifo.GetBlockCount()) << "emptied blocks with successors are freed";
    }
}

TEST(TimeSliceQueueTests, EntriesWrapAroundTheEndOfABlock)
{
    SingleWriterByteFifo fifo(64);
    uint8_t entry[24];
    int written = 0;
    int read = 0;
    // Each round moves 48 bytes through a block of 64, so the first entry of the second round
    // covers bytes 48 to 71 and wraps after 64.
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 2; ++i, ++written)
        {
            // Fills the whole entry with its number, so a wrong byte on either side of the wrap is
            // noticed. The 40 numbers fit in a byte.
            memset(entry, written, sizeof(entry));
            fifo.Write(entry, sizeof(entry));
        }
        for (int i = 0; i < 2; ++i, ++read)
        {
            ASSERT_TRUE(fifo.Peek(entry, sizeof(entry)));
            for (uint8_t byte : entry)
                ASSERT_EQ((uint8_t)read, byte);
            fifo.Consume(sizeof(entry));
        }
    }
    // At most 48 of the 64 bytes are in use at a time, so wrapping must do without a second block.
    EXPECT_EQ(1u, fifo.GetBlockCount());
    EXPECT_EQ(64u, fifo.GetCapacity());
}

TEST_F(LoadOperationTest, ABusyIntegrationLockDefersTheSliceToALaterStep)
{
    const std::string path = WriteChain("busy.assets", 2, false);
    int ids[] = {ID(path, 1), ID(path, 2)};
    LoadedID(ids[0]);
    LoadedID(ids[1]);
    LoadProgress progress;
    // Reads the objects on the test's own thread, so they are ready before the queue is asked to
    // integrate them.
    manager->LoadObjectsThreaded(ids, 2, progress);
    TimeSliceAwakeFromLoadQueue queue;
    queue.AddReady(ids[0]);
    queue.AddReady(ids[1]);

    std::atomic<bool> locked(false);
    std::atomic<bool> release(false);
    // Another thread holds the lock, so it is busy for the thread that integrates.
    std::thread holder([&] {
        manager->LockIntegrationMutex();
        locked = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        manager->UnlockIntegrationMutex();
    });
    // Waits until the lock is really taken; otherwise the first slice might find it free.
    while (!locked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The call has to return at once without waiting: the holder lets go only after release is set
    // below, so blocking here would never end.
    EXPECT_FALSE(queue.IntegrateTimeSliced(1000));
    EXPECT_TRUE(Calls("awake3").empty());
    release = true;
    holder.join();
    // The deferred slice has lost nothing: the same two entries are now integrated and the queue
    // is empty.
    EXPECT_TRUE(queue.IntegrateTimeSliced(1000));
    EXPECT_EQ(2u, Calls("awake3").size());
    EXPECT_TRUE(queue.IsEmpty());
}
