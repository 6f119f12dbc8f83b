/*
 * Builds the name and function arrays of the PhysicMaterial internal calls from their table and
 * hands both to the registration in one call.
 */
#include "Runtime/Mono/ScriptingBindings/DynamicsBindings.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"

#define ORVEL_ICALL_GROUP PhysicMaterial
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/PhysicMaterialBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterPhysicMaterialBindings()
{
    RegisterInternalCallTable(s_PhysicMaterial_IcallNames, s_PhysicMaterial_IcallFuncs, kPhysicMaterial_IcallCount);
}
