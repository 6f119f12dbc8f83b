/*
 * Checks scene lookup, activation, unloading, merging and the scene manager's callback
 * registration. The tests work on the shared manager, whose active scene decides where new game
 * objects go, so several of them switch the active scene before creating objects. Scene changes
 * are observed through global callbacks that write to file-level or static state. Callbacks and
 * hooks that a test installs itself are taken out again at its end, because they are shared by the
 * whole program.
 */
#include "Runtime/Objects/Tests/SceneManagerTestSupport.h"

TEST_F(SceneManagerTest, FindSceneByNameIgnoresCaseAndRefusesFolders)
{
    OrvelScene* scene = NamedScene("Assets/Levels/Forest.scene");
    RuntimeSceneManager& manager = GetSceneManager();
    // The name to match is the file name without folders and extension, compared whole: "Fores" is
    // too short, and "Forest.scene" still has its extension.
    const std::pair<const char*, OrvelScene*> table[] = {
        {"Forest", scene}, {"forest", scene}, {"FOREST", scene}, {"Levels/Forest", nullptr},
        {"Assets/Levels/Forest.scene", nullptr}, {"Fores", nullptr}, {"Forest.scene", nullptr},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.second, manager.FindSceneByName(row.first)) << row.first;
    EXPECT_EQ(scene, manager.FindSceneByPath("Assets/Levels/Forest.scene"));
    // Unlike the name lookup, the path lookup respects case.
    EXPECT_EQ(nullptr, manager.FindSceneByPath("assets/levels/forest.scene"));
    EXPECT_EQ(scene, manager.GetScene(scene->GetHandle()));
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(nullptr, manager.FindSceneByBuildIndex(0));
}

TEST_F(SceneManagerTest, WithoutSceneSourcesNoSceneResolves)
{
    const SceneSourceHooks saved = gSceneSourceHooks;
    // Empty hooks leave no source that could resolve a scene, whether by name or by index.
    gSceneSourceHooks = SceneSourceHooks();
    for (int index : {0, 3, -2})
    {
        LogRecorder log;
        SceneBuildInfo info;
        EXPECT_FALSE(GetSceneBuildInfo("", index, info)) << index;
        // The requested index is filled in even though the lookup fails.
        EXPECT_EQ(index, info.buildIndex);
        EXPECT_TRUE(log.entries().empty()) << "a bad index fails silently";
    }
    LogRecorder log;
    SceneBuildInfo info;
    // With a name given, the same failure is logged, and the message quotes both the name and the
    // index.
    EXPECT_FALSE(GetSceneBuildInfo("A", -1, info));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ(std::string("Scene 'A' (-1) couldn't be loaded because it has not been added to the build settings or the "
                          "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu "
                          "File->Build Settings..."),
              log.entries()[0].text);
    EXPECT_FALSE(GetHasLateBoundSceneFromAssetBundle("A"));
    gSceneSourceHooks = saved;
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
    // This scene was not created by the manager, which therefore refuses to unload it.
    OrvelScene stranger;
    EXPECT_FALSE(manager.UnloadScene(&stranger));
    // The activations above were recorded too; clearing them leaves only the change that the
    // unload causes.
    gActiveChanges.clear();

    // The first scene is still active, so the new object lands in it and has to die with it.
    Orvel::GameObject& go = NewGameObject("InFirst");
    const int goID = go.GetInstanceID();
    EXPECT_EQ(first, go.GetComponentTransform().GetScene());
    int unloadedHandle = 0;
    // A lambda can use a static without capturing it, and only a lambda without captures converts
    // to a plain function pointer.
    static int* s_Handle;
    s_Handle = &unloadedHandle;
    GlobalCallbacks::Get().didUnloadScene.Register([](int handle) { *s_Handle = handle; });

    EXPECT_TRUE(manager.UnloadScene(first));
    // The manager picks another loaded scene when the active one goes; the scene that is still
    // loading is not eligible.
    EXPECT_EQ(second, manager.GetActiveScene());
    EXPECT_EQ(std::vector<std::string>({"First -> Second"}), gActiveChanges);
    EXPECT_EQ(nullptr, Object::IDToPointer(goID)) << "the scene's objects are destroyed";
    EXPECT_EQ(first->GetHandle(), unloadedHandle);
    EXPECT_EQ(OrvelScene::kNotLoaded, first->GetLoadingState());
    EXPECT_EQ(0, first->GetLevelGameManagerID(0));
    // Unloading keeps the scene object, so first can still be queried here. UnloadAndRemoveScene
    // below is what takes it out of the manager.
    EXPECT_TRUE(manager.UnloadScene(first)) << "an unloaded scene unloads at once";
    // The handler writes through a pointer to a local of this test, so it must not outlive the
    // test.
    GlobalCallbacks::Get().didUnloadScene.Clear();

    LogRecorder log;
    // Second is now the last loaded scene; the one still loading doesn't count as a replacement.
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
    // A and B are created while the source is active, which makes them its roots.
    manager.SetActiveScene(source);
    Orvel::GameObject& a = NewGameObject("A");
    Orvel::GameObject& b = NewGameObject("B");
    EXPECT_TRUE(manager.SetActiveScene(destination));
    EXPECT_TRUE(manager.MergeScenes(source, destination));
    dynamic_array<Transform*> roots(kMemTempAlloc);
    destination->GetRoots(roots);
    ASSERT_EQ(3u, roots.size());
    // The destination's own root comes first, then the source's roots in their creation order.
    EXPECT_EQ(&kept.GetComponentTransform(), roots[0]);
    EXPECT_EQ(&a.GetComponentTransform(), roots[1]);
    EXPECT_EQ(&b.GetComponentTransform(), roots[2]);
    EXPECT_EQ(destination, a.GetComponentTransform().GetScene());
    EXPECT_EQ(nullptr, manager.FindSceneByName("Source"));
}

TEST_F(SceneManagerTest, AFullRootCallbackListRefusesTheManagersRegistration)
{
    CallbackArray<GlobalCallbacks::garbageCollectSharedAssetsCallback>& list =
        GlobalCallbacks::Get().garbageCollectSharedAssets;
    const uint32_t before = list.GetNumRegistered();
    // Filling every slot leaves no room for the registration that the next manager attempts when
    // it is constructed.
    while (list.GetNumRegistered() < (uint32_t)kMaxCallback)
        list.Register(&NoRoots);
    LogRecorder log;
    {
        // The inner scope destroys the extra manager before the list is emptied, so its destructor
        // also runs against a registration that was refused.
        RuntimeSceneManager extra;
        EXPECT_EQ((uint32_t)kMaxCallback, list.GetNumRegistered());
    }
    bool refused = false;
    for (const LogRecorder::Entry& entry : log.entries())
        refused |= entry.text == "Callback registration failed. Increase kMaxCallback.";
    EXPECT_TRUE(refused);
    // Unregister reports whether it removed an entry, so the loop ends once the last filler is
    // gone.
    while (list.Unregister(&NoRoots))
    {
    }
    EXPECT_EQ(before, list.GetNumRegistered()) << "the refused manager removes nothing";
}
