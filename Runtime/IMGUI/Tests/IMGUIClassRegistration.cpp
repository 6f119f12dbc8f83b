// The classes the immediate-mode GUI tests create: the object model's own, the
// textures, shaders and materials it draws with, the time and input managers,
// the script component a skin is and the text module's fonts. Installed before
// main, so that the tests' object-model start-up registers them and this
// program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

void RegisterModuleClasses_TextRendering();

namespace
{
// TimeManager (5), InputManager (13), Material (21), Texture (27), Texture2D
// (28), Shader (48), TextAsset (49), the script component (114) and MonoScript
// (115).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterIMGUICoreClasses, 5, 13, 21, 27, 28, 48, 49, 114, 115)

void RegisterIMGUIClasses()
{
    RegisterObjectModelClasses();
    RegisterIMGUICoreClasses();
    RegisterModuleClasses_TextRendering();
}

const bool gInstalled = (TestClassRegistration() = &RegisterIMGUIClasses, true);
}
