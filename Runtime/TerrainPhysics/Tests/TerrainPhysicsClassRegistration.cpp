// The classes the terrain physics tests create: the object model's own and the
// classes of the terrain, the 3D physics and the terrain physics modules.
// Installed before main, so that the tests' object-model start-up registers
// them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

void RegisterModuleClasses_Terrain();
void RegisterModuleClasses_Physics();
void RegisterModuleClasses_TerrainPhysics();

namespace
{
void RegisterTerrainPhysicsClasses()
{
    RegisterObjectModelClasses();
    RegisterModuleClasses_Terrain();
    RegisterModuleClasses_Physics();
    RegisterModuleClasses_TerrainPhysics();
}

const bool gInstalled = (TestClassRegistration() = &RegisterTerrainPhysicsClasses, true);
}
