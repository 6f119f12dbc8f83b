// The classes the shader area's tests create and read: the object model's own, the core classes that this area and the
// libraries below it define. Installed before main (an object library, so that the installation is linked in), so that
// the tests' object-model start-up registers them and the program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Material (21), Texture (27), Texture2D (28), QualitySettings (47), Shader (48), TextAsset (49),
// ComputeShader (72), RenderTexture (84), Cubemap (89), ScriptMapper (94), CGProgram (109), ShaderVariantCollection
// (200), Texture3D (117), BuildSettings (141), AssetBundle (142), AssetBundleManifest (290), PlayerSettings (129) and
// SparseTexture (171).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterShadersCoreClasses, 5, 21, 27, 28, 47, 48, 49, 72, 84, 89, 94, 109, 200, 117,
                                141, 142, 290, 129, 171)

void RegisterShadersClasses()
{
    RegisterObjectModelClasses();
    RegisterShadersCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterShadersClasses, true);
}
