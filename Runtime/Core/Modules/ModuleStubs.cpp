#include "Runtime/Core/Modules/ModuleRegistration.h"

// Empty functions for the modules whose subsystems do not provide them yet
// (the modules marked Stub in ModuleList.inc). The internal-call functions of
// every module come with the scripting bindings
// (Runtime/Mono/ScriptingBindings/ModuleInternalCalls.cpp).
//
// The class-registration functions come from the object model's class list
// (Runtime/Objects/ClassList.inc) whenever it is linked; these weak empty ones
// only serve programs without the object model.
#define ORVEL_MODULE_FUNCTIONS_Own(Name)
#define ORVEL_MODULE_FUNCTIONS_Stub(Name)                                \
    __attribute__((weak)) void RegisterModuleClasses_##Name() {}         \
    void InitializeModule_##Name() {}        \
    void CleanupModule_##Name() {}
#define ORVEL_MODULE(Name, Functions) ORVEL_MODULE_FUNCTIONS_##Functions(Name)
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE
