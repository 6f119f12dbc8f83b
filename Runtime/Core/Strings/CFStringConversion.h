#pragma once

#include <string>

typedef const struct __CFString* CFStringRef;

/// A new Core Foundation string made from the text as UTF-8 (null when the
/// text is not valid UTF-8); the caller releases it.
CFStringRef StringToCFString(const std::string& text);
/// The UTF-8 text of the string; empty for null or when the conversion fails.
std::string CFStringToString(CFStringRef string);
