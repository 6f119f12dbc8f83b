// The classes the legacy particle tests create: the object model's own, the
// time manager, the cameras, materials, shaders, textures, meshes and renderer
// base they draw with, and the classes of the 3D physics (the colliders
// particles hit) and the legacy particle modules. Installed before main, so
// that the tests' object-model start-up registers them and this program needs
// no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

void RegisterModuleClasses_Physics();
void RegisterModuleClasses_ParticlesLegacy();

namespace
{
// TimeManager (5), Camera (20), Material (21), Renderer (25), Texture (27),
// Texture2D (28), Mesh (43), Shader (48) and TextAsset (49).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterParticlesLegacyCoreClasses, 5, 20, 21, 25, 27, 28, 43, 48, 49)

void RegisterParticlesLegacyClasses()
{
    RegisterObjectModelClasses();
    RegisterParticlesLegacyCoreClasses();
    RegisterModuleClasses_Physics();
    RegisterModuleClasses_ParticlesLegacy();
}

const bool gInstalled = (TestClassRegistration() = &RegisterParticlesLegacyClasses, true);
}
