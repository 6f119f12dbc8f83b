// The classes the headset tests create: the object model's own, the time
// manager and settings, and the cameras, lights, meshes, renderers, materials,
// shaders and textures the eyes render with. Installed before main, so that the
// tests' object-model start-up registers them and this program needs no class
// of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Camera (20), Material (21), MeshRenderer (23), Renderer
// (25), Texture (27), Texture2D (28), MeshFilter (33), Mesh (43),
// QualitySettings (47), Shader (48), TextAsset (49), RenderTexture (84),
// ScriptMapper (94), RenderSettings (104), Light (108), PlayerSettings (129)
// and LightmapSettings (157).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterVRCoreClasses, 5, 20, 21, 23, 25, 27, 28, 33, 43, 47, 48, 49, 84, 94, 104, 108,
                                129, 157)

void RegisterVRClasses()
{
    RegisterObjectModelClasses();
    RegisterVRCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterVRClasses, true);
}
