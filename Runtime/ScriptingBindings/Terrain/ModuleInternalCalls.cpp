#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

// The internal-call registration of the Terrain and TerrainPhysics modules: the
// Export functions of each, in order.

void RegisterModuleICalls_Terrain()
{
    ExportTerrainsBindings();
    ExportTerrainDataBindings();
}

void RegisterModuleICalls_TerrainPhysics()
{
    ExportTerrainPhysicsBindings();
}
