/*
 * Owns a separate worker queue for long jobs and a locked list of callbacks that the main thread
 * drains. Both scheduling calls and the drain do nothing while the queue is shut down. A
 * background job typically hands its result over through ScheduleMainThreadJob, and
 * ExecuteMainThreadJobs runs it later.
 */
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include <utility>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

namespace
{
// Created on first use; the run-time clean-up (order 0) destroys it.
RuntimeStatic<BackgroundJobQueue> s_BackgroundJobQueue(kMemJobScheduler, false);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    return *s_BackgroundJobQueue.Get();
}

BackgroundJobQueue::BackgroundJobQueue()
    : m_Queue(nullptr)
    , m_MainThreadJobs(kMemJobScheduler)
    , m_Initialized(false)
{
    CreateQueue();
    m_Initialized = true;
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Shutdown();
}

// Overwrites m_Queue without a check, so callers must make sure no queue exists; Initialize does
// so through m_Initialized.
void BackgroundJobQueue::CreateQueue()
{
    int workers = systeminfo::GetProcessorCount();
    if (workers < 1)
        workers = 1;
    m_Queue = ORVEL_NEW(JobQueue, kMemJobScheduler)((unsigned)workers, -1, 2, "Background Workers", "BackgroundWorker");
    m_Queue->SetThreadPriority(kLowPriority);
}

bool BackgroundJobQueue::Initialize()
{
    if (m_Initialized)
        return false;
    CreateQueue();
    m_Initialized = true;
    return true;
}

// A second call returns early, so the destructor can follow an explicit Shutdown. Callbacks
// already in m_MainThreadJobs are kept and run after a later Initialize.
void BackgroundJobQueue::Shutdown()
{
    if (!m_Initialized)
        return;
    m_Queue->Shutdown(JobQueue::kShutdownImmediately);
    ORVEL_DELETE(m_Queue, kMemJobScheduler);
    m_Queue = nullptr;
    m_Initialized = false;
}

void BackgroundJobQueue::ScheduleJob(JobFunc function, void* userData)
{
    if (!m_Initialized)
        return;
    m_Queue->ScheduleJob(function, userData, JobGroupID{ nullptr, 0 }, JobQueue::kNormalJobPriority);
}

void BackgroundJobQueue::ScheduleMainThreadJob(JobFunc function, void* userData)
{
    if (!m_Initialized)
        return;
    Mutex::AutoLock lock(m_Mutex);
    MainThreadJob job = { function, userData };
    m_MainThreadJobs.push_back(job);
    // Stored before the lock is released, so the count matches the list whenever the mutex is
    // free.
    m_MainThreadJobCount.store(m_MainThreadJobs.size(), std::memory_order_release);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    if (!m_Initialized)
        return;
    // A job queued after this read runs at the next call, as one queued
    // after the lock below would.
    if (m_MainThreadJobCount.load(std::memory_order_acquire) == 0)
        return;
    dynamic_array<MainThreadJob> jobs(kMemJobScheduler);
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_MainThreadJobs.empty())
            return;
        // The whole list is taken at once and the lock ends with this block: a callback that
        // schedules another one needs the same mutex.
        jobs = std::move(m_MainThreadJobs);
        m_MainThreadJobs = dynamic_array<MainThreadJob>(kMemJobScheduler);
        m_MainThreadJobCount.store(0, std::memory_order_relaxed);
    }
    for (const MainThreadJob& job : jobs)
        job.function(job.userData);
}
