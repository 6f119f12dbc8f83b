#pragma once

#include <cstdint>

#include "Runtime/MonoTypes/ScriptingTypes.h"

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

/// A direct native entry into an instance method without arguments or result
/// (scripting_method_get_void_thunk): what the method threw comes back in exception.
typedef void (*ScriptingVoidMethodThunk)(MonoObject* self, MonoException** exception);
/// The same for a static method (scripting_method_get_static_void_thunk).
typedef void (*ScriptingStaticVoidMethodThunk)(MonoException** exception);
/// The same for a static method of one int argument (scripting_method_get_static_void_int_thunk).
typedef void (*ScriptingStaticVoidIntMethodThunk)(int32_t argument, MonoException** exception);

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
