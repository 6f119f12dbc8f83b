#pragma once

// Shared by the fuzz entries: a quiet engine set up once, seed files, and the
// undefined-behaviour sanitizer's options of the libFuzzer executables.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace fuzzing
{
inline bool Quiet(LogType, const char*, va_list)
{
    return false;
}

/// The memory manager and a log that prints nothing (hostile input logs a lot).
inline void InitializeQuietEngine()
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Quiet);
    SetStackTraceLogType(kStackTraceLogNone);
}

/// Writes one seed file into folder.
inline void WriteSeed(const char* folder, const std::string& name, const void* data, size_t size)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        if (size != 0)
            fwrite(data, 1, size, file);
        fclose(file);
    }
}

inline void WriteSeed(const char* folder, const std::string& name, const dynamic_array<uint8_t>& bytes)
{
    WriteSeed(folder, name, bytes.data(), bytes.size());
}

/// Reads little-endian fields from the front of an input; past its end every field reads as zero.
class InputCursor
{
public:
    InputCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_Position(0) {}
    bool AtEnd() const { return m_Position >= m_Size; }
    size_t Left() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    const uint8_t* Here() const { return m_Data + (m_Position < m_Size ? m_Position : m_Size); }
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    uint16_t Word() { const uint16_t low = Byte(); return (uint16_t)(low | (Byte() << 8)); }
    /// Up to length bytes as text.
    std::string Text(size_t length)
    {
        if (length > Left())
            length = Left();
        std::string text((const char*)Here(), length);
        m_Position += length;
        return text;
    }
    void Skip(size_t count) { m_Position += count < Left() ? count : Left(); }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position;
};
}

#ifdef ORVEL_UBSAN_SUPPRESSIONS
// Undefined behaviour stops the fuzzer, except what the suppression file lists.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ORVEL_UBSAN_SUPPRESSIONS;
}
#endif
