// The classes the stress tests create: the object model's own and the asset
// bundle. Installed before main, so that the tests' object-model start-up
// registers them (and this program needs no other area's classes).

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// The rows of RegisterObjectModelClasses, then AssetBundle (142).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterStressClasses, 1, 2, 3, 4, 224, 6, 8, 9, 18, 78, 98, 147, 150, 130, 142)

const bool gInstalled = (TestClassRegistration() = &RegisterStressClasses, true);
}
