/*
 * Turns the RaycastHit call table into matching arrays of names and functions and registers them
 * with a single call, using their shared count.
 */
#include "Runtime/Mono/ScriptingBindings/DynamicsBindings.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"

#define ORVEL_ICALL_GROUP RaycastHit
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/RaycastHitBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterRaycastHitBindings()
{
    RegisterInternalCallTable(s_RaycastHit_IcallNames, s_RaycastHit_IcallFuncs, kRaycastHit_IcallCount);
}
