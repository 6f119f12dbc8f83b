// The classes the remote screen's tests create: the object model's own, the
// time manager whose frame the input manager reads, the input manager the
// bridge feeds and the bridge itself. Installed before main, so that the tests'
// object-model start-up registers them and this program needs no class of a
// higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5) and InputManager (13).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterNScreenCoreClasses, 5, 13)

void RegisterNScreenClasses()
{
    RegisterObjectModelClasses();
    RegisterNScreenCoreClasses();
    RegisterModuleClasses_NScreen();
}

const bool gInstalled = (TestClassRegistration() = &RegisterNScreenClasses, true);
}
