// The internal calls of the 2D effectors, constant force and physics material
// (Runtime/Physics2D/Physics2DEffectorBindings.inc).

#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingBindings/Physics2DBindings.h"

#define ORVEL_ICALL_GROUP Physics2DEffector
#define ORVEL_ICALL_TABLE "Runtime/Physics2D/Physics2DEffectorBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterPhysics2DEffectorBindings()
{
    RegisterInternalCallTable(s_Physics2DEffector_IcallNames, s_Physics2DEffector_IcallFuncs, kPhysics2DEffector_IcallCount);
}
