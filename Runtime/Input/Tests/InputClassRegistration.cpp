// The classes the input tests create: the object model's own, the time manager
// whose frame the input manager reads and the input manager. Installed before
// main, so that the tests' object-model start-up registers them and this
// program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5) and InputManager (13).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterInputCoreClasses, 5, 13)

void RegisterInputClasses()
{
    RegisterObjectModelClasses();
    RegisterInputCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterInputClasses, true);
}
