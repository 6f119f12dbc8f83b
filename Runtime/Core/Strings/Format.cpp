#include "Runtime/Core/Strings/Format.h"

#include <cstdio>

int VFormatBuffer(char* buffer, int size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, (size_t)size, format, args);
}
