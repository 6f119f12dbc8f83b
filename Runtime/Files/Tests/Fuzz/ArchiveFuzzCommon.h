#pragma once

// What the archive fuzz entries share: engine start-up once per process and
// a quiet log.

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/FileSystem/FileSystem.h"

#include <cstdint>
#include <cstring>

namespace archivefuzz
{
inline bool Quiet(LogType, const char*, va_list)
{
    return false;
}

inline bool Initialize()
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Quiet);
    SetStackTraceLogType(kStackTraceLogNone);
    FileSystem::Start();
    return true;
}

/// A small deterministic generator seeded from the input, for offsets and step sizes.
class Steps
{
public:
    Steps(const uint8_t* data, size_t size) : m_State(2166136261u)
    {
        for (size_t i = 0; i < size; ++i)
            m_State = (m_State ^ data[i]) * 16777619u;
    }
    uint32_t Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return m_State >> 8;
    }
    /// A value in [1, limit].
    uint32_t Between1And(uint32_t limit) { return 1 + Next() % limit; }

private:
    uint32_t m_State;
};
}
