// The bindings half of the runtime-started tests' support: the engine's
// internal calls, installed before the environment starts the runtime.

#include "Runtime/Mono/ScriptingBindings/RegisterAllInternalCalls.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

void InstallManagedTestInternalCalls()
{
    InitializeScriptingBindings();
}
