#pragma once

// The managed array of a list of clip references, as the animation calls
// return it.

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

/// One element per clip reference, in order, of the clip's script class;
/// null for a reference that resolves to nothing (references load on demand).
inline MonoArray* AnimationClipReferencesToScripting(const AnimationClipVector& clips)
{
    MonoClass* clipClass = GetScriptingManager().ClassIDToScriptingClass(ClassTraits_AnimationClip::kClassID);
    MonoArray* array = scripting_array_new(clipClass, sizeof(MonoObject*), (uint32_t)clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
    {
        AnimationClip* clip = clips[i];
        mono_array_setref(array, i, clip != nullptr ? Wrap(clip) : nullptr);
    }
    return array;
}
