#pragma once

// Conversions between the engine's strings and the platform's strings.

#include <string>

typedef const struct __CFString* CFStringRef;

/// The string's UTF-8 text; empty for null or a string without a UTF-8 form.
std::string MakeString(CFStringRef string);
/// A new platform string of the UTF-8 text, released by the caller. Never
/// null: text that is not valid UTF-8 (or a null pointer) gives the empty string.
CFStringRef MakeNSString(const std::string& text);
CFStringRef MakeNSString(const char* text);
