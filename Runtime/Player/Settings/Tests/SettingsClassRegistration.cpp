// The classes the settings tests create: the object model's own and the
// settings managers (time, quality, player and build settings). Installed
// before main, so that the tests' object-model start-up registers them and
// this program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// The rows of RegisterObjectModelClasses, then TimeManager (5), QualitySettings
// (47), PlayerSettings (129) and BuildSettings (141).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterSettingsClasses, 1, 2, 3, 4, 224, 6, 8, 9, 18, 78, 98, 147, 150, 130, 5, 47,
                                129, 141)

const bool gInstalled = (TestClassRegistration() = &RegisterSettingsClasses, true);
}
