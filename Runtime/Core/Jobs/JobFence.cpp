/*
 * Turns fence-based scheduling calls into calls on the main job queue. The variants without a
 * dependency forward to the others with an empty fence; those split the priority argument into a
 * dependency and a queue priority, then store the new group's ID in the fence. The queue must
 * exist before anything is scheduled or waited for.
 */
#include "Runtime/Core/Jobs/JobFence.h"

namespace
{
inline int QueuePriority(int priority)
{
    // ScheduleGroup compares priorities for equality: 3 (high plus the flag) must become 1, or the
    // group would land in the normal queue.
    return priority & ~kJobPriorityNoDependency;
}

inline void CompleteIfPending(JobFence& fence)
{
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
}

// Without a dependency fence a job depends on the queue's default group (no
// dependency in effect), or on nothing at all with the no-dependency flag.
JobGroupID GetJobDependency(const JobFence& dependsOn, int priority)
{
    // A real dependency wins even when the no-dependency flag is set.
    if (!dependsOn.IsEmpty())
        return dependsOn.id;
    if (priority & kJobPriorityNoDependency)
        return JobGroupID{ nullptr, 0 };
    return GetJobQueue().GetDefaultGroupID();
}
}

void ScheduleJobInternal(JobFence& fence, JobFunc function, void* userData, int priority)
{
    ScheduleJobDependsInternal(fence, function, userData, JobFence(), priority);
}

void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn,
                                int priority)
{
    // If dependsOn is this same fence, it is empty afterwards; order still holds, as its group has
    // been waited for.
    CompleteIfPending(fence);
    JobQueue& queue = GetJobQueue();
    fence.id = queue.ScheduleJob(function, userData, GetJobDependency(dependsOn, priority), QueuePriority(priority));
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, int count, int priority)
{
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, count, JobFence(), priority);
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, int count, const JobFence& dependsOn,
                                            int priority)
{
    if (count <= 0 || jobs == nullptr)
        return;
    CompleteIfPending(fence);
    JobQueue& queue = GetJobQueue();
    JobGroup* group = queue.CreateGroup((unsigned)count, GetJobDependency(dependsOn, priority));
    int i = 0;
    // Jobs are filled in before ScheduleGroup, since workers may run them from then on.
    for (JobInfo* job = group->FirstJob(); job != nullptr; job = job->NextJob(), ++i)
        job->SetJob(jobs[i].function, jobs[i].userData);
    fence.id = queue.ScheduleGroup(group, QueuePriority(priority));
}

void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                JobFunc completion, int priority)
{
    ScheduleJobForEachDependsInternal(fence, function, userData, count, JobFence(), completion, priority);
}

void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                       const JobFence& dependsOn, JobFunc completion, int priority)
{
    CompleteIfPending(fence);
    JobQueue& queue = GetJobQueue();
    // With a count of 0 or less the group is released unscheduled: the fence stays empty and
    // completion is not called.
    fence.id = queue.ScheduleJobsForEach(function, userData, count > 0 ? (unsigned)count : 0u, completion,
                                         GetJobDependency(dependsOn, priority), QueuePriority(priority));
}

void CompleteFenceInternal(JobFence& fence)
{
    if (!fence.IsEmpty())
        GetJobQueue().WaitForJobGroup(fence.id, false);
    ClearFenceWithoutSync(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    // For ID tag 12, group tags 10 (scheduled) and 11 (running) mean unfinished; any other reads
    // as complete, even after reuse.
    return fence.IsEmpty() || GetJobQueue().HasJobGroupCompleted(fence.id);
}

void ClearFenceWithoutSync(JobFence& fence)
{
    fence.id = JobGroupID{ nullptr, 0 };
}

bool ExecuteOneJobInMainThread()
{
    return JobQueueCreated() && GetJobQueue().ExecuteJobFromMainQueue();
}
