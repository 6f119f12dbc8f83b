#include "Runtime/Core/Modules/ModuleRegistration.h"

#include "Runtime/Core/Modules/ModuleManager.h"

// Each module appends its class registration, internal-call registration,
// initialise and clean-up functions, in that order.
#define ORVEL_MODULE(Name, Functions)                                                            \
    void RegisterModule_##Name()                                                      \
    {                                                                                 \
        ModuleManager& manager = ModuleManager::Get();                                \
        manager.AddFunction(ModuleManager::kRegisterClassesList, RegisterModuleClasses_##Name); \
        manager.AddFunction(ModuleManager::kRegisterICallsList, RegisterModuleICalls_##Name);   \
        manager.AddFunction(ModuleManager::kInitializeList, InitializeModule_##Name);           \
        manager.AddFunction(ModuleManager::kCleanupList, CleanupModule_##Name);                 \
    }
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE

void RegisterStaticallyLinkedModules()
{
#define ORVEL_MODULE(Name, Functions) RegisterModule_##Name();
#include "Runtime/Core/Modules/ModuleList.inc"
#undef ORVEL_MODULE
}
