/*
 * Runs whole scene loads through the real loader against files written for each test, then checks
 * scene states, progress, callback order, journal entries and log lines. The fixture supplies the
 * writers for scene, shared-assets and navigation files and the stepping loop, so a test writes
 * files, starts a load, steps the preload manager until the operation is done, and releases it.
 * Loading also happens on a second thread, hence the bounded waits and the locking around recorded
 * hook steps. Callbacks, build settings, manager slots and load hooks are global and have to be
 * restored after use.
 */
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Player/PlayerCleanup.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/LoadSceneOperation.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/SceneLoadHooks.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
// Filled by the two scene callbacks below in the order they fire. SetUp empties it, and tests that
// first make a bootstrap scene empty it again.
std::vector<std::string> gSceneEvents;

// Either scene may be null, as when no scene was active before, and is then written as "null".
void RecordActiveSceneChange(OrvelScene* previous, OrvelScene* active)
{
    gSceneEvents.push_back(std::string("active ") + (previous != nullptr ? previous->GetName() : "null") + " -> " +
                           (active != nullptr ? active->GetName() : "null"));
}

// Open by default, so that a wake-up passes straight through unless a test closes the gate. Atomic
// because the test and the loading thread both touch it.
std::atomic<bool> gLoadingThreadGateOpen{true};

/// Keeps the loading thread at its wake-up until the test opens the gate
/// (bounded, so a broken test cannot hang the run).
void HoldLoadingThreadUntilGateOpens()
{
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!gLoadingThreadGateOpen.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/// The lines of the log that hold text, each as "<mode> <text>".
std::vector<std::string> LinesHolding(const LogRecorder& log, const std::string& text)
{
    std::vector<std::string> lines;
    for (const LogRecorder::Entry& entry : log.entries())
    {
        if (entry.text.find(text) != std::string::npos)
            lines.push_back(std::to_string(entry.mode) + " " + entry.text);
    }
    return lines;
}

// Looks the loading scene up by its handle and compares it with the active one, which shows
// whether the loader made the scene active before its objects awake.
void RecordBeforeAwake(int handle, AwakeFromLoadQueue&, int mode)
{
    OrvelScene* active = GetSceneManager().GetActiveScene();
    OrvelScene* scene = GetSceneManager().GetScene(handle);
    gSceneEvents.push_back("before awake mode " + std::to_string(mode) + ", active is " +
                           (active == scene ? "the loading scene" : "another"));
}

/// Scene loads from files written into the scratch folder: "level0" and
/// "sharedassets0.assets" (its preload data at local ID 1 names object 2),
/// a build settings object naming the scene, and the engine-wide manager.
class SceneLoadTest : public SerializedFileTest
{
protected:
    static void SetUpTestSuite()
    {
        SerializedFileTest::SetUpTestSuite();
        ManagerContextInitializeClasses();
    }

    void SetUp() override
    {
        SerializedFileTest::SetUp();
        gSceneEvents.clear();
        // Both callbacks are global, so TearDown unregisters the same two functions; left behind,
        // they would record the next test's events twice.
        GlobalCallbacks::Get().didChangeActiveScene.Register(&RecordActiveSceneChange);
        GlobalCallbacks::Get().sceneLoadedBeforeAwake.Register(&RecordBeforeAwake);
        settings = static_cast<BuildSettings*>(
            Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->SetScenes({"Assets/Scenes/Main.scene"});
        // The name lookup in LoadBuildScene goes through the global build settings, so they must
        // be in place before a load starts.
        SetBuildSettingsPtr(settings);
    }

    void TearDown() override
    {
        // The loader is released first, so that no operation is still working on the scenes and
        // objects removed below.
        ReleasePreloadManager();
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        // A load puts the scene's own managers into these slots, and they must not outlast the
        // test.
        for (int slot = ManagerContext::kSceneSettings; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        SetBuildSettingsPtr(nullptr);
        DestroySingleObject(settings);
        // Scene objects are not game objects here: nothing unloads them.
        dynamic_array<Object*> left(kMemTempAlloc);
        Object::FindObjectsOfType(FileTestObject::kClassID, left, true);
        for (Object* object : left)
            DestroySingleObject(object);
        GlobalCallbacks::Get().didChangeActiveScene.Unregister(&RecordActiveSceneChange);
        GlobalCallbacks::Get().sceneLoadedBeforeAwake.Unregister(&RecordBeforeAwake);
        SerializedFileTest::TearDown();
    }

    /// The scene file: test objects numbered 101.., then optionally a time
    /// manager (a global game manager) at the end; externals are the files
    /// its external references name, as a built scene names its shared assets.
    void WriteScene(const std::string& name, int objects, bool withGlobalManager,
                    const std::vector<std::string>& externals = {}, int32_t lastLinkFileID = 0,
                    int64_t lastLinkPathID = 0)
    {
        SerializedFileBuilder builder(15, false);
        // The order matters: a reference's file index 1 means the first external, 2 the second,
        // while 0 means the file itself.
        for (const std::string& external : externals)
            builder.AddExternal(external);
        const TypeTree tree = TestObjectTree();
        builder.AddType(FileTestObject::kClassID, &tree);
        // Only the last object carries the link. With three objects, local IDs 1, 2 and 3 are
        // numbered 101, 102 and 103, and 103 holds the reference. With the default link of 0 and 0
        // it refers to nothing.
        for (int n = 1; n <= objects; ++n)
            builder.AddObject(n, FileTestObject::kClassID,
                              n == objects ? TestObjectBytes(100 + n, 0.0f, "s", false, lastLinkFileID, lastLinkPathID)
                                           : TestObjectBytes(100 + n, 0.0f, "s", false));
        if (withGlobalManager)
        {
            // A temporary that supplies a type tree and bytes; it is gone again when the block
            // ends, so it does not count among the time managers a test finds later.
            TimeManager time(kMemBaseObject, kCreateObjectDefault);
            TypeTree timeTree;
            GenerateTypeTree(time, &timeTree, kSerializedFileSource);
            builder.AddType(ClassTraits_TimeManager::kClassID, &timeTree);
            // Takes the local ID right behind the last test object.
            builder.AddObject(objects + 1, ClassTraits_TimeManager::kClassID,
                              SerializedFileBuilder::WriteNativeObjectBytes(time, kNoTransferInstructionFlags));
        }
        // The loader asks for the plain name, and the remap leads it to the file just written in
        // the scratch folder.
        manager->SetPathRemap(name, Write(builder, name));
    }

    /// The shared-assets file: preload data at local ID 1 naming object 2, a test object numbered 201.
    void WriteSharedAssets(const std::string& name, bool withPreloadData, int32_t linkFileID = 0)
    {
        SerializedFileBuilder builder(15, false);
        const TypeTree tree = TestObjectTree();
        builder.AddType(FileTestObject::kClassID, &tree);
        if (withPreloadData)
        {
            PreloadData preload(kMemBaseObject, kCreateObjectDefault);
            TypeTree preloadTree;
            GenerateTypeTree(preload, &preloadTree, kSerializedFileSource);
            builder.AddType(ClassTraits_PreloadData::kClassID, &preloadTree);
            // The record is put together by hand because it has to refer to an object in the file
            // being built: after the count of 1 comes a reference with file index 0, this same
            // file, and local ID 2.
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            SerializedFileBuilder::AppendValue<int32_t>(bytes, 0, false);
            SerializedFileBuilder::AppendValue<int32_t>(bytes, 1, false);
            SerializedFileBuilder::AppendReference(bytes, 0, 2, false);
            SerializedFileBuilder::AppendValue<int32_t>(bytes, 0, false);
            builder.AddObject(1, ClassTraits_PreloadData::kClassID, bytes);
        }
        else
        {
            // Keeps local ID 1 occupied by a plain test object, so that object 2 has the same ID
            // with and without preload data.
            builder.AddObject(1, FileTestObject::kClassID, TestObjectBytes(200, 0.0f, "", false));
        }
        // A non-zero linkFileID adds a reference to local ID 5 in that file; tests pass an index
        // the file has no external for.
        builder.AddObject(2, FileTestObject::kClassID, TestObjectBytes(201, 0.0f, "", false, linkFileID, linkFileID != 0 ? 5 : 0));
        manager->SetPathRemap(name, Write(builder, name));
        LoadedID(ID(name, 1));
        LoadedID(ID(name, 2));
    }

    /// Steps the per-frame update until the operation is done; the progress read after each step.
    std::vector<float> StepUntilDone(AsyncOperation& operation)
    {
        std::vector<float> progress;
        const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!operation.IsDone() && std::chrono::steady_clock::now() < deadline)
        {
            GetPreloadManager().UpdatePreloading();
            // Only changes are kept, so the last two entries are the last two different values
            // however many steps the load took.
            if (progress.empty() || progress.back() != operation.GetProgress())
                progress.push_back(operation.GetProgress());
            // Gives the loading thread time to work between steps.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(operation.IsDone());
        return progress;
    }

    /// A scene file holding the scene's navigation settings (local ID 1) and
    /// the data set they name (local ID 2): the map's one tile and the baked links.
    void WriteNavigationScene(const std::string& name, const std::vector<std::string>& rows,
                              const std::vector<AutoOffMeshLinkData>& links)
    {
        // The data set and the settings are temporaries whose bytes and type trees go into the
        // file; the objects used by a test are those the loader reads back.
        NavMeshData data(kMemBaseObject, kCreateObjectDefault);
        FillNavMeshData(NavTestWorld(rows, 8), data);
        for (const AutoOffMeshLinkData& link : links)
            data.m_OffMeshLinks.push_back(link);
        NavMeshSettings navigation(kMemBaseObject, kCreateObjectDefault);
        TypeTree dataTree, navigationTree;
        GenerateTypeTree(data, &dataTree, kSerializedFileSource);
        GenerateTypeTree(navigation, &navigationTree, kSerializedFileSource);
        // The settings as written, their reference (the last 12 bytes) naming local ID 2.
        dynamic_array<uint8_t> navigationBytes =
            SerializedFileBuilder::WriteNativeObjectBytes(navigation, kNoTransferInstructionFlags);
        // The 12 bytes are a 4-byte file index and an 8-byte local ID. Cutting them off and
        // appending (0, 2) points the settings at the data set stored in the same file. This works
        // only while the reference is the last field of the settings.
        navigationBytes.resize_uninitialized(navigationBytes.size() - 12);
        SerializedFileBuilder::AppendReference(navigationBytes, 0, 2, false);
        SerializedFileBuilder builder(15, false);
        builder.AddType(NavMeshSettings::GetClassIDStatic(), &navigationTree);
        builder.AddType(NavMeshData::GetClassIDStatic(), &dataTree);
        builder.AddObject(1, NavMeshSettings::GetClassIDStatic(), navigationBytes);
        builder.AddObject(2, NavMeshData::GetClassIDStatic(),
                          SerializedFileBuilder::WriteNativeObjectBytes(data, kNoTransferInstructionFlags));
        manager->SetPathRemap(name, Write(builder, name));
    }

    // Starts a load and returns without waiting for it. The new scene comes back through the
    // reference parameter, and the caller has to release the operation. The scene is looked up by
    // name, so the -1 passed as build index selects nothing.
    AsyncOperation* LoadBuildScene(RuntimeSceneManager::LoadingMode mode, OrvelScene*& scene, const char* name = "main")
    {
        SceneBuildInfo info;
        EXPECT_TRUE(GetSceneBuildInfo(name, -1, info));
        return GetSceneManager().LoadSceneAsync(info.path, info.file, info.sharedAssetsPath, OrvelGUID(), info.buildIndex,
                                                mode, false, scene);
    }

    BuildSettings* settings = nullptr;
};
}

// Follows one single load from start to end: the state before the first step, the progress on the
// way, the events, the awakes and the managers the scene brings along.
TEST_F(SceneLoadTest, FirstSingleLoadMakesTheSceneActiveAndLoaded)
{
    WriteScene("level0", 3, false);
    WriteSharedAssets("sharedassets0.assets", true);
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneSingle, scene);
    ASSERT_NE(nullptr, scene);
    // Checked before any update has run: the scene already exists, with its name and build index,
    // while its content is still to come.
    EXPECT_EQ(OrvelScene::kLoading, scene->GetLoadingState());
    EXPECT_EQ("Main", scene->GetName());
    EXPECT_EQ(0, scene->GetBuildIndex());

    std::vector<float> progress = StepUntilDone(*operation);
    ASSERT_GE(progress.size(), 2u);
    // The load rests at 0.9 until activation and then goes straight to 1.0; StepUntilDone drops
    // repeats, so these two are neighbours.
    EXPECT_FLOAT_EQ(0.9f, progress[progress.size() - 2]);
    EXPECT_FLOAT_EQ(1.0f, progress.back());
    EXPECT_EQ(scene, GetSceneManager().GetActiveScene());
    EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState());
    EXPECT_EQ(1, GetSceneManager().GetSceneCount());
    // The scene is already the active one when the before-awake callback fires, yet the
    // active-change callback comes after it.
    EXPECT_EQ(std::vector<std::string>({"before awake mode 0, active is the loading scene", "active null -> Main"}),
              gSceneEvents);
    // The preloaded shared asset and every scene object were read and awoken.
    for (const char* awake : {"awake3 201", "awake3 101", "awake3 102", "awake3 103"})
        EXPECT_NE(Journal().end(), std::find(Journal().begin(), Journal().end(), std::string(awake))) << awake;
    for (int slot = ManagerContext::kSceneSettings; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* levelManager = GetManagerPtrFromContext(slot);
        ASSERT_NE(nullptr, levelManager) << slot;
        // Slots are numbered across the whole context, the scene's own IDs from 0, hence the
        // subtraction: slot kSceneSettings is the scene's manager 0.
        EXPECT_EQ(levelManager->GetInstanceID(), scene->GetLevelGameManagerID(slot - ManagerContext::kSceneSettings));
    }
    operation->Release();
}

// Loading and activation are separate steps: with activation held back, the file is read to the
// end, but the scene stays in its loading state.
TEST_F(SceneLoadTest, HeldBackActivationStaysAtNinetyPercentUntilAllowed)
{
    WriteScene("level0", 2, false);
    WriteSharedAssets("sharedassets0.assets", true);
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
    operation->SetAllowSceneActivation(false);
    PreloadManagerOperation* preload = static_cast<PreloadManagerOperation*>(operation);
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for the reading to be performed, not for the operation to be done, since that cannot
    // happen while activation is held back.
    while (preload->GetStatus() != PreloadManagerOperation::kPerformed && std::chrono::steady_clock::now() < deadline)
        GetPreloadManager().UpdatePreloading();
    // Ten further updates show that the operation really waits and was not just caught between two
    // steps.
    for (int i = 0; i < 10; ++i)
    {
        GetPreloadManager().UpdatePreloading();
        EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());
        EXPECT_FALSE(operation->IsDone());
    }
    EXPECT_EQ(OrvelScene::kLoading, scene->GetLoadingState());
    operation->SetAllowSceneActivation(true);
    StepUntilDone(*operation);
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    operation->Release();
}

// Steps the loader by hand instead of using StepUntilDone, because the number of steps is what is
// being tested.
TEST_F(SceneLoadTest, FinalIntegrationWaitsOneStepAfterTheLoadIsPerformed)
{
    WriteScene("level0", 1, false);
    WriteSharedAssets("sharedassets0.assets", false);
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
    LoadSceneOperation* load = static_cast<LoadSceneOperation*>(operation);
    // Start the thread while it is held at its wake-up, so the frame's own
    // update cannot see the load performed and take the activation step; then
    // let the load finish before the next step.
    gLoadingThreadGateOpen = false;
    // Registered before the update that starts the load, since the thread must find the gate
    // closed at its wake-up.
    GlobalCallbacks::Get().loadingThreadWakeup.Register(&HoldLoadingThreadUntilGateOpens);
    // Starts the loading thread but returns with the load still pending, as the thread is standing
    // at the gate.
    GetPreloadManager().UpdatePreloading();
    gLoadingThreadGateOpen = true;
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (load->GetStatus() != PreloadManagerOperation::kPerformed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first step after the load was performed does not finish the operation; the second one
    // does and returns true. Taking activation in the first step would break this pair of checks.
    EXPECT_FALSE(GetPreloadManager().UpdatePreloadingSingleStep(kPreloadingDefault, 1000));
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(GetPreloadManager().UpdatePreloadingSingleStep(kPreloadingDefault, 1000));
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    // The callback would otherwise stay registered for the tests after this one.
    GlobalCallbacks::Get().loadingThreadWakeup.Unregister(&HoldLoadingThreadUntilGateOpens);
}

// Compares three objects of the same bootstrap scene: two are marked to be kept, one with hide
// flags of its own, and the third is left to go with the scene.
TEST_F(SceneLoadTest, KeptObjectsSurviveASingleLoadWithTheirHideFlags)
{
    WriteScene("level0", 1, false);
    WriteSharedAssets("sharedassets0.assets", true);
    OrvelScene* bootstrap = GetSceneManager().PrepareNewBootstrapScene();
    // Making the bootstrap scene can fire callbacks of its own; they are dropped so that only
    // those of the load are compared.
    gSceneEvents.clear();
    Orvel::GameObject& kept = NewGameObject("Kept");
    Orvel::GameObject& flagged = NewGameObject("Flagged");
    // Set before the object is marked as kept, so the later check shows that neither the marking
    // nor the load changes it.
    flagged.SetHideFlags(4);
    Orvel::GameObject& dropped = NewGameObject("Dropped");
    // The ID is remembered because the reference is no longer valid once the load has destroyed
    // the object.
    const int droppedID = dropped.GetInstanceID();
    EXPECT_EQ(bootstrap, kept.GetComponentTransform().GetScene());
    EXPECT_TRUE(GetSceneManager().DontDestroyOnLoad(kept));
    // Marking through the transform has to keep the object just as marking the game object itself
    // does.
    EXPECT_TRUE(GetSceneManager().DontDestroyOnLoad(flagged.GetComponentTransform()));

    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneSingle, scene);
    StepUntilDone(*operation);
    EXPECT_EQ(0, kept.GetHideFlags());
    EXPECT_EQ(4, flagged.GetHideFlags());
    EXPECT_EQ(nullptr, Object::IDToPointer(droppedID));
    EXPECT_EQ(1, GetSceneManager().GetSceneCount()) << "the bootstrap scene is gone";
    EXPECT_EQ(scene, GetSceneManager().GetActiveScene());
    // The previous scene is reported as null although there was a bootstrap scene, because that
    // scene is gone by the time of the change.
    EXPECT_EQ(std::vector<std::string>({"before awake mode 0, active is the loading scene", "active null -> Main"}),
              gSceneEvents);
    operation->Release();
}

// The loaded scene gets managers of its own, but the context goes on pointing at those of the
// scene that was active before.
TEST_F(SceneLoadTest, AdditiveLoadKeepsTheActiveSceneAndItsManagers)
{
    WriteScene("level0", 1, false);
    WriteSharedAssets("sharedassets0.assets", true);
    OrvelScene* active = GetSceneManager().PrepareNewBootstrapScene();
    Object* activeSettings = GetManagerPtrFromContext(ManagerContext::kSceneSettings);
    ASSERT_NE(nullptr, activeSettings);
    gSceneEvents.clear();
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
    StepUntilDone(*operation);
    EXPECT_EQ(active, GetSceneManager().GetActiveScene());
    EXPECT_EQ(activeSettings, GetManagerPtrFromContext(ManagerContext::kSceneSettings));
    EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState());
    // The scene holds an ID for its own settings object even though the context slot, checked
    // above, still has the other scene's.
    EXPECT_NE(0, scene->GetLevelGameManagerID(0));
    EXPECT_EQ(2, GetSceneManager().GetSceneCount());
    // There is no active-change event in the list, in contrast to an additive load with no scene
    // active.
    EXPECT_EQ(std::vector<std::string>({"before awake mode 1, active is another"}), gSceneEvents);
    operation->Release();
}

// With no scene active, an additive load makes its scene the active one, and the events match
// those of a single load except for the mode number.
TEST_F(SceneLoadTest, AdditiveLoadWithNoActiveSceneBecomesActive)
{
    WriteScene("level0", 1, false);
    WriteSharedAssets("sharedassets0.assets", true);
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
    StepUntilDone(*operation);
    EXPECT_EQ(scene, GetSceneManager().GetActiveScene());
    EXPECT_EQ(std::vector<std::string>({"before awake mode 1, active is the loading scene", "active null -> Main"}),
              gSceneEvents);
    operation->Release();
}

// The scene file has a time manager at local ID 3 behind its two test objects. The loader must
// pass over it, as reading it would bring in a second one from a scene.
TEST_F(SceneLoadTest, GlobalManagersInASceneFileAreNotLoaded)
{
    WriteScene("level0", 2, true);
    WriteSharedAssets("sharedassets0.assets", false);
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
    StepUntilDone(*operation);
    dynamic_array<Object*> timeManagers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_TimeManager::kClassID, timeManagers, true);
    // An object read from a file is persistent, so a persistent time manager here could only have
    // come from the scene file.
    for (Object* time : timeManagers)
        EXPECT_FALSE(time->IsPersistent()) << "only the test's own time manager may exist";
    // The text covers the entries of both 101 and 102, so one lookup counts the two scene objects.
    EXPECT_EQ(2u, Calls("threaded 10").size()) << "both scene objects were read";
    // Without preload data the shared-assets file still loads whole, but preloads nothing.
    EXPECT_NE(nullptr, Object::IDToPointer(ID("sharedassets0.assets", 2)));
    operation->Release();
}

// A scene file in a format the player does not read must not leave the operation hanging: the
// failure is logged, and the scene ends up loaded without its objects.
TEST_F(SceneLoadTest, ASceneFileThatCannotBeReadLogsAndStillCompletes)
{
    WriteSharedAssets("sharedassets0.assets", true);
    SerializedFileBuilder builder(15, false);
    builder.PatchHeader(SerializedFileBuilder::kHeaderVersion, 99);
    manager->SetPathRemap("level0", Write(builder, "level0"));
    LogRecorder log;
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
    StepUntilDone(*operation);
    // The loaded state means that the operation ran to its end, not that the file could be read.
    EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState());
    bool logged = false;
    for (const LogRecorder::Entry& entry : log.entries())
        logged |= entry.mode == 1 && entry.text.find("Failed to load '") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(1u, Calls("threaded 201").size()) << "the shared assets still load";
    operation->Release();
}

// Four kinds of damage to the shared assets share one outcome: one log line naming the file, a
// completed load and no scene object read.
TEST_F(SceneLoadTest, ASharedAssetsFileThatDoesNotOpenIsNamedOnceAndTheSceneLoadsNothing)
{
    // Each damage fails the file's header: cut to half (its stored size now
    // exceeds its length), emptied, or a format newer than the player reads.
    const struct
    {
        const char* damage;
        // Works on the finished file on disk, given its absolute path, so each case starts from
        // files that were good a moment ago.
        std::function<void(const std::string&)> spoil;
        const char* message;
    } cases[] = {
        {"cut to half",
         [](const std::string& path) { ASSERT_EQ(0, truncate(path.c_str(), GetFileLength(path) / 2)); },
         "Unknown error occurred while loading 'sharedassets0.assets'."},
        {"emptied", [](const std::string& path) { ASSERT_EQ(0, truncate(path.c_str(), 0)); },
         "Unknown error occurred while loading 'sharedassets0.assets'."},
        {"newer format",
         [](const std::string& path) {
             SerializedFileBuilder builder(15, false);
             builder.PatchHeader(SerializedFileBuilder::kHeaderVersion, 99);
             ASSERT_TRUE(builder.WriteToFile(path));
         },
         "Failed to load 'sharedassets0.assets' because its serialized file version is higher than what this version "
         "of Orvel supports."},
        {"an object whose bytes pass the file's end",
         [](const std::string& path) {
             SerializedFileBuilder builder = TestFile(15, false, {1, 2});
             // Gives object 2 a size of 1048576 bytes, far beyond the end of this small file,
             // while the header itself stays intact.
             builder.PatchObjectPlacement(2, 0, 1u << 20);
             ASSERT_TRUE(builder.WriteToFile(path));
         },
         "Unknown error occurred while loading 'sharedassets0.assets'."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        Journal().clear();
        WriteScene("level0", 2, false);
        WriteSharedAssets("sharedassets0.assets", true);
        // Has to come after both files are written and before the load opens them.
        c.spoil(manager->RemapToAbsolutePath("sharedassets0.assets"));
        LogRecorder log;
        OrvelScene* scene = nullptr;
        AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
        StepUntilDone(*operation);
        EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState()) << "the load still completes";
        const std::vector<std::string> named = LinesHolding(log, "sharedassets0.assets");
        // Comparing the whole list catches both a missing message and one logged twice; the
        // leading "1" is the mode of the entry.
        EXPECT_EQ(std::vector<std::string>({std::string("1 ") + c.message}), named);
        // Read without its shared assets, the scene would play with every
        // reference into them null: none of its objects is read.
        EXPECT_EQ(std::vector<std::string>(), Calls("threaded 10"));
        operation->Release();
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        // Closes the files of this case, so that the next one opens those written afresh under the
        // same names.
        manager->UnloadStreams();
    }
}

TEST_F(SceneLoadTest, AMissingFileTheSceneFileNamesIsNamedOnceAndTheSceneLoadsNothing)
{
    // A later scene as the build writes it: its file names the global
    // managers' assets and its shared assets among its external references;
    // then one of them is deleted. A missing file leaves no load error, and
    // the scene would play with every reference into it null.
    settings->SetScenes({"Assets/Scenes/Main.scene", "Assets/Scenes/Physics.scene"});
    const std::vector<std::string> externals = {"globalgamemanagers.assets", "sharedassets1.assets"};
    // Each round writes all three files again, since the round before deleted one of them, and
    // then takes away the other.
    for (const std::string& deleted : externals)
    {
        SCOPED_TRACE(deleted);
        Journal().clear();
        WriteScene("level1", 2, false, externals);
        WriteSharedAssets("sharedassets1.assets", true);
        manager->SetPathRemap("globalgamemanagers.assets",
                              Write(TestFile(15, false, {1}), "globalgamemanagers.assets"));
        // Deleted after the writing and before the load, so that the scene file itself is intact
        // and only its external reference leads nowhere.
        ASSERT_EQ(0, unlink(manager->RemapToAbsolutePath(deleted).c_str()));
        LogRecorder log;
        OrvelScene* scene = nullptr;
        AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene, "Physics");
        ASSERT_NE(nullptr, scene);
        StepUntilDone(*operation);
        EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState()) << "the load still completes";
        const std::vector<std::string> named = LinesHolding(log, deleted);
        // The message names both sides, the scene file that refers and the file that is absent,
        // and must appear once.
        EXPECT_EQ(std::vector<std::string>(
                      {"1 Failed to load 'level1' because the file '" + deleted + "' it refers to is missing."}),
                  named);
        EXPECT_EQ(std::vector<std::string>(), Calls("threaded 10")) << "none of the scene's objects is read";
        EXPECT_EQ(std::vector<std::string>(), Calls("threaded 20")) << "nor the shared assets'";
        EXPECT_EQ(0u, scene->GetRootCount());
        // Giving up must not leave the scene file open.
        EXPECT_FALSE(manager->IsStreamLoaded("level1")) << "the scene file is closed again";
        operation->Release();
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        manager->UnloadStreams();
    }
}

TEST_F(SceneLoadTest, AReferencePastTheExternalsOfTheSceneOrItsSharedAssetsFailsTheSceneNamingTheFile)
{
    // Flipped bytes leave a stored reference's file index at -1 or past the
    // file's externals: the reader names the file, and the scene fails as it
    // does for shared assets that do not open, instead of playing with the
    // reference null.
    const std::string line = "' is corrupted! Remove it and launch orvel again!\n[Reference past the file's external "
                             "references!]";
    const struct
    {
        const char* damaged;
        int32_t sceneLink;
        int32_t sharedLink;
    } cases[] = {{"level0", -1, 0}, {"level0", 2, 0}, {"sharedassets0.assets", 0, -1}, {"sharedassets0.assets", 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.damaged) + " " + std::to_string(c.sceneLink) + " " + std::to_string(c.sharedLink));
        Journal().clear();
        // The link goes on the scene's last object, with local ID 5, whenever its file index is
        // not 0; the other cases damage the shared assets instead.
        WriteScene("level0", 2, false, {"sharedassets0.assets"}, c.sceneLink, c.sceneLink != 0 ? 5 : 0);
        WriteSharedAssets("sharedassets0.assets", true, c.sharedLink);
        LogRecorder log;
        OrvelScene* scene = nullptr;
        AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
        StepUntilDone(*operation);
        EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState()) << "the load still completes";
        const std::vector<std::string> named = LinesHolding(log, "corrupted");
        // The message holds the absolute path and not the plain name, so the expected text is
        // built from the remapped path.
        const std::string path = manager->RemapToAbsolutePath(c.damaged);
        EXPECT_EQ(std::vector<std::string>({"1 The file '" + path + line}), named);
        // The scene's objects are read (the damage is found in reading) but
        // dropped unawoken.
        dynamic_array<Object*> left(kMemTempAlloc);
        Object::FindObjectsOfType(FileTestObject::kClassID, left, true);
        int kept = 0;
        // Dividing by 100 sorts objects by origin: 101 and 102 give 1 and belong to the scene, 201
        // gives 2 and belongs to the shared assets, which do not count here.
        for (Object* object : left)
            kept += static_cast<FileTestObject*>(object)->number / 100 == 1 ? 1 : 0;
        EXPECT_EQ(0, kept) << "no object of the scene is kept";
        EXPECT_EQ(std::vector<std::string>(), Calls("awake3 10")) << "no object of the scene is awoken";
        EXPECT_FALSE(manager->IsStreamLoaded("level0"));
        operation->Release();
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        // The next case reads the shared assets again from their file.
        for (int64_t local = 1; local <= 2; ++local)
            UnloadObject(Object::IDToPointer(ID("sharedassets0.assets", local)));
        manager->UnloadStreams();
    }
}

// The check for missing files must pass over externals that are resolved in other ways. The list
// mixes four of those with the real shared assets, so the ordinary case is checked alongside.
TEST_F(SceneLoadTest, ExternalReferencesThatAreNotFilesOfTheDataFolderDoNotStopTheScene)
{
    // The built-in resources, a mounted bundle's file and a file in memory are
    // found otherwise than in the data folder: none is there, and the scene
    // loads as before.
    WriteScene("level0", 2, false,
               {"library/orvel default resources", "Resources/orvel_builtin_extra", "archive:/CAB-0001/CAB-0001",
                "mem:/bundle/CAB-0002", "sharedassets0.assets"});
    WriteSharedAssets("sharedassets0.assets", true);
    LogRecorder log;
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, scene);
    StepUntilDone(*operation);
    for (const LogRecorder::Entry& entry : log.entries())
        EXPECT_EQ(std::string::npos, entry.text.find("missing")) << entry.text;
    EXPECT_EQ(2u, Calls("threaded 10").size()) << "both scene objects were read";
    operation->Release();
}

// Loads the same files twice under different scene paths and build indices, and checks the number
// the message delivers to a game object that outlives both loads.
TEST_F(SceneLoadTest, SceneWasLoadedCarriesTheBuildIndex)
{
    WriteScene("level0", 1, false);
    WriteSharedAssets("sharedassets0.assets", true);
    // Static because the handler is a lambda without captures, which can reach only variables of
    // static lifetime. That is also why it is cleared by hand.
    static std::vector<int> received;
    received.clear();
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(
            ClassTraits_Transform::kClassID, kSceneWasLoaded,
            [](void*, int, MessageData& data) { received.push_back(data.GetInt()); }, MessageData::kInt);
    });
    GetSceneManager().PrepareNewBootstrapScene();
    Orvel::GameObject& listener = NewGameObject("Listener");
    // Both loads are single loads, which destroy what is not marked as kept; unmarked, the
    // listener would miss the messages.
    ASSERT_TRUE(GetSceneManager().DontDestroyOnLoad(listener));

    // The scene path of the second round is not in the build settings, so it goes with -1, and the
    // message has to carry that value unchanged.
    for (int buildIndex : {0, -1})
    {
        OrvelScene* scene = nullptr;
        AsyncOperation* operation = GetSceneManager().LoadSceneAsync(
            buildIndex == 0 ? "Assets/Scenes/Main.scene" : "Elsewhere/Other.scene", "level0", "sharedassets0.assets",
            OrvelGUID(), buildIndex, RuntimeSceneManager::kLoadSceneSingle, false, scene);
        StepUntilDone(*operation);
        operation->Release();
    }
    // Rebuilds the tables without the test's handler, so that later messages no longer reach the
    // static list.
    RebuildMessageTables(nullptr);
    EXPECT_EQ(std::vector<int>({0, -1}), received);
}

namespace
{
// Lets hooks record from more than one thread, as part of a load runs on the loading thread.
std::mutex gHookStepsMutex;
std::vector<std::string> gHookSteps;

void RecordHookStep(const std::string& step)
{
    std::lock_guard<std::mutex> lock(gHookStepsMutex);
    gHookSteps.push_back(step);
}

/// Every slot records its step; the preload slot also the dependency count.
SceneLoadHooks RecordingSceneLoadHooks()
{
    // Zeroed first, so a slot that is not assigned below is null and would be missing from the
    // recorded steps.
    SceneLoadHooks hooks = {};
    hooks.collectPreloadData = [](const ConstantString*, size_t count, dynamic_array<int>&) {
        RecordHookStep("collectPreloadData " + std::to_string(count));
    };
    hooks.pauseVideoTextures = [] { RecordHookStep("pauseVideoTextures"); };
    hooks.unloadGameScene = [] { RecordHookStep("unloadGameScene"); };
    hooks.resetInput = [] { RecordHookStep("resetInput"); };
    hooks.postprocessScene = [] { RecordHookStep("postprocessScene"); };
    hooks.cleanupAfterLoad = [] { RecordHookStep("cleanupAfterLoad"); };
    hooks.verifyNothingIsPersistentInLoadedScene = [](const std::string& path) {
        RecordHookStep("verifyNothingIsPersistentInLoadedScene " + path);
    };
    hooks.didFinishLoadingScene = [] { RecordHookStep("didFinishLoadingScene"); };
    return hooks;
}
}

// Checks the hooks that are really linked in, with no load at all. Where a function is named, the
// slot must hold exactly that one; for the other three it is enough that something is installed.
TEST_F(SceneLoadTest, TheLinkedAreasInstallEverySceneLoadHook)
{
    const struct
    {
        const char* slot;
        bool installed;
    } slots[] = {
        {"collectPreloadData", gSceneLoadHooks.collectPreloadData != nullptr},
        {"pauseVideoTextures", gSceneLoadHooks.pauseVideoTextures != nullptr},
        {"unloadGameScene", gSceneLoadHooks.unloadGameScene == &UnloadGameScene},
        {"resetInput", gSceneLoadHooks.resetInput == &ResetInput},
        {"postprocessScene", gSceneLoadHooks.postprocessScene == &PostprocessScene},
        {"cleanupAfterLoad", gSceneLoadHooks.cleanupAfterLoad == &CleanupAfterLoad},
        {"verifyNothingIsPersistentInLoadedScene",
         gSceneLoadHooks.verifyNothingIsPersistentInLoadedScene == &VerifyNothingIsPersistentInLoadedScene},
        {"didFinishLoadingScene", gSceneLoadHooks.didFinishLoadingScene != nullptr},
    };
    for (const auto& slot : slots)
        EXPECT_TRUE(slot.installed) << slot.slot;
}

// Replaces the hooks with recorders, which do nothing but note their step, and so shows the order
// in which a single load calls them.
TEST_F(SceneLoadTest, ASingleLoadRunsTheHigherStepsThroughTheHooksInOrder)
{
    // The table is a plain global; this copy is what brings the real hooks back after the load.
    const SceneLoadHooks saved = gSceneLoadHooks;
    gSceneLoadHooks = RecordingSceneLoadHooks();
    gHookSteps.clear();
    WriteScene("level0", 2, false);
    WriteSharedAssets("sharedassets0.assets", true);
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneSingle, scene);
    ASSERT_NE(nullptr, scene);
    StepUntilDone(*operation);
    // Put back before the size check below, since a failing ASSERT there leaves the test at once.
    gSceneLoadHooks = saved;
    EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState());
    std::lock_guard<std::mutex> lock(gHookStepsMutex);
    ASSERT_EQ(8u, gHookSteps.size());
    // The shared assets' preload data lists no dependencies, so the count passed to the hook is 0.
    EXPECT_EQ("collectPreloadData 0", gHookSteps[0]);
    // Covers entries 1 to 6; entry 0 and entry 7 are checked on their own because they carry an
    // argument.
    EXPECT_EQ(std::vector<std::string>({"pauseVideoTextures", "unloadGameScene", "resetInput", "postprocessScene",
                                        "cleanupAfterLoad", "didFinishLoadingScene"}),
              std::vector<std::string>(gHookSteps.begin() + 1, gHookSteps.begin() + 7));
    // Only the start of the entry is compared, because the path behind it is up to the loader.
    EXPECT_EQ(0u, gHookSteps[7].rfind("verifyNothingIsPersistentInLoadedScene ", 0)) << gHookSteps[7];
    operation->Release();
}

TEST_F(SceneLoadTest, WithEmptyHooksASingleLoadSkipsTheHigherStepsAndStillCompletes)
{
    const SceneLoadHooks saved = gSceneLoadHooks;
    // Sets each slot to null, so a step that called its hook without testing it would crash here.
    gSceneLoadHooks = {};
    WriteScene("level0", 2, false);
    WriteSharedAssets("sharedassets0.assets", true);
    OrvelScene* scene = nullptr;
    AsyncOperation* operation = LoadBuildScene(RuntimeSceneManager::kLoadSceneSingle, scene);
    ASSERT_NE(nullptr, scene);
    StepUntilDone(*operation);
    gSceneLoadHooks = saved;
    EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState());
    // What the loader does itself, such as activation and awakes, must not depend on the hooks.
    EXPECT_EQ(scene, GetSceneManager().GetActiveScene());
    for (const char* awake : {"awake3 201", "awake3 101", "awake3 102"})
        EXPECT_NE(Journal().end(), std::find(Journal().begin(), Journal().end(), std::string(awake))) << awake;
    operation->Release();
}

// Navigation data reaches the navigation manager through real scene loads: the
// first scene's settings from the manager context, those of a scene loaded
// beside it (mode 1, which leaves the context alone) from the load's manager
// queue; each data set gets its own surface and leaves with its scene.
TEST_F(SceneLoadTest, NavigationDataOfASceneLoadedBesideAnotherJoinsTheMesh)
{
    NavMeshManager* navigation = GetNavMeshManager();
    ASSERT_NE(nullptr, navigation) << "made by the navigation settings' class start-up";
    // The layer counts and surface IDs checked below assume that nothing was loaded before.
    ASSERT_EQ(0, navigation->GetLoadedLayerCount());
    settings->SetScenes({"Assets/Scenes/Main.scene", "Assets/Scenes/Beside.scene"});
    const std::vector<std::string> room = {"........", "........", "........", "........"};
    WriteNavigationScene("level0", room, {});
    WriteSharedAssets("sharedassets0.assets", false);
    // Beside: one link over its own floor, one whose far end lies off every mesh.
    AutoOffMeshLinkData across;
    across.m_Start = Vector3f(1.5f, 0, 1.5f);
    across.m_End = Vector3f(6.5f, 0, 2.5f);
    across.m_Radius = 0.5f;
    across.m_LinkDirection = 1;
    // A copy with nothing but the end moved, so its distance from the mesh is the sole reason for
    // skipping it.
    AutoOffMeshLinkData offTheMesh = across;
    offTheMesh.m_End = Vector3f(40.5f, 0, 40.5f);
    WriteNavigationScene("level1", room, {across, offTheMesh});
    WriteSharedAssets("sharedassets1.assets", false);

    OrvelScene* main = nullptr;
    AsyncOperation* first = LoadBuildScene(RuntimeSceneManager::kLoadSceneSingle, main);
    StepUntilDone(*first);
    ASSERT_EQ(1, navigation->GetLoadedLayerCount());
    // The IDs of both data sets are kept, because the objects themselves are looked up again at
    // the end, when the manager no longer lists them.
    const int mainData = navigation->GetNavMeshDataInstanceID(0);
    OrvelScene* beside = nullptr;
    AsyncOperation* second = LoadBuildScene(RuntimeSceneManager::kLoadSceneAdditive, beside, "beside");
    StepUntilDone(*second);
    EXPECT_EQ(main, GetSceneManager().GetActiveScene());
    ASSERT_EQ(2, navigation->GetLoadedLayerCount()) << "the settings of the scene beside come from its load";
    // The layers are keyed by surface ID, handed out as 1 for the first data set and 2 for the
    // second.
    EXPECT_EQ(1, navigation->GetLayers().begin()->first);
    EXPECT_EQ(2, navigation->GetLayers().rbegin()->first);
    // Adding the second data set must not move the first one from position 0.
    EXPECT_EQ(mainData, navigation->GetNavMeshDataInstanceID(0));
    const int besideData = navigation->GetNavMeshDataInstanceID(1);
    EXPECT_NE(mainData, besideData);
    EXPECT_EQ(1u, navigation->GetLayers().at(2).offMeshConnections.size()) << "the link off the mesh is skipped";
    EXPECT_EQ(2u, navigation->GetSceneDataRegistry().GetEntries().size());

    // Removes the older of the two, the case in which positions shift: the remaining data set
    // moves to position 0.
    EXPECT_TRUE(GetSceneManager().UnloadScene(main));
    ASSERT_EQ(1, navigation->GetLoadedLayerCount()) << "the first scene's data leaves with it";
    EXPECT_EQ(besideData, navigation->GetNavMeshDataInstanceID(0));
    // The surface ID stays 2 although the position changed, so the two must not be used in place
    // of each other.
    EXPECT_EQ(2, navigation->GetLayers().begin()->first);
    GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
    EXPECT_EQ(0, navigation->GetLoadedLayerCount());
    // With the last data set gone the mesh itself is released, not just emptied.
    EXPECT_EQ(nullptr, navigation->GetInternalNavMesh());
    EXPECT_TRUE(navigation->GetSceneDataRegistry().GetEntries().empty());
    first->Release();
    second->Release();
    // Unloading the scenes took the data out of the manager but left the objects in memory, and
    // the fixture's clean-up collects only test objects.
    for (int id : {mainData, besideData})
        DestroySingleObject(Object::IDToPointer(id));
}
