#pragma once

// The GetComponent family of the script calls: one routine driven by an
// argument record, and a fast path for a single component of an engine type.

#include <cstdint>

#include "Runtime/MonoTypes/ScriptingTypes.h"

namespace Orvel
{
class GameObject;
}

struct ScriptingGetComponentsArgs
{
    Orvel::GameObject* gameObject = nullptr;
    MonoObject* systemTypeInstance = nullptr;
    /// A managed List<T> to fill instead of returning an array; may be null.
    MonoObject* resultList = nullptr;
    bool recursive = false;
    bool getOnlyOne = false;
    bool includeInactive = false;
    /// With recursive: 0 searches the children depth first, 1 the parents.
    int32_t reverse = 0;
    /// The returned array's element class is the searched class, else Component.
    bool useSearchTypeAsArrayReturnType = false;
};

/// The found component's wrapper (getOnlyOne), a new managed array, or null
/// when a list was filled. A null type raises "Type cannot be null.".
MonoObject* ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args);
/// The first component of an engine type by its class information; other
/// types go through the general routine.
MonoObject* ScriptingGetComponentsOfTypeFromGameObjectFastPath(Orvel::GameObject* gameObject, MonoObject* type);
