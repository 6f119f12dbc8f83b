#pragma once

#include <cstdint>
#include <string>

#include "Runtime/MonoTypes/MonoString.h"

/// The string argument of an internal call: the managed string itself (null
/// allowed), converted to UTF-8 on demand. Passed by value.
struct ICallString
{
    MonoString* str;

    ICallString() : str(nullptr) {}
    explicit ICallString(MonoString* string) : str(string) {}

    /// The UTF-16 length (not for null).
    int Length() const { return GetMonoStringLength(str); }
    bool IsNull() const { return str == nullptr; }
    std::string AsUTF8() const { return scripting_cpp_string_for(str); }
    operator std::string() const { return AsUTF8(); }
    const uint16_t* GetRawCharBuffer() const { return GetMonoStringCharacters(str); }
    MonoString* GetScriptingString() const { return str; }
    void SetScriptingString(MonoString* string) { str = string; }
    /// Replaces the held string by a new empty managed string.
    void Clear() { str = MonoStringNew(""); }
};
