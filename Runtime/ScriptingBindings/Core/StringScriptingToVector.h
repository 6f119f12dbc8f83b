#pragma once

// A managed string array as a list of engine strings.

#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

/// Makes list as long as the array (0 for null) and fills it with the
/// elements in UTF-8; a null element gives the empty string.
void StringScriptingToVector(MonoArray* array, std::vector<OrvelStr>& list);
