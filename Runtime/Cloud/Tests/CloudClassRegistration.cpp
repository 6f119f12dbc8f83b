// The classes the cloud services' tests create: the object model's own and the
// managers and settings of the cloud modules. Installed before main, so that
// the tests' object-model start-up registers them and this program needs no
// class of a higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

void RegisterModuleClasses_OrvelConnect();
void RegisterModuleClasses_OrvelAds();
void RegisterModuleClasses_OrvelAnalytics();
void RegisterModuleClasses_CloudWebServices();

namespace
{
void RegisterCloudClasses()
{
    RegisterObjectModelClasses();
    RegisterModuleClasses_OrvelConnect();
    RegisterModuleClasses_OrvelAds();
    RegisterModuleClasses_OrvelAnalytics();
    RegisterModuleClasses_CloudWebServices();
}

const bool gInstalled = (TestClassRegistration() = &RegisterCloudClasses, true);
}
