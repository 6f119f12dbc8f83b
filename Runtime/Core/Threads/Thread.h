#pragma once

#include <pthread.h>

/// Thread identity and the static thread utilities. Thread start-up, priorities
/// and naming are completed together with the job system's needs.
class Thread
{
public:
    typedef pthread_t ThreadID;

    /// The main thread's ID, recorded by a static initialiser when the program loads.
    static ThreadID mainThreadId;

    static ThreadID GetCurrentThreadID() { return pthread_self(); }
    static bool CurrentThreadIsMainThread() { return pthread_equal(pthread_self(), mainThreadId) != 0; }
    /// Sleeps with a resolution of one microsecond.
    static void Sleep(double seconds);
};
