#pragma once

#include "Runtime/Core/Logging/LogTypes.h"

#include <cstdarg>
#include <string>

// The one entry for errors, warnings, assertions and log lines, and the plain
// console printer.
//
// Mode bits turn into a LogType by the first rule that matches: 0x20000
// exception; 0x102951 error; 0x200002 assert; 0x1280 warning; else log. The
// console routine is chosen separately: 0x404 log; 0x280 warning; 0x200002
// assert; else error. 0x300 forces the file-and-line suffix on the console.

/// The mode bits of the plain kinds of line.
constexpr int kLogModeError = 1;
constexpr int kLogModeLog = 4;
constexpr int kLogModeWarning = 0x200;

struct CppLogEntry;
typedef void (*CppLogCallback)(const CppLogEntry&);

/// May rewrite the stack traces, the file and the line of a message before it is logged.
typedef void (*LogPreprocessor)(const std::string& message, std::string& stackTrace, std::string& strippedStackTrace,
                                int errorNum, std::string& file, int* line, int mode, int instanceID);
/// Sees every console line first; returning false suppresses it.
typedef bool (*LogEntryHandler)(LogType type, const char* format, va_list args);
/// Receives every logged message with its full stack trace.
typedef void (*LogToConsoleFunc)(const std::string& text, int errorNum, const char* file, int line, int mode,
                                 int instanceID, int identifier, CppLogCallback callback);
typedef void (*RemoveLogFunc)(int identifier);
typedef void (*ShowLogWithModeFunc)(int mode);

/// The one entry for errors, warnings, assertions and log lines. instanceID
/// names the object the message is about (0: none); identifier groups messages
/// for RemoveErrorWithIdentifierFromConsole (0: none); callback may be null.
void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, CppLogCallback callback = nullptr);

/// The second half of DebugStringToFile, for callers that built the stack
/// traces already. Either stack trace may be null. A message logged while this
/// thread is already inside is dropped.
void DebugStringToFilePostprocessedStacktrace(const char* message, const char* stackTrace, const char* strippedStackTrace,
                                              int errorNum, const char* file, int line, int mode, int instanceID,
                                              int identifier, CppLogCallback callback);

/// The LogType that callbacks see for a mode.
LogType LogTypeFromMode(int mode);

/// Logs the condition text as an assertion (mode 2); the function name is not used.
void __msl_assertion_failed(const char* condition, const char* file, const char* function, int line);

void SetStackTraceLogType(StackTraceLogType type);
StackTraceLogType GetStackTraceLogType();

void RegisterLogPreprocessor(LogPreprocessor preprocessor);
void RegisterLogToConsole(LogToConsoleFunc hook);
/// Clears the console hook only if it is this one.
void UnregisterLogToConsole(LogToConsoleFunc hook);
void RegisterRemoveImportErrorFromConsole(RemoveLogFunc hook);
void RegisterShowErrorWithMode(ShowLogWithModeFunc hook);
void RemoveErrorWithIdentifierFromConsole(int identifier);
void ShowErrorWithMode(int mode);

/// The console routines: printf_consolev with log type error, assert, warning and log.
void InternalErrorConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalAssertConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalWarningConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalLogConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Plain console output (log type 5): no log-type mapping, no stack trace.
void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Writes to the console (the player log file or standard output) and flushes.
void printf_consolev(int logType, const char* format, va_list args);
extern "C" void printf_console_log(const char* format, va_list args);
