#include <gtest/gtest.h>

#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Core/Tests/TestHelpers.h"

#include <vector>

namespace
{
int gInitCallbackCalls = 0;
ModuleManager* gInitCallbackManager = nullptr;

void CountInitCallback(ModuleManager& manager)
{
    ++gInitCallbackCalls;
    gInitCallbackManager = &manager;
}

std::vector<int> gOrder;
void First() { gOrder.push_back(1); }
void Second() { gOrder.push_back(2); }
void Third() { gOrder.push_back(3); }
void Noop() {}

std::vector<ModuleManager::ModuleFunction> Entries(const CallbackArray<ModuleManager::ModuleFunction>& list)
{
    return std::vector<ModuleManager::ModuleFunction>(list.m_Callbacks, list.m_Callbacks + list.GetNumRegistered());
}
}

TEST(ModuleManager, LoadRegistersEveryModuleOnceInModuleOrder)
{
    ModuleManager& manager = ModuleManager::Get();
    const bool firstLoad = !manager.IsLoaded(); // only this test loads it, but it may run repeatedly
    if (firstLoad)
        manager.AddInitCallback(CountInitCallback);

    manager.Load();
    manager.Load();
    EXPECT_TRUE(manager.IsLoaded());
    if (firstLoad)
    {
        EXPECT_EQ(1, gInitCallbackCalls);
        EXPECT_EQ(&manager, gInitCallbackManager);
    }

    std::vector<ModuleManager::ModuleFunction> classes, icalls, initialize, cleanup;
#define ORVEL_MODULE(Name, Functions)                   \
    classes.push_back(RegisterModuleClasses_##Name);   \
    icalls.push_back(RegisterModuleICalls_##Name);     \
    initialize.push_back(InitializeModule_##Name);     \
    cleanup.push_back(CleanupModule_##Name);
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE

    ASSERT_EQ(24u, classes.size());
    EXPECT_EQ(classes, Entries(manager.GetFunctions(ModuleManager::kRegisterClassesList)));
    EXPECT_EQ(icalls, Entries(manager.GetFunctions(ModuleManager::kRegisterICallsList)));
    EXPECT_EQ(initialize, Entries(manager.GetFunctions(ModuleManager::kInitializeList)));
    EXPECT_EQ(cleanup, Entries(manager.GetFunctions(ModuleManager::kCleanupList)));
    // The first and last modules of the order, spelled out.
    EXPECT_EQ(&RegisterModuleClasses_ClusterRenderer, manager.GetFunctions(ModuleManager::kRegisterClassesList).m_Callbacks[0]);
    EXPECT_EQ(&CleanupModule_JSONSerialize, manager.GetFunctions(ModuleManager::kCleanupList).m_Callbacks[23]);

    manager.LoadAndRun(ModuleManager::kInitializeList); // loaded already: runs the list only
    EXPECT_EQ(24u, manager.GetFunctions(ModuleManager::kInitializeList).GetNumRegistered());
}

TEST(ModuleManager, RunsAListFirstToLast)
{
    ModuleManager manager;
    manager.AddFunction(ModuleManager::kCleanupList, Second);
    manager.AddFunction(ModuleManager::kCleanupList, First);
    manager.AddFunction(ModuleManager::kCleanupList, Third);
    manager.AddFunction(ModuleManager::kInitializeList, Third);
    gOrder.clear();
    manager.Run(ModuleManager::kCleanupList);
    EXPECT_EQ((std::vector<int>{2, 1, 3}), gOrder);
}

TEST(ModuleManager, ASixtyFifthEntryIsRefusedWithAnError)
{
    for (int list = 0; list < ModuleManager::kFunctionListCount; ++list)
    {
        ModuleManager manager;
        const ModuleManager::FunctionList kind = static_cast<ModuleManager::FunctionList>(list);
        for (int i = 0; i < 64; ++i)
            manager.AddFunction(kind, Noop);
        testhelpers::ConsoleCapture console;
        manager.AddFunction(kind, First);
        EXPECT_EQ(64u, manager.GetFunctions(kind).GetNumRegistered());
        EXPECT_NE(std::string::npos, console.Text().find("Callback registration failed. Increase kMaxCallback."))
            << "list " << list;
        gOrder.clear();
        manager.Run(kind);
        EXPECT_TRUE(gOrder.empty());
    }

    ModuleManager manager;
    for (int i = 0; i < 64; ++i)
        manager.AddInitCallback(CountInitCallback);
    testhelpers::ConsoleCapture console;
    manager.AddInitCallback(CountInitCallback);
    EXPECT_NE(std::string::npos, console.Text().find("Callback registration failed. Increase kMaxCallback."));
}
