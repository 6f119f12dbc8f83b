#pragma once

// What every fuzz entry does once before its first input: the memory manager
// starts, and logged messages and their stack traces are dropped.

#include <cstdarg>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace FuzzEntrySupport
{
inline bool Quiet(LogType, const char*, va_list)
{
    return false;
}

/// Call as `static const bool initialized = InitializeFuzzEntry();`.
inline bool InitializeFuzzEntry()
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Quiet);
    SetStackTraceLogType(kStackTraceLogNone);
    return true;
}
}
