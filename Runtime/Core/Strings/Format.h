#pragma once

#include <cstdarg>

/// Formats with printf rules into buffer; returns the full length the text would need.
int VFormatBuffer(char* buffer, int size, const char* format, va_list args);
