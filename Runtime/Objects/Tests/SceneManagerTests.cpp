#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <set>

namespace
{
std::vector<std::string> gActiveChanges;
void RecordActiveChange(OrvelScene* previous, OrvelScene* active)
{
    gActiveChanges.push_back((previous != nullptr ? previous->GetName() : std::string("null")) + " -> " +
                             (active != nullptr ? active->GetName() : std::string("null")));
}
void NoRoots(GarbageCollectorThreadState&) {}

class SceneManagerTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        ManagerContextInitializeClasses();
    }
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gActiveChanges.clear();
        GlobalCallbacks::Get().didChangeActiveScene.Register(&RecordActiveChange);
    }
    void TearDown() override
    {
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        for (int slot = ManagerContext::kSceneSettings; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        GlobalCallbacks::Get().didChangeActiveScene.Unregister(&RecordActiveChange);
        GameObjectTest::TearDown();
    }

    /// A loaded scene with a path, as a load would leave it.
    OrvelScene* NamedScene(const char* path)
    {
        OrvelScene* scene = GetSceneManager().CreateScene();
        scene->SetPathAndGUID(path, OrvelGUID());
        return scene;
    }
};
}

TEST_F(SceneManagerTest, FindSceneByNameIgnoresCaseAndRefusesFolders)
{
    OrvelScene* scene = NamedScene("Assets/Levels/Forest.scene");
    RuntimeSceneManager& manager = GetSceneManager();
    const std::pair<const char*, OrvelScene*> table[] = {
        {"Forest", scene}, {"forest", scene}, {"FOREST", scene}, {"Levels/Forest", nullptr},
        {"Assets/Levels/Forest.scene", nullptr}, {"Fores", nullptr}, {"Forest.scene", nullptr},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.second, manager.FindSceneByName(row.first)) << row.first;
    EXPECT_EQ(scene, manager.FindSceneByPath("Assets/Levels/Forest.scene"));
    EXPECT_EQ(nullptr, manager.FindSceneByPath("assets/levels/forest.scene"));
    EXPECT_EQ(scene, manager.GetScene(scene->GetHandle()));
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(nullptr, manager.FindSceneByBuildIndex(0));
}

TEST_F(SceneManagerTest, WithoutSceneSourcesNoSceneResolves)
{
    const SceneSourceHooks saved = gSceneSourceHooks;
    gSceneSourceHooks = SceneSourceHooks();
    for (int index : {0, 3, -2})
    {
        LogRecorder log;
        SceneBuildInfo info;
        EXPECT_FALSE(GetSceneBuildInfo("", index, info)) << index;
        EXPECT_EQ(index, info.buildIndex);
        EXPECT_TRUE(log.entries().empty()) << "a bad index fails silently";
    }
    LogRecorder log;
    SceneBuildInfo info;
    EXPECT_FALSE(GetSceneBuildInfo("A", -1, info));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ(std::string("Scene 'A' (-1) couldn't be loaded because it has not been added to the build settings or the "
                          "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu "
                          "File->Build Settings..."),
              log.entries()[0].text);
    EXPECT_FALSE(GetHasLateBoundSceneFromAssetBundle("A"));
    gSceneSourceHooks = saved;
}

TEST_F(SceneManagerTest, CreatedScenesHaveFourFreshNamedLevelManagers)
{
    RuntimeSceneManager& manager = GetSceneManager();
    OrvelScene* scene = manager.CreateScene();
    EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState());
    EXPECT_EQ(-1, scene->GetBuildIndex());
    EXPECT_TRUE(scene->GetPath().empty());
    const char* names[] = {"SceneSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings"};
    std::set<int> ids;
    for (int i = 0; i < OrvelScene::kLevelGameManagerCount; ++i)
    {
        Object* levelManager = Object::IDToPointer(scene->GetLevelGameManagerID(i));
        ASSERT_NE(nullptr, levelManager) << names[i];
        EXPECT_STREQ(names[i], levelManager->GetName());
        ids.insert(levelManager->GetInstanceID());
    }
    OrvelScene* other = manager.CreateScene();
    for (int i = 0; i < OrvelScene::kLevelGameManagerCount; ++i)
        ids.insert(other->GetLevelGameManagerID(i));
    EXPECT_EQ(8u, ids.size()) << "each scene has managers of its own";
    EXPECT_EQ(nullptr, manager.GetActiveScene());
    EXPECT_FALSE(manager.SetActiveScene(nullptr));

    // Bootstrapping makes the new scene active and its managers current.
    OrvelScene* bootstrap = manager.PrepareNewBootstrapScene();
    EXPECT_EQ(bootstrap, manager.GetActiveScene());
    EXPECT_EQ(scene->GetLevelGameManagerID(0) != 0, true);
    EXPECT_EQ(bootstrap->GetLevelGameManagerID(0), GetManagerPtrFromContext(ManagerContext::kSceneSettings)->GetInstanceID());
    EXPECT_EQ(std::vector<std::string>({"null -> "}), gActiveChanges);
}

TEST_F(SceneManagerTest, ActivationAndUnloadingRules)
{
    RuntimeSceneManager& manager = GetSceneManager();
    OrvelScene* first = NamedScene("First.scene");
    OrvelScene* second = NamedScene("Second.scene");
    EXPECT_TRUE(manager.SetActiveScene(first));
    EXPECT_FALSE(manager.SetActiveScene(first)) << "already active";
    OrvelScene* loading = NamedScene("Loading.scene");
    loading->SetLoadingState(OrvelScene::kLoading);
    EXPECT_FALSE(manager.SetActiveScene(loading));
    EXPECT_FALSE(manager.UnloadScene(loading));
    OrvelScene stranger;
    EXPECT_FALSE(manager.UnloadScene(&stranger));
    gActiveChanges.clear();

    Orvel::GameObject& go = NewGameObject("InFirst");
    const int goID = go.GetInstanceID();
    EXPECT_EQ(first, go.GetComponentTransform().GetScene());
    int unloadedHandle = 0;
    static int* s_Handle;
    s_Handle = &unloadedHandle;
    GlobalCallbacks::Get().didUnloadScene.Register([](int handle) { *s_Handle = handle; });

    EXPECT_TRUE(manager.UnloadScene(first));
    EXPECT_EQ(second, manager.GetActiveScene());
    EXPECT_EQ(std::vector<std::string>({"First -> Second"}), gActiveChanges);
    EXPECT_EQ(nullptr, Object::IDToPointer(goID)) << "the scene's objects are destroyed";
    EXPECT_EQ(first->GetHandle(), unloadedHandle);
    EXPECT_EQ(OrvelScene::kNotLoaded, first->GetLoadingState());
    EXPECT_EQ(0, first->GetLevelGameManagerID(0));
    EXPECT_TRUE(manager.UnloadScene(first)) << "an unloaded scene unloads at once";
    GlobalCallbacks::Get().didUnloadScene.Clear();

    LogRecorder log;
    EXPECT_FALSE(manager.UnloadScene(second));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Unloading the last scene Second.scene(build index: -1), is not supported. Please use "
              "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
              log.entries()[0].text);
    EXPECT_EQ(second, manager.GetActiveScene());
    EXPECT_TRUE(manager.UnloadAndRemoveScene(first));
    EXPECT_EQ(nullptr, manager.FindSceneByName("First"));
}

TEST_F(SceneManagerTest, MergingMovesRootsInOrderAndRemovesTheSource)
{
    RuntimeSceneManager& manager = GetSceneManager();
    OrvelScene* destination = NamedScene("Destination.scene");
    manager.SetActiveScene(destination);
    Orvel::GameObject& kept = NewGameObject("Kept");
    OrvelScene* source = NamedScene("Source.scene");
    manager.SetActiveScene(source);
    Orvel::GameObject& a = NewGameObject("A");
    Orvel::GameObject& b = NewGameObject("B");
    EXPECT_TRUE(manager.SetActiveScene(destination));
    EXPECT_TRUE(manager.MergeScenes(source, destination));
    dynamic_array<Transform*> roots(kMemTempAlloc);
    destination->GetRoots(roots);
    ASSERT_EQ(3u, roots.size());
    EXPECT_EQ(&kept.GetComponentTransform(), roots[0]);
    EXPECT_EQ(&a.GetComponentTransform(), roots[1]);
    EXPECT_EQ(&b.GetComponentTransform(), roots[2]);
    EXPECT_EQ(destination, a.GetComponentTransform().GetScene());
    EXPECT_EQ(nullptr, manager.FindSceneByName("Source"));
}

TEST_F(SceneManagerTest, KeptObjectsAreRootsAndVanishWhenDestroyed)
{
    RuntimeSceneManager& manager = GetSceneManager();
    manager.PrepareNewBootstrapScene();
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&root.GetComponentTransform(), Transform::kKeepWorldPose);
    Orvel::GameObject& gone = NewGameObject("Gone");

    {
        LogRecorder log;
        EXPECT_FALSE(manager.DontDestroyOnLoad(child));
        EXPECT_FALSE(manager.DontDestroyOnLoad(*GetManagerPtrFromContext(ManagerContext::kSceneSettings)));
        ASSERT_EQ(2u, log.entries().size());
        for (const LogRecorder::Entry& entry : log.entries())
            EXPECT_EQ("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", entry.text);
    }
    EXPECT_TRUE(manager.DontDestroyOnLoad(root));
    EXPECT_TRUE(manager.DontDestroyOnLoad(root.GetComponentTransform()));
    EXPECT_FALSE(root.GetComponentTransform().m_SceneRootLink.IsInList());
    EXPECT_TRUE(manager.DontDestroyOnLoad(gone));
    std::set<int> collected;
    manager.CollectDontDestroyOnLoadObjects(collected);
    EXPECT_EQ(1u, collected.count(root.GetInstanceID()));
    EXPECT_EQ(1u, collected.count(child.GetInstanceID()));
    EXPECT_EQ(1u, collected.count(gone.GetInstanceID()));

    const int goneID = gone.GetInstanceID();
    DestroyObjectHighLevel(&gone, true);
    manager.CollectDontDestroyOnLoadObjects(collected);
    EXPECT_EQ(0u, collected.count(goneID));
    EXPECT_EQ(1u, collected.count(root.GetInstanceID()));
}

TEST_F(SceneManagerTest, ASecondLevelManagerOfOneTypeIsRefused)
{
    OrvelScene* scene = GetSceneManager().CreateScene();
    Object* first = NewObject(ClassTraits_SceneSettings::kClassID);
    Object* second = NewObject(ClassTraits_SceneSettings::kClassID);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*first);
    queue.Add(*second);
    LogRecorder log;
    scene->ExtractLevelGameManagers(queue);
    EXPECT_EQ(first->GetInstanceID(), scene->GetLevelGameManagerID(0));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Multiple managers are loaded of type: SceneSettings", log.entries()[0].text);
    EXPECT_NE(0, scene->GetLevelGameManagerID(1)) << "missing managers are created";
}

TEST_F(SceneManagerTest, AFullRootCallbackListRefusesTheManagersRegistration)
{
    CallbackArray<GlobalCallbacks::garbageCollectSharedAssetsCallback>& list =
        GlobalCallbacks::Get().garbageCollectSharedAssets;
    const uint32_t before = list.GetNumRegistered();
    while (list.GetNumRegistered() < (uint32_t)kMaxCallback)
        list.Register(&NoRoots);
    LogRecorder log;
    {
        RuntimeSceneManager extra;
        EXPECT_EQ((uint32_t)kMaxCallback, list.GetNumRegistered());
    }
    bool refused = false;
    for (const LogRecorder::Entry& entry : log.entries())
        refused |= entry.text == "Callback registration failed. Increase kMaxCallback.";
    EXPECT_TRUE(refused);
    while (list.Unregister(&NoRoots))
    {
    }
    EXPECT_EQ(before, list.GetNumRegistered()) << "the refused manager removes nothing";
}
