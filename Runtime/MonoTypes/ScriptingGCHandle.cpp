/*
 * Wraps the runtime's GC handle calls so that handle 0 can stand for no object: freeing it does
 * nothing and its target is null, so owners may clear a handle to 0.
 */
#include "Runtime/MonoTypes/ScriptingGCHandle.h"

#include <cstdint>

#include <mono/metadata/object.h>

ScriptingGCHandle scripting_gchandle_new(MonoObject* object)
{
    return (uint32_t)mono_gchandle_new(object, true);
}

ScriptingGCHandle scripting_gchandle_weak_new(MonoObject* object)
{
    return (uint32_t)mono_gchandle_new_weakref(object, true);
}

void scripting_gchandle_free(ScriptingGCHandle handle)
{
    if (handle != 0)
        mono_gchandle_free((uint32_t)handle);
}

MonoObject* scripting_gchandle_get_target(ScriptingGCHandle handle)
{
    return handle != 0 ? mono_gchandle_get_target((uint32_t)handle) : nullptr;
}
