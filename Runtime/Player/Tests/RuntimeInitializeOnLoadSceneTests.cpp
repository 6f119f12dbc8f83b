/*
 * Checks the initialize-on-load methods against the real scene loader, where the awakes come from
 * objects read out of a written "level0" file. SetUp builds that file, its shared assets, the
 * build settings and a filled manager; Load then runs one load to its end and returns the relevant
 * journal entries. The invoker writes into the same journal as the objects' awakes, so one list
 * gives the order of both. All of this sits in global slots, which TearDown empties before it
 * destroys the objects.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/LoadSceneOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
/// Writes each call into the journal the scene objects' awakes write to.
class JournalInvoker : public RuntimeInitializeOnLoadInvoker
{
public:
    void InvokeStaticMethod(const char*, const char*, const char*, const char* methodName) override
    {
        // The prefix is what Load uses to pick method calls out of the many other journal entries.
        Journal().push_back(std::string("method ") + methodName);
    }
};

/// Loads "level0" (test objects numbered 101..) of a one-scene build with the
/// scene loader, with the initialize-on-load manager in its slot.
class RuntimeInitializeOnLoadSceneTest : public SerializedFileTest
{
protected:
    static void SetUpTestSuite()
    {
        SerializedFileTest::SetUpTestSuite();
        ManagerContextInitializeClasses();
        // The hooks once each, whether the fixture's class initialisation registered them or not.
        RuntimeInitializeOnLoadManager::CleanupClass();
        RuntimeInitializeOnLoadManager::InitializeClass();
    }
    static void TearDownTestSuite() { RuntimeInitializeOnLoadManager::CleanupClass(); }

    void SetUp() override
    {
        SerializedFileTest::SetUp();
        // Global, and points at a member of this fixture, so TearDown has to reset it.
        SetRuntimeInitializeOnLoadInvoker(&invoker);
        settings = static_cast<BuildSettings*>(
            Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->SetScenes({"Assets/Scenes/Main.scene"});
        SetBuildSettingsPtr(settings);
        initialize = static_cast<RuntimeInitializeOnLoadManager*>(Object::Produce(
            RuntimeInitializeOnLoadManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        initialize->m_AssemblyNames = {"OrvelEngine.dll", "Assembly-CSharp.dll"};
        initialize->m_NamespaceNames = {""};
        RuntimeInitializeOnLoadManager::ClassInfo engine, game;
        engine.m_ClassName = "Engine";
        game.m_AssemblyNameIndex = 1;
        game.m_ClassName = "Game";
        initialize->m_ClassInfos = {engine, game};
        // The engine's order numbers are larger than the game's on purpose: the expected order can
        // then come only from engine lists running before game lists, not from sorting by number.
        initialize->m_ClassMethodInfos = {Method(0, "EngineBefore", 5), Method(1, "GameBefore", -5),
                                          Method(0, "EngineAfter", 5), Method(1, "GameAfter", -5)};
        // Indices into the method entries above: 0 and 1 run before the awake, 2 and 3 after it.
        initialize->m_BeforeOrvelMethodExecutionOrders = {0};
        initialize->m_BeforeMethodExecutionOrders = {1};
        initialize->m_AfterOrvelMethodExecutionOrders = {2};
        initialize->m_AfterMethodExecutionOrders = {3};
        SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, initialize);

        SerializedFileBuilder scene(15, false);
        const TypeTree tree = TestObjectTree();
        scene.AddType(FileTestObject::kClassID, &tree);
        // Local IDs 1 and 2 become the objects numbered 101 and 102, the numbers Load looks for.
        for (int n = 1; n <= 2; ++n)
            scene.AddObject(n, FileTestObject::kClassID, TestObjectBytes(100 + n, 0.0f, "s", false));
        manager->SetPathRemap("level0", Write(scene, "level0"));
        SerializedFileBuilder shared(15, false);
        shared.AddType(FileTestObject::kClassID, &tree);
        // Numbered 200, outside the scene's range, so that it cannot be mistaken for a scene
        // object in the journal.
        shared.AddObject(1, FileTestObject::kClassID, TestObjectBytes(200, 0.0f, "", false));
        manager->SetPathRemap("sharedassets0.assets", Write(shared, "sharedassets0.assets"));
        LoadedID(ID("sharedassets0.assets", 1));
    }

    void TearDown() override
    {
        // The loader goes first, so that no load is under way while scenes, manager slots and
        // objects are taken apart.
        ReleasePreloadManager();
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        // A load fills these per-scene manager slots; left in place they would carry over into the
        // next test.
        for (int slot = ManagerContext::kSceneSettings; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
        SetBuildSettingsPtr(nullptr);
        DestroySingleObject(settings);
        DestroySingleObject(initialize);
        // Unloading the scenes above leaves the test objects alive, so they are collected and
        // destroyed one by one.
        dynamic_array<Object*> left(kMemTempAlloc);
        Object::FindObjectsOfType(FileTestObject::kClassID, left, true);
        for (Object* object : left)
            DestroySingleObject(object);
        SetRuntimeInitializeOnLoadInvoker(nullptr);
        SerializedFileTest::TearDown();
    }

    static RuntimeInitializeOnLoadManager::ClassMethodInfo Method(int klass, const char* name, int order)
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo info;
        info.m_ClassIndex = klass;
        info.m_MethodName = name;
        info.m_OrderNumber = order;
        return info;
    }

    /// Loads the build's scene in mode and steps the loader until it is done;
    /// the journal's method calls and scene-object awakes, in order.
    std::vector<std::string> Load(RuntimeSceneManager::LoadingMode mode)
    {
        // Emptied for each load, so the result covers this load alone.
        Journal().clear();
        SceneBuildInfo info;
        // Finds "Assets/Scenes/Main.scene" by its bare name in lower case; the -1 stands in for a
        // build index, as the name does the choosing.
        EXPECT_TRUE(GetSceneBuildInfo("main", -1, info));
        OrvelScene* scene = nullptr;
        AsyncOperation* operation = GetSceneManager().LoadSceneAsync(
            info.path, info.file, info.sharedAssetsPath, OrvelGUID(), info.buildIndex, mode, false, scene);
        // A bound on the wait, so a load that never finishes fails the check after the loop
        // instead of hanging the run.
        const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!operation->IsDone() && std::chrono::steady_clock::now() < deadline)
            GetPreloadManager().UpdatePreloading();
        EXPECT_TRUE(operation->IsDone());
        // The caller holds a reference to the operation and gives it up after the last use.
        operation->Release();
        std::vector<std::string> events;
        for (const std::string& entry : Journal())
        {
            // rfind with position 0 matches at the start of the entry and nowhere else. Awakes are
            // matched whole, which leaves out the shared asset numbered 200 and the journal's
            // other steps.
            if (entry.rfind("method ", 0) == 0 || entry == "awake3 101" || entry == "awake3 102")
                events.push_back(entry);
        }
        return events;
    }

    JournalInvoker invoker;
    BuildSettings* settings = nullptr;
    RuntimeInitializeOnLoadManager* initialize = nullptr;
};
}

// Three loads in a row with the same manager: the first-scene mode runs the methods around both
// awakes, while the single and additive loads that follow awake the objects again and run no
// method.
TEST_F(RuntimeInitializeOnLoadSceneTest, TheFirstSceneRunsTheMethodsAroundItsAwakeAndLaterLoadsDoNot)
{
    EXPECT_EQ(std::vector<std::string>({"method EngineBefore", "method GameBefore", "awake3 101", "awake3 102",
                                        "method EngineAfter", "method GameAfter"}),
              Load(RuntimeSceneManager::kLoadSceneFirstScene));
    EXPECT_EQ(std::vector<std::string>({"awake3 101", "awake3 102"}), Load(RuntimeSceneManager::kLoadSceneSingle));
    EXPECT_EQ(std::vector<std::string>({"awake3 101", "awake3 102"}), Load(RuntimeSceneManager::kLoadSceneAdditive));
}
