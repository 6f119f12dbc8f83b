// The classes the sprite and 2D tests create and read: the object model's own, the core classes that this area and the
// libraries below it define. Installed before main (an object library, so that the installation is linked in), so that
// the tests' object-model start-up registers them and the program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Material (21), Mesh (43), MeshRenderer (23), MeshFilter (33), Renderer (25), Texture (27),
// Texture2D (28), QualitySettings (47), Shader (48), TextAsset (49), ComputeShader (72), RenderTexture (84), Cubemap
// (89), ScriptMapper (94), TrailRenderer (96), CGProgram (109), ShaderVariantCollection (200), Texture3D (117),
// LineRenderer (120), SkinnedMeshRenderer (137), BuildSettings (141), AssetBundle (142), AssetBundleManifest (290),
// PlayerSettings (129), LODGroup (205), SpriteRenderer (212), Sprite (213) and SparseTexture (171).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterGraphicsCoreClasses, 5, 21, 43, 23, 33, 25, 27, 28, 47, 48, 49, 72, 84, 89, 94,
                                96, 109, 200, 117, 120, 137, 141, 142, 290, 129, 205, 212, 213, 171)

void RegisterGraphicsClasses()
{
    RegisterObjectModelClasses();
    RegisterGraphicsCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterGraphicsClasses, true);
}
