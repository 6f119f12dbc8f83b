#pragma once

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/AsyncOperation.h"

#include <atomic>

/// An asynchronous load queued on the preload manager: performed on the
/// loading thread, then integrated on the main thread before it is done.
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status
    {
        kQueuedOrLoading = 0,
        kPerformed = 1,
        kIntegrated = 2
    };

    PreloadManagerOperation() : m_Progress(0.0f), m_Status(kQueuedOrLoading), m_Priority(0) {}
    ~PreloadManagerOperation() override {}

    bool IsDone() override { return GetStatus() == kIntegrated; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    /// Runs on the loading thread.
    virtual void Perform() = 0;
    /// Integrates what the load produced so far within timeoutMS; true when nothing is left.
    virtual bool IntegrateTimeSliced(int) { return true; }
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    virtual bool GetAllowParallelExecution() const { return true; }

    /// Stores the status; the store releases what the operation wrote before it
    /// (its loaded objects, its results) to the thread that loads the status.
    void SetStatus(Status status) { m_Status.store(status, std::memory_order_seq_cst); }
    Status GetStatus() const { return (Status)m_Status.load(std::memory_order_seq_cst); }

    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

protected:
    /// Where a load's progress record writes; read by scripts on the main thread.
    std::atomic<float> m_Progress;

private:
    std::atomic<int> m_Status;
    std::atomic<int> m_Priority;
};

enum UpdatePreloadingFlags
{
    kPreloadingDefault = 0,
    /// Stopping: no thread start, no wait for scene activation.
    kPreloadingStopping = 1,
    /// Waiting for everything: no wait for scene activation.
    kPreloadingWaitForAll = 2
};

/// Runs every asynchronous load: operations are queued on the main thread,
/// performed one at a time on the loading thread "OrvelPreload", picked by
/// priority, and integrated back on the main thread in the order they were
/// picked, within a per-frame budget.
class PreloadManager : public Thread
{
public:
    PreloadManager();
    ~PreloadManager();

    /// Retains the operation and queues it; the thread is started by the next step.
    void AddToQueue(PreloadManagerOperation* operation);
    /// The per-frame main-thread step.
    void UpdatePreloading();
    /// Blocks the main thread until both queues are empty.
    void WaitForAllAsyncOperationsToComplete();
    /// One step of main-thread work; true when an operation was completed.
    bool UpdatePreloadingSingleStep(int flags, int timeoutMS);
    bool IsLoadingOrQueued();

    void SetThreadPriority(ThreadPriority priority) { SetPriority(priority); }
    ThreadPriority GetThreadPriority() const { return GetPriority(); }
    /// The main-thread integration budget in milliseconds for the thread's priority.
    int GetTimeSliceTimeout() const;
    static int GetTimeSliceTimeoutForPriority(int priority);

    /// Loading thread: takes the next operation from the preload queue, or null.
    PreloadManagerOperation* PrepareProcessingPreloadOperation();
    /// Ends the thread: integrates what it performed, joins it and drops what never started.
    void Stop();

private:
    static void* RunThread(void* userData);
    void Run();
    /// Sleeps up to seconds, less when the loading thread stops running first.
    void WaitForTheLoadingThread(double seconds);
    /// True when the operation heads the integration queue.
    bool IsNextToIntegrate(PreloadManagerOperation* operation);
    /// Sleeps up to seconds, less once both queues are empty or the operation
    /// heading the integration queue is performed (other than performedBefore).
    void WaitForAnOperationPerformed(double seconds, PreloadManagerOperation* performedBefore);

    PlatformSemaphore m_QueueSemaphore;
    PlatformSemaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_PreloadQueue;
    dynamic_array<PreloadManagerOperation*> m_IntegrationQueue;
    /// The two queues' sizes together, readable without m_QueueMutex (stored
    /// under it at every change): an idle frame takes no lock.
    std::atomic<size_t> m_QueuedCount{0};
    void StoreQueuedCount()
    {
        m_QueuedCount.store(m_PreloadQueue.size() + m_IntegrationQueue.size(), std::memory_order_release);
    }
    void* m_ScriptingDomain;
};

/// The manager, created on first use.
PreloadManager& GetPreloadManager();
/// The manager, or null when none was created.
PreloadManager* GetPreloadManagerPtr();
/// Stops and destroys the manager.
void ReleasePreloadManager();
/// Stops the manager when it exists.
void StopPreloadManager();
