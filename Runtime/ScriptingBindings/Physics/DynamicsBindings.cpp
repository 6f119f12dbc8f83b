/*
 * Builds one flat list of the managed names in the dynamics group and runs the group's
 * registration functions one after another.
 */
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

namespace
{
// The entry macro keeps the name and drops the function, so the functions need not be visible
// here.
const char* const s_Dynamics_IcallNames[] = {
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/DynamicsBindings.inc"
#define ORVEL_ICALL_ENTRY(name, function) name,
#include "Runtime/ScriptingBindings/Core/InternalCallEntries.h"
#undef ORVEL_ICALL_TABLE
    nullptr};
}

const char* const* const kDynamicsIcallNames = s_Dynamics_IcallNames;
// Leaves out the closing null: three names make four pointers and a count of 3.
const int kDynamicsIcallNameCount = (int)(sizeof(s_Dynamics_IcallNames) / sizeof(const char*)) - 1;

void ExportDynamicsBindings()
{
    RegisterPhysicsBindings();
    RegisterRigidbodyBindings();
    RegisterJointBindings();
    RegisterConstantForceBindings();
    RegisterColliderBindings();
    RegisterWheelColliderBindings();
    RegisterRaycastHitBindings();
    RegisterPhysicMaterialBindings();
    RegisterCharacterControllerBindings();
    RegisterClothBindings();
}
