/*
 * Runs solver phases on a set of worker threads that sleep between them. Init builds the thread
 * and worker arrays side by side, then starts each thread in TUpdateFunction, where it waits on
 * its own start signal. Run hands out the tasks, wakes the workers and blocks on their done
 * signals, so a phase lasts as long as its slowest worker. Quitting uses the same start signal,
 * with the thread's quit flag telling the woken worker to leave.
 */
#include "Runtime/GI/HLRTThreadGroup.h"

#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

HLRTThreadGroup::HLRTThreadGroup() : m_NumThreads(1), m_Threads(kMemDynamicArray), m_Workers(kMemDynamicArray)
{
}

HLRTThreadGroup* HLRTThreadGroup::Create(int threadCount)
{
    HLRTThreadGroup* group = ORVEL_NEW_ALIGNED(HLRTThreadGroup, kMemGI, 16)();
    if (group != nullptr)
        group->m_NumThreads = threadCount;
    return group;
}

void HLRTThreadGroup::Release()
{
    HLRTThreadGroup* self = this;
    ORVEL_DELETE(self, kMemGI);
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    ClearData();
    m_Threads.clear_dealloc();
    m_Workers.clear_dealloc();
}

void HLRTThreadGroup::Init()
{
    // A repeated Init first joins and frees the earlier threads, so resizing cannot drop a live
    // pointer.
    ClearData();
    const size_t count = (size_t)(GetNumThreads() > 0 ? GetNumThreads() : 0);
    m_Threads.resize_initialized(count, nullptr);
    m_Workers.resize_initialized(count, nullptr);
    AllocData();
    StartupThreads();
}

void HLRTThreadGroup::Shutdown()
{
    ClearData();
}

void HLRTThreadGroup::AllocData()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
        m_Threads[i] = ORVEL_NEW_ALIGNED(Thread, kMemGI, 16)();
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        HLRTWorkerData* worker = ORVEL_NEW_ALIGNED(HLRTWorkerData, kMemGI, 16)();
        worker->startSignal.Create();
        worker->doneSignal.Create();
        m_Workers[i] = worker;
    }
}

void HLRTThreadGroup::StartupThreads()
{
    printf_console("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        HLRTWorkerData* worker = m_Workers[i];
        worker->task = nullptr;
        // Must be set before the thread runs, since TUpdateFunction reads it straight away.
        worker->thread = m_Threads[i];
        worker->startSignal.Reset();
        worker->thread->SetName("EnlightenWorker");
        worker->thread->Run(&HLRTThreadGroup::TUpdateFunction, worker, 0, -1);
    }
}

void HLRTThreadGroup::ExitThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // Quit is flagged before the wake-up. In the other order a worker could wake, see no quit,
        // finish an empty pass and sleep again, and the join would never return.
        m_Threads[i]->SignalQuit();
        if (i < m_Workers.size() && m_Workers[i] != nullptr)
            m_Workers[i]->startSignal.Signal();
        m_Threads[i]->WaitForExit(true);
    }
}

void HLRTThreadGroup::ClearData()
{
    // Threads are joined before anything is deleted because they use their Thread object and both
    // signals until they exit. Entries are nulled afterwards, so clearing twice does no harm.
    ExitThreads();
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        ORVEL_DELETE(m_Threads[i], kMemGI);
        m_Threads[i] = nullptr;
    }
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        HLRTWorkerData* worker = m_Workers[i];
        if (worker == nullptr)
            continue;
        worker->doneSignal.Destroy();
        worker->startSignal.Destroy();
        ORVEL_DELETE(worker, kMemGI);
        m_Workers[i] = nullptr;
    }
}

void HLRTThreadGroup::Run(Enlighten::TaskProcessor* tasks, const wchar_t*)
{
    const size_t count = (size_t)GetNumThreads() < m_Workers.size() ? (size_t)GetNumThreads() : m_Workers.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The task and the done reset come before the wake-up: a reset made later could erase the
        // signal of a worker that had already finished and leave Run waiting.
        m_Workers[i]->task = &tasks[i];
        m_Workers[i]->doneSignal.Reset();
        m_Workers[i]->startSignal.Signal();
    }
    for (size_t i = 0; i < count; ++i)
        m_Workers[i]->doneSignal.WaitForSignal();
}

void* HLRTThreadGroup::TUpdateFunction(void* userData)
{
    HLRTWorkerData* worker = static_cast<HLRTWorkerData*>(userData);
    Thread* thread = worker->thread;
    thread->SetPriority(kBelowNormalPriority);
    printf_console("  Thread -> id: %lx -> priority: %d \n", (unsigned long)Thread::GetCurrentThreadID(), (int)thread->GetPriority());
    // Quit may already be flagged before the first wait.
    if (thread->IsQuitSignaled())
        return nullptr;
    do
    {
        worker->startSignal.WaitForSignal();
        if (thread->IsQuitSignaled())
            break;
        if (Enlighten::TaskProcessor* task = worker->task)
        {
            // The stop check comes after a task, so at least one DoNextTask call is made per
            // phase.
            while (Enlighten::MultithreadCpuWorkerCommon::DoNextTask(task->worker, task->threadIndex) &&
                   (task->stopCheck == nullptr || !task->stopCheck->ShouldStop()))
            {
            }
        }
        // Clean up before signalling done. Once done is signalled, Run can return and a new Run
        // can store the next task and wake-up, which a later clear would wipe out.
        worker->task = nullptr;
        worker->startSignal.Reset();
        worker->doneSignal.Signal();
    } while (!thread->IsQuitSignaled());
    return nullptr;
}
