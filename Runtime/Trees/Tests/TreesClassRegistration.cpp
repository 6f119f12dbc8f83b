// The classes the tree tests create: the object model's own, the time manager
// whose clock the wind reads, the materials and shaders the billboards draw
// with, the renderers and the level-of-detail group the billboards fade in, and
// the tree classes (the wind zone, the wind and billboard assets, the billboard
// renderer). Installed before main, so that the tests' object-model start-up
// registers them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Material (21), MeshRenderer (23), Renderer (25), Shader
// (48), TextAsset (49), WindZone (182), LODGroup (205), BillboardAsset (226),
// BillboardRenderer (227) and SpeedTreeWindAsset (228).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterTreesCoreClasses, 5, 21, 23, 25, 48, 49, 182, 205, 226, 227, 228)

void RegisterTreesClasses()
{
    RegisterObjectModelClasses();
    RegisterTreesCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterTreesClasses, true);
}
