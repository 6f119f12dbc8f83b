#pragma once

// Garbage-collector handles that keep managed objects alive (strong, pinned)
// or only observe them (weak, tracking resurrection). Handles are the
// runtime's, cut to 32 bits.

#include "Runtime/MonoTypes/ScriptingTypes.h"

/// A strong handle for a managed object.
ScriptingGCHandle scripting_gchandle_new(MonoObject* object);
/// A weak handle: it does not keep the object alive.
ScriptingGCHandle scripting_gchandle_weak_new(MonoObject* object);
/// Frees a handle; 0 is ignored.
void scripting_gchandle_free(ScriptingGCHandle handle);
/// The handle's object; null when a weak handle's object was collected, and for 0.
MonoObject* scripting_gchandle_get_target(ScriptingGCHandle handle);
