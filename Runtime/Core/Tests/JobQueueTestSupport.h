#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "Runtime/Core/Jobs/JobQueue.h"

/// Installs a main job queue with a fixed number of workers for one test.
struct ScopedJobQueue
{
    explicit ScopedJobQueue(unsigned workers) { CreateJobQueueWithWorkerCountForTests(workers); }
    ~ScopedJobQueue() { DestroyJobQueue(); }
    JobQueue& operator*() { return GetJobQueue(); }
    JobQueue* operator->() { return &GetJobQueue(); }
};

/// Polls condition for up to five seconds.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}
