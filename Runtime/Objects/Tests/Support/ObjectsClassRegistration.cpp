// The classes the object model's tests create and read: the object model's own, the core classes that this area and
// the libraries below it define. Installed before main (an object library, so that the installation is linked in), so
// that the tests' object-model start-up registers them and the program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TextAsset (49).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterObjectsCoreClasses, 49)

void RegisterObjectsClasses()
{
    RegisterObjectModelClasses();
    RegisterObjectsCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterObjectsClasses, true);
}
