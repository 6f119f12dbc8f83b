/*
 * Gathers many for-each job groups behind one fence. While a set is open, the fence's group
 * pointer carries the address of a heap block that records the IDs of the scheduled groups.
 * Closing the set hands that block to a single job, which waits for them and frees it. Begin,
 * schedule and end must use the same fence in that order, and nothing here locks the block.
 */
#include "Runtime/Core/Jobs/JobSet.h"

#include <cstddef>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
JobSetData* OpenSet(const JobFence& fence)
{
    return (JobSetData*)fence.id.group;
}

void WaitForEntries(JobSetData* set)
{
    JobQueue& queue = GetJobQueue();
    for (uint32_t i = 0; i < set->count; ++i)
        queue.WaitForJobGroup(set->entries[i], false);
}

// The set's waiting job: runs on whichever thread takes it, helping meanwhile.
void JobSetWaitJob(void* userData)
{
    JobSetData* set = (JobSetData*)userData;
    WaitForEntries(set);
    free_alloc_internal(set, kMemTempJobAlloc);
}
}

void BeginJobSet(JobFence& fence, int capacity)
{
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    if (capacity < 0)
        capacity = 0;
    // One entry beyond the capacity, so capacity 0 still works: the first group goes into entry 0,
    // and the next one waits for it and reuses that entry.
    size_t size = offsetof(JobSetData, entries) + sizeof(JobGroupID) * ((size_t)capacity + 1);
    JobSetData* set = (JobSetData*)malloc_internal(size, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    if (set == nullptr)
        return;
    set->capacity = (uint32_t)capacity;
    set->count = 0;
    set->closed = 0;
    fence.id = JobGroupID{ (JobGroup*)set, 0 };
}

void ScheduleJobForEachJobSetInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                      const JobFence& dependsOn, JobFunc completion, int priority)
{
    JobFence own;
    JobSetData* set = OpenSet(fence);
    if (set == nullptr)
    {
        // No set to add to: the work is still done, here and now.
        DebugStringToFile("ScheduleJobForEachJobSetInternal: no job set is open (BeginJobSet); the jobs run at once",
                          0, __FILE__, __LINE__, 1);
        ScheduleJobForEachDependsInternal(own, function, userData, count, dependsOn, completion, priority);
        CompleteFenceInternal(own);
        return;
    }
    // Never write past the set's entries: a full set completes what it holds first.
    if (set->count >= set->capacity && set->count != 0)
    {
        WaitForEntries(set);
        set->count = 0;
    }
    ScheduleJobForEachDependsInternal(own, function, userData, count, dependsOn, completion, priority);
    if (!own.IsEmpty())
        set->entries[set->count++] = own.id;
}

void EndJobSet(JobFence& fence, int priority)
{
    JobSetData* set = OpenSet(fence);
    // The fence holds a block address and no job group, so it must be emptied without waiting on
    // it.
    ClearFenceWithoutSync(fence);
    if (set == nullptr)
        return;
    set->closed = 1;
    // From here the job owns the set and may free it on another thread at any moment.
    ScheduleJobInternal(fence, JobSetWaitJob, set, priority);
}
