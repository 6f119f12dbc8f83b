#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"

/// Job functions that add one to the std::atomic<int> their data points at.
inline void Increment(void* data)
{
    (*(std::atomic<int>*)data)++;
}

inline void IncrementForEach(void* data, unsigned)
{
    (*(std::atomic<int>*)data)++;
}

/// Installs a main job queue with a fixed number of workers for one test.
struct ScopedJobQueue
{
    explicit ScopedJobQueue(unsigned workers) { CreateJobQueueWithWorkerCountForTests(workers); }
    ~ScopedJobQueue() { DestroyJobQueue(); }
    JobQueue& operator*() { return GetJobQueue(); }
    JobQueue* operator->() { return &GetJobQueue(); }
};

/// Polls condition for up to five seconds: at once and over and over for the
/// first millisecond (the stress tests wait thousands of times for what takes
/// microseconds), then once a millisecond.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto start = std::chrono::steady_clock::now();
    while (!condition())
    {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > std::chrono::seconds(5))
            return false;
        if (waited < std::chrono::milliseconds(1))
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Jobs that hold their worker until the gate opens.
struct Gate
{
    std::atomic<bool> open{ false };
    std::atomic<int> entered{ 0 };
};

inline void GatedJob(void* data, unsigned)
{
    Gate* gate = (Gate*)data;
    gate->entered++;
    while (!gate->open.load())
        std::this_thread::yield();
}

/// Jobs in pairs: the even job of a pair blocks (without helping the queue, as
/// a job waiting on a file or a socket does) until its odd partner has started.
struct PairedJobs
{
    explicit PairedJobs(unsigned count) : started(count) {}
    std::vector<std::atomic<bool>> started;
    std::atomic<int> partnersMissed{ 0 };
};

inline void PairedJob(void* data, unsigned index)
{
    PairedJobs& jobs = *(PairedJobs*)data;
    jobs.started[index] = true;
    if ((index & 1) != 0 || index + 1 == jobs.started.size())
        return;
    // Two seconds stand for "never": the partner runs at once wherever it waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!jobs.started[index + 1].load())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            jobs.partnersMissed++;
            return;
        }
        std::this_thread::yield();
    }
}
