/*
 * Writes a native pointer or an instance ID directly into a managed wrapper by viewing it as a
 * ScriptingWrapperStub; a null wrapper makes either call do nothing.
 */
#include "Runtime/Mono/ScriptingWrapper.h"

namespace Scripting
{
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* cachedPtr)
{
    if (wrapper != nullptr)
        reinterpret_cast<ScriptingWrapperStub*>(wrapper)->cachedPtr = cachedPtr;
}

void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID)
{
    if (wrapper != nullptr)
        reinterpret_cast<ScriptingWrapperStub*>(wrapper)->instanceID = instanceID;
}
}
