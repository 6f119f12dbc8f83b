#pragma once

#include "Runtime/Core/Jobs/JobFence.h"

/// Collects job groups and hands them to the main queue's normal queue in
/// batches: at a job-count limit, on KickJobs, or at destruction. Used by one thread.
class JobBatchDispatcher
{
public:
    /// batchLimit: -1 hands over only on request; -2 means the worker count (1
    /// without workers); else the number of pending jobs at which a batch goes.
    JobBatchDispatcher(int priority, int batchLimit);
    /// Hands over what is pending.
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn);
    void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                    JobFunc completion, const JobFence& dependsOn);
    /// Hands the pending batch over to the queue and wakes workers.
    void KickJobs();

private:
    /// Adds group (jobCount jobs) to the batch and hands the batch over at the limit.
    void HandleJobKickInternal(JobQueue& queue, JobFence& fence, JobGroup* group, int jobCount);
    JobGroupID DependencyFor(const JobFence& dependsOn) const;

    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobGroupID m_DefaultDependency;
    int m_BatchLimit;
    int m_PendingJobs;
};
