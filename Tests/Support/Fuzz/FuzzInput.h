#pragma once

// What the fuzz entries of every level share, the platform layers' below the
// core among them: seed files for the targets that write their own seeds, a
// cursor over an input's fields, and (with ORVEL_FUZZ_HALT_ON_UNDEFINED_BEHAVIOUR)
// the undefined-behaviour sanitizer's options that make every report a finding.
// The entries over the core start its memory manager and quiet its log as well
// (Runtime/Core/Tests/FuzzEntrySupport.h).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace FuzzEntrySupport
{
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

/// Reads fields from the front of an input; past its end every field reads as zero.
class InputCursor
{
public:
    InputCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_Position(0) {}
    bool AtEnd() const { return m_Position >= m_Size; }
    size_t Left() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    /// Up to length bytes as text.
    std::string Text(size_t length)
    {
        if (length > Left())
            length = Left();
        std::string text((const char*)m_Data + m_Position, length);
        m_Position += length;
        return text;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position;
};
} // namespace FuzzEntrySupport

#if defined(ORVEL_FUZZ_HALT_ON_UNDEFINED_BEHAVIOUR)
// Undefined behaviour stops the fuzzer: every report is a finding, but for
// those of third-party code the project's suppression file lists.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ORVEL_UBSAN_SUPPRESSIONS;
}
#endif
