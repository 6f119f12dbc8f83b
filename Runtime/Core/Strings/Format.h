#pragma once

#include "Runtime/Core/Strings/OrvelString.h"

#include <cstdarg>
#include <string>

/// printf-style formatting into a string through a 10240-byte buffer: longer
/// texts are cut to their first 10239 characters.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);

/// Formats with printf rules into buffer; returns the full length the text would need.
int VFormatBuffer(char* buffer, int size, const char* format, va_list args);

/// The length the formatted text would have; -1 when the C library reports an error.
int VFormatLength(const char* format, va_list args);

/// A human-readable size: "Unknown" below 0, then "%lld B" up to 511,
/// "%01.1f KB" up to 524287, "%01.1f MB" up to 0x1FFFFFFF, else "%01.2f GB".
OrvelStr FormatBytes(long long size);

/// Numbered placeholders: the C-string arguments (at most 10) end with a null
/// pointer. "{d}" inserts argument d (one digit; anything up to the next "}" is
/// skipped), "{{" and "}}" give single braces.
std::string FormatOrdered(const char* format, ...);
