#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdio>

// Minimal console writer until the full logging pipeline is in place.

void DebugStringToFile(const char* message, int /*errorNum*/, const char* /*file*/, int /*line*/, int /*mode*/,
                       int /*instanceID*/, int /*identifier*/, CppLogCallback /*callback*/)
{
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printf_consolev(int /*logType*/, const char* format, va_list args)
{
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(5, format, args);
    va_end(args);
}
