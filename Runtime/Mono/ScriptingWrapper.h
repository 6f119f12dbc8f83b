#pragma once

// The native side of a managed wrapper of an engine object: the wrapper holds
// the object's native pointer and its instance ID.
//
// Stand-in until the scripting runtime is embedded: a wrapper is a
// ScriptingWrapperStub seen through a MonoObject pointer.

#include "Runtime/Mono/ScriptingTypes.h"

namespace Scripting
{
/// Writes the native object pointer held by a managed wrapper; null wrappers are ignored.
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* cachedPtr);
/// Writes the instance ID held by a managed wrapper; null wrappers are ignored.
void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID);
}

/// Stand-in only: the fields a managed wrapper carries for the engine.
struct ScriptingWrapperStub
{
    void* cachedPtr = nullptr;
    int instanceID = 0;
};

/// Stand-in only: a stub wrapper as the scripting object the engine passes around.
inline MonoObject* AsScriptingObject(ScriptingWrapperStub& wrapper)
{
    return reinterpret_cast<MonoObject*>(&wrapper);
}
