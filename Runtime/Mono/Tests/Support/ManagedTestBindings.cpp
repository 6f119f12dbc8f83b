// The bindings half of the runtime-started tests' support: the engine's
// internal calls, installed before the environment starts the runtime.

#include "Runtime/ScriptingBindings/Registration/RegisterAllInternalCalls.h"
#include "Tests/MonoSupport/ManagedTestSupport.h"

void InstallManagedTestInternalCalls()
{
    InitializeScriptingBindings();
}
