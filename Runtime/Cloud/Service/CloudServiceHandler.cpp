#include "Runtime/Cloud/Service/CloudServiceHandler.h"

#include <cstdio>

#include "Runtime/Cloud/Service/CloudWebServicesManager.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Application/ApplicationPaths.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

const char* const kCloudServiceTypeName[ICloudServiceHandler::kServiceTypeCount] = { "UnknownType", "Analytics",
                                                                                     "EditorAnalytics" };

namespace
{
/// Bytes of the dispatcher's buffer for reading archived event files.
const size_t kCloudDispatchBufferSize = 2048;
/// The managed object header before a class's first field.
const size_t kCloudManagedObjectHeader = 2 * sizeof(void*);

/// The scripts' configuration object, read field by field after its header:
/// four 32-bit integers, three strings, an integer array.
struct CloudServiceConfigFields
{
    int32_t maxEventsPerBlock;
    int32_t archivedSessionExpiry;
    int32_t maxContinuousRequests;
    int32_t continuousRequestWait;
    MonoString* sessionHeaderKey;
    MonoString* eventsKey;
    MonoString* eventsEndPoint;
    MonoArray* networkRetryTimeouts;
};

std::string CloudManagedText(MonoString* text)
{
    return text != nullptr ? scripting_cpp_string_for(text) : std::string();
}
} // namespace

CloudServiceHandler::CloudServiceHandler()
    : m_ServiceType(kUnknownType), m_DataDispatcher(m_RestClient), m_DispatchBuffer(nullptr), m_Initialized(0),
      m_RefCount(1), m_Listener(nullptr)
{
    // Posts never follow redirects: the project's settings allowed one host.
    m_RestClient.SetFollowRedirects(false);
}

CloudServiceHandler::~CloudServiceHandler()
{
    CloseService();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveCloudServiceHandler(this);
}

void CloudServiceHandler::SetServiceInfo(ServiceType type)
{
    m_ServiceType = type;
    m_ServiceTypeName = type >= kUnknownType && type < kServiceTypeCount ? kCloudServiceTypeName[type] : "";
}

bool CloudServiceHandler::Initialize(const std::string& projectId)
{
    if (m_Initialized)
        return false;
    // Without the game's own data folder the service folder would land at the
    // root of the file system.
    const std::string persistent = GetPersistentDataPathApplicationSpecific();
    if (persistent.empty())
        return false;
    m_ProjectId = projectId;
    m_ServiceFolder = persistent + "/Orvel/" + m_ProjectId + "/" + m_ServiceTypeName;
    m_ArchivedEventsFolder = m_ServiceFolder + "/ArchivedEvents";
    const std::string olderFolder = persistent + "/Orvel/" + m_ProjectId + "/Cloud/" + m_ServiceTypeName;
    if (!IsDirectoryCreated(m_ArchivedEventsFolder) && IsDirectoryCreated(olderFolder))
    {
        if (IsDirectoryCreated(m_ServiceFolder))
            DeleteFileOrDirectory(m_ServiceFolder);
        MoveFileOrDirectory(olderFolder, m_ServiceFolder);
    }
    CreateDirectoryRecursive(m_ArchivedEventsFolder);

    m_JobScheduler.Initialize();
    m_DispatchBuffer = (char*)ORVEL_MALLOC(kMemCloudService, kCloudDispatchBufferSize);
    m_SessionEventManager.Initialize(m_ArchivedEventsFolder, &m_JobScheduler);
    m_DataDispatcher.Initialize(m_ArchivedEventsFolder, m_DispatchBuffer, kCloudDispatchBufferSize, m_JobScheduler);
    m_SessionEventManager.SetListener(&m_DataDispatcher);

    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RegisterPlayerLoopHandler(this);
    m_Initialized = 1;
    return true;
}

bool CloudServiceHandler::CloseService()
{
    if (!m_Initialized)
        return false;
    m_Initialized = 0;
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->UnregisterPlayerLoopHandler(this);
    m_SessionEventManager.Close();
    m_DataDispatcher.Close();
    m_JobScheduler.Close();
    ORVEL_FREE(kMemCloudService, m_DispatchBuffer);
    m_DispatchBuffer = nullptr;
    for (CloudFileDownloader* downloader : m_FileDownloaders)
    {
        downloader->GetClient().Abort();
        ORVEL_DELETE(downloader, kMemCloudService);
    }
    m_FileDownloaders.clear();
    return true;
}

bool CloudServiceHandler::StartEventHandler(const std::string& sessionInfo, int32_t maxEventsPerContainer,
                                            int32_t containerTimeoutSeconds)
{
    return m_Initialized && m_SessionEventManager.Start(sessionInfo, maxEventsPerContainer, containerTimeoutSeconds);
}

bool CloudServiceHandler::PauseEventHandler(bool flush)
{
    return m_Initialized && m_SessionEventManager.Pause(flush);
}

bool CloudServiceHandler::StopEventHandler()
{
    return m_Initialized && m_SessionEventManager.Stop();
}

bool CloudServiceHandler::IsDispatcherRunning() const
{
    // A running dispatcher's jobs read the configuration and write the request
    // headers on the worker: they are not replaced under them (a start of a
    // running dispatcher changes nothing anyway). A paused or stopped one's
    // jobs still run: the starts below replace them under the worker's lock.
    return m_Initialized && m_DataDispatcher.GetState() == DataDispatcher::kRunning;
}

bool CloudServiceHandler::StartEventDispatcher(const CloudServiceConfig& config, const WWWRestHeaderMap& headers)
{
    if (IsDispatcherRunning())
        return true;
    Mutex::AutoLock lock(m_DataDispatcher.GetWorkerMutex());
    if (&config != &m_Config)
        m_Config = config;
    WWWRestHeaderMap& requestHeaders = m_RestClient.GetEditableHeaders();
    if (&headers != &requestHeaders)
        requestHeaders = headers;
    return m_Initialized && m_DataDispatcher.Start(m_Config);
}

void CloudServiceHandler::ReadHeaderArray(MonoArray* array, WWWRestHeaderMap& headers)
{
    headers.clear();
    if (array == nullptr)
        return;
    const int64_t length = scripting_array_length_safe(array);
    for (int64_t i = 0; i + 1 < length; i += 2)
    {
        MonoString* name = Scripting::GetScriptingArrayStringElementNoRefImpl(array, (int)i);
        MonoString* value = Scripting::GetScriptingArrayStringElementNoRefImpl(array, (int)i + 1);
        headers[CloudManagedText(name)] = CloudManagedText(value);
    }
}

bool CloudServiceHandler::StartEventDispatcher(MonoObject* config, MonoArray* headers)
{
    if (IsDispatcherRunning())
        return true;
    Mutex::AutoLock lock(m_DataDispatcher.GetWorkerMutex());
    if (config != nullptr)
    {
        const CloudServiceConfigFields& fields = *reinterpret_cast<const CloudServiceConfigFields*>(
            reinterpret_cast<const char*>(config) + kCloudManagedObjectHeader);
        m_Config.m_MaxEventsPerBlock = (uint32_t)fields.maxEventsPerBlock;
        m_Config.m_ArchivedSessionExpiry = (uint32_t)fields.archivedSessionExpiry;
        m_Config.m_MaxContinuousRequests = (uint32_t)fields.maxContinuousRequests;
        m_Config.m_ContinuousRequestWait = (uint32_t)fields.continuousRequestWait;
        m_Config.m_SessionHeaderKey = CloudManagedText(fields.sessionHeaderKey);
        m_Config.m_EventsKey = CloudManagedText(fields.eventsKey);
        m_Config.m_EventsEndPoint = CloudManagedText(fields.eventsEndPoint);
        m_Config.m_NetworkRetryTimeouts.clear();
        if (MonoArray* retries = fields.networkRetryTimeouts)
        {
            const int64_t count = scripting_array_length_safe(retries);
            for (int64_t i = 0; i < count; ++i)
                m_Config.m_NetworkRetryTimeouts.push_back(
                    *static_cast<const int32_t*>(scripting_array_element_ptr(retries, (intptr_t)i, sizeof(int32_t))));
        }
    }
    ReadHeaderArray(headers, m_RestClient.GetEditableHeaders());
    return m_Initialized && m_DataDispatcher.Start(m_Config);
}

bool CloudServiceHandler::PauseEventDispatcher()
{
    return m_Initialized && m_DataDispatcher.Pause();
}

bool CloudServiceHandler::StopEventDispatcher()
{
    return m_Initialized && m_DataDispatcher.Stop();
}

void CloudServiceHandler::ResetNetworkRetryIndex()
{
    if (m_Initialized)
        m_DataDispatcher.ResetNetworkRetryIndex();
}

bool CloudServiceHandler::QueueEvent(CloudEventInfo* event)
{
    return m_Initialized && m_SessionEventManager.QueueEvent(event);
}

bool CloudServiceHandler::IsServiceFileNameSafe(const std::string& fileName)
{
    if (fileName.empty() || fileName[0] == '/' || fileName.find('\\') != std::string::npos ||
        fileName.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;)
    {
        const size_t end = fileName.find('/', start);
        const std::string part = fileName.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool CloudServiceHandler::QueueDownload(CloudFileDownloader* downloader)
{
    m_FileDownloaders.push_back(downloader);
    if (m_FileDownloaders.size() == 1)
        downloader->GetClient().PerformGet();
    return true;
}

bool CloudServiceHandler::SaveFileFromServer(const std::string& fileName, const std::string& url, MonoArray* headers,
                                             MonoObject* callbackObject, const std::string& callbackMethod)
{
    if (!m_Initialized || !IsServiceFileNameSafe(fileName))
        return false;
    CloudFileDownloader* downloader = ORVEL_NEW(CloudFileDownloader, kMemCloudService)();
    downloader->Initialize(m_ServiceFolder, fileName, url);
    downloader->SetCallback(callbackObject, callbackMethod);
    ReadHeaderArray(headers, downloader->GetClient().GetEditableHeaders());
    return QueueDownload(downloader);
}

bool CloudServiceHandler::SaveFileFromServer(const std::string& fileName, const std::string& url,
                                             const WWWRestHeaderMap* headers)
{
    if (!m_Initialized || !IsServiceFileNameSafe(fileName))
        return false;
    CloudFileDownloader* downloader = ORVEL_NEW(CloudFileDownloader, kMemCloudService)();
    downloader->Initialize(m_ServiceFolder, fileName, url);
    if (headers != nullptr)
        downloader->GetClient().GetEditableHeaders() = *headers;
    return QueueDownload(downloader);
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const std::string& data)
{
    return SaveFile(fileName, data.data(), data.size());
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const void* data, size_t size)
{
    if (!m_Initialized || !IsServiceFileNameSafe(fileName))
        return false;
    RestFileDownloader writer;
    if (!writer.Initialize(m_ServiceFolder + "/" + fileName))
        return false;
    // The first write opens the file, which empties it; with no bytes it is emptied here.
    if (size == 0)
        return WriteBytesToFile("", 0, m_ServiceFolder + "/" + fileName);
    const bool written = writer.OnReceiveData(data, size) == size;
    writer.OnCompleteContent();
    return written;
}

bool CloudServiceHandler::RestoreDataFile(const std::string& fileName, std::string& out)
{
    if (!m_Initialized || !IsServiceFileNameSafe(fileName))
        return false;
    File file;
    if (!file.Open(m_ServiceFolder + "/" + fileName, kReadPermission))
        return false;
    const uint64_t length = file.GetFileLength();
    if (length == 0 || length > (uint64_t)SIZE_MAX / 2)
    {
        file.Close();
        return false;
    }
    out.resize((size_t)length);
    const bool read = file.Read(&out[0], (size_t)length) == (size_t)length;
    file.Close();
    return read;
}

MonoString* CloudServiceHandler::RestoreFile(const std::string& fileName)
{
    std::string data;
    if (!RestoreDataFile(fileName, data))
        return nullptr;
    return scripting_string_new(data.data(), (int)data.size());
}

void CloudServiceHandler::RestoreDataFileJob(void* data)
{
    FileRestore* request = static_cast<FileRestore*>(data);
    CloudServiceHandler& handler = *request->m_Handler;
    std::string text;
    const bool success = handler.RestoreDataFile(request->m_FileName, text);
    if (handler.m_Listener != nullptr)
        handler.m_Listener->OnRestoreDataFileDone(*request, text, success);
    if (request->m_RefCount.fetch_sub(1) == 1)
        ORVEL_DELETE(request, kMemCloudService);
}

bool CloudServiceHandler::RestoreDataFileAsync(const std::string& fileName)
{
    if (!m_Initialized || !IsServiceFileNameSafe(fileName))
        return false;
    FileRestore* request = ORVEL_NEW(FileRestore, kMemCloudService)();
    request->m_FileName = fileName;
    request->m_Handler = this;
    request->m_RefCount = 1;
    if (!m_JobScheduler.ScheduleJob(&RestoreDataFileJob, request))
    {
        ORVEL_DELETE(request, kMemCloudService);
        return false;
    }
    return true;
}

void CloudServiceHandler::Release()
{
    if (m_RefCount.fetch_sub(1) != 1)
        return;
    CloseService();
    ORVEL_DELETE(this, kMemCloudService);
}

void CloudServiceHandler::StepDownloads()
{
    if (m_FileDownloaders.empty())
        return;
    CloudFileDownloader* front = m_FileDownloaders.front();
    front->GetClient().PlayerLoopHandler();
    if (!front->IsDone())
        return;
    front->ExtractResponseEtagValue();
    front->InvokeScriptingDownloadDoneCallback();
    if (m_Listener != nullptr)
        m_Listener->OnSaveFileFromServerDone(front->GetFileName(), front->GetETag(), front->GetChanged(),
                                             front->GetClient().GetResponseStatus());
    m_FileDownloaders.erase(m_FileDownloaders.begin());
    ORVEL_DELETE(front, kMemCloudService);
    if (!m_FileDownloaders.empty())
        m_FileDownloaders.front()->GetClient().PerformGet();
}

void CloudServiceHandler::HandlePlayerLoop()
{
    StepDownloads();
    m_SessionEventManager.PlayerLoopHandler();
    m_DataDispatcher.PlayerLoopHandler();
}

bool CloudServiceHandler::PlayerLoopHandler()
{
    if (!m_Initialized || m_ServiceType == kEditorAnalytics)
        return true;
    HandlePlayerLoop();
    return false;
}

void CloudServiceHandler::OnExitPlayMode()
{
    if (m_ServiceType != kEditorAnalytics)
        CloseService();
}

void CloudServiceHandler::OnDidReloadMonoDomain()
{
    if (m_ServiceType != kEditorAnalytics)
        CloseService();
}
