/*
 * Registers the character controller's internal calls, built from its .inc table as matching name
 * and function arrays.
 */
#include "Runtime/Mono/ScriptingBindings/DynamicsBindings.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"

// Both macros must precede the include; the group name forms the array names.
#define ORVEL_ICALL_GROUP CharacterController
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/CharacterControllerBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterCharacterControllerBindings()
{
    RegisterInternalCallTable(s_CharacterController_IcallNames, s_CharacterController_IcallFuncs, kCharacterController_IcallCount);
}
