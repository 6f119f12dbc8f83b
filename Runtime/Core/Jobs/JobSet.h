#pragma once

#include <cstdint>

#include "Runtime/Core/Jobs/JobFence.h"

/// The groups of an open job set. While the set is open its fence's group
/// pointer holds the address of this block (label TempJobAlloc), which has room
/// for capacity + 1 entries.
struct JobSetData
{
    uint32_t capacity;
    uint32_t count;
    uint32_t closed;
    JobGroupID entries[1];
};

/// Completes the fence if needed and opens a set for up to capacity groups in it.
void BeginJobSet(JobFence& fence, int capacity);
/// Schedules a for-each group into a fence of its own and adds it to the set
/// open in fence. When the set is full its earlier groups are completed first
/// and their entries reused.
void ScheduleJobForEachJobSetInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                      const JobFence& dependsOn, JobFunc completion, int priority);
/// Closes the set: fence then names one job that waits for every group of the
/// set and frees the set.
void EndJobSet(JobFence& fence, int priority);
