/*
 * Starts, prioritises and joins the system thread behind a Thread record. Create launches
 * ThreadEntry, which sets up the thread's memory, processor and name, runs the user's entry
 * function, then clears the running flag and cleans up. The handle and default priority are shared
 * between the creating and the new thread, so they are accessed under the mutex. A handle of 0
 * means there is no thread to act on, which turns priority changes and joins into no-ops.
 */
#include "Runtime/Core/Threads/PlatformThread.h"

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadHelper.h"

#include <sched.h>

PlatformThread::PlatformThread()
    : m_Thread(0)
    , m_DefaultPriority(0)
    , m_Processor(-1)
{
}

void* PlatformThread::ThreadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    // Comes before the name and the entry function, so that both run with the thread's memory set
    // up; ThreadCleanup is its counterpart after the entry has returned.
    GetMemoryManager().ThreadInitialize(0);
    thread->m_Thread.Enter(thread);
    ThreadHelper::SetThreadName(thread);
    void* result = thread->m_EntryPoint(thread->m_UserData);
    // From here on the owner may destroy the Thread: it is not touched again.
    thread->m_Running.store(false);
    GetMemoryManager().ThreadCleanup();
    Exit(nullptr, result);
    return result;
}

void PlatformThread::Create(Thread* thread, unsigned int stackSize, int processor)
{
    // Held until the handle and the default priority are stored: a thread that
    // sets its own priority as it starts waits for them.
    Mutex::AutoLock lock(m_Mutex);
    m_DefaultPriority = 0;
    m_Processor = processor;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        usedAttributes = &attributes;
    }
    pthread_t handle;
    int result = pthread_create(&handle, usedAttributes, ThreadEntry, thread);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(usedAttributes);
    if (result != 0)
    {
        // Not reported; the thread simply does not run.
        m_Thread = 0;
        // Run raised this flag before calling Create, and no new thread exists to lower it.
        thread->m_Running.store(false);
        return;
    }
    m_Thread = handle;

    int policy;
    sched_param parameters;
    // The priority the system gave the new thread becomes the reference for normal and below
    // normal; if the query fails it stays 0.
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_DefaultPriority = parameters.sched_priority;
    if (thread->GetPriority() != kNormalPriority)
        UpdatePriorityLocked(thread);
}

pthread_t PlatformThread::GetHandle() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Thread;
}

int PlatformThread::GetDefaultPriority() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_DefaultPriority;
}

int PlatformThread::MapPriority(ThreadPriority priority, int minimum, int defaultPriority, int maximum)
{
    switch (priority)
    {
        case kHighPriority: return maximum;
        case kNormalPriority: return defaultPriority;
        // With minimum 1 and default 31 this gives 1 + 30 / 2 = 16.
        case kBelowNormalPriority: return minimum + (defaultPriority - minimum) / 2;
        default: return minimum;
    }
}

void PlatformThread::UpdatePriority(Thread* thread)
{
    Mutex::AutoLock lock(m_Mutex);
    UpdatePriorityLocked(thread);
}

// The caller must hold the mutex. The scheduling policy is kept and just the priority within its
// range changes.
void PlatformThread::UpdatePriorityLocked(Thread* thread)
{
    if (m_Thread == 0)
        return;
    int policy;
    sched_param parameters;
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        return;
    int target = MapPriority(thread->GetPriority(), sched_get_priority_min(policy), m_DefaultPriority,
                             sched_get_priority_max(policy));
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    pthread_setschedparam(m_Thread, policy, &parameters);
}

void PlatformThread::Enter(Thread* /*thread*/)
{
    // Runs on the new thread itself, which may start before Create has stored the handle.
    ThreadHelper::SetThreadProcessor(nullptr, m_Processor);
}

void PlatformThread::Exit(Thread* /*thread*/, void* /*result*/)
{
}

// Holding the lock during the join could deadlock: a thread that changes its own priority before
// ending would wait for the mutex while the joiner waits for the thread.
void PlatformThread::Join(Thread* thread)
{
    // The handle is read and cleared under the lock, the join itself made without it.
    pthread_t handle;
    {
        Mutex::AutoLock lock(m_Mutex);
        handle = m_Thread;
    }
    if (handle == 0)
        return;
    const bool self = pthread_equal(handle, pthread_self()) != 0;
    if (self)
    {
        std::string message = Format("***Thread '%s' tried to join itself!***", thread->m_Name != nullptr ? thread->m_Name : "");
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
    }
    int result = pthread_join(handle, nullptr);
    if (result != 0)
    {
        std::string message = Format("Error joining threads: %d", result);
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
    }
    Mutex::AutoLock lock(m_Mutex);
    // Forgetting the handle makes a second Join return early instead of joining the same thread
    // twice.
    m_Thread = 0;
}
