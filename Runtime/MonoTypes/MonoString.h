#pragma once

// Managed strings: conversion to and from engine (UTF-8) strings, with the
// fast path for short ASCII strings, and the in-place reads of the managed
// string layout (the 32-bit length at 16, the UTF-16 units from 20).

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/MonoTypes/ScriptingTypes.h"

/// The number of UTF-16 units of a managed string (not null).
inline int32_t GetMonoStringLength(const MonoString* string)
{
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(string) + 16);
}

/// The UTF-16 units of a managed string, read in place (not terminated).
inline const uint16_t* GetMonoStringCharacters(const MonoString* string)
{
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(string) + 20);
}

/// UTF-8 of a managed string; empty for null. Strings of at most 256 ASCII
/// units are converted without calling the runtime.
std::string MonoStringToCpp(MonoString* string);
std::string scripting_cpp_string_for(MonoString* string);
/// As MonoStringToCpp when the object is a string, else empty.
std::string MonoStringToCppChecked(MonoObject* object);

/// New managed strings; never null (an empty string when the runtime refuses
/// the text).
MonoString* MonoStringNew(const char* text);
MonoString* MonoStringNew(const std::string& text);
MonoString* MonoStringNewUTF16(const uint16_t* text);
MonoString* MonoStringNewLength(const char* text, int length);
/// The runtime's own conversion of UTF-8 text: null when the runtime refuses
/// the text (malformed UTF-8, say).
MonoString* MonoStringNewWrapper(const char* text);
MonoString* scripting_string_new(const char* text);
MonoString* scripting_string_new(const wchar_t* text);
MonoString* scripting_string_new(const char* text, int length);
/// Formats into 5,120 bytes at most (longer output is cut) and makes a managed string.
MonoString* MonoStringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// True when every unit is below 128 (true for count 0).
bool IsUtf16InAsciiRange(const uint16_t* units, int count);
/// Copies units to bytes while they are below 128; false at the first that
/// is not (the bytes before it are written).
bool FastTestAndConvertUtf16ToAscii(char* out, const uint16_t* units, int count);
/// Stores the low byte of every unit, untested.
void fastUtf16ToAscii(char* out, const uint16_t* units, int count);

/// The number of conversions that needed the runtime (the fast path was not
/// taken); for tests and diagnostics.
uint64_t MonoStringRuntimeConversionCount();
