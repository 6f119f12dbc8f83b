/*
 * Routes navigation memory through malloc, realloc and free while keeping atomic totals of live
 * blocks and successful allocations. The constructor clears the totals and the failure countdown
 * before it installs the hooks, and the destructor takes the hooks out. This state is shared by
 * the whole process, so constructing a second counter resets the first one's numbers.
 */
#include "Runtime/AI/Tests/NavAllocCounting.h"

#include <atomic>
#include <cstdlib>

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"

namespace
{
// Atomic: the crowd's jobs allocate scratch blocks on worker threads.
std::atomic<int> s_Live(0);
std::atomic<int> s_Allocations(0);
std::atomic<int> s_FailAfter(-1);

bool MayAllocate()
{
    int left = s_FailAfter.load();
    // A failed exchange reloads left, so concurrent callers each use up one step. After
    // FailAfter(2) two calls pass and later ones see 0 and fail; -1 is never counted down.
    while (left > 0 && !s_FailAfter.compare_exchange_weak(left, left - 1))
    {
    }
    return left != 0;
}

void* CountingAlloc(int size)
{
    if (size < 0 || !MayAllocate())
        return nullptr;
    void* p = malloc(size ? (size_t)size : 1);
    if (p)
    {
        s_Live++;
        s_Allocations++;
    }
    return p;
}

void CountingFree(void* p)
{
    if (!p)
        return;
    s_Live--;
    free(p);
}

void* CountingRealloc(void* p, int size)
{
    if (size < 0 || !MayAllocate())
        return nullptr;
    void* q = realloc(p, size ? (size_t)size : 1);
    if (q)
    {
        s_Allocations++;
        if (!p)
            s_Live++;
    }
    return q;
}
} // namespace

NavAllocCounting::NavAllocCounting()
{
    s_Live = 0;
    s_Allocations = 0;
    s_FailAfter = -1;
    dtAllocSetCustom(CountingAlloc, CountingFree, CountingAlloc, CountingFree, CountingRealloc);
}

NavAllocCounting::~NavAllocCounting()
{
    ClearNavMeshAllocationHooks();
}

int NavAllocCounting::LiveBlocks()
{
    return s_Live;
}

int NavAllocCounting::Allocations()
{
    return s_Allocations;
}

void NavAllocCounting::FailAfter(int n)
{
    s_FailAfter = n;
}
