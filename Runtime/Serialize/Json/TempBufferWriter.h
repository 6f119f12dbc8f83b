#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/dynamic_array.h"

/// A RapidJSON output stream into a growable byte buffer under TempAlloc.
class TempBufferWriter
{
public:
    typedef char Ch;

    TempBufferWriter() : m_Buffer(kMemTempAlloc) {}

    void Put(char c) { m_Buffer.push_back(c); }
    void Flush() {}

    /// Room for at least count more bytes (at least doubling), so that a number
    /// or a string is appended without reallocating.
    void Reserve(size_t count)
    {
        if (m_Buffer.size() + count > m_Buffer.capacity())
            m_Buffer.reserve(m_Buffer.size() + (count > m_Buffer.size() ? count : m_Buffer.size()));
    }

    const char* GetData() const { return m_Buffer.data(); }
    size_t GetSize() const { return m_Buffer.size(); }

private:
    dynamic_array<char> m_Buffer;
};

/// The RapidJSON writer reserves before each token; found by argument-dependent lookup.
inline void PutReserve(TempBufferWriter& stream, size_t count)
{
    stream.Reserve(count);
}
