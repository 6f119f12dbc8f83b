#include "Runtime/Cloud/Service/DataDispatcher.h"

#include <cstdio>
#include <set>

#include "Runtime/Cloud/Service/CloudClock.h"
#include "Runtime/Cloud/Service/CloudJobScheduler.h"
#include "Runtime/Cloud/Service/CloudUploadPolicy.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"

namespace
{
/// The wait before a re-send when no intervals are configured.
const uint32_t kDefaultCloudRetryWait = 60;

uint64_t CloudFolderModifiedSeconds(const std::string& path)
{
    const DateTime modified = FileSystemEntry(path.c_str()).LastModified();
    if (modified.highSeconds == 0xFFFF)
        return 0;
    return ((uint64_t)modified.highSeconds << 32) | modified.lowSeconds;
}
} // namespace

DataDispatcher::DataDispatcher(IRestClient& client)
    : m_State(kClosed), m_Config(nullptr), m_JobScheduler(nullptr), m_Ready(true), m_ReadBuffer(nullptr),
      m_ReadBufferSize(0), m_BlockEventCount(0), m_RetryCount(0), m_RetryIndex(0), m_RetryStart(0.0),
      m_RetryWait(0), m_ContinuousRequests(0), m_ExpiredSessionsDropped(0), m_RestClient(&client),
      m_DispatchContainer(nullptr), m_PostRequested(false), m_RefusalWarned(false)
{
    m_RestDownloader.SetListener(this);
}

DataDispatcher::~DataDispatcher() = default;

void DataDispatcher::ScheduleJob(void (*function)(void*))
{
    if (m_JobScheduler != nullptr)
        m_JobScheduler->ScheduleJob(function, this);
}

bool DataDispatcher::Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize,
                                ICloudJobScheduler& scheduler)
{
    if (m_State.load() != kClosed)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_ReadBuffer = buffer;
    m_ReadBufferSize = bufferSize;
    m_JobScheduler = &scheduler;
    m_DispatchContainer = nullptr;
    m_Ready = true;
    m_RestoreContainer.ResetData();
    m_RestoreContainer.m_ArchiveFolder = archiveFolder;
    m_LiveFolderName.clear();
    m_PostRequested = false;
    m_RetryWait = 0;
    m_RestClient->SetDownloader(m_RestDownloader);
    m_State = kStopped;
    return true;
}

bool DataDispatcher::Start(const CloudServiceConfig& config)
{
    const uint32_t state = m_State.load();
    if (state == kClosed)
        return false;
    if (state == kRunning)
        return true;
    std::string host;
    if (!IsCloudUploadAllowed(config.m_EventsEndPoint, host))
    {
        WarnCloudUploadRefused(host);
        return false;
    }
    m_RefusalWarned = false;
    m_Config = &config;
    m_RestClient->SetUrl(config.m_EventsEndPoint);
    m_RestClient->SetRequestHeader("Accept", "*/*");
    m_RestClient->SetRequestHeader("Content-Type", "application/json");
    m_State = kRunning;
    if (m_DispatchContainer == nullptr)
        ScheduleJob(&SetupSessionContainerToDispatchJob);
    return true;
}

bool DataDispatcher::Pause()
{
    uint32_t running = kRunning;
    return m_State.compare_exchange_strong(running, kPaused);
}

bool DataDispatcher::Stop()
{
    if (!IsRunningOrPaused())
        return false;
    m_State = kStopped;
    return true;
}

bool DataDispatcher::Close()
{
    if (m_State.load() == kClosed)
        return false;
    m_State = kClosed;
    return true;
}

void DataDispatcher::ResetNetworkRetryIndex()
{
    m_RetryIndex = 0;
    if (m_RetryWait.load() == 0 || m_Config == nullptr)
        return;
    const std::vector<int32_t>& intervals = m_Config->m_NetworkRetryTimeouts;
    m_RetryWait = intervals.empty() ? kDefaultCloudRetryWait : (uint32_t)intervals[0];
}

void DataDispatcher::TakeIntoHand(SessionContainer& container)
{
    m_Ready = false;
    container.m_InUse = true;
    container.m_InDispatch = true;
    m_DispatchContainer = &container;
}

void DataDispatcher::ResetAndRelease(SessionContainer& container)
{
    container.ResetData();
    if (m_DispatchContainer == &container)
        m_DispatchContainer = nullptr;
    m_Ready = true;
}

void DataDispatcher::SetHeaderNumber(const char* name, uint64_t value)
{
    char text[32];
    snprintf(text, sizeof(text), "%d", (int)value);
    m_RestClient->SetRequestHeader(name, text);
}

size_t DataDispatcher::PrepareDataBlock(SessionContainer& container)
{
    const CloudServiceConfig& config = *m_Config;
    if (config.m_EventsKey.empty())
    {
        // An event without data would be an empty body, which the request
        // layer refuses: sent again and again, it would hold back every later
        // event. It is taken as uploaded instead.
        while (container.m_Events.GetEventCount() != 0 && container.m_Events.GetEvent(0)->m_Data.empty())
            container.PurgeEvents(1);
    }
    size_t count = container.m_Events.GetEventCount();
    if (config.m_MaxEventsPerBlock != 0 && count > config.m_MaxEventsPerBlock)
        count = config.m_MaxEventsPerBlock;
    m_BlockEventCount = count;
    if (count == 0)
        return 0;
    m_Body.clear();
    if (config.m_EventsKey.empty())
    {
        std::string url = config.m_EventsEndPoint;
        if (!container.m_Group.IsEmpty())
            url += "/" + container.m_Group.GetText();
        m_RestClient->SetUrl(url);
        m_Body = container.m_Events.GetEvent(0)->m_Data;
        m_BlockEventCount = 1;
    }
    else
        container.GetJsonDataBlock(count, config.m_SessionHeaderKey, config.m_EventsKey, m_Body);
    SetupWebRequest();

    ++m_ContinuousRequests;
    if (config.m_MaxContinuousRequests != 0 && m_ContinuousRequests > config.m_MaxContinuousRequests &&
        config.m_ContinuousRequestWait != 0)
    {
        m_ContinuousRequests = 1;
        m_RetryStart = CloudClock::GetTimeSinceStartup();
        m_RetryWait = config.m_ContinuousRequestWait;
    }
    else
        PreformWebDispatch();
    return (size_t)m_BlockEventCount;
}

void DataDispatcher::SetupWebRequest()
{
    m_RetryCount = 0;
    SetHeaderNumber("event_count", m_BlockEventCount);
    m_RestClient->SetData(m_Body.data(), m_Body.size());
    uint64_t hash1 = 0;
    uint64_t hash2 = 0;
    SpookyHash::Hash128(m_Body.data(), m_Body.size(), &hash1, &hash2);
    Hash128 blockId;
    blockId.hashData.u64[0] = hash1;
    blockId.hashData.u64[1] = hash2;
    m_RestClient->SetRequestHeader("data_block_id", Hash128ToString(blockId));
    SetHeaderNumber("expired_session_dropped", m_ExpiredSessionsDropped);
    m_ExpiredSessionsDropped = 0;
}

void DataDispatcher::PreformWebDispatch()
{
    ++m_RetryCount;
    SetHeaderNumber("data_retry_count", m_RetryCount);
    SetHeaderNumber("continuous_request", m_ContinuousRequests);
    m_PostRequested.store(true, std::memory_order_release);
}

void DataDispatcher::PreformWebDispatchJob(void* dispatcher)
{
    DataDispatcher& self = *static_cast<DataDispatcher*>(dispatcher);
    Mutex::AutoLock lock(self.m_WorkerMutex);
    self.PreformWebDispatch();
}

void DataDispatcher::OnUploadFailed()
{
    if (m_Config == nullptr)
        return;
    const std::vector<int32_t>& intervals = m_Config->m_NetworkRetryTimeouts;
    if (m_RetryIndex + 1 < intervals.size())
        ++m_RetryIndex;
    m_RetryStart = CloudClock::GetTimeSinceStartup();
    m_RetryWait = intervals.empty() ? kDefaultCloudRetryWait : (uint32_t)intervals[(size_t)m_RetryIndex];
}

void DataDispatcher::OnRestDownloaderDone(RestDownloader& downloader)
{
    if (!IsRunningOrPaused())
        return;
    if (!downloader.IsAborted())
    {
        m_RetryWait = 0;
        m_RetryIndex = 0;
        ScheduleJob(&OnDataBlockConsumedJob);
        return;
    }
    OnUploadFailed();
}

void DataDispatcher::PlayerLoopHandler()
{
    if (m_State.load() != kRunning)
        return;
    if (m_PostRequested.exchange(false, std::memory_order_acquire))
    {
        // The settings are asked at every post: scripts may have changed them.
        std::string host;
        const std::string endpoint = m_Config != nullptr ? m_Config->m_EventsEndPoint : std::string();
        if (!IsCloudUploadAllowed(endpoint, host))
        {
            if (!m_RefusalWarned)
                WarnCloudUploadRefused(host);
            m_RefusalWarned = true;
            OnUploadFailed();
        }
        else
        {
            m_RefusalWarned = false;
            if (!m_RestClient->PerformPost())
                OnUploadFailed();
        }
    }
    if (m_RestClient->NeedsPolling())
        m_RestClient->PlayerLoopHandler();
    const uint32_t wait = m_RetryWait.load();
    if (wait != 0 && (int64_t)(CloudClock::GetTimeSinceStartup() - m_RetryStart.load()) >= (int64_t)wait)
    {
        m_RetryWait = 0;
        ScheduleJob(&PreformWebDispatchJob);
    }
}

void DataDispatcher::OnDataBlockConsumedJob(void* dispatcher)
{
    DataDispatcher& self = *static_cast<DataDispatcher*>(dispatcher);
    Mutex::AutoLock lock(self.m_WorkerMutex);
    self.OnDataBlockConsumed();
}

void DataDispatcher::OnDataBlockConsumed()
{
    SessionContainer* container = m_DispatchContainer;
    if (container == nullptr)
    {
        SetupSessionContainerToDispatch();
        return;
    }
    container->PurgeEvents((size_t)m_BlockEventCount);
    if (!IsRunningOrPaused())
    {
        if (container->m_Dirty)
        {
            if (container->m_Events.GetEventCount() == 0)
                container->DeleteArchive(container->m_FolderName);
            else
                container->Archive();
        }
        ResetAndRelease(*container);
        return;
    }
    if (PrepareDataBlock(*container) != 0)
        return;
    if (!container->DeleteArchive(container->m_FolderName))
    {
        container->MarkAsDispatched(container->m_FolderName);
        HandleDeleteFailure(*container);
        return;
    }
    ResetAndRelease(*container);
    SetupSessionContainerToDispatch();
}

void DataDispatcher::HandleDeleteFailure(SessionContainer& container)
{
    m_FailedDeletes[container.m_FolderName] = 1;
    m_Body.clear();
    container.GetDeleteErrorJsonDataBlock(m_Config->m_SessionHeaderKey, m_Config->m_EventsKey, m_Body);
    m_BlockEventCount = 1;
    ResetAndRelease(container);
    SetupWebRequest();
    PreformWebDispatch();
}

void DataDispatcher::SetupSessionContainerToDispatchJob(void* dispatcher)
{
    DataDispatcher& self = *static_cast<DataDispatcher*>(dispatcher);
    Mutex::AutoLock lock(self.m_WorkerMutex);
    self.SetupSessionContainerToDispatch();
}

void DataDispatcher::SetupSessionContainerToDispatch()
{
    for (;;)
    {
        if (m_DispatchContainer != nullptr)
            return;
        if (!IsRunningOrPaused() || m_Config == nullptr)
            break;
        SessionContainer* container = FindSessionContainerToDispatch();
        if (container == nullptr)
            break;
        TakeIntoHand(*container);
        if (PrepareDataBlock(*container) != 0)
            continue;
        // A folder that cannot be deleted is left to the failed-delete pass
        // of the search, or it would be found and restored here again and again.
        const std::string folderName = container->m_FolderName;
        if (!container->DeleteArchive(folderName))
            m_FailedDeletes[folderName] = 1;
        ResetAndRelease(*container);
    }
    m_Ready = true;
    m_ContinuousRequests = 0;
}

void DataDispatcher::DeleteFolderOrRemember(const std::string& folderName)
{
    if (!m_RestoreContainer.DeleteArchive(folderName))
        m_FailedDeletes[folderName] = 1;
}

SessionContainer* DataDispatcher::FindSessionContainerToDispatch()
{
    const uint64_t now = CloudClock::GetSecondsSince1970();
    for (int pass = 0; pass < 2; ++pass)
    {
        std::set<std::string> paths;
        if (!IsDirectoryCreated(m_ArchiveFolder))
            return nullptr;
        GetFolderContentsAtPath(m_ArchiveFolder, kEnumerateAll, paths);
        if (paths.empty())
            return nullptr;
        for (const std::string& path : paths)
        {
            if (!IsRunningOrPaused())
                return nullptr;
            if (!IsDirectoryCreated(path))
                continue;
            const size_t slash = path.find_last_of('/');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            if (name == m_LiveFolderName)
                return nullptr;
            std::map<std::string, uint32_t>::iterator failed = m_FailedDeletes.find(name);
            if (failed != m_FailedDeletes.end())
            {
                if (m_RestoreContainer.DeleteArchive(name))
                    m_FailedDeletes.erase(failed);
                else
                    ++failed->second;
                continue;
            }
            const uint64_t modified = CloudFolderModifiedSeconds(path);
            const uint32_t expiry = m_Config->m_ArchivedSessionExpiry;
            if (expiry != 0 && modified != 0 && now > modified && now - modified > expiry)
            {
                ++m_ExpiredSessionsDropped;
                DeleteFolderOrRemember(name);
                continue;
            }
            if (m_RestoreContainer.IsDispatched(name))
            {
                DeleteFolderOrRemember(name);
                continue;
            }
            m_RestoreContainer.ResetData();
            if (m_RestoreContainer.Restore(name, m_ReadBuffer, m_ReadBufferSize))
                return &m_RestoreContainer;
            m_RestoreContainer.ResetData();
            DeleteFolderOrRemember(name);
        }
    }
    return nullptr;
}

void DataDispatcher::OnSessionContainerArchived(SessionContainer& container)
{
    Mutex::AutoLock lock(m_WorkerMutex);
    m_LiveFolderName = container.m_FolderName;
}

void DataDispatcher::OnSessionContainerArchivedAndReady(SessionContainer& container)
{
    Mutex::AutoLock lock(m_WorkerMutex);
    m_LiveFolderName.clear();
    if (!m_Ready || !IsRunningOrPaused() || m_Config == nullptr)
        return;
    TakeIntoHand(container);
    if (PrepareDataBlock(container) != 0)
        return;
    const std::string folderName = container.m_FolderName;
    if (!container.DeleteArchive(folderName))
        m_FailedDeletes[folderName] = 1;
    ResetAndRelease(container);
}
