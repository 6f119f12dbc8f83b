// The classes the renderer tests create: the object model's own, the renderer
// base and the classes of the areas below it that a renderer's materials and
// textures need. Installed before main, so that the tests' object-model
// start-up registers them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterRenderersCoreClasses, 5, 21, 25, 27, 28, 47, 48, 49, 72, 84, 89, 94, 109, 200,
                                117, 141, 142, 290, 129, 171)

void RegisterRenderersClasses()
{
    RegisterObjectModelClasses();
    RegisterRenderersCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterRenderersClasses, true);
}
