// The object model's scene manager cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/SceneManagerTestSupport.h"

// Follows two plain scenes, then a bootstrap scene. CreateScene fills the manager slots but leaves
// the active scene null, and SetActiveScene(nullptr) is refused.
TEST_F(SceneManagerTest, CreatedScenesHaveFourFreshNamedLevelManagers)
{
    RuntimeSceneManager& manager = GetSceneManager();
    OrvelScene* scene = manager.CreateScene();
    EXPECT_EQ(OrvelScene::kLoaded, scene->GetLoadingState());
    EXPECT_EQ(-1, scene->GetBuildIndex());
    EXPECT_TRUE(scene->GetPath().empty());
    // Listed in slot order, because the loop below indexes names and GetLevelGameManagerID with
    // the same i. Slot 0 must therefore hold the SceneSettings, which the bootstrap check further
    // down relies on.
    const char* names[] = {"SceneSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings"};
    std::set<int> ids;
    for (int i = 0; i < OrvelScene::kLevelGameManagerCount; ++i)
    {
        Object* levelManager = Object::IDToPointer(scene->GetLevelGameManagerID(i));
        ASSERT_NE(nullptr, levelManager) << names[i];
        EXPECT_STREQ(names[i], levelManager->GetName());
        // The set drops duplicates, so four IDs from each of the two scenes give 8 only if no
        // manager is shared.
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
    // One entry in total: neither the two CreateScene calls nor the refused null scene counted as
    // a change of the active scene.
    EXPECT_EQ(std::vector<std::string>({"null -> "}), gActiveChanges);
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
        // The child is refused because it has a parent, and the settings manager because it is
        // neither a GameObject nor a component. Each refusal logs once, hence two entries.
        EXPECT_FALSE(manager.DontDestroyOnLoad(child));
        EXPECT_FALSE(manager.DontDestroyOnLoad(*GetManagerPtrFromContext(ManagerContext::kSceneSettings)));
        ASSERT_EQ(2u, log.entries().size());
        for (const LogRecorder::Entry& entry : log.entries())
            EXPECT_EQ("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", entry.text);
    }
    EXPECT_TRUE(manager.DontDestroyOnLoad(root));
    // Passing a component stands for its GameObject, and repeating the request for an object
    // already kept still succeeds.
    EXPECT_TRUE(manager.DontDestroyOnLoad(root.GetComponentTransform()));
    EXPECT_FALSE(root.GetComponentTransform().m_SceneRootLink.IsInList());
    EXPECT_TRUE(manager.DontDestroyOnLoad(gone));
    std::set<int> collected;
    manager.CollectDontDestroyOnLoadObjects(collected);
    EXPECT_EQ(1u, collected.count(root.GetInstanceID()));
    // The child's own request was refused above; it is collected because it hangs below the kept
    // root.
    EXPECT_EQ(1u, collected.count(child.GetInstanceID()));
    EXPECT_EQ(1u, collected.count(gone.GetInstanceID()));

    // Read before the destruction, since the reference gone must not be used after it.
    const int goneID = gone.GetInstanceID();
    DestroyObjectHighLevel(&gone, true);
    // The set still holds goneID from the first call, so the count of 0 below also requires the
    // call to discard what the set held before.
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
    // Queue order decides: the manager added first takes slot 0, and the second is reported in the
    // log instead of replacing it.
    queue.Add(*first);
    queue.Add(*second);
    LogRecorder log;
    scene->ExtractLevelGameManagers(queue);
    EXPECT_EQ(first->GetInstanceID(), scene->GetLevelGameManagerID(0));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Multiple managers are loaded of type: SceneSettings", log.entries()[0].text);
    // The queue held nothing but SceneSettings, so slot 1 has to be filled without its help.
    EXPECT_NE(0, scene->GetLevelGameManagerID(1)) << "missing managers are created";
}
