// The classes the cluster tests create: the object model's own, the time
// manager, the input manager and the build settings the cluster reads, and the
// classes of the cluster modules. Installed before main, so that the tests'
// object-model start-up registers them and this program needs no class of a
// higher area.

#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

void RegisterModuleClasses_ClusterRenderer();
void RegisterModuleClasses_ClusterInput();

namespace
{
// TimeManager (5), InputManager (13) and BuildSettings (141).
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterClusterCoreClasses, 5, 13, 141)

void RegisterClusterClasses()
{
    RegisterObjectModelClasses();
    RegisterClusterCoreClasses();
    RegisterModuleClasses_ClusterRenderer();
    RegisterModuleClasses_ClusterInput();
}

const bool gInstalled = (TestClassRegistration() = &RegisterClusterClasses, true);
}
