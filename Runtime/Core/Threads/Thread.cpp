/*
 * Keeps the state of an engine thread and leaves the system calls to PlatformThread and
 * ThreadHelper. Quitting is cooperative: the flag is merely raised, and the entry function has to
 * poll it.
 */
#include "Runtime/Core/Threads/Thread.h"

#include "Runtime/Core/Threads/ThreadHelper.h"

Thread::ThreadID Thread::mainThreadId = pthread_self();

Thread::Thread()
    : m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
    , m_Name(nullptr)
{
}

void Thread::Run(EntryFunction entry, void* userData, unsigned int stackSize, int processor)
{
    m_QuitRequested.store(false);
    m_UserData = userData;
    m_EntryPoint = entry;
    // Set before the thread exists; set afterwards, it could overwrite the false stored by an
    // entry that has already finished.
    m_Running.store(true);
    m_Thread.Create(this, stackSize, processor);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        m_QuitRequested.store(true);
    m_Thread.Join(this);
    m_Running.store(false);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true);
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (m_Priority.exchange(priority) == priority)
        return;
    // Before Run the value is just stored, and Create applies it later.
    if (m_Running.load())
        m_Thread.UpdatePriority(this);
}

void Thread::Sleep(double seconds)
{
    ThreadHelper::Sleep(seconds);
}

void Thread::SetCurrentThreadProcessor(int processor)
{
    ThreadHelper::SetThreadProcessor(nullptr, processor);
}

double Thread::GetThreadRunningTime(ThreadID thread)
{
    return ThreadHelper::GetThreadRunningTime(thread);
}
