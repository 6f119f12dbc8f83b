// The classes the lighting tests create and read: the object model's own, the core classes that this area and the
// libraries below it define. Installed before main (an object library, so that the installation is linked in), so that
// the tests' object-model start-up registers them and the program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Material (21), Mesh (43), MeshRenderer (23), MeshFilter (33), Renderer (25), Texture (27),
// Texture2D (28), Skybox (45), QualitySettings (47), Shader (48), TextAsset (49), ComputeShader (72), RenderTexture
// (84), Cubemap (89), ScriptMapper (94), Light (108), CGProgram (109), ShaderVariantCollection (200), Texture3D (117),
// Projector (119), Flare (121), Halo (122), LensFlare (123), FlareLayer (124), HaloLayer (125), LightmapSettings
// (157), RenderSettings (104), SkinnedMeshRenderer (137), BuildSettings (141), AssetBundle (142), AssetBundleManifest
// (290), PlayerSettings (129), LightProbeGroup (220), ReflectionProbe (215), SparseTexture (171) and LightProbes
// (258).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterLightingCoreClasses, 5, 21, 43, 23, 33, 25, 27, 28, 45, 47, 48, 49, 72, 84, 89,
                                94, 108, 109, 200, 117, 119, 121, 122, 123, 124, 125, 157, 104, 137, 141, 142, 290, 129,
                                220, 215, 171, 258)

void RegisterLightingClasses()
{
    RegisterObjectModelClasses();
    RegisterLightingCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterLightingClasses, true);
}
