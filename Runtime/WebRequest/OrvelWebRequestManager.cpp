#include "Runtime/WebRequest/OrvelWebRequestManager.h"

#include <atomic>
#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/WebRequest/CurlLibrary.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvelWebRequest.h"

namespace
{
bool sInitialized = false;
std::atomic<int> sCurlRefCount(0);
// Whether libcurl's global init ran for the current run of retains: it runs when a retain finds the library
// already loaded, or when the first user loads it (GetCurl), never just for the manager's own retain at start.
bool sCurlGlobalInitDone = false;
// Guards the global init/clean-up pairs so that two threads crossing 0 meet in order.
Mutex sCurlMutex;
JobQueue* sJobQueue = nullptr;
Mutex sRequestsMutex;
std::vector<OrvelWebRequest*> sRequests;
// Script handlers are bound and served on the main thread, but a script
// finaliser unbinds its handler on a thread of its own.
Mutex sScriptHandlersMutex;
std::vector<DownloadHandlerScript*> sScriptHandlers;
Mutex sAbandonedBundlesMutex;
std::vector<DownloadHandlerAssetBundle*> sAbandonedBundleHandlers;
// The two lists' sizes, readable without their locks, so that a frame with
// nothing bound or queued takes neither lock; stored under the lock at every
// change. What another thread adds while the frame reads zero is served the
// next frame.
std::atomic<size_t> sScriptHandlerCount{0};
std::atomic<size_t> sAbandonedBundleCount{0};

void LogWebError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
}
}

void OrvelWebRequestManager::CurlRetain()
{
    Mutex::AutoLock lock(sCurlMutex);
    if (sCurlRefCount.load() != 0)
    {
        sCurlRefCount.fetch_add(1);
        return;
    }
    // Not loaded yet: the first request loads it and runs the init (GetCurl), so that the
    // manager's retain at start maps no library.
    if (const CurlLibrary* curl = GetCurlLibraryIfLoaded())
    {
        if (curl->global_init(CURL_GLOBAL_SSL) != CURLE_OK)
        {
            LogWebError("Unable to initialize curl");
            return;
        }
        sCurlGlobalInitDone = true;
    }
    sCurlRefCount.fetch_add(1);
}

const CurlLibrary* OrvelWebRequestManager::GetCurl()
{
    Mutex::AutoLock lock(sCurlMutex);
    const CurlLibrary* curl = GetCurlLibrary();
    if (curl == nullptr || sCurlGlobalInitDone || sCurlRefCount.load() == 0)
        return curl;
    if (curl->global_init(CURL_GLOBAL_SSL) != CURLE_OK)
    {
        LogWebError("Unable to initialize curl");
        return nullptr;
    }
    sCurlGlobalInitDone = true;
    return curl;
}

void OrvelWebRequestManager::CurlRelease()
{
    Mutex::AutoLock lock(sCurlMutex);
    if (sCurlRefCount.load() == 0)
        return;
    if (sCurlRefCount.fetch_sub(1) == 1 && sCurlGlobalInitDone)
    {
        GetCurlLibrary()->global_cleanup();
        sCurlGlobalInitDone = false;
    }
}

int OrvelWebRequestManager::GetCurlRefCount()
{
    return sCurlRefCount.load();
}

bool OrvelWebRequestManager::IsInitialized()
{
    return sInitialized;
}

void OrvelWebRequestManager::Initialize()
{
    if (sInitialized)
        return;
    CurlRetain();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.didReloadMonoDomain.Register(&ScriptsChangedCallback);
    callbacks.initializedEngineGraphics.Register(&InitializationCallback);
    sInitialized = true;
}

void OrvelWebRequestManager::InitializationCallback()
{
    if (sJobQueue != nullptr)
        return;
    sJobQueue = ORVEL_NEW(JobQueue, kMemWebRequest)(16, -1, 2, "OrvelWebRequestJobs", "Worker Thread");
    sJobQueue->SetThreadPriority(kNormalPriority);
}

void OrvelWebRequestManager::ScriptsChangedCallback()
{
    DownloadHandlerScript::InitializeScriptingMethods(true);
}

void OrvelWebRequestManager::Cleanup()
{
    if (!sInitialized)
        return;
    {
        Mutex::AutoLock lock(sRequestsMutex);
        for (OrvelWebRequest* request : sRequests)
        {
            if (request->GetState() == kWebRequestStateSending)
                request->InternalAbort();
        }
    }
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.didReloadMonoDomain.Unregister(&ScriptsChangedCallback);
    callbacks.initializedEngineGraphics.Unregister(&InitializationCallback);
    if (sJobQueue != nullptr)
    {
        // The aborted requests' jobs (queued ones included) still run to their
        // end, so that each request reaches state 4 and drops the job's reference.
        sJobQueue->Shutdown(JobQueue::kShutdownWhenIdle);
        ORVEL_DELETE(sJobQueue, kMemWebRequest);
        sJobQueue = nullptr;
    }
    UnloadAbandonedBundles();
    CurlRelease();
    sInitialized = false;
}

OrvelWebRequest* OrvelWebRequestManager::CreateOrvelWebRequest()
{
    if (!sInitialized)
    {
        LogWebError("Cannot create web request without initializing the system");
        return nullptr;
    }
    return ORVEL_NEW(OrvelWebRequest, kMemWebRequest)();
}

void OrvelWebRequestManager::Register(OrvelWebRequest* request)
{
    CurlRetain();
    Mutex::AutoLock lock(sRequestsMutex);
    sRequests.push_back(request);
}

void OrvelWebRequestManager::Unregister(OrvelWebRequest* request)
{
    CurlRelease();
    Mutex::AutoLock lock(sRequestsMutex);
    sRequests.erase(std::remove(sRequests.begin(), sRequests.end(), request), sRequests.end());
}

size_t OrvelWebRequestManager::GetRequestCount()
{
    Mutex::AutoLock lock(sRequestsMutex);
    return sRequests.size();
}

void OrvelWebRequestManager::RegisterDownloadScriptHandler(DownloadHandlerScript* handler)
{
    Mutex::AutoLock lock(sScriptHandlersMutex);
    sScriptHandlers.push_back(handler);
    sScriptHandlerCount.store(sScriptHandlers.size(), std::memory_order_release);
}

void OrvelWebRequestManager::UnregisterDownloadScriptHandler(DownloadHandlerScript* handler)
{
    Mutex::AutoLock lock(sScriptHandlersMutex);
    sScriptHandlers.erase(std::remove(sScriptHandlers.begin(), sScriptHandlers.end(), handler), sScriptHandlers.end());
    sScriptHandlerCount.store(sScriptHandlers.size(), std::memory_order_release);
}

size_t OrvelWebRequestManager::GetActiveScriptHandlerCount()
{
    Mutex::AutoLock lock(sScriptHandlersMutex);
    return sScriptHandlers.size();
}

JobQueue* OrvelWebRequestManager::GetJobQueue()
{
    return sJobQueue;
}

bool OrvelWebRequestManager::ScheduleJob(JobFunc function, void* data)
{
    if (sJobQueue == nullptr)
        return false;
    sJobQueue->ScheduleJob(function, data, sJobQueue->GetDefaultGroupID(), 0);
    return true;
}

void OrvelWebRequestManager::InvokeScriptHandlers()
{
    // The list is not held while scripts run (they may bind or unbind
    // handlers); the reference keeps a handler that a finaliser unbinds and
    // releases meanwhile alive until its delivery is over.
    if (sScriptHandlerCount.load(std::memory_order_acquire) == 0)
        return;
    for (size_t i = 0;;)
    {
        DownloadHandlerScript* handler = nullptr;
        {
            Mutex::AutoLock lock(sScriptHandlersMutex);
            if (i >= sScriptHandlers.size())
                break;
            handler = sScriptHandlers[i];
            handler->Retain();
        }
        if (handler->InvokeScript())
        {
            Mutex::AutoLock lock(sScriptHandlersMutex);
            // The handler may have left the list itself while stopping, and
            // entries before it may have left meanwhile.
            std::vector<DownloadHandlerScript*>::iterator entry =
                std::find(sScriptHandlers.begin(), sScriptHandlers.end(), handler);
            if (entry != sScriptHandlers.end())
            {
                i = (size_t)(entry - sScriptHandlers.begin());
                sScriptHandlers.erase(entry);
                sScriptHandlerCount.store(sScriptHandlers.size(), std::memory_order_release);
            }
            handler->ForgetRegistration();
        }
        else
        {
            ++i;
        }
        handler->Release();
    }
}

void OrvelWebRequestManager::QueueAbandonedBundleUnload(DownloadHandlerAssetBundle* handler)
{
    handler->Retain();
    Mutex::AutoLock lock(sAbandonedBundlesMutex);
    sAbandonedBundleHandlers.push_back(handler);
    sAbandonedBundleCount.store(sAbandonedBundleHandlers.size(), std::memory_order_release);
}

void OrvelWebRequestManager::UnloadAbandonedBundles()
{
    if (sAbandonedBundleCount.load(std::memory_order_acquire) == 0)
        return;
    std::vector<DownloadHandlerAssetBundle*> handlers;
    {
        Mutex::AutoLock lock(sAbandonedBundlesMutex);
        handlers.swap(sAbandonedBundleHandlers);
        sAbandonedBundleCount.store(0, std::memory_order_release);
    }
    for (DownloadHandlerAssetBundle* handler : handlers)
    {
        handler->UnloadAbandonedBundle();
        handler->Release();
    }
}

void OrvelWebRequestUpdate()
{
    OrvelWebRequestManager::InvokeScriptHandlers();
    OrvelWebRequestManager::UnloadAbandonedBundles();
}

void InitializeOrvelWebRequestModule()
{
    OrvelWebRequestManager::Initialize();
    gPlayerLoopCallbacks.OrvelWebRequestUpdate = &OrvelWebRequestUpdate;
}

void CleanupOrvelWebRequestModule()
{
    OrvelWebRequestManager::Cleanup();
}

void InitializeModule_OrvelWebRequest()
{
    InitializeOrvelWebRequestModule();
}

void CleanupModule_OrvelWebRequest()
{
    CleanupOrvelWebRequestModule();
}
