/*
 * Registers the constant force internal calls, built from the .inc table as matching name and
 * function arrays.
 */
#include "Runtime/Mono/ScriptingBindings/DynamicsBindings.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"

// Set before the include, which names its arrays after the group.
#define ORVEL_ICALL_GROUP ConstantForce
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/ConstantForceBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterConstantForceBindings()
{
    RegisterInternalCallTable(s_ConstantForce_IcallNames, s_ConstantForce_IcallFuncs, kConstantForce_IcallCount);
}
