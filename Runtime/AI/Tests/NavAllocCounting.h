#pragma once

// A counting set of navigation allocation hooks for tests: blocks come from
// malloc and every live block is tracked, so a test can see that everything
// it allocated was freed. Installed for the lifetime of the object.

#include <cstddef>

class NavAllocCounting
{
public:
    NavAllocCounting();
    ~NavAllocCounting();

    /// Blocks allocated and not yet freed (permanent and scratch together).
    static int LiveBlocks();
    /// Allocations made since installation (including reallocations).
    static int Allocations();
    /// Makes every allocation after the next n fail (-1: never fail).
    static void FailAfter(int n);
};
