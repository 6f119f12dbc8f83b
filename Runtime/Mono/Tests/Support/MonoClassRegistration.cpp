// The classes the scripting runtime's fuzz entries create and read: the object model's own, the core classes that this
// area and the libraries below it define. Installed before main (an object library, so that the installation is linked
// in), so that the tests' object-model start-up registers them and the program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), QualitySettings (47), TextAsset (49), BuildSettings (141), PlayerSettings (129), MonoScript (115),
// MonoManager (116) and DizoDadurized (114).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterMonoCoreClasses, 5, 47, 49, 141, 129, 115, 116, 114)

void RegisterMonoClasses()
{
    RegisterObjectModelClasses();
    RegisterMonoCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterMonoClasses, true);
}
