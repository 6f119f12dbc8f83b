// The internal calls of the 2D bodies, colliders and joints
// (Runtime/Physics2D/Physics2DBodyBindings.inc).

#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingBindings/Physics2DBindings.h"

#define ORVEL_ICALL_GROUP Physics2DBody
#define ORVEL_ICALL_TABLE "Runtime/Physics2D/Physics2DBodyBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterPhysics2DBodyBindings()
{
    RegisterInternalCallTable(s_Physics2DBody_IcallNames, s_Physics2DBody_IcallFuncs, kPhysics2DBody_IcallCount);
}
