#pragma once

// What every fuzz entry over the core does once before its first input: the
// memory manager starts, and logged messages and their stack traces are
// dropped; and seed files of dynamic arrays. What entries of every level share
// (seed files, the input cursor, the sanitizer's options) is in
// Tests/Support/Fuzz/FuzzInput.h.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/Fuzz/FuzzInput.h"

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

inline void WriteSeed(const char* folder, const std::string& name, const dynamic_array<uint8_t>& bytes)
{
    WriteSeed(folder, name, bytes.data(), bytes.size());
}
} // namespace FuzzEntrySupport

