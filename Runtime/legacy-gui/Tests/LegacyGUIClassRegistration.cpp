// The classes the legacy GUI tests create: the object model's own, the cameras,
// settings, shaders, materials and textures the layer draws with, and the GUI
// layer and elements. Installed before main, so that the tests' object-model
// start-up registers them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// Camera (20), Material (21), Texture (27), Texture2D (28), QualitySettings
// (47), Shader (48), TextAsset (49), RenderTexture (84), GUILayer (92),
// ScriptMapper (94), PlayerSettings (129), GUITexture (131) and GUIElement
// (133).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterLegacyGUICoreClasses, 20, 21, 27, 28, 47, 48, 49, 84, 92, 94, 129, 131, 133)

void RegisterLegacyGUIClasses()
{
    RegisterObjectModelClasses();
    RegisterLegacyGUICoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterLegacyGUIClasses, true);
}
