#pragma once

#include "Runtime/Mono/Types/ScriptingTypes.h"

/// A managed method with the one signature fact invocation needs.
struct ScriptingMethodMono
{
    MonoMethod* method;
    bool isInstance; // the signature has an implicit this

    static const ScriptingMethodMono Null;

    bool IsNull() const { return method == nullptr; }
    bool operator==(const ScriptingMethodMono& other) const
    {
        return method == other.method && isInstance == other.isInstance;
    }
    bool operator!=(const ScriptingMethodMono& other) const { return !(*this == other); }
};

namespace ScriptingMethodFiltering
{
/// Bits of the method search filter; 0 is no filtering.
enum MethodSearchFilter
{
    kInstanceMethodsOnly = 1,
    kStaticMethodsOnly = 2,
    kMethodsWithoutArguments = 4,
    kDontSearchBaseClasses = 8
};
}
