#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadPriority.h"

#include <pthread.h>

class Thread;

/// The POSIX thread behind a Thread.
class PlatformThread
{
public:
    PlatformThread();

    /// Starts the system thread on the wrapper entry; a stack size of 0 keeps
    /// the system default. A priority other than normal is applied at once.
    void Create(Thread* thread, unsigned int stackSize, int processor);
    /// Applies the thread's priority when it differs from the current one.
    void UpdatePriority(Thread* thread);
    /// First call on the new thread: applies the requested processor.
    void Enter(Thread* thread);
    /// Last call on the new thread; does nothing.
    static void Exit(Thread* thread, void* result);
    /// Joins the system thread (a thread never created is not joined) and forgets its handle.
    void Join(Thread* thread);

    static pthread_t GetCurrentThreadID() { return pthread_self(); }

    /// The scheduling priority for a requested priority: max for high, the
    /// platform default for normal, halfway between min and default for below
    /// normal, min for the rest.
    static int MapPriority(ThreadPriority priority, int minimum, int defaultPriority, int maximum);

    pthread_t GetHandle() const;
    int GetDefaultPriority() const;
    int GetProcessor() const { return m_Processor; }

private:
    static void* ThreadEntry(void* argument);
    void UpdatePriorityLocked(Thread* thread);

    pthread_t m_Thread;
    int m_DefaultPriority;
    int m_Processor;
    /// Guards the handle and the default priority: the new thread may change
    /// its own priority before Create has stored them, and waits for them here.
    mutable Mutex m_Mutex;
};
