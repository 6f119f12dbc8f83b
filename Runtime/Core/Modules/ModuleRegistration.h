#pragma once

#include "Runtime/Core/Modules/ModuleManager.h"

// The registration entry of every statically linked module and the four
// functions it adds to the module manager's lists. The four functions are
// defined by the modules' libraries (and the scripting bindings); the list of
// every statically linked module is installed by the program that links them
// all (the player: Runtime/osx/Modules).

#define ORVEL_MODULE(Name, Functions)       \
    void RegisterModuleClasses_##Name();    \
    void RegisterModuleICalls_##Name();     \
    void InitializeModule_##Name();         \
    void CleanupModule_##Name();
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE

// Each module appends its class registration, internal-call registration,
// initialise and clean-up functions, in that order.
#define ORVEL_MODULE(Name, Functions)                                                               \
    inline void RegisterModule_##Name()                                                             \
    {                                                                                               \
        ModuleManager& manager = ModuleManager::Get();                                              \
        manager.AddFunction(ModuleManager::kRegisterClassesList, RegisterModuleClasses_##Name);     \
        manager.AddFunction(ModuleManager::kRegisterICallsList, RegisterModuleICalls_##Name);       \
        manager.AddFunction(ModuleManager::kInitializeList, InitializeModule_##Name);               \
        manager.AddFunction(ModuleManager::kCleanupList, CleanupModule_##Name);                     \
    }
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE

/// Installs the function that registers every statically linked module in
/// module order (null: none). Without one, the module manager loads no module.
void SetStaticallyLinkedModules(void (*registerModules)());
/// Runs the installed registration; nothing when none is installed.
void RegisterStaticallyLinkedModules();
