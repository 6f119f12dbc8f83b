#pragma once

// The registration entry of every statically linked module and the four
// functions it adds to the module manager's lists.

#define ORVEL_MODULE(Name, Functions)                  \
    void RegisterModule_##Name();           \
    void RegisterModuleClasses_##Name();    \
    void RegisterModuleICalls_##Name();     \
    void InitializeModule_##Name();         \
    void CleanupModule_##Name();
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE

/// Calls every RegisterModule_<Name> in module order.
void RegisterStaticallyLinkedModules();
