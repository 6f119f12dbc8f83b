#pragma once

// Garbage-collector handles that keep managed objects alive (strong) or only
// observe them (weak).
//
// Stand-in until the scripting runtime is embedded: handles live in a native
// table and a weak target is only lost when scripting_gchandle_stub_collect
// says so.

#include "Runtime/Mono/ScriptingTypes.h"

/// A strong handle for a managed object.
ScriptingGCHandle scripting_gchandle_new(MonoObject* object);
/// A weak handle: it does not keep the object alive.
ScriptingGCHandle scripting_gchandle_weak_new(MonoObject* object);
/// Frees a handle; 0 and unknown handles are ignored.
void scripting_gchandle_free(ScriptingGCHandle handle);
/// The handle's object; null when a weak handle's object was collected.
MonoObject* scripting_gchandle_get_target(ScriptingGCHandle handle);

/// Stand-in only: the object is collected, so every weak handle to it now yields null.
void scripting_gchandle_stub_collect(MonoObject* object);
/// Stand-in only: the number of handles currently allocated.
int scripting_gchandle_stub_count();
