#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

// The internal-call registration of the AI module: the Export
// functions of the module, in order.

void RegisterModuleICalls_AI()
{
    ExportNavMeshBindings();
    ExportNavMeshPathBindings();
    ExportNavMeshAgentBindings();
    ExportNavMeshObstacleBindings();
    ExportOffMeshLinkBindings();
}
