/*
 * Writes the instance ID and the native pointer straight into a managed wrapper's memory, so the
 * fixed offsets must match the managed class's field layout.
 */
#include "Runtime/MonoTypes/ScriptingWrapper.h"

namespace Scripting
{
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* cachedPtr)
{
    if (wrapper != nullptr)
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kWrapperCachedPtrOffset) = cachedPtr;
}

void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID)
{
    if (wrapper != nullptr)
        *reinterpret_cast<int*>(reinterpret_cast<char*>(wrapper) + kWrapperInstanceIDOffset) = instanceID;
}

void SetReferenceDataOnScriptingWrapper(MonoObject* wrapper, const OrvelEngineObjectMemoryLayout& data)
{
    // Each setter tests the wrapper for null itself, so no test is needed here.
    SetInstanceIDOnScriptingWrapper(wrapper, data.instanceID);
    SetCachedPtrOnScriptingWrapper(wrapper, data.cachedPtr);
}

void SetErrorOnScriptingWrapper(MonoObject*, const char*)
{
}
}
