/*
 * Runs cloud jobs on a queue that exists only between Initialize and Close; m_Initialized guards
 * each use of the pointer.
 */
#include "Runtime/Cloud/Service/CloudJobScheduler.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/ThreadPriority.h"

bool CloudJobScheduler::Initialize()
{
    // A second call returns false and keeps the present queue.
    if (m_Initialized)
        return false;
    m_Queue = ORVEL_NEW(JobQueue, kMemCloudService)(1, -1, 2, "CloudJobScheduler", "Worker Thread");
    m_Queue->SetThreadPriority(kBelowNormalPriority);
    m_Initialized = true;
    return true;
}

void CloudJobScheduler::Close()
{
    if (!m_Initialized)
        return;
    m_Queue->Shutdown(JobQueue::kShutdownWhenIdle);
    ORVEL_DELETE(m_Queue, kMemCloudService);
    m_Queue = nullptr;
    // From here ScheduleJob refuses work and Initialize can make a new queue.
    m_Initialized = false;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction function, void* data)
{
    // On false the function was not queued, so data is still the caller's to release.
    if (!m_Initialized)
        return false;
    m_Queue->ScheduleJob(function, data, JobGroupID(), JobQueue::kNormalJobPriority);
    return true;
}
