// Fills the class callback table from the class list: the core classes in
// list order, then each module's classes through the module manager. The
// player links every class, so the core list, which spans many libraries, is
// registered here; each module's library registers its own rows.

#include "Runtime/Player/RegisterAllClasses.h"

#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Objects/ClassListRegistration.h"

namespace
{
void RegisterCoreClasses()
{
    ClassListRegistration::RegisterRows<ClassListRegistration::GroupRows<ClassListRegistration::kCoreClasses> >();
}
}

// The modules whose libraries bring no classes (their groups of the class
// list are empty): their registration is made here.
ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(QNET)
ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(VR)

void RegisterAllClasses()
{
    RegisterCoreClasses();

    ModuleManager::Get().LoadAndRun(ModuleManager::kRegisterClassesList);
}
