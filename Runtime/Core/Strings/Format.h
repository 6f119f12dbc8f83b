#pragma once

#include <cstdarg>
#include <string>

/// Size of the buffer Format and VFormat write into; longer texts are cut to
/// its size minus one characters.
enum { kFormatBufferSize = 10240 };

/// printf-style formatting into a string (at most 10239 characters).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);

/// Formats with printf rules into buffer; returns the full length the text would need.
int VFormatBuffer(char* buffer, int size, const char* format, va_list args);

/// The length the formatted text would have; -1 when the C library reports an error.
int VFormatLength(const char* format, va_list args);

/// Numbered placeholders: the C-string arguments (at most 10) end with a null
/// pointer. "{d}" inserts argument d (one digit; anything up to the next "}" is
/// skipped), "{{" and "}}" give single braces.
std::string FormatOrdered(const char* format, ...);
