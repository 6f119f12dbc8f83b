// The classes the Director tests create: the object model's own and the time
// manager whose clocks the frame stages read. Installed before main, so that
// the tests' object-model start-up registers them and this program needs no
// class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterDirectorCoreClasses, 5)

void RegisterDirectorClasses()
{
    RegisterObjectModelClasses();
    RegisterDirectorCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterDirectorClasses, true);
}
