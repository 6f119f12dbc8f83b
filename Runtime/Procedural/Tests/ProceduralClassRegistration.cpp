// The classes the procedural material tests create: the object model's own, the
// time manager, the materials and textures they feed and the procedural
// classes. Installed before main, so that the tests' object-model start-up
// registers them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Material (21), Texture (27), Texture2D (28),
// SubstanceArchive (184), ProceduralMaterial (185) and ProceduralTexture (186).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterProceduralCoreClasses, 5, 21, 27, 28, 184, 185, 186)

void RegisterProceduralClasses()
{
    RegisterObjectModelClasses();
    RegisterProceduralCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterProceduralClasses, true);
}
