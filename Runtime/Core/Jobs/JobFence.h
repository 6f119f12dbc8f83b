#pragma once

#include "Runtime/Core/Jobs/JobQueue.h"

/// Names the last job group a caller scheduled; empty when its group is null.
/// Fences are plain values owned by their caller.
struct JobFence
{
    JobGroupID id;

    JobFence() : id{ nullptr, 0 } {}
    bool IsEmpty() const { return id.group == nullptr; }
    /// Empty and with no tag left: completing it would change nothing.
    bool IsClear() const { return id.group == nullptr && id.tag == 0; }
};

/// The queue priority (0 normal, 1 high, 4 main thread) and one flag.
enum JobPriority
{
    kJobPriorityNormal = 0,
    kJobPriorityHigh = 1,
    /// The job gets no dependency at all (not even the queue's default group).
    kJobPriorityNoDependency = 2,
    kJobPriorityMainThread = 4
};

/// One of several different jobs that run as one group.
struct Job
{
    JobFunc function;
    void* userData;
};

// Every scheduling function first completes the fence it is given (the caller
// waits for its previous group), then schedules and stores the new group's ID.

void ScheduleJobInternal(JobFence& fence, JobFunc function, void* userData, int priority);
/// One job that waits for dependsOn's group; an empty dependsOn means none.
void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn,
                                int priority);
/// One group with a job per entry, in array order. A count of 0 does nothing at
/// all: the fence is neither completed nor changed.
void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, int count, int priority);
void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, int count, const JobFence& dependsOn,
                                            int priority);
/// count jobs calling function(userData, i); completion(userData) once all ran.
void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                JobFunc completion, int priority);
void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                       const JobFence& dependsOn, JobFunc completion, int priority);

/// Waits for the fence's group (helping, without the main-thread queue), then clears it.
void CompleteFenceInternal(JobFence& fence);
/// True for an empty fence or a complete group.
bool IsFenceDone(const JobFence& fence);
/// Empties the fence without waiting; its group still runs.
void ClearFenceWithoutSync(JobFence& fence);
/// Runs one group of the main queue's main-thread queue here; false when there was none.
bool ExecuteOneJobInMainThread();
