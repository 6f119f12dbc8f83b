#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

/// Takes every block from the system allocator and records each live block in a
/// bitmap tree (one bit per 16-byte granule of a 4 GiB address window) so that
/// it can answer Contains. For custom use and diagnostics.
template<class LLAllocator>
class OrvelDefaultAllocator : public BaseAllocator
{
public:
    enum RequestType
    {
        kRegister = 0,
        kUnregister = 1,
        kTest = 2
    };

    enum
    {
        /// Address windows held in the allocator itself; more are added as needed.
        kFixedPageAllocationElements = 5,
        kLevel1NodeBytes = 1032,
        kLevel2NodeBytes = 1032,
        kLevel3NodeBytes = 264,
        kLeafNodeBytes = 136
    };

    explicit OrvelDefaultAllocator(const char* name);
    /// Frees the page tree; blocks still live are left to the system allocator.
    ~OrvelDefaultAllocator() override;

    void* Allocate(size_t size, int align) override;
    /// Resizes through the system allocator; on failure returns null and leaves p as it was.
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    /// Writes the padding and header into raw and returns the user pointer.
    void* AddHeaderAndFooter(void* raw, size_t size, int align) const;
    /// Updates the counters and the page tree for a block (under the mutex).
    void RegisterAllocation(const void* p);
    void RegisterDeallocation(const void* p);
    /// Bookkeeping counted per block: the header and the worst-case padding of a 16-byte alignment.
    int GetOverheadSize(void* /*p*/) const { return 23; }

    /// Registers, unregisters or tests the granule of p in the page tree (under the mutex).
    template<RequestType requestType>
    bool AllocationPage(const void* p);

    /// Number of address windows in use.
    int GetPageWindowCount() const;

private:
    struct Leaf;
    struct Level3;
    struct Level2;
    struct Level1;
    struct PageAllocationElement
    {
        uint32_t m_HighBits;
        Level1* m_PageAllocations;
    };

    PageAllocationElement* FindWindow(uint32_t highBits, bool create);

    PageAllocationElement m_PageAllocationList[kFixedPageAllocationElements];
    mutable Mutex m_AllocLock;
    // Windows beyond the fixed five (addresses spread over more than 16 GiB).
    PageAllocationElement* m_ExtraPageAllocations;
    int m_ExtraPageAllocationCount;
    int m_ExtraPageAllocationCapacity;
};

class LowLevelAllocator;
extern template class OrvelDefaultAllocator<LowLevelAllocator>;
