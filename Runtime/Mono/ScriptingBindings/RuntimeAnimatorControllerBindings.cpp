// The clips of a runtime animator controller for scripts.

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Mono/ScriptingBindings/BindingObjects.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Types/ScriptingBackend.h"

namespace
{
/// One element per clip reference, in order; null for a reference that
/// resolves to nothing (references load on demand).
MonoArray* RuntimeAnimatorController_Get_Custom_PropAnimationClips(MonoObject* self)
{
    RuntimeAnimatorController& controller = Self<RuntimeAnimatorController>(self);
    const AnimationClipVector& clips = controller.GetAnimationClips();
    // Looked up by the native class id, so that the array is typed as animation clips and not as
    // plain objects.
    MonoClass* clipClass = GetScriptingManager().ClassIDToScriptingClass(ClassTraits_AnimationClip::kClassID);
    // Sized for every reference, unresolved ones included, so that script indices match the native
    // list. A controller without clips asks for length zero.
    MonoArray* array = scripting_array_new(clipClass, sizeof(MonoObject*), (uint32_t)clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
    {
        // Reading the element may load the clip, so it is read once and the local serves both the
        // null test and the wrapper.
        AnimationClip* clip = clips[i];
        // mono_array_setref stores through the collector's write barrier, which a plain store
        // would bypass. Three references whose second resolves to nothing give clip, null, clip.
        mono_array_setref(array, i, clip != nullptr ? Wrap(clip) : nullptr);
    }
    return array;
}
}

#define ORVEL_ICALL_GROUP RuntimeAnimatorController
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/RuntimeAnimatorControllerBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void ExportRuntimeAnimatorControllerBindings()
{
    RegisterInternalCallTable(s_RuntimeAnimatorController_IcallNames, s_RuntimeAnimatorController_IcallFuncs,
                              kRuntimeAnimatorController_IcallCount);
}
