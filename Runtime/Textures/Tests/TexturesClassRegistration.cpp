// The classes the texture tests create: the object model's own, the quality
// settings the uploads read and the texture classes. Installed before main, so
// that the tests' object-model start-up registers them and this program needs
// no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// Texture (27), Texture2D (28), QualitySettings (47), ComputeShader (72),
// RenderTexture (84), Cubemap (89), Texture3D (117) and SparseTexture (171).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterTexturesCoreClasses, 27, 28, 47, 72, 84, 89, 117, 171)

void RegisterTexturesClasses()
{
    RegisterObjectModelClasses();
    RegisterTexturesCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterTexturesClasses, true);
}
