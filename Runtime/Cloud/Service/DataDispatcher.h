#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Cloud/Service/CloudServiceConfig.h"
#include "Runtime/Cloud/Service/RestClient.h"
#include "Runtime/Cloud/Service/SessionEventManager.h"
#include "Runtime/Core/Threads/Mutex.h"

class ICloudJobScheduler;

/// Uploads complete session containers, handed over by the session event
/// manager or found in the archive folder, as JSON blocks of at most
/// m_MaxEventsPerBlock events. Each sent block's events are removed; a failed
/// post is sent again after the next retry interval; a burst of posts is
/// followed by a pause; an emptied container's folder is deleted. Delivery is
/// at least once: a folder keeps every event until it is deleted.
///
/// Threads: polling, the retry timer, the posts themselves and the responses
/// run on the main thread; preparing blocks, container and file work and the
/// archive search run as jobs on the handler's one worker. A job that wants a
/// block sent raises m_PostRequested (after setting the request's headers);
/// the next frame posts it, after checking with the project's settings that
/// the endpoint may be posted to. A paused or stopped dispatcher's jobs still
/// run, so every entry on the worker (the jobs and the container listener's
/// calls) holds GetWorkerMutex() throughout, and whoever changes the
/// configuration or the request headers of a dispatcher that is not running
/// holds it too, across Start.
class DataDispatcher : public ISessionContainerListener, public IRestDownloaderListener, public CloudServiceStates
{
public:

    explicit DataDispatcher(IRestClient& client);
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize, ICloudJobScheduler& scheduler);
    /// False when closed or when the project's settings do not allow the
    /// endpoint (then one warning names its host); true without change when running.
    bool Start(const CloudServiceConfig& config);
    bool Pause();
    bool Stop();
    bool Close();
    /// Back to the first retry interval; a waiting re-send then waits that long from its failure.
    void ResetNetworkRetryIndex();
    /// Posting, polling and the retry timer (main thread).
    void PlayerLoopHandler();

    void OnSessionContainerArchived(SessionContainer& container) override;
    void OnSessionContainerArchivedAndReady(SessionContainer& container) override;
    void OnRestDownloaderDone(RestDownloader& downloader) override;

    static void SetupSessionContainerToDispatchJob(void* dispatcher);
    static void OnDataBlockConsumedJob(void* dispatcher);
    static void PreformWebDispatchJob(void* dispatcher);

    uint32_t GetState() const { return m_State.load(); }
    /// Seconds the waiting send waits (0: none is waiting).
    uint32_t GetRetryWait() const { return m_RetryWait.load(); }
    const std::map<std::string, uint32_t>& GetFailedDeletes() const { return m_FailedDeletes; }
    /// Held by the worker's entries; lock it to replace the configuration or the headers they use.
    Mutex& GetWorkerMutex() { return m_WorkerMutex; }

private:
    bool IsRunningOrPaused() const
    {
        const uint32_t state = m_State.load();
        return state == kRunning || state == kPaused;
    }
    void TakeIntoHand(SessionContainer& container);
    void ResetAndRelease(SessionContainer& container);
    size_t PrepareDataBlock(SessionContainer& container);
    void SetupWebRequest();
    void PreformWebDispatch();
    void SetupSessionContainerToDispatch();
    void OnDataBlockConsumed();
    void HandleDeleteFailure(SessionContainer& container);
    SessionContainer* FindSessionContainerToDispatch();
    /// Deletes an archived folder; a failure enters it in m_FailedDeletes.
    void DeleteFolderOrRemember(const std::string& folderName);
    void SetHeaderNumber(const char* name, uint64_t value);
    void OnUploadFailed();
    void ScheduleJob(void (*function)(void*));

    std::atomic<uint32_t> m_State;
    const CloudServiceConfig* m_Config;
    std::string m_ArchiveFolder;
    ICloudJobScheduler* m_JobScheduler;
    std::string m_LiveFolderName;
    bool m_Ready;
    char* m_ReadBuffer;
    size_t m_ReadBufferSize;
    uint64_t m_BlockEventCount;
    uint64_t m_RetryCount;
    uint64_t m_RetryIndex;
    std::atomic<double> m_RetryStart;
    std::atomic<uint32_t> m_RetryWait;
    uint32_t m_ContinuousRequests;
    uint32_t m_ExpiredSessionsDropped;
    IRestClient* m_RestClient;
    RestDownloader m_RestDownloader;
    std::string m_Body;
    SessionContainer* m_DispatchContainer;
    SessionContainer m_RestoreContainer;
    std::map<std::string, uint32_t> m_FailedDeletes;
    std::atomic<bool> m_PostRequested;
    bool m_RefusalWarned;
    Mutex m_WorkerMutex;
};
