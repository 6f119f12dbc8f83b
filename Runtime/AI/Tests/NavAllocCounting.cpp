#include "Runtime/AI/Tests/NavAllocCounting.h"

#include <cstdlib>

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"

namespace
{
int s_Live = 0;
int s_Allocations = 0;
int s_FailAfter = -1;

bool MayAllocate()
{
    if (s_FailAfter == 0)
        return false;
    if (s_FailAfter > 0)
        s_FailAfter--;
    return true;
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
