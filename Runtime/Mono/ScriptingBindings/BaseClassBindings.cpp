#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"

// The first group of the registration table. Only the coroutine's call is in
// so far; the system-information, scriptable-object and profiler calls join
// the table with their modules.
#define ORVEL_ICALL_GROUP BaseClass
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/BaseClassBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void ExportBaseClassBindings()
{
    RegisterInternalCallTable(s_BaseClass_IcallNames, s_BaseClass_IcallFuncs, kBaseClass_IcallCount);
}
