// The classes the text tests create: the object model's own, the lower classes
// the fonts and text meshes draw with, and the text classes (font, text mesh,
// GUI text). Installed before main, so that the tests' object-model start-up
// registers them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), Material (21), MeshRenderer (23), Renderer (25), Texture
// (27), Texture2D (28), Mesh (43), Shader (48), TextAsset (49), TextMesh (102),
// Font (128), GUIText (132) and GUIElement (133).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterTextRenderingCoreClasses, 5, 21, 23, 25, 27, 28, 43, 48, 49, 102, 128, 132, 133)

void RegisterTextRenderingClasses()
{
    RegisterObjectModelClasses();
    RegisterTextRenderingCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterTextRenderingClasses, true);
}
