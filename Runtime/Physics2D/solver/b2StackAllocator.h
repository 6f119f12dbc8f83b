#pragma once

#include "Runtime/Physics2D/solver/b2Settings.h"

constexpr int32 b2_stackSize = 100 * 1024;
constexpr int32 b2_maxStackEntries = 32;

struct b2StackEntry
{
    char* data;
    int32 size;
    bool usedMalloc;
};

/// The scratch stack of one step: a 102400-byte buffer handed out last-in,
/// first-out, falling back to b2Alloc for what does not fit. At most 32 entries
/// live at once and they must be freed in reverse order.
class b2StackAllocator
{
public:
    b2StackAllocator();
    ~b2StackAllocator();

    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    void* Allocate(int32 size);
    /// Frees the most recent allocation, which p must be.
    void Free(void* p);
    /// The largest number of bytes handed out at once, buffer and fall-back together.
    int32 GetMaxAllocation() const { return m_maxAllocation; }

    /// Bytes of the buffer in use (for tests).
    int32 GetIndex() const { return m_index; }

private:
    char m_data[b2_stackSize];
    int32 m_index;
    int32 m_allocation;
    int32 m_maxAllocation;
    b2StackEntry m_entries[b2_maxStackEntries];
    int32 m_entryCount;
};
