#pragma once

#include <atomic>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"

class OrvelWebRequest;
class DownloadHandlerScript;
class DownloadHandlerAssetBundle;
struct CurlLibrary;

/// The module-wide state of web requests: the libcurl reference count, the
/// worker queue of request jobs, the registry of live requests and the script
/// download handlers served once a frame.
class OrvelWebRequestManager
{
public:
    static void Initialize();
    static void Cleanup();
    static bool IsInitialized();

    /// A new request with one reference, or null before Initialize.
    static OrvelWebRequest* CreateOrvelWebRequest();
    static void Register(OrvelWebRequest* request);
    static void Unregister(OrvelWebRequest* request);

    static void RegisterDownloadScriptHandler(DownloadHandlerScript* handler);
    static void UnregisterDownloadScriptHandler(DownloadHandlerScript* handler);

    /// The libcurl library reference: global init at 0 -> 1 (or, while libcurl is not loaded yet, at the first
    /// GetCurl of the run), clean-up at 1 -> 0.
    static void CurlRetain();
    static void CurlRelease();
    static void BackendRetain() { CurlRetain(); }
    static void BackendRelease() { CurlRelease(); }
    static int GetCurlRefCount();
    /// libcurl for a caller that holds a retain: loaded on first use and globally initialised; null (after an
    /// error in the log naming the library) when it could not be loaded or initialised.
    static const CurlLibrary* GetCurl();

    /// One job of the request queue (false when there is no queue).
    static bool ScheduleJob(JobFunc function, void* data);
    static void InvokeScriptHandlers();
    /// Any thread: the handler gave up a bundle that the main thread must unload
    /// (holds a reference to the handler until then).
    static void QueueAbandonedBundleUnload(DownloadHandlerAssetBundle* handler);
    /// Main thread, once a frame: unloads the bundles that aborted handlers gave up.
    static void UnloadAbandonedBundles();

    /// Graphics-initialised callback: creates the job queue.
    static void InitializationCallback();
    /// After a script domain reload: the script handlers resolve their methods again.
    static void ScriptsChangedCallback();
    static JobQueue* GetJobQueue();
    static size_t GetRequestCount();
    static size_t GetActiveScriptHandlerCount();
};

void InitializeOrvelWebRequestModule();
void CleanupOrvelWebRequestModule();
void OrvelWebRequestUpdate();
