#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Cloud/Service/CloudJobScheduler.h"
#include "Runtime/Cloud/Service/CloudServiceConfig.h"
#include "Runtime/Cloud/Service/DataDispatcher.h"
#include "Runtime/Cloud/Service/RestClient.h"
#include "Runtime/Cloud/Service/SessionEventManager.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class CloudServiceHandler;

/// One asynchronous restore of a data file.
struct FileRestore
{
    std::string m_FileName;
    CloudServiceHandler* m_Handler;
    std::atomic<int32_t> m_RefCount;
};

/// Told when file downloads and asynchronous restores are done (nothing in the player sets one).
class ICloudServiceHandlerListener
{
public:
    virtual void OnSaveFileFromServerDone(const std::string& fileName, const std::string& etag, bool changed,
                                          uint32_t status) = 0;
    virtual void OnRestoreDataFileDone(FileRestore& request, const std::string& data, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() {}
};

class ICloudServiceHandler
{
public:
    enum ServiceType
    {
        kUnknownType = 0,
        kAnalytics = 1,
        kEditorAnalytics = 2,
        kServiceTypeCount = 3
    };

    virtual void SetServiceInfo(ServiceType type) = 0;
    virtual void SetICloudServiceHandlerListener(ICloudServiceHandlerListener* listener) = 0;
    virtual bool Initialize(const std::string& projectId) = 0;
    virtual bool CloseService() = 0;
    virtual bool StartEventHandler(const std::string& sessionInfo, int32_t maxEventsPerContainer,
                                   int32_t containerTimeoutSeconds) = 0;
    virtual bool PauseEventHandler(bool flush) = 0;
    virtual bool StopEventHandler() = 0;
    virtual bool StartEventDispatcher(const CloudServiceConfig& config, const WWWRestHeaderMap& headers) = 0;
    virtual bool StartEventDispatcher(MonoObject* config, MonoArray* headers) = 0;
    virtual bool PauseEventDispatcher() = 0;
    virtual bool StopEventDispatcher() = 0;
    virtual void ResetNetworkRetryIndex() = 0;
    virtual bool QueueEvent(CloudEventInfo* event) = 0;
    virtual bool SaveFileFromServer(const std::string& fileName, const std::string& url, MonoArray* headers,
                                    MonoObject* callbackObject, const std::string& callbackMethod) = 0;
    virtual bool SaveFileFromServer(const std::string& fileName, const std::string& url,
                                    const WWWRestHeaderMap* headers) = 0;
    virtual bool SaveFile(const std::string& fileName, const std::string& data) = 0;
    virtual bool SaveFile(const std::string& fileName, const void* data, size_t size) = 0;
    virtual bool RestoreDataFile(const std::string& fileName, std::string& out) = 0;
    virtual bool RestoreDataFileAsync(const std::string& fileName) = 0;
    virtual ~ICloudServiceHandler() {}
};

/// The names of the service types, "UnknownType", "Analytics", "EditorAnalytics".
extern const char* const kCloudServiceTypeName[ICloudServiceHandler::kServiceTypeCount];

/// The service of one type: its folder P/Orvel/<project id>/<type name>,
/// the session event manager, the dispatcher and its REST client, the job
/// scheduler they share, the file download queue and the data files.
/// Reference counted: the manager's map holds the first reference, every
/// script object one more.
class CloudServiceHandler : public ICloudServiceHandler
{
public:
    CloudServiceHandler();
    ~CloudServiceHandler() override;
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    void SetServiceInfo(ServiceType type) override;
    void SetICloudServiceHandlerListener(ICloudServiceHandlerListener* listener) override { m_Listener = listener; }
    /// Once: builds the folders (moving an older layout), starts the jobs and both parts.
    bool Initialize(const std::string& projectId) override;
    bool CloseService() override;
    bool StartEventHandler(const std::string& sessionInfo, int32_t maxEventsPerContainer,
                           int32_t containerTimeoutSeconds) override;
    bool PauseEventHandler(bool flush) override;
    bool StopEventHandler() override;
    /// Stores the configuration and headers, then starts the dispatcher.
    bool StartEventDispatcher(const CloudServiceConfig& config, const WWWRestHeaderMap& headers) override;
    /// The same with the scripts' configuration object and (name, value) header array.
    bool StartEventDispatcher(MonoObject* config, MonoArray* headers) override;
    bool PauseEventDispatcher() override;
    bool StopEventDispatcher() override;
    void ResetNetworkRetryIndex() override;
    bool QueueEvent(CloudEventInfo* event) override;
    bool SaveFileFromServer(const std::string& fileName, const std::string& url, MonoArray* headers,
                            MonoObject* callbackObject, const std::string& callbackMethod) override;
    bool SaveFileFromServer(const std::string& fileName, const std::string& url,
                            const WWWRestHeaderMap* headers) override;
    bool SaveFile(const std::string& fileName, const std::string& data) override;
    bool SaveFile(const std::string& fileName, const void* data, size_t size) override;
    bool RestoreDataFile(const std::string& fileName, std::string& out) override;
    bool RestoreDataFileAsync(const std::string& fileName) override;

    void Retain() { m_RefCount.fetch_add(1); }
    /// The release of the last reference closes and frees the handler.
    void Release();
    /// One frame: downloads, the container timer, the dispatcher. True: leave the frame list.
    bool PlayerLoopHandler();
    void HandlePlayerLoop();
    /// The file's text as a new managed string, or null.
    MonoString* RestoreFile(const std::string& fileName);
    void OnExitPlayMode();
    void OnDidReloadMonoDomain();

    /// A file name that stays inside the service folder: relative, with no
    /// empty, "." or ".." part.
    static bool IsServiceFileNameSafe(const std::string& fileName);
    /// Reads a managed (name, value, name, value ...) array into headers, emptied first.
    static void ReadHeaderArray(MonoArray* array, WWWRestHeaderMap& headers);

    ServiceType GetServiceType() const { return m_ServiceType; }
    const std::string& GetServiceFolder() const { return m_ServiceFolder; }
    const std::string& GetArchivedEventsFolder() const { return m_ArchivedEventsFolder; }
    bool IsInitialized() const { return m_Initialized != 0; }
    int32_t GetRefCount() const { return m_RefCount.load(); }
    const CloudServiceConfig& GetConfig() const { return m_Config; }
    WWWRestClient& GetRestClient() { return m_RestClient; }
    SessionEventManager& GetSessionEventManager() { return m_SessionEventManager; }
    DataDispatcher& GetDataDispatcher() { return m_DataDispatcher; }
    CloudJobScheduler& GetJobScheduler() { return m_JobScheduler; }
    size_t GetQueuedDownloadCount() const { return m_FileDownloaders.size(); }

private:
    static void RestoreDataFileJob(void* data);
    bool IsDispatcherRunning() const;
    bool QueueDownload(CloudFileDownloader* downloader);
    void StepDownloads();

    ServiceType m_ServiceType;
    std::string m_ProjectId;
    std::string m_ServiceTypeName;
    std::string m_ServiceFolder;
    std::string m_ArchivedEventsFolder;
    CloudServiceConfig m_Config;
    CloudJobScheduler m_JobScheduler;
    SessionEventManager m_SessionEventManager;
    WWWRestClient m_RestClient;
    DataDispatcher m_DataDispatcher;
    char* m_DispatchBuffer;
    int32_t m_Initialized;
    std::atomic<int32_t> m_RefCount;
    std::vector<CloudFileDownloader*> m_FileDownloaders;
    ICloudServiceHandlerListener* m_Listener;
};
