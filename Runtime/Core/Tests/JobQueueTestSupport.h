#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/// Whether every other thread of this process has had its chance to run since
/// Mark: each has since run for a tenth of a second (a thread that looks for
/// jobs takes one within microseconds) or has been asleep, blocked in the
/// kernel, at every look for the last 30 ms (at least three looks). A single
/// look tells little: a busy thread blocks now and then for an instant on a
/// lock (the race detector's own, say) or in a short wait. A thread that is
/// ready but gets no processor (a machine running more threads than it has
/// processors, or its virtual processor held up by the host) holds the verdict
/// back, whatever the clock says.
class OtherThreadsChance
{
public:
    /// Notes each other thread's processor time so far; false when the threads
    /// cannot be read (no /proc).
    bool Mark()
    {
        m_Threads.clear();
        return Read([this](long tid, char, long long ticks) { m_Threads.push_back({ tid, ticks }); });
    }

    /// Looks at the threads once more (see the class).
    bool AllHadTheirChance()
    {
        const long long enough = std::max(2L, sysconf(_SC_CLK_TCK) / 10);
        const auto now = std::chrono::steady_clock::now();
        bool all = true;
        const bool read = Read([&](long tid, char state, long long ticks) {
            Seen* seen = nullptr;
            for (Seen& thread : m_Threads)
                if (thread.tid == tid)
                    seen = &thread;
            if (seen == nullptr)
            {
                // Started since the mark: all its processor time counts.
                m_Threads.push_back({ tid, 0 });
                seen = &m_Threads.back();
            }
            if (state != 'S')
                seen->asleepLooks = 0;
            else if (seen->asleepLooks++ == 0)
                seen->asleepSince = now;
            const bool asleep = seen->asleepLooks >= 3 && now - seen->asleepSince >= std::chrono::milliseconds(30);
            if (!asleep && ticks - seen->ticks < enough)
                all = false;
        });
        return read && all;
    }

private:
    struct Seen
    {
        long tid;
        long long ticks;
        /// Looks in a row that found the thread asleep, since the first of them.
        int asleepLooks = 0;
        std::chrono::steady_clock::time_point asleepSince{};
    };

    // Calls visit(thread id, state, user and system clock ticks) for each thread but this one.
    template <typename Visit> static bool Read(Visit visit)
    {
        DIR* tasks = opendir("/proc/self/task");
        if (tasks == nullptr)
            return false;
        const long self = (long)syscall(SYS_gettid);
        while (const dirent* entry = readdir(tasks))
        {
            const long tid = std::strtol(entry->d_name, nullptr, 10);
            if (tid <= 0 || tid == self)
                continue;
            char path[64], line[512];
            std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
            FILE* file = std::fopen(path, "r");
            if (file == nullptr)
                continue; // ended meanwhile
            const bool got = std::fgets(line, sizeof line, file) != nullptr;
            std::fclose(file);
            // "tid (name) state ppid ...": user and system ticks are the 12th
            // and 13th fields after the name, which may itself hold spaces.
            const char* field = got ? std::strrchr(line, ')') : nullptr;
            if (field == nullptr || field[1] == '\0')
                continue;
            const char state = field[2];
            long long ticks = 0;
            for (int i = 1; i <= 13 && field != nullptr; ++i)
            {
                field = std::strchr(field + 1, ' ');
                if (field != nullptr && i >= 12)
                    ticks += std::strtoll(field + 1, nullptr, 10);
            }
            visit(tid, state, ticks);
        }
        closedir(tasks);
        return true;
    }

    std::vector<Seen> m_Threads;
};

/// Jobs in pairs: the even job of a pair blocks (without helping the queue, as
/// a job waiting on a file or a socket does) until its odd partner has started.
struct PairedJobs
{
    explicit PairedJobs(unsigned count) : started(count) {}
    std::vector<std::atomic<bool>> started;
    std::atomic<int> partnersMissed{ 0 };
};

/// An even job gives its partner up for lost (partnersMissed) only once two
/// seconds have passed and every other thread has had its chance to start it
/// since (OtherThreadsChance): those that can take jobs would have, unless
/// they all wait on jobs like this one or sleep with the partner queued. A
/// partner late only because the machine is oversubscribed is waited for.
inline void PairedJob(void* data, unsigned index)
{
    PairedJobs& jobs = *(PairedJobs*)data;
    jobs.started[index] = true;
    if ((index & 1) != 0 || index + 1 == jobs.started.size())
        return;
    auto look = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    OtherThreadsChance chance;
    bool marked = false;
    while (!jobs.started[index + 1].load())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now > look)
        {
            // (Without /proc to read, the two seconds alone decide.)
            bool lost;
            if (marked)
                lost = chance.AllHadTheirChance();
            else
                lost = !(marked = chance.Mark());
            if (lost && !jobs.started[index + 1].load())
            {
                jobs.partnersMissed++;
                return;
            }
            look = now + std::chrono::milliseconds(10);
        }
        std::this_thread::yield();
    }
}
