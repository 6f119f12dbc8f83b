/*
 * Imitates exhausted memory: requests return null whatever their size, and as no pointer is ever
 * owned, freeing does nothing and sizes are 0.
 */
#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"

/// A custom allocator that never has memory.
class FailingAllocator : public BaseAllocator
{
public:
    FailingAllocator() : BaseAllocator("TEST_FAILING") {}
    void* Allocate(size_t, int) override { return nullptr; }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};
