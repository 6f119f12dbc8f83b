#pragma once

// The built-in resources as scripts ask for them: by managed type and path.

#include <string>

#include "Runtime/MonoTypes/ScriptingTypes.h"

/// The script-facing look-up: the managed object of the built-in resource of
/// the script type's class and that path, when its managed class is the type
/// or derives from it; else null. An empty path raises "Invalid path".
MonoObject* GetScriptingBuiltinResource(MonoObject* type, const std::string& path);
