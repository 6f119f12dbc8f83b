/*
 * Formats printf-style messages into a stack buffer and hands the finished text to the engine log
 * at one of three severities. The free functions write at once, while RefusalLog passes its lines
 * through one RepeatedErrorLog per severity, which later writes through the matching line function
 * here. File and line in the log entries are those of this file, not of the caller.
 */
#include "Runtime/Networking/QNET/QNETLog.h"

#include <cstdarg>

namespace QNET
{
void LogError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off; the buffer still ends in a null character.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugStringToFile(text, 0, __FILE__, __LINE__, 1);
}

void LogWarning(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugStringToFile(text, 0, __FILE__, __LINE__, 0x200);
}

namespace
{
// One function per severity, because the repeat log is given a plain function pointer that takes
// only the line.
void WarningLine(const char* line) { DebugStringToFile(line, 0, __FILE__, __LINE__, 0x200); }
void ErrorLine(const char* line) { DebugStringToFile(line, 0, __FILE__, __LINE__, 1); }
void PlainLine(const char* line) { DebugStringToFile(line, 0, __FILE__, __LINE__, kLogModeLog); }
/// The refused calls come from the game, not from a host of the network.
const char* const kSource = "this host's sends";
}

// Separate logs keep the severities apart: a text reported as a warning does not count as a repeat
// of the same text reported as an error.
RefusalLog::RefusalLog()
    : m_Warnings(nullptr, &WarningLine, kSource), m_Errors(nullptr, &ErrorLine, kSource), m_Plain(nullptr, &PlainLine, kSource)
{
}

// A macro rather than a helper function because va_start has to run inside the variadic function
// itself, naming its last fixed parameter, format.
#define QNET_REFUSAL_LINE(log)                                                                                    \
    char text[1024];                                                                                            \
    va_list args;                                                                                               \
    va_start(args, format);                                                                                     \
    std::vsnprintf(text, sizeof(text), format, args);                                                           \
    va_end(args);                                                                                               \
    log.Report(text, nullptr, 0)

void RefusalLog::Warning(const char* format, ...) { QNET_REFUSAL_LINE(m_Warnings); }
void RefusalLog::Error(const char* format, ...) { QNET_REFUSAL_LINE(m_Errors); }
void RefusalLog::Plain(const char* format, ...) { QNET_REFUSAL_LINE(m_Plain); }

#undef QNET_REFUSAL_LINE

void LogPlain(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeLog);
}
}
