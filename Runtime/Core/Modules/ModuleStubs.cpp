#include "Runtime/Core/Modules/ModuleRegistration.h"

// Empty functions for the modules whose subsystems do not provide them yet
// (the modules marked Stub in ModuleList.inc).
#define ORVEL_MODULE_FUNCTIONS_Own(Name)
#define ORVEL_MODULE_FUNCTIONS_Stub(Name)    \
    void RegisterModuleClasses_##Name() {}   \
    void RegisterModuleICalls_##Name() {}    \
    void InitializeModule_##Name() {}        \
    void CleanupModule_##Name() {}
#define ORVEL_MODULE(Name, Functions) ORVEL_MODULE_FUNCTIONS_##Functions(Name)
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE
