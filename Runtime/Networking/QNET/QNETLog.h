#pragma once

// Logging of the transport: main-thread errors through the engine log, network
// thread lines on the console.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/Sockets/RepeatedErrorLog.h"

#include <cstdio>

namespace QNET
{
/// The refusals of a call that a caller may repeat every frame (a full send queue, an exhausted
/// pool: flow control, not a fault): each distinct line goes into the engine log at its severity
/// at most once per second, the repeats counted into the next line (RepeatedErrorLog).
class RefusalLog
{
public:
    RefusalLog();
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Plain(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    RepeatedErrorLog m_Warnings;
    RepeatedErrorLog m_Errors;
    RepeatedErrorLog m_Plain;
};

/// Logs a formatted error through the engine log (mode 1: error).
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Logs a formatted warning through the engine log.
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Logs a formatted plain line through the engine log.
void LogPlain(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
