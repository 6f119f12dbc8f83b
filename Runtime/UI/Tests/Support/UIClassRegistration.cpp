// The classes the canvas UI tests create and read: the object model's own, the core classes that this area and the
// libraries below it define, and the classes of the UI and Umbra modules. Installed before main (an object library, so
// that the installation is linked in), so that the tests' object-model start-up registers them and the program needs
// no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

void RegisterModuleClasses_UI();
void RegisterModuleClasses_Umbra();

namespace
{
// TimeManager (5), Camera (20), Material (21), Mesh (43), MeshRenderer (23), MeshFilter (33), Renderer (25), Texture
// (27), Texture2D (28), OcclusionPortal (41), Skybox (45), QualitySettings (47), Shader (48), TextAsset (49),
// ComputeShader (72), RenderTexture (84), Cubemap (89), ScriptMapper (94), TrailRenderer (96), Light (108), CGProgram
// (109), ShaderVariantCollection (200), Texture3D (117), Projector (119), LineRenderer (120), Flare (121), Halo (122),
// LensFlare (123), FlareLayer (124), HaloLayer (125), LightmapSettings (157), RenderSettings (104),
// SkinnedMeshRenderer (137), BuildSettings (141), AssetBundle (142), AssetBundleManifest (290), OcclusionArea (192),
// GraphicsSettings (30), PlayerSettings (129), LODGroup (205), LightProbeGroup (220), ReflectionProbe (215),
// MonoScript (115), MonoManager (116), DizoDadurized (114), SpriteRenderer (212), Sprite (213), SparseTexture (171)
// and LightProbes (258).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterUICoreClasses, 5, 20, 21, 43, 23, 33, 25, 27, 28, 41, 45, 47, 48, 49, 72, 84,
                                89, 94, 96, 108, 109, 200, 117, 119, 120, 121, 122, 123, 124, 125, 157, 104, 137, 141,
                                142, 290, 192, 30, 129, 205, 220, 215, 115, 116, 114, 212, 213, 171, 258)

void RegisterUIClasses()
{
    RegisterObjectModelClasses();
    RegisterUICoreClasses();
    RegisterModuleClasses_UI();
    RegisterModuleClasses_Umbra();
}

const bool gInstalled = (TestClassRegistration() = &RegisterUIClasses, true);
}
