#pragma once

#include <cstdarg>

struct CppLogEntry;
typedef void (*CppLogCallback)(const CppLogEntry&);

/// The one entry for errors, warnings, assertions and log lines.
void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, CppLogCallback callback = nullptr);

/// Plain console output.
void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printf_consolev(int logType, const char* format, va_list args);
