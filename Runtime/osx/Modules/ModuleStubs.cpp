#include "Runtime/Core/Modules/ModuleRegistration.h"

// Empty functions for the modules whose subsystems do not provide them yet
// (the modules marked Stub in ModuleList.inc). The internal-call functions of
// every module come with the scripting bindings
// (Runtime/Mono/ScriptingBindings/ModuleInternalCalls.cpp).
// The class-registration functions of every module come from the module's
// library, or from the player for the modules whose subsystems are not in the
// tree (generated from the class list, Runtime/Objects/ClassList.inc).
#define ORVEL_MODULE_FUNCTIONS_Own(Name)
#define ORVEL_MODULE_FUNCTIONS_Stub(Name)                                \
    void InitializeModule_##Name() {}        \
    void CleanupModule_##Name() {}
#define ORVEL_MODULE(Name, Functions) ORVEL_MODULE_FUNCTIONS_##Functions(Name)
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE
