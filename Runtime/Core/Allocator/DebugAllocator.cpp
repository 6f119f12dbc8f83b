/*
 * Serves each request from an mmap of its own, with a 16-byte header directly in front of the user
 * pointer that holds all that is needed to find the mapping again. Allocate places the block,
 * fills in the header, counts it and only then sets the page protections; Deallocate goes back
 * through the header and closes the whole range. Reallocate is built from those two. The
 * statistics change under m_Mutex, while the alternation of placements rests on the atomic counter
 * alone.
 */
#include "Runtime/Core/Allocator/DebugAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize((size_t)getpagesize())
    , m_AllocationCounter(1)
{
}

void* DebugAllocator::Allocate(size_t size, int align)
{
    if (align < 1 || (align & (align - 1)) != 0)
        return nullptr;
    const size_t P = m_PageSize;
    const size_t extra = (size_t)align + 3 * P + 15;
    if (size > SIZE_MAX - extra - P)
        return nullptr;
    // With 4096-byte pages, 100 bytes at alignment 16 give 100 + 12319, rounded up to 16384.
    // Placed at the end, the block starts at offset 12176 and stops 12 bytes short of the last
    // page because of the alignment; placed at the start, it begins at offset 4096.
    const size_t length = (size + extra + P - 1) / P * P;

    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED || mapping == nullptr)
        return nullptr;
    madvise(mapping, length, MADV_WILLNEED);

    char* base = (char*)mapping;
    // The counter starts at 1, so the first block gets 2 and is placed at the start, the second
    // gets 3 and is placed at the end.
    const uint32_t counter = ++m_AllocationCounter;
    const bool endPlaced = (counter & 1) != 0;
    uintptr_t user;
    if (endPlaced)
        user = ((uintptr_t)(base + length - P) - size) & ~(uintptr_t)(align - 1);
    else
        user = ((uintptr_t)(base + P) + (size_t)align - 1) & ~(uintptr_t)(align - 1);

    // The header keeps the offset and the slack in 16 bits each; refuse what does not fit.
    const size_t offset = user - (uintptr_t)base;
    if (offset > 0xFFFF || length - size > 0xFFFF)
    {
        munmap(mapping, length);
        return nullptr;
    }

    Header* header = (Header*)user - 1;
    header->size = size;
    header->offset = (uint16_t)offset;
    header->slack = (uint16_t)(length - size);
    header->tag = (uint32_t)kHeaderTag | (endPlaced ? (uint32_t)kEndPlacedBit : 0u);
    RegisterAllocation(header);

    // Protected last, because for a block right after the first page the header lies in that page,
    // which takes no more writes from here on.
    mprotect(base, P, PROT_READ);
    mprotect(base + length - P, P, PROT_NONE);
    return (void*)user;
}

void DebugAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    const Header* header = GetHeader(p);
    char* base = (char*)p - header->offset;
    const size_t length = header->size + header->slack;
    // The header is read for the last time here: the next two calls drop its contents and close
    // its page.
    RegisterDeallocation(header);
    madvise(base, length, MADV_DONTNEED);
    mprotect(base, length, PROT_NONE);
}

void* DebugAllocator::Reallocate(void* p, size_t size, int align)
{
    void* q = Allocate(size, align);
    if (p == nullptr || q == nullptr)
        return q;
    const size_t oldSize = GetPtrSize(p);
    memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return q;
}

// The tag is read in front of any pointer the manager asks about, which under
// the address sanitizer is often the red zone of another block: this one read
// is not checked.
__attribute__((no_sanitize("address"))) bool DebugAllocator::Contains(const void* p) const
{
    if (p == nullptr)
        return false;
    // Copied byte by byte, since p may have any alignment.
    const volatile uint8_t* bytes = (const volatile uint8_t*)p - sizeof(uint32_t);
    uint8_t copy[sizeof(uint32_t)];
    for (size_t i = 0; i < sizeof(copy); ++i)
        copy[i] = bytes[i];
    uint32_t tag;
    memcpy(&tag, copy, sizeof(tag));
    return (tag & ~0xFu) == kHeaderTag;
}

size_t DebugAllocator::GetPtrSize(const void* p) const
{
    return (size_t)GetHeader(p)->size;
}

bool DebugAllocator::IsEndPlaced(const void* p)
{
    return (GetHeader(p)->tag & kEndPlacedBit) != 0;
}

void DebugAllocator::RegisterAllocation(const void* headerPtr)
{
    const Header* header = (const Header*)headerPtr;
    Mutex::AutoLock lock(m_Mutex);
    m_TotalAllocatedBytes += header->size;
    m_BookKeepingMemoryUsage += header->slack;
    if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_TotalAllocatedBytes;
    m_NumAllocations++;
    m_TotalReservedBytes += header->size + header->slack;
}

void DebugAllocator::RegisterDeallocation(const void* headerPtr)
{
    const Header* header = (const Header*)headerPtr;
    Mutex::AutoLock lock(m_Mutex);
    m_TotalAllocatedBytes -= header->size;
    m_BookKeepingMemoryUsage -= header->slack;
    m_NumAllocations--;
    m_TotalReservedBytes -= header->size + header->slack;
}
