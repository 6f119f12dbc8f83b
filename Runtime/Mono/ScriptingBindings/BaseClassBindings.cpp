#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"

// The first group of the registration table. Only the coroutine's call is in
// so far; the system-information, scriptable-object and profiler calls join
// the tables with their modules.
namespace
{
const char* const s_BaseClass_IcallNames[] = {
    "OrvelEngine.Coroutine::ReleaseCoroutine",
};

const void* const s_BaseClass_IcallFuncs[] = {
    ORVEL_ICALL(Coroutine_CUSTOM_ReleaseCoroutine),
};

static_assert(sizeof(s_BaseClass_IcallNames) / sizeof(s_BaseClass_IcallNames[0]) ==
                  sizeof(s_BaseClass_IcallFuncs) / sizeof(s_BaseClass_IcallFuncs[0]),
              "one function per name");
}

void ExportBaseClassBindings()
{
    RegisterInternalCallTable(s_BaseClass_IcallNames, s_BaseClass_IcallFuncs,
                              sizeof(s_BaseClass_IcallNames) / sizeof(s_BaseClass_IcallNames[0]));
}
