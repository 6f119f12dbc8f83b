#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

/// Gives every block its own pages between protected guard pages, so that
/// overruns, writes into the header and any access after a free fault at once.
/// Consecutive blocks alternate between the start of their mapping (right after
/// a read-only first page) and its end (right before an inaccessible last page).
class DebugAllocator : public BaseAllocator
{
public:
    enum : uint32_t
    {
        kHeaderTag = 0xD09F00D0,
        /// Set in the tag of blocks placed at the end of their mapping.
        kEndPlacedBit = 1
    };

    explicit DebugAllocator(const char* name);

    void* Allocate(size_t size, int align) override;
    /// Always a new block; on failure null, with p left as it was.
    void* Reallocate(void* p, size_t size, int align) override;
    /// The mapping is made inaccessible and kept, so later accesses fault.
    void Deallocate(void* p) override;
    /// The word before p carries the header tag.
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    /// True when the block lies at the end of its mapping.
    static bool IsEndPlaced(const void* p);

    void RegisterAllocation(const void* header);
    void RegisterDeallocation(const void* header);

private:
    struct Header
    {
        uint64_t size;
        uint16_t offset;
        uint16_t slack;
        uint32_t tag;
    };
    static const Header* GetHeader(const void* p) { return (const Header*)p - 1; }

    size_t m_PageSize;
    Mutex m_Mutex;
    std::atomic<uint32_t> m_AllocationCounter;
};
