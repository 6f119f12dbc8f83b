/*
 * Hands out scratch memory from a fixed buffer by moving an index, with an entry list that records
 * how each block was obtained so that Free can undo it in reverse order.
 */
#include "Runtime/Physics2D/solver/b2StackAllocator.h"

#include "Runtime/Physics2D/solver/b2Math.h"

b2StackAllocator::b2StackAllocator()
{
    m_index = 0;
    m_allocation = 0;
    m_maxAllocation = 0;
    m_entryCount = 0;
}

b2StackAllocator::~b2StackAllocator()
{
    b2Assert(m_index == 0);
    b2Assert(m_entryCount == 0);
}

void* b2StackAllocator::Allocate(int32 size)
{
    b2Assert(m_entryCount < b2_maxStackEntries);

    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    // A block that does not fit leaves the index alone: at index 102000 a request for 500 goes to
    // b2Alloc, yet a following 400 still fits the buffer exactly.
    if (m_index + size > b2_stackSize)
    {
        entry->data = (char*)b2Alloc(size);
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += size;
    }

    m_allocation += size;
    m_maxAllocation = b2Max(m_maxAllocation, m_allocation);
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    b2Assert(m_entryCount > 0);
    b2StackEntry* entry = m_entries + m_entryCount - 1;
    b2Assert(p == entry->data);
    (void)p;
    if (entry->usedMalloc)
        b2Free(entry->data);
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}
