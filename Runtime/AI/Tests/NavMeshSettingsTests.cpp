// The scene settings class: its stored reference in every form, the engine
// callbacks its class initialisation installs (also when a list is full),
// scenes loaded with the settings in the manager slot or in the load's
// manager bucket, and loaded data surviving the collection of unused assets.

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

namespace
{
const std::vector<std::string> kSettingsRoom = { "........", "........", "........", "........" };

void NavSettingsFillerUnload(int)
{
}

class NavMeshSettingsTest : public NavComponentTest
{
protected:
    NavMeshSettings& NewSettings(NavMeshData* data)
    {
        NavMeshSettings& settings = *static_cast<NavMeshSettings*>(Produce(NavMeshSettings::GetClassIDStatic()));
        settings.SetNavMeshData(data);
        return settings;
    }

    /// A data set the test destroys itself (the fixture's own objects are destroyed after the test).
    NavMeshData* NewLooseData()
    {
        NavMeshData* data = static_cast<NavMeshData*>(
            Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        const NavMeshData& source = MakeData(kSettingsRoom, 4);
        data->m_NavMeshParams = source.m_NavMeshParams;
        data->m_NavMeshTiles = source.m_NavMeshTiles;
        return data;
    }

    static void DestroyData(NavMeshData* data)
    {
        LockObjectCreation();
        delete_object_internal(data);
        UnlockObjectCreation();
    }
};

TEST(NavMeshSettingsClassTest, ClassInitialisationMadeTheManagerAndItsCallbacks)
{
    EnsureGameObjectModel();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_TRUE(callbacks.didUnloadScene.Contains(&NavMeshUnloadScene));
    EXPECT_TRUE(callbacks.sceneLoadedBeforeAwake.Contains(&NavMeshLoadScene));
    EXPECT_TRUE(callbacks.garbageCollectSharedAssets.Contains(&NavMeshGarbageCollect));
    EXPECT_NE(nullptr, GetNavMeshManager());
}

TEST_F(NavMeshSettingsTest, TheReferenceReadsBackInEveryStoredForm)
{
    NavMeshData& data = MakeData(kSettingsRoom, 4);
    NavMeshSettings& settings = NewSettings(&data);
    EXPECT_TRUE(settings.ShouldWriteForBuild());
    const std::vector<uint8_t> written = WriteObject(settings);
    // The level manager stores nothing of its own: the reference's file ID (4 bytes) and path ID (8 bytes).
    ASSERT_EQ(12u, written.size());
    std::vector<uint8_t> swapped = written;
    std::reverse(swapped.begin(), swapped.begin() + 4);
    std::reverse(swapped.begin() + 4, swapped.end());
    const TypeTree tree = GenerateTypeTree(settings);
    for (int form = 0; form < 3; ++form)
    {
        NavMeshSettings& copy = NewSettings(nullptr);
        const size_t read = form == 0   ? ReadObject(written, copy)
                            : form == 1 ? ReadObject<true>(swapped, copy)
                                        : ReadObjectSafe(tree, written, copy);
        EXPECT_EQ(written.size(), read) << form;
        EXPECT_EQ(data.GetInstanceID(), copy.GetNavMeshData().GetInstanceID()) << form;
    }
    EXPECT_FALSE(NewSettings(nullptr).ShouldWriteForBuild());
}

TEST_F(NavMeshSettingsTest, ScenesFindTheirSettingsInTheSlotOrInTheManagerBucket)
{
    NavMeshData& d1 = MakeData(kSettingsRoom, 4);
    NavMeshData& d2 = MakeData(kSettingsRoom, 4);
    Object* previous = GetManagerPtrFromContext(ManagerContext::kNavMeshSettings);
    // Scene A: a single load registers its settings in the slot.
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, &NewSettings(&d1));
    AwakeFromLoadQueue emptyQueue(kMemTempAlloc);
    NavMeshLoadScene(1, emptyQueue, 0);
    EXPECT_EQ(d1.GetInstanceID(), manager->GetNavMeshDataInstanceID(0));
    // Scene B additively (mode 1): its settings are only in the queue; the slot keeps A's.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(NewSettings(&d2));
    NavMeshLoadScene(2, queue, 1);
    ASSERT_EQ(2, manager->GetLoadedLayerCount());
    EXPECT_EQ(1, manager->GetLayers().begin()->first);
    EXPECT_EQ(&d2, manager->GetLayers().at(2).navMeshData);
    // Mode 1 without settings in the queue loads nothing.
    NavMeshLoadScene(3, emptyQueue, 1);
    EXPECT_EQ(2u, manager->GetSceneDataRegistry().GetEntries().size());
    NavMeshUnloadScene(1);
    ASSERT_EQ(1, manager->GetLoadedLayerCount());
    EXPECT_EQ(d2.GetInstanceID(), manager->GetNavMeshDataInstanceID(0));
    // An empty slot loads nothing either.
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
    NavMeshLoadScene(4, emptyQueue, 0);
    EXPECT_EQ(1u, manager->GetSceneDataRegistry().GetEntries().size());
    NavMeshUnloadScene(2);
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, previous);
}

TEST_F(NavMeshSettingsTest, LoadedDataOutlivesTheCollectionOfUnusedAssets)
{
    NavMeshData& loaded = MakeData(kSettingsRoom, 4);
    NavMeshData& unused = MakeData(kSettingsRoom, 4);
    manager->LoadNavMeshData(1, &loaded);
    // A collection over the two assets, nothing referring to either: the collection's
    // extra-roots callbacks mark the loaded one only.
    GarbageCollectorState state(false);
    state.AddCandidate(&loaded);
    state.AddCandidate(&unused);
    state.CreateObjectMapping();
    GarbageCollectorThreadState thread(state);
    GlobalCallbacks::Get().garbageCollectSharedAssets.Invoke(thread);
    EXPECT_NE(0u, state.candidates[0].word & kGarbageCollectorMarkedBit);
    EXPECT_EQ(0u, state.candidates[1].word & kGarbageCollectorMarkedBit);
    ASSERT_EQ(1u, thread.localStack.size());
    EXPECT_EQ(0, thread.localStack[0]);
}

TEST_F(NavMeshSettingsTest, AFullUnloadListLeavesDataInTheMeshUntilTheAssetGoes)
{
    // The class's own manager and callbacks make way for the ones this test initialises.
    manager.reset();
    NavMeshSettings::CleanupClass();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    const int fillers = (int)kMaxCallback - (int)callbacks.didUnloadScene.GetNumRegistered();
    for (int i = 0; i < fillers; ++i)
        callbacks.didUnloadScene.Register(&NavSettingsFillerUnload);
    {
        LogCapture log;
        NavMeshSettings::InitializeClass();
        EXPECT_EQ(1, log.Count("Callback registration failed. Increase kMaxCallback."));
    }
    EXPECT_FALSE(callbacks.didUnloadScene.Contains(&NavMeshUnloadScene));
    ASSERT_NE(nullptr, GetNavMeshManager());
    NavMeshManager& global = *GetNavMeshManager();
    NavMeshData* data = NewLooseData();
    global.LoadNavMeshData(5, data);
    callbacks.didUnloadScene.Invoke(5);
    EXPECT_EQ(1, global.GetLoadedLayerCount());
    DestroyData(data);
    EXPECT_EQ(0, global.GetLoadedLayerCount());
    EXPECT_TRUE(global.GetSceneDataRegistry().GetEntries().empty());
    for (int i = 0; i < fillers; ++i)
        callbacks.didUnloadScene.Unregister(&NavSettingsFillerUnload);

    // Clean-up takes out the first equal entry of each list, no more.
    const uint32_t loads = callbacks.sceneLoadedBeforeAwake.GetNumRegistered();
    callbacks.sceneLoadedBeforeAwake.Register(&NavMeshLoadScene);
    NavMeshSettings::CleanupClass();
    EXPECT_EQ(nullptr, GetNavMeshManager());
    EXPECT_EQ(loads, callbacks.sceneLoadedBeforeAwake.GetNumRegistered());
    EXPECT_TRUE(callbacks.sceneLoadedBeforeAwake.Contains(&NavMeshLoadScene));
    EXPECT_FALSE(callbacks.garbageCollectSharedAssets.Contains(&NavMeshGarbageCollect));
    callbacks.sceneLoadedBeforeAwake.Unregister(&NavMeshLoadScene);
    NavMeshSettings::InitializeClass();
    EXPECT_TRUE(callbacks.didUnloadScene.Contains(&NavMeshUnloadScene));
}
} // namespace
