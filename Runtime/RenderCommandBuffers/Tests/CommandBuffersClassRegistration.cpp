// The classes the command buffer tests create: the object model's own and the
// render texture (with its texture base), which the built-in targets of a
// camera are. Installed before main, so that the tests' object-model start-up
// registers them and this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// Texture (27) and RenderTexture (84).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterCommandBuffersCoreClasses, 27, 84)

void RegisterCommandBuffersClasses()
{
    RegisterObjectModelClasses();
    RegisterCommandBuffersCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterCommandBuffersClasses, true);
}
