#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>

/// Runs long work on a job queue of its own (one low-priority worker per
/// logical processor, apart from the main job system) and collects callbacks
/// that must run on the main thread afterwards.
class BackgroundJobQueue
{
public:
    /// Creates the queue.
    BackgroundJobQueue();
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    /// Creates the queue again after Shutdown; false when it exists.
    bool Initialize();
    /// Stops the workers at once and frees the queue.
    void Shutdown();
    bool IsInitialized() const { return m_Initialized; }

    /// Runs function(userData) on a background worker; such jobs cannot be
    /// waited for. Ignored after Shutdown.
    void ScheduleJob(JobFunc function, void* userData);
    /// Queues function(userData) for the next ExecuteMainThreadJobs; any thread
    /// may call it. Ignored after Shutdown.
    void ScheduleMainThreadJob(JobFunc function, void* userData);
    /// Runs the queued main-thread jobs in order, outside the lock; jobs they
    /// queue run at the next call.
    void ExecuteMainThreadJobs();

private:
    struct MainThreadJob
    {
        JobFunc function;
        void* userData;
    };

    void CreateQueue();

    JobQueue* m_Queue;
    dynamic_array<MainThreadJob> m_MainThreadJobs;
    /// The size of m_MainThreadJobs, written under the lock: the main thread
    /// reads it first and takes the lock only when a job is queued (most
    /// frames queue none).
    std::atomic<size_t> m_MainThreadJobCount{0};
    Mutex m_Mutex;
    bool m_Initialized;
};

/// The process-wide background queue, created on first use.
BackgroundJobQueue& GetBackgroundJobQueue();
