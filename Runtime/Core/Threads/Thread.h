#pragma once

#include "Runtime/Core/Threads/PlatformThread.h"
#include "Runtime/Core/Threads/ThreadPriority.h"

#include <atomic>
#include <pthread.h>

/// An engine thread. Every thread other than the main thread is started
/// through Run; it gets its own temporary allocator while its entry runs.
class Thread
{
public:
    typedef pthread_t ThreadID;
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    /// Destroys the record only: neither joins nor signals.
    ~Thread() {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Starts entry(userData) on a new thread; a stack size of 0 keeps the
    /// system default, a processor of -1 sets no affinity. Set the name first.
    void Run(EntryFunction entry, void* userData, unsigned int stackSize = 0, int processor = -1);
    /// Joins the thread; with signalQuit, asks a running entry to end first.
    void WaitForExit(bool signalQuit);
    /// Asks the entry function to end its loop.
    void SignalQuit();

    bool IsRunning() const { return m_Running.load(); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(); }

    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority.load(); }

    /// The name the system gets when the thread starts (not owned; may be null).
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    PlatformThread& GetPlatformThread() { return m_Thread; }
    const PlatformThread& GetPlatformThread() const { return m_Thread; }

    /// Sleeps with a resolution of one microsecond.
    static void Sleep(double seconds);
    static void SetCurrentThreadProcessor(int processor);
    static ThreadID GetCurrentThreadID() { return PlatformThread::GetCurrentThreadID(); }
    static bool CurrentThreadIsMainThread() { return pthread_equal(GetCurrentThreadID(), mainThreadId) != 0; }
    /// User plus system CPU time of a live thread in seconds; 0 when unknown.
    static double GetThreadRunningTime(ThreadID thread);

    /// The main thread's ID, recorded by a static initialiser when the program loads.
    static ThreadID mainThreadId;

private:
    friend class PlatformThread;

    PlatformThread m_Thread;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    /// Set by the thread itself or another one; read by Create and UpdatePriority.
    std::atomic<ThreadPriority> m_Priority;
    const char* m_Name;
};
