// The module functions of the canvas UI: the canvas manager is made and freed
// by the canvas class's start-up and shut-down, so these have nothing to do.

#include "Runtime/Core/Modules/ModuleRegistration.h"

void InitializeModule_UI()
{
}

void CleanupModule_UI()
{
}
