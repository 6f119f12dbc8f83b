/*
 * Registers the collider internal calls, built from the .inc table as matching name and function
 * arrays.
 */
#include "Runtime/Mono/ScriptingBindings/DynamicsBindings.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"

// The included header reads both macros, so they come first.
#define ORVEL_ICALL_GROUP Collider
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/ColliderBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterColliderBindings()
{
    RegisterInternalCallTable(s_Collider_IcallNames, s_Collider_IcallFuncs, kCollider_IcallCount);
}
