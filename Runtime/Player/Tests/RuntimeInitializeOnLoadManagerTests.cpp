#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
std::vector<std::string> gCalls;

/// Records "Assembly:Namespace.Class.Method" for each call; classes named
/// "Missing" are not found, methods named "Throws" throw (recorded, then the
/// bridge would log it).
class RecordingInvoker : public RuntimeInitializeOnLoadInvoker
{
public:
    void InvokeStaticMethod(const char* assemblyName, const char* nameSpace, const char* className,
                            const char* methodName) override
    {
        if (std::string(className) == "Missing")
            return;
        gCalls.push_back(std::string(assemblyName) + ":" + nameSpace + "." + className + "." + methodName);
    }
};

/// The manager's serialized fields as a plain value, for the safe read.
struct ManagerFields
{
    // Not owned: the test produces the manager and hands it in, and the read writes straight into
    // it.
    RuntimeInitializeOnLoadManager* manager;
    static const char* GetTypeString() { return "RuntimeInitializeOnLoadManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Forwards to the manager's own Transfer, so the field names and their order exist in one
        // place and the safe read meets the same layout the type tree was generated from.
        manager->Transfer(transfer);
    }
};

void RecordAwake(int, AwakeFromLoadQueue&, int)
{
    gCalls.push_back("awake");
}

class RuntimeInitializeOnLoadTest : public ObjectModelTest
{
protected:
    // What the engine's class initialisation and clean-up do for this class.
    static void SetUpTestSuite()
    {
        ObjectModelTest::SetUpTestSuite();
        // Removing before adding leaves the hooks registered once, whether or not the base set-up
        // had registered them. Registered twice, each method would run twice per load and the
        // exact comparisons would fail.
        RuntimeInitializeOnLoadManager::CleanupClass();
        RuntimeInitializeOnLoadManager::InitializeClass();
    }
    static void TearDownTestSuite() { RuntimeInitializeOnLoadManager::CleanupClass(); }

    void SetUp() override
    {
        gCalls.clear();
        SetRuntimeInitializeOnLoadInvoker(&invoker);
        manager = static_cast<RuntimeInitializeOnLoadManager*>(Produce(RuntimeInitializeOnLoadManager::GetClassIDStatic()));
        // The hooks take the manager from this context slot, so a filled manager that is not put
        // here runs nothing.
        SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, manager);
    }
    void TearDown() override
    {
        // Slot and invoker are global and point at things belonging to this one test; the invoker
        // is a member of the fixture and dies with it. Both are emptied before the base tear-down.
        SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
        SetRuntimeInitializeOnLoadInvoker(nullptr);
        ObjectModelTest::TearDown();
    }

    /// Two assemblies (engine, game), two classes, methods E1 E2 (engine) G1 G2 (game).
    void Fill(RuntimeInitializeOnLoadManager& m)
    {
        // Names are stored once and referred to by index. Method entry 2, for instance, is G1 with
        // class index 1; class 1 is Init with assembly index 1 and namespace index 1, which gives
        // "Assembly-CSharp.dll:Game.Init.G1".
        m.m_AssemblyNames = {"OrvelEngine.dll", "Assembly-CSharp.dll"};
        m.m_NamespaceNames = {"", "Game"};
        RuntimeInitializeOnLoadManager::ClassInfo engine;
        engine.m_AssemblyNameIndex = 0;
        engine.m_NamespaceIndex = 0;
        engine.m_ClassName = "Boot";
        engine.m_NumOfMethods = 2;
        engine.m_IsOrvelClass = true;
        RuntimeInitializeOnLoadManager::ClassInfo game;
        game.m_AssemblyNameIndex = 1;
        game.m_NamespaceIndex = 1;
        game.m_ClassName = "Init";
        game.m_NumOfMethods = 2;
        // The methods of Init begin at entry 2 of m_ClassMethodInfos, behind the two of Boot.
        game.m_MethodIndex = 2;
        m.m_ClassInfos = {engine, game};
        m.m_ClassMethodInfos = {Method(0, "E1", 5), Method(0, "E2", 6), Method(1, "G1", -10), Method(1, "G2", -9)};
        // The four lists hold indices into m_ClassMethodInfos, not order numbers: 0 is E1, 1 is
        // E2, 2 is G1 and 3 is G2. One pair of lists is for the engine's methods and one for the
        // game's, each split into before and after the awake.
        m.m_BeforeOrvelMethodExecutionOrders = {0};
        m.m_AfterOrvelMethodExecutionOrders = {1};
        m.m_BeforeMethodExecutionOrders = {2};
        m.m_AfterMethodExecutionOrders = {3};
    }

    // Builds one method entry; klass is an index into m_ClassInfos and is not checked, which lets
    // a test pass one that is out of range.
    static RuntimeInitializeOnLoadManager::ClassMethodInfo Method(int klass, const char* name, int order)
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo info;
        info.m_ClassIndex = klass;
        info.m_MethodName = name;
        info.m_OrderNumber = order;
        return info;
    }

    /// What the scene load does around the awake of a scene's objects.
    void LoadScene(int loadingMode)
    {
        // Stays empty: it is here because the callbacks take a queue, and the awake is only noted
        // in gCalls.
        AwakeFromLoadQueue queue(kMemTempAlloc);
        GlobalCallbacks::Get().sceneLoadedBeforeAwake.Invoke(1, queue, loadingMode);
        RecordAwake(1, queue, loadingMode);
        GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(1, queue, loadingMode);
    }

    RecordingInvoker invoker;
    RuntimeInitializeOnLoadManager* manager = nullptr;
};

// The engine class uses namespace entry 0, the empty name, so nothing stands between the colon and
// the dot.
const char* const kE1 = "OrvelEngine.dll:.Boot.E1";
const char* const kE2 = "OrvelEngine.dll:.Boot.E2";
const char* const kG1 = "Assembly-CSharp.dll:Game.Init.G1";
const char* const kG2 = "Assembly-CSharp.dll:Game.Init.G2";
}

// Pins two rules: engine methods come before game methods on each side of the awake, and the
// loading mode decides whether anything runs at all.
TEST_F(RuntimeInitializeOnLoadTest, FirstSceneRunsEngineThenGameAroundTheAwakeAndLaterLoadsRunNothing)
{
    Fill(*manager);
    LoadScene(RuntimeSceneManager::kLoadSceneFirstScene);
    // The game methods' smaller order numbers do not move them before the engine's.
    EXPECT_EQ(std::vector<std::string>({kE1, kG1, "awake", kE2, kG2}), gCalls);

    // The manager stays filled and in its slot here, so the mode alone keeps the methods from
    // running.
    for (int mode : {RuntimeSceneManager::kLoadSceneSingle, RuntimeSceneManager::kLoadSceneAdditive})
    {
        gCalls.clear();
        LoadScene(mode);
        EXPECT_EQ(std::vector<std::string>({"awake"}), gCalls) << mode;
    }
    gCalls.clear();
    // Passed as a bare number, this mode gives the same calls as the first-scene mode. The manager
    // has already run once, so a run does not use up its lists.
    LoadScene(4);
    EXPECT_EQ(std::vector<std::string>({kE1, kG1, "awake", kE2, kG2}), gCalls);
}

// The first half has a manager in the slot whose lists were never filled; the second has filled
// lists but an empty slot. Neither may crash or call a method, and the awake still happens.
TEST_F(RuntimeInitializeOnLoadTest, EmptyListsOrNoManagerRunNothing)
{
    LoadScene(RuntimeSceneManager::kLoadSceneFirstScene);
    EXPECT_EQ(std::vector<std::string>({"awake"}), gCalls);

    Fill(*manager);
    SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
    gCalls.clear();
    LoadScene(RuntimeSceneManager::kLoadSceneFirstScene);
    EXPECT_EQ(std::vector<std::string>({"awake"}), gCalls);
}

// Traces the list set below: 4 leads to the class that is not found, 2 is G1, 5 to 7 carry a bad
// class, assembly or namespace index, 99 and -1 are no method entries at all, 3 is G2 and the last
// 2 is G1 again. E1 leads the result because the engine's list {0} runs first. A bad entry is
// passed over without ending the run, and a repeated one is not merged.
TEST_F(RuntimeInitializeOnLoadTest, UnresolvedAndOutOfRangeEntriesAreSkippedAndRepeatsRunAgain)
{
    Fill(*manager);
    RuntimeInitializeOnLoadManager::ClassInfo missing;
    missing.m_ClassName = "Missing";
    // Copied from the valid game class, so the index changed next is the one thing wrong with it.
    RuntimeInitializeOnLoadManager::ClassInfo badAssembly = manager->m_ClassInfos[1];
    badAssembly.m_AssemblyNameIndex = 7;
    RuntimeInitializeOnLoadManager::ClassInfo badNamespace = manager->m_ClassInfos[1];
    badNamespace.m_NamespaceIndex = -1;
    manager->m_ClassInfos.push_back(missing);       // 2
    manager->m_ClassInfos.push_back(badAssembly);   // 3
    manager->m_ClassInfos.push_back(badNamespace);  // 4
    manager->m_ClassMethodInfos.push_back(Method(2, "M", 0));   // 4: class not found
    manager->m_ClassMethodInfos.push_back(Method(9, "M", 0));   // 5: class index past the end
    manager->m_ClassMethodInfos.push_back(Method(3, "M", 0));   // 6: assembly index past the end
    manager->m_ClassMethodInfos.push_back(Method(4, "M", 0));   // 7: negative namespace index
    manager->m_BeforeMethodExecutionOrders = {4, 2, 5, 6, 7, 99, -1, 3, 2};

    LogCapture log;
    // Called directly rather than through the hooks, so there is no "awake" in the expected calls.
    manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
    EXPECT_EQ(std::vector<std::string>({kE1, kG1, kG2, kG1}), gCalls);
    EXPECT_EQ(0, log.Count(""));
}

TEST_F(RuntimeInitializeOnLoadTest, CleanupClassKeepsTheOtherHooksInOrder)
{
    CallbackArray<GlobalCallbacks::sceneLoadedBeforeAwakeCallback>& before = GlobalCallbacks::Get().sceneLoadedBeforeAwake;
    CallbackArray<GlobalCallbacks::sceneLoadedAfterAwakeCallback>& after = GlobalCallbacks::Get().sceneLoadedAfterAwake;
    // Taken while the manager's hooks are registered. Each array then gains one other hook and
    // loses the manager's, so the count must come out the same.
    const uint32_t beforeCount = before.GetNumRegistered();
    const uint32_t afterCount = after.GetNumRegistered();
    // Captures nothing and so converts to a plain function pointer, which is what the arrays hold
    // and what Unregister is given later.
    auto other = [](int, AwakeFromLoadQueue&, int) { gCalls.push_back("other"); };
    before.Register(other);
    after.Register(other);

    RuntimeInitializeOnLoadManager::CleanupClass();
    EXPECT_EQ(beforeCount, before.GetNumRegistered());
    EXPECT_EQ(afterCount, after.GetNumRegistered());
    Fill(*manager);
    LoadScene(RuntimeSceneManager::kLoadSceneFirstScene);
    EXPECT_EQ(std::vector<std::string>({"other", "awake", "other"}), gCalls);

    // Puts the manager's hooks back for the tests that follow, since they are registered once per
    // suite and not in SetUp. The load at the end proves they work again.
    RuntimeInitializeOnLoadManager::InitializeClass();
    before.Unregister(other);
    after.Unregister(other);
    gCalls.clear();
    LoadScene(RuntimeSceneManager::kLoadSceneFirstScene);
    EXPECT_EQ(std::vector<std::string>({kE1, kG1, "awake", kE2, kG2}), gCalls);
}

// Fills the before-awake array to its 64 entries without the manager's hook, so that the next
// registration has no room.
TEST_F(RuntimeInitializeOnLoadTest, AHookBeyondSixtyFourIsRefusedWithTheMessage)
{
    CallbackArray<GlobalCallbacks::sceneLoadedBeforeAwakeCallback>& before = GlobalCallbacks::Get().sceneLoadedBeforeAwake;
    RuntimeInitializeOnLoadManager::CleanupClass();
    // Holds the callbacks present before the filling; their number is compared at the end to show
    // that each filler has gone.
    std::vector<GlobalCallbacks::sceneLoadedBeforeAwakeCallback> saved;
    for (uint32_t i = 0; i < before.GetNumRegistered(); ++i)
        saved.push_back(before.m_Callbacks[i]);
    auto filler = [](int, AwakeFromLoadQueue&, int) {};
    while (before.GetNumRegistered() < 64u)
        before.Register(filler);

    LogCapture log;
    RuntimeInitializeOnLoadManager::InitializeClass();
    // One message and not two: the array for the other side of the awake was not filled up.
    EXPECT_EQ(1, log.Count("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(64u, before.GetNumRegistered());
    for (uint32_t i = 0; i < 64u; ++i)
        EXPECT_NE(&RuntimeInitializeOnSceneLoadedBeforeAwake, before.m_Callbacks[i]);

    // Back to the lists as they were, with the hooks registered once each.
    while (before.Unregister(filler))
    {
    }
    // InitializeClass above still registered the hook that had room. Without this removal, the
    // InitializeClass at the end would register it a second time.
    RuntimeInitializeOnLoadManager::CleanupClass();
    ASSERT_EQ(saved.size(), before.GetNumRegistered());
    RuntimeInitializeOnLoadManager::InitializeClass();
}

// Writes one filled manager and reads it back in three ways: streamed, through a type tree, and
// streamed in the other byte order. Each read goes into a freshly produced manager, so a field
// left unread would show.
TEST_F(RuntimeInitializeOnLoadTest, RoundTripsThroughStreamedAndSafeReads)
{
    Fill(*manager);
    // A repeated index must survive the round trip, because a repeat means that the method runs
    // again.
    manager->m_BeforeMethodExecutionOrders = {2, 2, 3};
    dynamic_array<uint8_t> bytes = WriteStreamed(*manager);
    EXPECT_EQ(0u, bytes.size() % 4);

    // The sizes are asserted before elements are indexed. A failing ASSERT leaves only this
    // lambda, so the reads after it are still tried.
    auto expectFilled = [&](const RuntimeInitializeOnLoadManager& read) {
        EXPECT_EQ(manager->m_AssemblyNames, read.m_AssemblyNames);
        EXPECT_EQ(manager->m_NamespaceNames, read.m_NamespaceNames);
        ASSERT_EQ(2u, read.m_ClassInfos.size());
        EXPECT_EQ("Init", read.m_ClassInfos[1].m_ClassName);
        EXPECT_EQ(1, read.m_ClassInfos[1].m_AssemblyNameIndex);
        EXPECT_EQ(1, read.m_ClassInfos[1].m_NamespaceIndex);
        EXPECT_EQ(2, read.m_ClassInfos[1].m_MethodIndex);
        EXPECT_TRUE(read.m_ClassInfos[0].m_IsOrvelClass);
        EXPECT_FALSE(read.m_ClassInfos[1].m_IsOrvelClass);
        ASSERT_EQ(4u, read.m_ClassMethodInfos.size());
        EXPECT_EQ("G1", read.m_ClassMethodInfos[2].m_MethodName);
        EXPECT_EQ(-10, read.m_ClassMethodInfos[2].m_OrderNumber);
        EXPECT_EQ(1, read.m_ClassMethodInfos[3].m_ClassIndex);
        EXPECT_EQ(manager->m_BeforeOrvelMethodExecutionOrders, read.m_BeforeOrvelMethodExecutionOrders);
        EXPECT_EQ(manager->m_AfterOrvelMethodExecutionOrders, read.m_AfterOrvelMethodExecutionOrders);
        EXPECT_EQ(manager->m_BeforeMethodExecutionOrders, read.m_BeforeMethodExecutionOrders);
        EXPECT_EQ(manager->m_AfterMethodExecutionOrders, read.m_AfterMethodExecutionOrders);
    };

    RuntimeInitializeOnLoadManager* streamed =
        static_cast<RuntimeInitializeOnLoadManager*>(Produce(RuntimeInitializeOnLoadManager::GetClassIDStatic()));
    // The reader returns how much it consumed; equality with the whole buffer shows that reading
    // and writing agree on every field's length, padding included.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *streamed));
    expectFilled(*streamed);

    TypeTree tree;
    GenerateTypeTree(*manager, &tree);
    RuntimeInitializeOnLoadManager* safe =
        static_cast<RuntimeInitializeOnLoadManager*>(Produce(RuntimeInitializeOnLoadManager::GetClassIDStatic()));
    // The wrapper reports the manager's type name, so the read can match it against the root of
    // the tree.
    ManagerFields fields{safe};
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, fields));
    expectFilled(*safe);

    // The other byte order.
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*manager);
    ASSERT_EQ(bytes.size(), swapped.size());
    RuntimeInitializeOnLoadManager* fromSwapped =
        static_cast<RuntimeInitializeOnLoadManager*>(Produce(RuntimeInitializeOnLoadManager::GetClassIDStatic()));
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *fromSwapped));
    expectFilled(*fromSwapped);
}

TEST_F(RuntimeInitializeOnLoadTest, BoolOfClassInfoIsPaddedToFourBytes)
{
    RuntimeInitializeOnLoadManager::ClassInfo info;
    info.m_ClassName = "A";
    info.m_IsOrvelClass = true;
    dynamic_array<uint8_t> bytes = WriteStreamed(info);
    // 4 + 4, length 4 + "A" padded to 4, 4 + 4, the bool padded to 4.
    ASSERT_EQ(28u, bytes.size());
    // The offsets add up as two ints in 0 to 7, the length in 8 to 11, the padded name in 12 to 15
    // and two more ints in 16 to 23, so the bool is byte 24 and its padding 25 to 27.
    EXPECT_EQ(1, bytes[24]);
    EXPECT_EQ(0, bytes[25] | bytes[26] | bytes[27]);
}
