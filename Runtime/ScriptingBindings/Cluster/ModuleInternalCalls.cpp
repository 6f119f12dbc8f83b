#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

// The internal-call registration of the ClusterRenderer and ClusterInput modules: the
// Export functions of each, in order.

void RegisterModuleICalls_ClusterRenderer()
{
    ExportClusterRendererBindings();
}

void RegisterModuleICalls_ClusterInput()
{
    ExportClusterInputBindings();
}
