/*
 * Checks how ModuleManager collects functions in lists, fills them from the installed table and
 * runs them. The Load tests use the process-wide manager from ModuleManager::Get() and therefore
 * run in child processes, which keeps its state away from the other tests. Those create local
 * managers instead. The small callbacks leave their traces in file-level counters and in gOrder,
 * which the tests compare or clear.
 */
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

// Trace of the calls to First, Second and Third; a test clears it before Run, since earlier tests
// may have left entries.
std::vector<int> gOrder;
void First() { gOrder.push_back(1); }
void Second() { gOrder.push_back(2); }
void Third() { gOrder.push_back(3); }
// Fills a slot without leaving a trace in gOrder.
void Noop() {}

// Copies only the registered part of the array, so that one vector comparison covers both number
// and order.
std::vector<ModuleManager::ModuleFunction> Entries(const CallbackArray<ModuleManager::ModuleFunction>& list)
{
    return std::vector<ModuleManager::ModuleFunction>(list.m_Callbacks, list.m_Callbacks + list.GetNumRegistered());
}

// The installed module table of this program: two modules' worth of functions.
int gTableCalls = 0;
// Registers with the process-wide manager, so only a Load on that one shows the entries.
void RegisterTwoModules()
{
    ++gTableCalls;
    ModuleManager& manager = ModuleManager::Get();
    manager.AddFunction(ModuleManager::kRegisterClassesList, First);
    manager.AddFunction(ModuleManager::kRegisterClassesList, Second);
    manager.AddFunction(ModuleManager::kCleanupList, Third);
}

// Load runs the run-time initialisers: these run in a child process.
[[noreturn]] void LoadWithoutAModuleTable()
{
    testhelpers::ChildChecks checks;
    ModuleManager& manager = ModuleManager::Get();
    // Has to be added before Load, which is what runs the callbacks.
    manager.AddInitCallback(CountInitCallback);
    manager.Load();
    checks.Expect(manager.IsLoaded(), "loaded");
    checks.Expect(gInitCallbackCalls == 1, "init callbacks run");
    for (int list = 0; list < ModuleManager::kFunctionListCount; ++list)
        checks.Expect(manager.GetFunctions(static_cast<ModuleManager::FunctionList>(list)).GetNumRegistered() == 0,
                      "no module without a table");
    checks.Exit();
}

[[noreturn]] void LoadTwiceWithAnInstalledTable()
{
    testhelpers::ChildChecks checks;
    // The table has to be installed before the first Load, which calls it.
    SetStaticallyLinkedModules(&RegisterTwoModules);
    ModuleManager& manager = ModuleManager::Get();
    manager.Load();
    // A repeated table call would raise gTableCalls to 2 and register First, Second and Third
    // again.
    manager.Load();
    checks.Expect(gTableCalls == 1, "the table registers once");
    checks.Expect(Entries(manager.GetFunctions(ModuleManager::kRegisterClassesList)) ==
                      std::vector<ModuleManager::ModuleFunction>{First, Second}, "class list in table order");
    checks.Expect(Entries(manager.GetFunctions(ModuleManager::kCleanupList)) ==
                      std::vector<ModuleManager::ModuleFunction>{Third}, "clean-up list");
    checks.Expect(manager.GetFunctions(ModuleManager::kInitializeList).GetNumRegistered() == 0, "nothing else");
    SetStaticallyLinkedModules(nullptr);
    checks.Exit();
}
}

TEST(ModuleManager, LoadsNoModuleWithoutAnInstalledTable)
{
    EXPECT_IN_CHILD_PROCESS({ LoadWithoutAModuleTable(); });
}

TEST(ModuleManager, LoadRunsTheInstalledTableOnce)
{
    EXPECT_IN_CHILD_PROCESS({ LoadTwiceWithAnInstalledTable(); });
}

TEST(ModuleManager, RunsAListFirstToLast)
{
    ModuleManager manager;
    manager.AddFunction(ModuleManager::kCleanupList, Second);
    manager.AddFunction(ModuleManager::kCleanupList, First);
    manager.AddFunction(ModuleManager::kCleanupList, Third);
    // Belongs to another list: if Run mixed the lists, a fourth entry would appear in gOrder.
    manager.AddFunction(ModuleManager::kInitializeList, Third);
    gOrder.clear();
    manager.Run(ModuleManager::kCleanupList);
    // The order 2, 1, 3 is that of registration, not of value. The extra parentheses keep the
    // macro from splitting the braces at their commas.
    EXPECT_EQ((std::vector<int>{2, 1, 3}), gOrder);
}

TEST(ModuleManager, ASixtyFifthEntryIsRefusedWithAnError)
{
    for (int list = 0; list < ModuleManager::kFunctionListCount; ++list)
    {
        // A new manager for each list, so that each starts empty and has to reach the limit by
        // itself.
        ModuleManager manager;
        const ModuleManager::FunctionList kind = static_cast<ModuleManager::FunctionList>(list);
        for (int i = 0; i < 64; ++i)
            manager.AddFunction(kind, Noop);
        // Capturing starts after the 64 accepted entries, so the message can only come from the
        // next one.
        testhelpers::ConsoleCapture console;
        manager.AddFunction(kind, First);
        EXPECT_EQ(64u, manager.GetFunctions(kind).GetNumRegistered());
        EXPECT_NE(std::string::npos, console.Text().find("Callback registration failed. Increase kMaxCallback."))
            << "list " << list;
        gOrder.clear();
        // First would append 1 if it had been stored after all, be it in an extra slot or in place
        // of a Noop.
        manager.Run(kind);
        EXPECT_TRUE(gOrder.empty());
    }

    // Init callbacks are added through their own call but have the same limit of 64.
    ModuleManager manager;
    for (int i = 0; i < 64; ++i)
        manager.AddInitCallback(CountInitCallback);
    testhelpers::ConsoleCapture console;
    manager.AddInitCallback(CountInitCallback);
    EXPECT_NE(std::string::npos, console.Text().find("Callback registration failed. Increase kMaxCallback."));
}
