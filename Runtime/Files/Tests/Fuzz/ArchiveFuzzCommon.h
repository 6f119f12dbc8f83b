#pragma once

// What the archive fuzz entries share: start-up once per process (a quiet
// log and the file system) and a generator of steps drawn from the input.

#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

#include <cstdint>
#include <cstring>

namespace archivefuzz
{
inline bool Initialize()
{
    FuzzEntrySupport::InitializeFuzzEntry();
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
