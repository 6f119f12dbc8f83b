// The classes the realtime GI tests create: the object model's own, the time
// manager, the cameras, lights, probes, settings, meshes, renderers, materials,
// shaders and textures it reads and writes, and the terrain module's classes.
// Installed before main, so that the tests' object-model start-up registers
// them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

void RegisterModuleClasses_Terrain();

namespace
{
// TimeManager (5), Camera (20), Material (21), MeshRenderer (23), Renderer
// (25), Texture (27), Texture2D (28), MeshFilter (33), Mesh (43), Shader (48),
// TextAsset (49), RenderTexture (84), Cubemap (89), ScriptMapper (94),
// RenderSettings (104), Light (108), SkinnedMeshRenderer (137),
// LightmapSettings (157), LightProbeGroup (220) and LightProbes (258).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterGICoreClasses, 5, 20, 21, 23, 25, 27, 28, 33, 43, 48, 49, 84, 89, 94, 104, 108,
                                137, 157, 220, 258)

void RegisterGIClasses()
{
    RegisterObjectModelClasses();
    RegisterGICoreClasses();
    RegisterModuleClasses_Terrain();
}

const bool gInstalled = (TestClassRegistration() = &RegisterGIClasses, true);
}
