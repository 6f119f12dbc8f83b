#pragma once

#include <ctime>
#include <pthread.h>

class Thread;

/// Static thread utilities: sleeping, naming, processor affinity, CPU time.
class ThreadHelper
{
public:
    static void Sleep(double seconds);
    /// The pause Sleep asks the system for: whole seconds and nanoseconds at
    /// microsecond resolution.
    static timespec SleepDuration(double seconds);

    /// Names the calling thread (the system keeps the first 15 bytes).
    static void SetCurrentThreadName(const char* name);
    /// As SetCurrentThreadName; the system names only the calling thread, so the ID is ignored.
    static void SetThreadNameInternal(pthread_t thread, const char* name);
    /// Names the calling thread after the thread's name field.
    static void SetThreadName(const Thread* thread);

    /// Tags the calling thread with processor + 1 so that threads with
    /// different tags are kept apart; -1 does nothing, and so does a thread
    /// other than the calling one.
    static void SetThreadProcessor(const Thread* thread, int processor);

    /// User plus system CPU time of a live thread in seconds; 0.0 when the query fails.
    static double GetThreadRunningTime(pthread_t thread);
};
