// The clips of a runtime animator controller for scripts.

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/ScriptingBindings/Animation/AnimationClipArrays.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
MonoArray* RuntimeAnimatorController_Get_Custom_PropAnimationClips(MonoObject* self)
{
    // The controller's clip references go straight to the shared converter, which builds the
    // managed array that the script receives.
    return AnimationClipReferencesToScripting(Self<RuntimeAnimatorController>(self).GetAnimationClips());
}
}

// Both macros must stand before the include below. The group name is also part of the array and
// count names that the export function uses.
#define ORVEL_ICALL_GROUP RuntimeAnimatorController
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/RuntimeAnimatorControllerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportRuntimeAnimatorControllerBindings()
{
    // Names and functions are separate arrays under one count, so a name and its function must
    // share an index.
    RegisterInternalCallTable(s_RuntimeAnimatorController_IcallNames, s_RuntimeAnimatorController_IcallFuncs,
                              kRuntimeAnimatorController_IcallCount);
}
