#pragma once

#include <cstddef>

#include "Runtime/Core/Allocator/MemoryMacros.h"

/// A RapidJSON output stream into a growable byte buffer under TempAlloc.
class TempBufferWriter
{
public:
    typedef char Ch;

    TempBufferWriter() : m_Data(nullptr), m_Size(0), m_Capacity(0) {}
    ~TempBufferWriter() { free_alloc_internal(m_Data, kMemTempAlloc); }
    TempBufferWriter(const TempBufferWriter&) = delete;
    TempBufferWriter& operator=(const TempBufferWriter&) = delete;

    void Put(char c)
    {
        if (m_Size == m_Capacity)
            Grow(1);
        PutReserved(c);
    }
    /// Put after Reserve made room. Should the room not have been had (out of
    /// memory, reported by the memory manager), the byte is dropped.
    void PutReserved(char c)
    {
        if (__builtin_expect(m_Size < m_Capacity, 1))
            m_Data[m_Size++] = c;
    }
    void Flush() {}

    /// Room for at least count more bytes (at least doubling), so that a number
    /// or a string is appended without reallocating.
    void Reserve(size_t count)
    {
        if (m_Capacity - m_Size < count)
            Grow(count);
    }

    const char* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    void Grow(size_t count)
    {
        size_t capacity = m_Capacity + (count > m_Capacity ? count : m_Capacity);
        if (capacity < 256)
            capacity = 256;
        char* data = (char*)realloc_internal(m_Data, capacity, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        if (data == nullptr)
            return; // the buffer stays as it was
        m_Data = data;
        m_Capacity = capacity;
    }

    char* m_Data;
    size_t m_Size;
    size_t m_Capacity;
};

/// The RapidJSON writer reserves before each token, then puts without checks;
/// found by argument-dependent lookup.
inline void PutReserve(TempBufferWriter& stream, size_t count)
{
    stream.Reserve(count);
}

inline void PutUnsafe(TempBufferWriter& stream, char c)
{
    stream.PutReserved(c);
}
