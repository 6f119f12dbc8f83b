#include "Runtime/Serialize/PreloadManager.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Serialize/AsyncUploadHooks.h"
#include "Runtime/Serialize/SubstanceSystemHooks.h"

#include <atomic>
#include <chrono>

namespace
{
const int kPreloadTempAllocatorSize = 262144;
const unsigned int kPreloadThreadStackSize = 131072;
const int kPreloadThreadProcessor = 1;
const int kWaitForeverMS = 2147483647;

// Asked for from job workers too (a bundle load queues its operation from its
// last job), maybe while the main thread asks for it the first time: the
// manager is made under a lock, so that every caller gets the same one.
std::atomic<PreloadManager*> gPreloadManager(nullptr);

/// Never destroyed: the manager may still be asked for while the process ends.
Mutex& PreloadManagerCreationMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}
}

PreloadManager::PreloadManager()
    : m_PreloadQueue(kMemDynamicArray), m_IntegrationQueue(kMemDynamicArray), m_ScriptingDomain(nullptr)
{
    m_QueueSemaphore.Create();
    m_IntegrationSemaphore.Create();
    SetName("OrvelPreload");
    SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
    m_QueueSemaphore.Destroy();
    m_IntegrationSemaphore.Destroy();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    operation->Retain();
    m_PreloadQueue.push_back(operation);
    StoreQueuedCount();
    m_QueueSemaphore.Signal();
}

PreloadManagerOperation* PreloadManager::PrepareProcessingPreloadOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_PreloadQueue.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_PreloadQueue[0]->GetPriority();
    for (size_t i = 1; i < m_PreloadQueue.size(); ++i)
    {
        int priority = m_PreloadQueue[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_PreloadQueue[best];
    m_PreloadQueue.erase(m_PreloadQueue.begin() + best);
    m_IntegrationQueue.push_back(operation);
    StoreQueuedCount();
    return operation;
}

void* PreloadManager::RunThread(void* userData)
{
    static_cast<PreloadManager*>(userData)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    GetMemoryManager().SetTempAllocatorSize(kPreloadTempAllocatorSize);
    MonoThread* scriptingThread = nullptr;
    if (m_ScriptingDomain != nullptr)
        scriptingThread = scripting_thread_attach(static_cast<MonoDomain*>(m_ScriptingDomain));
    m_ScriptingDomain = nullptr;

    for (;;)
    {
        m_QueueSemaphore.WaitForSignal();
        GlobalCallbacks::Get().loadingThreadWakeup.Invoke();
        if (IsQuitSignaled())
            break;

        PreloadManagerOperation* operation = PrepareProcessingPreloadOperation();
        if (operation != nullptr)
        {
            operation->Perform();
            bool parallel = operation->GetAllowParallelExecution();
            operation->SetStatus(PreloadManagerOperation::kPerformed);
            if (!parallel)
                m_IntegrationSemaphore.WaitForSignal();
        }
        GetMemoryManager().ThreadTempAllocFrameMaintenance();
    }

    if (scriptingThread != nullptr)
        scripting_thread_detach(scriptingThread);
}

bool PreloadManager::UpdatePreloadingSingleStep(int flags, int timeoutMS)
{
    // Both queues empty (most frames): no lock. What the loading thread or
    // a script queues meanwhile is found by the next step.
    const bool anyQueued = m_QueuedCount.load(std::memory_order_acquire) != 0;
    if (anyQueued && (flags & kPreloadingStopping) == 0 && !IsRunning())
    {
        bool queued;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            queued = !m_PreloadQueue.empty();
        }
        if (queued)
        {
            m_ScriptingDomain = scripting_domain_get();
            Thread::Run(&PreloadManager::RunThread, this, kPreloadThreadStackSize, kPreloadThreadProcessor);
        }
    }

    // The frame's slice of texture uploads runs at the start of the player
    // loop, once a frame. Waiting and stopping take many steps in one frame and
    // wait on those uploads, so each of their steps runs a slice of its own.
    if ((flags & (kPreloadingStopping | kPreloadingWaitForAll)) != 0 && gAsyncUploadHooks.timeSlicedUpdate != nullptr)
        gAsyncUploadHooks.timeSlicedUpdate();

    if (gSubstanceSystemHooks.isProcessing != nullptr && gSubstanceSystemHooks.isProcessing())
        gSubstanceSystemHooks.update((flags & kPreloadingStopping) != 0);

    if (!anyQueued)
        return false;
    PreloadManagerOperation* operation;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_IntegrationQueue.empty())
            return false;
        operation = m_IntegrationQueue.front();
    }
    if (operation == nullptr)
        return false;

    PreloadManagerOperation::Status status = operation->GetStatus();
    if (!operation->IntegrateTimeSliced(timeoutMS))
        return false;

    bool mustWait = (flags & (kPreloadingStopping | kPreloadingWaitForAll)) == 0 && !operation->GetAllowSceneActivation();
    if (status != PreloadManagerOperation::kPerformed || mustWait)
        return false;

    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_IntegrationQueue.erase(m_IntegrationQueue.begin());
        StoreQueuedCount();
    }

    operation->IntegrateMainThread();
    if (!operation->GetAllowParallelExecution())
        m_IntegrationSemaphore.Signal();

    operation->SetStatus(PreloadManagerOperation::kIntegrated);
    operation->InvokeCoroutine();
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    bool queued = false;
    if (m_QueuedCount.load(std::memory_order_acquire) != 0)
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (size_t i = 0; i < m_PreloadQueue.size(); ++i)
            mustComplete |= m_PreloadQueue[i]->MustCompleteNextFrame();
        for (size_t i = 0; i < m_IntegrationQueue.size(); ++i)
            mustComplete |= m_IntegrationQueue[i]->MustCompleteNextFrame();
        queued = !m_PreloadQueue.empty() || !m_IntegrationQueue.empty();
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }

    const int budget = GetTimeSliceTimeout();
    // With nothing queued the step only runs the upload and substance hooks
    // and finds nothing to integrate: such a frame reads no clock. (One queued
    // meanwhile by the loading thread goes on in the timed steps below.)
    if (!queued && !UpdatePreloadingSingleStep(kPreloadingDefault, budget))
        return;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int remaining = budget;
    for (;;)
    {
        if (!UpdatePreloadingSingleStep(kPreloadingDefault, remaining))
            break;
        long long elapsedNS =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        int elapsedMS = (int)(elapsedNS / 1000000);
        remaining = budget - elapsedMS;
        if (elapsedMS >= budget)
            break;
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    ThreadPriority oldPriority = GetThreadPriority();
    SetThreadPriority(kHighPriority);
    // The steps and their order are those of a 10 ms sleep between steps
    // (SceneLoadingLoop); only the waits end sooner. A wait is for the loading
    // thread, so it ends once the operation to integrate next is performed; an
    // operation already performed whose step did not finish it (a scene's
    // activation step) gets its next step at once, the first time.
    PreloadManagerOperation* steppedAgain = nullptr;
    for (;;)
    {
        PreloadManagerOperation* front;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            if (m_PreloadQueue.empty() && m_IntegrationQueue.empty())
                break;
            front = m_IntegrationQueue.empty() ? nullptr : m_IntegrationQueue.front();
        }
        const bool performed = front != nullptr && front->GetStatus() == PreloadManagerOperation::kPerformed;
        UpdatePreloadingSingleStep(kPreloadingWaitForAll, kWaitForeverMS);
        if (performed && front != steppedAgain && IsNextToIntegrate(front))
        {
            steppedAgain = front;
            continue;
        }
        WaitForAnOperationPerformed(0.01, performed ? front : nullptr);
    }
    SetThreadPriority(oldPriority);
}

bool PreloadManager::IsNextToIntegrate(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_IntegrationQueue.empty() && m_IntegrationQueue.front() == operation;
}

void PreloadManager::WaitForAnOperationPerformed(double seconds, PreloadManagerOperation* performedBefore)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_QueueMutex);
            if (m_PreloadQueue.empty() && m_IntegrationQueue.empty())
                return;
            PreloadManagerOperation* front = m_IntegrationQueue.empty() ? nullptr : m_IntegrationQueue.front();
            if (front != nullptr && front != performedBefore &&
                front->GetStatus() == PreloadManagerOperation::kPerformed)
                return;
        }
        if (std::chrono::steady_clock::now() >= until)
            return;
        Thread::Sleep(0.0001);
    }
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_PreloadQueue.empty() || !m_IntegrationQueue.empty();
}

int PreloadManager::GetTimeSliceTimeoutForPriority(int priority)
{
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

int PreloadManager::GetTimeSliceTimeout() const
{
    return GetTimeSliceTimeoutForPriority(GetThreadPriority());
}

void PreloadManager::WaitForTheLoadingThread(double seconds)
{
    // The 10 ms between the steps of a stop, cut short when the loading thread
    // ends: a stop usually finds it idle, and it ends as soon as it wakes, so
    // a whole sleep made every quit 10 ms longer. An operation it was still
    // performing is integrated by the next step as before.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (IsRunning() && std::chrono::steady_clock::now() < until)
        Thread::Sleep(0.0001);
}

void PreloadManager::Stop()
{
    // The post that wakes the loading thread releases the quit flag stored before it.
    SignalQuit();
    m_QueueSemaphore.Signal();

    for (;;)
    {
        bool integrationEmpty;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            integrationEmpty = m_IntegrationQueue.empty() || m_IntegrationQueue.front() == nullptr;
        }
        if (!IsRunning() && integrationEmpty)
            break;
        UpdatePreloadingSingleStep(kPreloadingStopping, kWaitForeverMS);
        WaitForTheLoadingThread(0.01);
    }

    WaitForExit(false);
    m_QueueSemaphore.Reset();

    Mutex::AutoLock lock(m_QueueMutex);
    for (size_t i = 0; i < m_PreloadQueue.size(); ++i)
    {
        m_PreloadQueue[i]->CleanupCoroutine();
        m_PreloadQueue[i]->Release();
    }
    m_PreloadQueue.clear_dealloc();
    StoreQueuedCount();
    m_ScriptingDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    PreloadManager* manager = gPreloadManager.load(std::memory_order_acquire);
    if (manager != nullptr)
        return *manager;
    Mutex::AutoLock lock(PreloadManagerCreationMutex());
    manager = gPreloadManager.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        manager = ORVEL_NEW(PreloadManager, kMemManager)();
        gPreloadManager.store(manager, std::memory_order_release);
    }
    return *manager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return gPreloadManager.load(std::memory_order_acquire);
}

void ReleasePreloadManager()
{
    // The global is cleared once the manager is gone: its stop still
    // integrates operations, which may ask for it.
    PreloadManager* manager = gPreloadManager.load(std::memory_order_acquire);
    if (manager == nullptr)
        return;
    ORVEL_DELETE(manager, kMemManager);
    gPreloadManager.store(nullptr, std::memory_order_release);
}

void StopPreloadManager()
{
    PreloadManager* manager = gPreloadManager.load(std::memory_order_acquire);
    if (manager != nullptr)
        manager->Stop();
}
