// The classes the settings tests create: the object model's own and the
// settings managers (time, quality, player and build settings). Installed
// before main, so that the tests' object-model start-up registers them and this
// program needs no class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

namespace
{
// TimeManager (5), QualitySettings (47), PlayerSettings (129) and BuildSettings
// (141).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterSettingsCoreClasses, 5, 47, 129, 141)

void RegisterSettingsClasses()
{
    RegisterObjectModelClasses();
    RegisterSettingsCoreClasses();
}

const bool gInstalled = (TestClassRegistration() = &RegisterSettingsClasses, true);
}
