/*
 * Collects job groups into a linked batch and hands the batch to the main job queue in one call.
 * Each scheduling call appends behind m_LastGroup and gives the caller's fence the new group's id
 * at once, though the group reaches the queue only with KickJobs. That happens on request, when
 * the pending count reaches the batch limit, or in the destructor.
 */
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"

JobBatchDispatcher::JobBatchDispatcher(int priority, int batchLimit)
    : m_FirstGroup(nullptr)
    , m_LastGroup(nullptr)
    , m_DefaultDependency{ nullptr, 0 }
    , m_BatchLimit(batchLimit)
    , m_PendingJobs(0)
{
    JobQueue& queue = GetJobQueue();
    if ((priority & kJobPriorityNoDependency) == 0)
        m_DefaultDependency = queue.GetDefaultGroupID();
    // A limit of -2 means one job per worker, at least 1; -1 turns automatic kicks off.
    if (m_BatchLimit == -2)
        m_BatchLimit = queue.GetWorkerCount() != 0 ? (int)queue.GetWorkerCount() : 1;
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

JobGroupID JobBatchDispatcher::DependencyFor(const JobFence& dependsOn) const
{
    return dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn.id;
}

void JobBatchDispatcher::ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData,
                                                    const JobFence& dependsOn)
{
    // A fence still in use is completed first, because its id is overwritten below.
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    JobQueue& queue = GetJobQueue();
    JobGroup* group = queue.CreateJobBatch(function, userData, DependencyFor(dependsOn), m_LastGroup);
    if (m_FirstGroup == nullptr)
        m_FirstGroup = group;
    m_LastGroup = group;
    fence.id = queue.GetJobGroupID(group);
    int before = m_PendingJobs;
    m_PendingJobs += 1;
    if (m_BatchLimit != -1 && m_PendingJobs >= m_BatchLimit && before >= 0 && m_FirstGroup != nullptr)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData,
                                                    int count, JobFunc completion, const JobFence& dependsOn)
{
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    // A group without jobs would never be released by the queue: there is nothing to schedule.
    if (count <= 0)
        return;
    JobQueue& queue = GetJobQueue();
    JobGroup* group = queue.CreateForEachJobBatch(function, userData, (unsigned)count, completion,
                                                  DependencyFor(dependsOn), m_LastGroup);
    HandleJobKickInternal(queue, fence, group, count);
}

void JobBatchDispatcher::HandleJobKickInternal(JobQueue& queue, JobFence& fence, JobGroup* group, int jobCount)
{
    if (m_FirstGroup == nullptr)
        m_FirstGroup = group;
    m_LastGroup = group;
    fence.id = queue.GetJobGroupID(group);
    // Every iteration counts as a job: with a limit of 4, a single call with count 10 kicks at
    // once.
    m_PendingJobs += jobCount;
    if (m_BatchLimit != -1 && m_PendingJobs >= m_BatchLimit && m_PendingJobs >= 1)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup != nullptr && m_PendingJobs >= 1)
        GetJobQueue().ScheduleGroups(m_FirstGroup, m_LastGroup);
    // Clearing the chain starts a new batch and makes a repeated kick do nothing.
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_PendingJobs = 0;
}
