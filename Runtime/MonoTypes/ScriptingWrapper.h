#pragma once

// The native side of a managed wrapper of an engine object (any managed
// subclass of OrvelEngine.Object): the signed 32-bit instance ID at byte 16
// and the cached native object pointer at byte 24.

#include "Runtime/MonoTypes/ScriptingTypes.h"

/// The pair a wrapper carries, in its managed order.
struct OrvelEngineObjectMemoryLayout
{
    int instanceID;
    void* cachedPtr;
};

namespace Scripting
{
enum
{
    kWrapperInstanceIDOffset = 16,
    kWrapperCachedPtrOffset = 24
};

/// The instance ID a wrapper holds; 0 for a null wrapper.
inline int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper)
{
    return wrapper == nullptr ? 0 : *reinterpret_cast<int*>(reinterpret_cast<char*>(wrapper) + kWrapperInstanceIDOffset);
}
/// The native object pointer a wrapper holds; null for a null wrapper.
inline void* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper)
{
    return wrapper == nullptr ? nullptr
                              : *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kWrapperCachedPtrOffset);
}

/// Writes the native object pointer held by a managed wrapper; null wrappers are ignored.
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* cachedPtr);
/// Writes the instance ID held by a managed wrapper; null wrappers are ignored.
void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID);
/// Writes both as a unit.
void SetReferenceDataOnScriptingWrapper(MonoObject* wrapper, const OrvelEngineObjectMemoryLayout& data);
/// Does nothing in the player.
void SetErrorOnScriptingWrapper(MonoObject* wrapper, const char* message);

/// A "no object" result; the class and the message are not used.
inline MonoObject* ScriptingObjectNULL(MonoClass*)
{
    return nullptr;
}
inline MonoObject* ScriptingObjectNULL(MonoClass*, const char*)
{
    return nullptr;
}
}
