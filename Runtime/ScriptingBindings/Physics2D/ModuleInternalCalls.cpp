#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

// The internal-call registration of the Physics2D module: the Export
// functions of the module, in order.

void RegisterModuleICalls_Physics2D()
{
    ExportPhysics2DBindings();
}
