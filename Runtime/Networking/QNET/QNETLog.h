#pragma once

// Logging of the transport: main-thread errors through the engine log, network
// thread lines on the console.

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdio>

namespace QNET
{
/// Logs a formatted error through the engine log (mode 1: error).
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Logs a formatted warning through the engine log.
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Logs a formatted plain line through the engine log.
void LogPlain(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
