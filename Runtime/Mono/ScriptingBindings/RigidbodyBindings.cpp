/*
 * Turns the Rigidbody call table into matching arrays of names and functions, which one
 * registration call takes together with their shared count.
 */
#include "Runtime/Mono/ScriptingBindings/DynamicsBindings.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"

#define ORVEL_ICALL_GROUP Rigidbody
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/RigidbodyBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterRigidbodyBindings()
{
    RegisterInternalCallTable(s_Rigidbody_IcallNames, s_Rigidbody_IcallFuncs, kRigidbody_IcallCount);
}
