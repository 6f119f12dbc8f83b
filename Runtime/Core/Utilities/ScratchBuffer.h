#pragma once

#include <cstddef>

/// Working memory for one call: on the stack below kScratchStackLimit bytes,
/// else from the calling thread's temporary allocator (label TempAlloc).
class ScratchBuffer
{
public:
    enum { kScratchStackLimit = 2000 };

    explicit ScratchBuffer(size_t size);
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    /// 16-byte aligned; null only when the temporary allocators are out of memory.
    char* Get() { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    alignas(16) char m_Local[kScratchStackLimit];
    char* m_Data;
    size_t m_Size;
};
