// Fills the class callback table from the class list: the core classes in
// list order, then each module's classes through the module manager.

#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ClassRegistration.h"

#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
#define ORVEL_MODULE_BEGIN(module)
#define ORVEL_MODULE_END(module)
#define ORVEL_CLASS(id, name, baseID, flags, kind) void RegisterClass_##name();
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN

// RegisterCoreClasses and one RegisterModuleClasses_<Module> per module, each
// registering its classes in list order.
#define ORVEL_CORE_CLASSES_BEGIN static void RegisterCoreClasses() {
#define ORVEL_CORE_CLASSES_END }
#define ORVEL_MODULE_BEGIN(module) void RegisterModuleClasses_##module() {
#define ORVEL_MODULE_END(module) }
#define ORVEL_CLASS(id, name, baseID, flags, kind) RegisterClass_##name();
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN

void RegisterAllClasses()
{
    RegisterCoreClasses();

    ModuleManager::Get().LoadAndRun(ModuleManager::kRegisterClassesList);
}
