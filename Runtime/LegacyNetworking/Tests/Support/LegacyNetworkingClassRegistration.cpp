// The classes the legacy networking tests create and read: the object model's own, the core classes that this area and
// the libraries below it define, and the classes of the Physics module. Installed before main (an object library, so
// that the installation is linked in), so that the tests' object-model start-up registers them and the program needs
// no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

void RegisterModuleClasses_Physics();

namespace
{
// TimeManager (5), InputManager (13), Material (21), Mesh (43), MeshRenderer (23), MeshFilter (33), Renderer (25),
// Texture (27), Texture2D (28), QualitySettings (47), Shader (48), TextAsset (49), ComputeShader (72), RenderTexture
// (84), Cubemap (89), ScriptMapper (94), CGProgram (109), ShaderVariantCollection (200), Texture3D (117),
// SkinnedMeshRenderer (137), BuildSettings (141), AssetBundle (142), AssetBundleManifest (290), PlayerSettings (129),
// MonoScript (115), MonoManager (116), DizoDadurized (114), NetworkView (148), NetworkManager (149),
// MasterServerInterface (155) and SparseTexture (171).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterLegacyNetworkingCoreClasses, 5, 13, 21, 43, 23, 33, 25, 27, 28, 47, 48, 49, 72,
                                84, 89, 94, 109, 200, 117, 137, 141, 142, 290, 129, 115, 116, 114, 148, 149, 155, 171)

void RegisterLegacyNetworkingClasses()
{
    RegisterObjectModelClasses();
    RegisterLegacyNetworkingCoreClasses();
    RegisterModuleClasses_Physics();
}

const bool gInstalled = (TestClassRegistration() = &RegisterLegacyNetworkingClasses, true);
}
