#include <gtest/gtest.h>

#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Core/Tests/TestHelpers.h"

#include <string>
#include <vector>

// The player's table of statically linked modules, installed in the module
// manager (Runtime/osx/Modules/StaticallyLinkedModules.cpp).

namespace
{
int gInitCallbackCalls = 0;
ModuleManager* gInitCallbackManager = nullptr;

void CountInitCallback(ModuleManager& manager)
{
    ++gInitCallbackCalls;
    gInitCallbackManager = &manager;
}

// The four functions of every module in module order, from the module table.
void ExpectedModuleFunctions(std::vector<ModuleManager::ModuleFunction>& classes,
                             std::vector<ModuleManager::ModuleFunction>& icalls,
                             std::vector<ModuleManager::ModuleFunction>& initialize,
                             std::vector<ModuleManager::ModuleFunction>& cleanup)
{
#define ORVEL_MODULE(Name, Functions)                  \
    classes.push_back(RegisterModuleClasses_##Name);   \
    icalls.push_back(RegisterModuleICalls_##Name);     \
    initialize.push_back(InitializeModule_##Name);     \
    cleanup.push_back(CleanupModule_##Name);
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE
}

std::vector<ModuleManager::ModuleFunction> Entries(const CallbackArray<ModuleManager::ModuleFunction>& list)
{
    return std::vector<ModuleManager::ModuleFunction>(list.m_Callbacks, list.m_Callbacks + list.GetNumRegistered());
}

// Load runs the run-time initialisers: this runs in a child process.
[[noreturn]] void LoadTwiceAndCheckTheLists()
{
    testhelpers::ChildChecks checks;
    ModuleManager& manager = ModuleManager::Get();
    checks.Expect(!manager.IsLoaded(), "not loaded before the first Load");
    manager.AddInitCallback(CountInitCallback);

    manager.Load();
    manager.Load();
    checks.Expect(manager.IsLoaded(), "loaded");
    checks.Expect(gInitCallbackCalls == 1, "init callbacks run once");
    checks.Expect(gInitCallbackManager == &manager, "init callbacks get the manager");

    std::vector<ModuleManager::ModuleFunction> classes, icalls, initialize, cleanup;
    ExpectedModuleFunctions(classes, icalls, initialize, cleanup);

    checks.Expect(classes.size() == 24, "24 modules");
    checks.Expect(classes == Entries(manager.GetFunctions(ModuleManager::kRegisterClassesList)), "class list");
    checks.Expect(icalls == Entries(manager.GetFunctions(ModuleManager::kRegisterICallsList)), "internal-call list");
    checks.Expect(initialize == Entries(manager.GetFunctions(ModuleManager::kInitializeList)), "initialise list");
    checks.Expect(cleanup == Entries(manager.GetFunctions(ModuleManager::kCleanupList)), "clean-up list");
    // The first and last modules of the order, spelled out.
    checks.Expect(manager.GetFunctions(ModuleManager::kRegisterClassesList).m_Callbacks[0] ==
                      &RegisterModuleClasses_ClusterRenderer, "ClusterRenderer first");
    checks.Expect(manager.GetFunctions(ModuleManager::kCleanupList).m_Callbacks[23] == &CleanupModule_JSONSerialize,
                  "JSONSerialize last");

    manager.LoadAndRun(ModuleManager::kInitializeList); // loaded already: runs the list only
    checks.Expect(manager.GetFunctions(ModuleManager::kInitializeList).GetNumRegistered() == 24, "still 24");
    checks.Exit();
}
}

TEST(ModuleManager, LoadRegistersEveryModuleOnceInModuleOrder)
{
    // The child must start before any Load: earlier tests of this program load
    // the module manager, so the child runs this test alone in a fresh process.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_IN_CHILD_PROCESS({ LoadTwiceAndCheckTheLists(); });
    GTEST_FLAG_SET(death_test_style, style);
}

