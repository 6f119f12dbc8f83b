// Records reached through relative pointers keep what was written into them
// before the pointer was set, even where the compiler sees the allocation
// itself (an allocator whose Allocate it inlines): the assignment must not
// leave the target looking unreachable to the optimiser. Optimised builds
// (-O2: the libraries, benchmarks and fuzz targets) drop those writes when the
// distance is a pointer difference; the test build's -Og happens to keep them.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "Runtime/Animation/kinetra/OffsetPtr.h"

namespace
{
struct OffsetTargetRecord
{
    int32_t parent = -1;
    uint32_t index = 0;
};

struct OffsetHolderRecord
{
    uint32_t count = 0;
    kinetra::OffsetPtr<OffsetTargetRecord> items;
};

/// Plain aligned new and delete, visible to the compiler at every call.
class VisibleNewAllocator : public kinetra::memory::Allocator
{
public:
    void* Allocate(uint64_t size, uint64_t) override { return ::operator new((size_t)(size ? size : 1), std::align_val_t(16)); }
    void Deallocate(void* ptr) override
    {
        if (ptr)
            ::operator delete(ptr, std::align_val_t(16));
    }
};

/// Two records filled in, then handed to the holder's relative pointer.
OffsetHolderRecord* MakeOffsetHolder(kinetra::memory::Allocator& allocator)
{
    OffsetHolderRecord* holder = allocator.Construct<OffsetHolderRecord>();
    OffsetTargetRecord* items = static_cast<OffsetTargetRecord*>(allocator.Allocate(sizeof(OffsetTargetRecord) * 2, alignof(OffsetTargetRecord)));
    for (int i = 0; i < 2; ++i)
        new (&items[i]) OffsetTargetRecord();
    items[1].parent = 0;
    items[1].index = 2;
    holder->count = 2;
    holder->items = items;
    return holder;
}

/// What the records read through the pointer, the allocator's blocks given back.
struct OffsetReadBack
{
    int32_t firstParent;
    int32_t secondParent;
    uint32_t secondIndex;
};

// Out of line, as a builder in another function would be: inlined into the
// test's body the compiler happens to keep the stores.
__attribute__((noinline)) OffsetReadBack BuildAndReadBack()
{
    VisibleNewAllocator allocator;
    OffsetHolderRecord* holder = MakeOffsetHolder(allocator);
    const OffsetReadBack read = {holder->items[0].parent, holder->items[1].parent, holder->items[1].index};
    allocator.Deallocate(holder->items.Get());
    allocator.Deallocate(holder);
    return read;
}
}

TEST(KinetraOffsetPtr, WhatWasWrittenIntoATargetBeforeThePointerWasSetIsKept)
{
    const OffsetReadBack read = BuildAndReadBack();
    EXPECT_EQ(-1, read.firstParent);
    EXPECT_EQ(0, read.secondParent);
    EXPECT_EQ(2u, read.secondIndex);
}
