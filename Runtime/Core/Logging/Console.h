#pragma once

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdio>
#include <string>

// The console (standard output or the player log file), the cleaned log and
// their handlers.

/// Replaces the current log entry handler (null removes it).
void SetLogEntryHandler(LogEntryHandler handler);

/// Appends a handler to the clean handler list (duplicates allowed).
void AddCleanLogEntryHandler(LogEntryHandler handler);
/// Removes every entry equal to the handler.
void RemoveCleanLogEntryHandler(LogEntryHandler handler);
/// Makes file the cleaned log and appends DefaultCleanLogHandlerv to the clean handlers.
void InitializeCleanedLogFile(FILE* file);
/// Formats into the cleaned log file and flushes it.
bool DefaultCleanLogHandlerv(LogType type, const char* format, va_list args);
/// Calls every clean handler in list order.
void CleanLogHandler(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Deletes the clean handler list and forgets the console log path; files stay open.
void ReleaseLogHandlers();

/// The console's stream, opening the player log file on the first line after
/// the player settings exist. Null when the log file should be used but could
/// not be opened (the next line tries again).
FILE* OpenConsole();
/// The path of the player log file OpenConsole opened; empty otherwise.
std::string GetConsoleLogPath();
/// Makes the file at path the console, with standard output and standard
/// error redirected onto it; null or empty keeps the console on standard output.
/// A file that cannot be opened (its folder missing, say) is reported on
/// standard error with where the log goes instead.
void LogOutputToSpecificFile(const char* path);
/// Where the log goes when no file is given, in words: ORVEL_LOG_FILE, else
/// the player log file under HOME (standard output when the game turns the
/// player log off).
std::string DefaultConsoleLogDescription();
/// Gives standard output back the descriptor and position it had before the
/// first redirection.
void ResetStdout();

/// The variable's value; empty when unset or empty.
std::string GetStringFromEnv(const char* name);
/// "ORVEL_LOG_FILE".
std::string GetCustomLogFile();
/// "ORVEL_CLEANED_LOG_FILE".
std::string GetCleanedLogFile();

/// Opens the player log file in the desktop's default viewer without waiting.
void DeveloperConsole_OpenConsoleFile();
