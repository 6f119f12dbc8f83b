/*
 * Expands the Physics call table into a name array and a function array and registers the two
 * together with their common count.
 */
#include "Runtime/Mono/ScriptingBindings/DynamicsBindings.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"

#define ORVEL_ICALL_GROUP Physics
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/PhysicsBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterPhysicsBindings()
{
    RegisterInternalCallTable(s_Physics_IcallNames, s_Physics_IcallFuncs, kPhysics_IcallCount);
}
