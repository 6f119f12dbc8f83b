#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <map>

#include "Runtime/Core/Application/ApplicationSettingsQuery.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GlobalGameManagerLoading.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
const char* const kManagers = "globalgamemanagers";
const char* const kAssets = "globalgamemanagers.assets";

/// A persistent manager whose files are the global managers and their assets:
/// object i of "globalgamemanagers" is instance ID 1000 + i, object i of the
/// assets file 2000 + i.
class ManagerFiles : public PersistentManagerDouble
{
public:
    // The two ranges stay apart as long as file IDs are below 1000. File 1 of the manager file
    // becomes 1001 and file 5 of the assets file 2005; an unknown path gives 0.
    int GetInstanceIDFromPathAndFileID(const std::string& path, long long localFileID) override
    {
        if (path == kManagers)
            return 1000 + (int)localFileID;
        if (path == kAssets)
            return 2000 + (int)localFileID;
        return 0;
    }
    // Only records the path and reports loadFileResult; the objects themselves come from
    // AddLoadableObject.
    int LoadFileCompletely(const std::string& path) override
    {
        loadedFiles.push_back(path);
        return loadFileResult;
    }

    /// Makes slot's object of "globalgamemanagers" an object of classID.
    void PutManager(int slot, int classID) { AddLoadableObject(1000 + slot + 1, classID); }

    // Grows over the whole test, failed loads included, so counts add up across calls.
    std::vector<std::string> loadedFiles;
    // Zero means success; a test sets another value to make loading the assets file fail.
    int loadFileResult = 0;
};

/// A level manager that is not written into builds.
class EditorOnlyLevelManager : public LevelGameManager
{
public:
    EditorOnlyLevelManager() : LevelGameManager(kMemBaseObject, kCreateObjectDefault) {}
    bool ShouldWriteForBuild() const override { return false; }
};

class GameManagerTest : public GameObjectTest
{
protected:
    // The managers made here include player settings, whose player log would
    // take the process's standard output and error for good at the first
    // logged line: the console finds no settings while these tests run.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Kept so that TearDown can put the same query back for the tests that follow.
        m_SettingsQuery = GetApplicationSettingsQuery();
        SetApplicationSettingsQuery(nullptr);
    }

    void TearDown() override
    {
        SetApplicationSettingsQuery(m_SettingsQuery);
        // The slot is emptied before its manager is destroyed, so the table never points at a
        // freed object. A manager with an ID of zero or less is only taken out of its slot here.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        {
            Object* manager = GetManagerPtrFromContext(slot);
            SetManagerPtrInContext(slot, nullptr);
            if (manager != nullptr && manager->GetInstanceID() > 0)
                DestroySingleObject(manager);
        }
        // Covers objects 0 to 99 of both files, including those that were loaded but never entered
        // a slot, such as a manager of the wrong class.
        for (int instanceID = 1000; instanceID < 2100; ++instanceID)
            DestroySingleObject(Object::IDToPointer(instanceID));
        GameObjectTest::TearDown();
    }

    ManagerFiles files;
    ApplicationSettingsQuery m_SettingsQuery = nullptr;
};

TEST_F(GameManagerTest, SlotsExpectTheirClassesAndStartEmpty)
{
    const ManagerContext& context = GetManagerContext();
    // The class IDs are written out as numbers because loading compares them with the objects
    // found in the file.
    EXPECT_EQ(129, context.m_ManagerClassIDs[ManagerContext::kPlayerSettings]);
    EXPECT_EQ(5, context.m_ManagerClassIDs[ManagerContext::kTimeManager]);
    EXPECT_EQ(98, context.m_ManagerClassIDs[ManagerContext::kDelayedCallManager]);
    EXPECT_EQ(196, context.m_ManagerClassIDs[ManagerContext::kNavMeshSettings]);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // A slot still at -1 would have no class to hold a loaded manager against.
        EXPECT_NE(-1, context.m_ManagerClassIDs[slot]) << ManagerContext::GetSlotClassName(slot);
        EXPECT_FALSE(IsManagerContextAvailable(slot));
    }
    // One below and one past the valid range: both must give null and not read outside the table.
    EXPECT_EQ(nullptr, GetManagerFromContext(-1));
    EXPECT_EQ(nullptr, GetManagerFromContext(ManagerContext::kManagerCount));
    EXPECT_TRUE(IsWorldPlaying());
}

TEST_F(GameManagerTest, ManagersAreNamedAfterTheirClassAndLeaveTheirSlotsWhenDestroyed)
{
    DelayedCallManager* delayed = NewObject<DelayedCallManager>(98);
    EXPECT_STREQ("DelayedCallManager", delayed->GetName());
    EXPECT_TRUE(delayed->ShouldWriteForBuild());
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    // The same object is placed in a second slot that is not its own, so destroying it has to
    // clear more than the slot of its class.
    SetManagerPtrInContext(ManagerContext::kTimeManager, delayed);

    DestroySingleObject(delayed);

    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

TEST_F(GameManagerTest, TheEarlyLoadStopsAtTheFirstSlotWithoutItsManager)
{
    files.PutManager(ManagerContext::kPlayerSettings, 129);
    // Class 5 is the time manager's, while the input manager's slot expects 13, so the object
    // exists but does not fit.
    files.PutManager(ManagerContext::kInputManager, 5);

    // The number after # is the slot and i is the position in the load order. Both are 1 for the
    // input manager.
    EXPECT_EQ("Could..... not preload global game manager #1   i=1", PlayerLoadSettingsAndInput(kManagers));
    // Slots filled before the failure keep their managers; a failed early load does not undo them.
    ASSERT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
    EXPECT_EQ(1001, GetManagerPtrFromContext(ManagerContext::kPlayerSettings)->GetInstanceID());
    // The time manager found in its place does not enter the input manager's slot.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kInputManager));
}

TEST_F(GameManagerTest, TheEarlyLoadFillsSixSlotsInItsOrder)
{
    files.PutManager(ManagerContext::kPlayerSettings, 129);
    files.PutManager(ManagerContext::kInputManager, 13);
    files.PutManager(ManagerContext::kBuildSettings, 141);
    // The first three are found, so the load stops at position 3, which is slot 6, the graphics
    // settings. Here slot and position differ.
    EXPECT_EQ("Could..... not preload global game manager #6   i=3", PlayerLoadSettingsAndInput(kManagers));

    files.PutManager(ManagerContext::kGraphicsSettings, 30);
    files.PutManager(ManagerContext::kQualitySettings, 47);
    files.PutManager(ManagerContext::kRuntimeInitializeOnLoadManager, 300);
    // The repeated call runs over slots that are already filled and goes on to the end; an empty
    // text means success.
    EXPECT_EQ("", PlayerLoadSettingsAndInput(kManagers));
    // The slots in load order. File IDs start at 1, so slot 10 holds instance 1011 and slot 19
    // holds 1020.
    for (int slot : {0, 1, 10, 6, 11, 19})
        EXPECT_EQ(1000 + slot + 1, GetManagerPtrFromContext(slot)->GetInstanceID());
    // The early load does not reach this slot; it is left for the full load.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

TEST_F(GameManagerTest, TheFullLoadRequiresPreloadDataEvenWithoutSlots)
{
    // The mask 0 asks for no slots, yet the preload data is still looked for.
    EXPECT_EQ("PreloadData is missing. It should always be there.", PlayerLoadGlobalManagers(kManagers, kAssets, 0));
    // Object 1 of the assets file now exists but has class 21, so being present is not enough: the
    // class is checked too.
    files.AddLoadableObject(2001, 21);
    EXPECT_EQ("PreloadData is missing. It should always be there.", PlayerLoadGlobalManagers(kManagers, kAssets, 0));
    // The check comes before the assets file is loaded, so a failure here has read neither file
    // completely.
    EXPECT_TRUE(files.loadedFiles.empty());
}

TEST_F(GameManagerTest, TheFullLoadFillsSlotsPreloadsAndClosesTheManagerRange)
{
    files.PutManager(ManagerContext::kTimeManager, 5);
    files.PutManager(ManagerContext::kDelayedCallManager, 98);
    // Class 5 in the tag manager's place: the full load must pass over it and carry on, where the
    // early load would stop.
    files.PutManager(ManagerContext::kTagManager, 5);
    files.AddLoadableObject(2005, 21);
    // Instance 2001 is object 1 of the assets file, the place where the preload data is expected.
    // It refers to object 5, instance 2005.
    PreloadData* preload = static_cast<PreloadData*>(Object::Produce(150, 2001, kMemBaseObject, kCreateObjectDefault));
    preload->m_Assets.push_back(PPtr<Object>());
    preload->m_Assets.back().SetInstanceID(2005);

    files.loadFileResult = 1;
    EXPECT_EQ("PlayerInitEngineGraphics: Loading game manager assets failed",
              PlayerLoadGlobalManagers(kManagers, kAssets, 0xFFFFFFFFu));
    // The range of manager IDs is closed only after a successful load, so a failure leaves it at
    // 0.
    EXPECT_EQ(0, files.highestInstanceID);

    files.loadFileResult = 0;
    // Drops the reads of the failed attempt, so the last read below belongs to the second one.
    files.readObjectCalls.clear();
    // The mask has one bit for each slot. This one names the delayed call manager alone, yet the
    // time manager must still be in its slot afterwards.
    EXPECT_EQ("", PlayerLoadGlobalManagers(kManagers, kAssets, 1u << ManagerContext::kDelayedCallManager));
    // One entry from the failed attempt and one from the successful one.
    EXPECT_EQ(std::vector<std::string>(2, kAssets), files.loadedFiles);
    EXPECT_EQ(10000, files.highestInstanceID);
    ASSERT_FALSE(files.readObjectCalls.empty());
    // The preloaded asset is the last object read, after the managers are in place.
    EXPECT_EQ(2005, files.readObjectCalls.back().first);

    EXPECT_EQ(1008, GetManagerPtrFromContext(ManagerContext::kTimeManager)->GetInstanceID());
    EXPECT_EQ(1009, GetManagerPtrFromContext(ManagerContext::kDelayedCallManager)->GetInstanceID());
    // A manager of another class stays out of its slot.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
}

TEST_F(GameManagerTest, AssigningASecondManagerReportsAndReplacesIt)
{
    DelayedCallManager* first = NewObject<DelayedCallManager>(98);
    DelayedCallManager* second = NewObject<DelayedCallManager>(98);
    LogRecorder log;

    AssignGlobalGameManager(first);
    // Assigning the manager that already holds the slot is no conflict and reports nothing.
    AssignGlobalGameManager(first);
    EXPECT_TRUE(log.entries().empty());
    AssignGlobalGameManager(second);
    EXPECT_EQ(std::vector<std::string>{"GlobalGameManager of type 'DelayedCallManager' already exists."}, log.texts());
    // The report does not stop the assignment: the newer manager wins, and the accessor below
    // returns it as well.
    EXPECT_EQ(second, GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
    EXPECT_EQ(second, &GetDelayedCallManager());

    log.clear();
    AssignGlobalGameManager(nullptr);
    // Class 157 has a slot, but one for a level manager, and class 21 has none. Both are ignored
    // without a report, just like null.
    AssignGlobalGameManager(NewObject(157));
    AssignGlobalGameManager(NewObject(21));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
}

TEST_F(GameManagerTest, MissingManagersAreCreatedAndValidationReportsCountsOnce)
{
    LogRecorder log;
    CreateMissingGlobalGameManagers();
    // The range ends at kGlobalManagerCount, as the slots of level managers lie behind it and are
    // not created here.
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        ASSERT_NE(nullptr, manager) << slot;
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[slot], manager->GetClassID());
        // The managers were made by the code under test, so they have to be handed to the fixture
        // for cleanup.
        Track(manager);
    }
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kSceneSettings));

    ValidateGlobalGameManagers();
    EXPECT_TRUE(log.entries().empty());

    // The new time manager enters no slot. It is reported all the same, so the validation counts
    // loaded objects and does not look at slots alone.
    NewObject(5);
    DestroySingleObject(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
    ValidateGlobalGameManagers();
    // Both problems arrive in a single log entry, one line for each class in question.
    EXPECT_EQ(std::vector<std::string>{"Multiple managers are loaded of type: TimeManager\n"
                                       "No managers are loaded of type: BuildSettings\n"},
              log.texts());
}

TEST_F(GameManagerTest, LevelManagersAreCollectedInSlotOrder)
{
    Object* lightmaps = NewObject(157);
    Object* render = NewObject(104);
    // This class has no registered ID to produce it by, so it is built directly and given an
    // instance ID by hand.
    EditorOnlyLevelManager* editorOnly = static_cast<EditorOnlyLevelManager*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(EditorOnlyLevelManager, kMemBaseObject)()));
    Track(editorOnly);
    // Filled in the reverse of the slot order, so a result in the order of assignment would fail.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, lightmaps);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, render);
    SetManagerPtrInContext(ManagerContext::kSceneSettings, editorOnly);
    // A global manager in its slot, which must not appear among the level managers.
    SetManagerPtrInContext(ManagerContext::kTimeManager, NewObject(5));

    dynamic_array<int> all(kMemTempAlloc);
    CollectLevelGameManagers(all, false);
    // Scene settings, render settings, lightmap settings: the order of the slots.
    const std::vector<int> expectedAll = {editorOnly->GetInstanceID(), render->GetInstanceID(), lightmaps->GetInstanceID()};
    EXPECT_EQ(expectedAll, std::vector<int>(all.begin(), all.end()));

    dynamic_array<int> forBuild(kMemTempAlloc);
    // With true, managers whose ShouldWriteForBuild is false are left out; the others keep their
    // order.
    CollectLevelGameManagers(forBuild, true);
    const std::vector<int> expectedForBuild = {render->GetInstanceID(), lightmaps->GetInstanceID()};
    EXPECT_EQ(expectedForBuild, std::vector<int>(forBuild.begin(), forBuild.end()));
}
}
