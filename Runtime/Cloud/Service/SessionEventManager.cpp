#include "Runtime/Cloud/Service/SessionEventManager.h"

#include "Runtime/Cloud/Service/CloudClock.h"
#include "Runtime/Cloud/Service/CloudJobScheduler.h"

SessionEventManager::SessionEventManager()
    : m_State(kClosed), m_MaxEventsPerContainer(0), m_ContainerTimeout(0), m_JobScheduler(nullptr),
      m_Listener(nullptr), m_ActiveIndex(kNoActiveContainer), m_PendingEvents(0), m_TimerActive(0),
      m_TimerDataId(0), m_TimerSeenDataId(0), m_TimerStart(0.0)
{
}

SessionEventManager::~SessionEventManager() = default;

bool SessionEventManager::Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (m_State != kClosed)
        return false;
    for (unsigned i = 0; i < kContainerCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        container.ResetData();
        container.m_ArchiveFolder = archiveFolder;
        container.m_Index = (uint16_t)i;
        container.m_Owner = this;
    }
    m_JobScheduler = scheduler;
    m_ActiveIndex = kNoActiveContainer;
    m_State = kStopped;
    return true;
}

bool SessionEventManager::Close()
{
    if (m_State == kClosed)
        return false;
    m_State = kClosed;
    return true;
}

bool SessionEventManager::Start(const std::string& sessionInfo, int32_t maxEventsPerContainer,
                                int32_t containerTimeoutSeconds)
{
    if (m_State == kClosed)
        return false;
    if (m_State == kRunning)
        return true;
    {
        Mutex::AutoLock lock(m_SessionInfoMutex);
        m_SessionInfo = sessionInfo;
    }
    m_MaxEventsPerContainer.store(maxEventsPerContainer);
    m_ContainerTimeout.store(containerTimeoutSeconds);
    // Leaving a pause keeps the timer running, so that the paused time counts
    // towards the active container's time-out; a start after a stop begins afresh.
    if (m_State == kStopped)
    {
        m_TimerActive = 0;
        m_TimerDataId = 0;
        m_TimerSeenDataId = 0;
        m_TimerStart = 0.0;
    }
    m_State = kRunning;
    return true;
}

bool SessionEventManager::Pause(bool flush)
{
    if (m_State != kRunning)
        return false;
    m_State = kPaused;
    if (flush)
        m_JobScheduler->ScheduleJob(&ProcessFlushEventsJob, this);
    return true;
}

bool SessionEventManager::FlushEvents()
{
    if (m_State == kClosed)
        return false;
    return m_JobScheduler->ScheduleJob(&ProcessFlushEventsJob, this);
}

bool SessionEventManager::Stop()
{
    if (!IsRunningOrPaused())
        return false;
    m_State = kStopped;
    m_TimerActive = 0;
    ArchivePendingEvents();
    return true;
}

bool SessionEventManager::QueueEvent(CloudEventInfo* event)
{
    if (event == nullptr || !IsRunningOrPaused())
        return false;
    m_PendingEvents.fetch_add(1);
    event->m_Owner = this;
    event->Retain();
    if (!m_JobScheduler->ScheduleJob(&ProcessEventQueueJob, event))
    {
        m_PendingEvents.fetch_sub(1);
        event->Release();
        return false;
    }
    return true;
}

SessionContainer* SessionEventManager::TakeContainerIntoUse()
{
    for (unsigned i = 0; i < kContainerCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        if (container.m_InUse)
            continue;
        container.m_InUse = true;
        {
            Mutex::AutoLock lock(m_SessionInfoMutex);
            container.m_SessionHeader.SetText(m_SessionInfo);
        }
        m_ActiveIndex = i;
        return &container;
    }
    m_ActiveIndex = kNoActiveContainer;
    return nullptr;
}

bool SessionEventManager::ReachedMaximum(const SessionContainer& container) const
{
    // The count, unsigned, against the maximum widened with its sign: 0
    // closes after every event, a negative maximum never closes by count.
    return (uint64_t)container.m_Events.GetEventCount() >= (uint64_t)(int64_t)m_MaxEventsPerContainer.load();
}

void SessionEventManager::HandOverContainer(SessionContainer& container)
{
    if (container.m_Dirty)
        container.Archive();
    if (m_Listener != nullptr && IsRunningOrPaused())
        m_Listener->OnSessionContainerArchivedAndReady(container);
    if (!container.m_InDispatch)
        container.ResetData();
}

void SessionEventManager::CloseContainer(SessionContainer& container)
{
    m_TimerActive = 0;
    uint32_t index = container.m_Index;
    m_ActiveIndex.compare_exchange_strong(index, kNoActiveContainer);
    container.m_TimerArmed = false;
    HandOverContainer(container);
}

void SessionEventManager::ProcessEvent(CloudEventInfo& event)
{
    SessionContainer* container = nullptr;
    const unsigned active = m_ActiveIndex.load();
    if (active < kContainerCount)
        container = &m_Containers[active];
    else
        container = TakeContainerIntoUse();
    if (container == nullptr)
        return;

    if (!event.m_Group.empty())
    {
        if (container->m_Group.IsEmpty())
            container->m_Group.SetText(event.m_Group);
        else if (container->m_Group.GetText() != event.m_Group)
        {
            CloseContainer(*container);
            container = TakeContainerIntoUse();
            if (container == nullptr)
                return;
            container->m_Group.SetText(event.m_Group);
        }
    }

    container->AddEvent(&event);

    if (IsRunningOrPaused())
    {
        if (event.m_Flags & kCloudEventDispatchImmediately)
        {
            CloseContainer(*container);
            return;
        }
        if (event.m_Flags & kCloudEventArchiveImmediately)
        {
            container->Archive();
            if (m_Listener != nullptr && container->m_Events.GetEventCount() == 1)
                m_Listener->OnSessionContainerArchived(*container);
        }
        if (!container->m_TimerArmed)
        {
            m_TimerDataId = container->GetTimerDataId();
            container->m_TimerArmed = true;
            container->m_TimerExpired = false;
            m_TimerActive = 1;
        }
        if (ReachedMaximum(*container))
            CloseContainer(*container);
        return;
    }
    if (m_PendingEvents.load() == 1 || ReachedMaximum(*container))
        CloseContainer(*container);
}

void SessionEventManager::ProcessEventQueueJob(void* data)
{
    CloudEventInfo* event = static_cast<CloudEventInfo*>(data);
    SessionEventManager* manager = event->m_Owner;
    manager->ProcessEvent(*event);
    event->Release();
    manager->m_PendingEvents.fetch_sub(1);
}

void SessionEventManager::FlushActiveContainer(bool stopTimer)
{
    const unsigned active = m_ActiveIndex.load();
    if (active >= kContainerCount)
        return;
    if (stopTimer)
        m_TimerActive = 0;
    SessionContainer& container = m_Containers[active];
    m_ActiveIndex = kNoActiveContainer;
    container.m_TimerArmed = false;
    container.m_TimerExpired = false;
    HandOverContainer(container);
}

void SessionEventManager::ProcessFlushEventsJob(void* data)
{
    static_cast<SessionEventManager*>(data)->FlushActiveContainer(true);
}

void SessionEventManager::ArchivePendingEvents()
{
    if (m_PendingEvents.load() != 0)
        return;
    FlushActiveContainer(false);
}

void SessionEventManager::OnTimerExpiredPerformArchiveJob(void* data)
{
    SessionContainer& container = *static_cast<SessionContainer*>(data);
    SessionEventManager& manager = *static_cast<SessionEventManager*>(container.m_Owner);
    if (!container.m_TimerArmed || !container.m_TimerExpired || !manager.IsRunningOrPaused())
        return;
    uint32_t index = container.m_Index;
    manager.m_ActiveIndex.compare_exchange_strong(index, kNoActiveContainer);
    container.m_TimerArmed = false;
    container.m_TimerExpired = false;
    manager.HandOverContainer(container);
}

void SessionEventManager::PlayerLoopHandler()
{
    if (m_State != kRunning || m_TimerActive.load() == 0)
        return;
    const double now = CloudClock::GetTimeSinceStartup();
    const uint64_t dataId = m_TimerDataId.load();
    if (dataId != m_TimerSeenDataId)
    {
        m_TimerStart = now;
        m_TimerSeenDataId = dataId;
    }
    if ((int64_t)(now - m_TimerStart) < (int64_t)m_ContainerTimeout.load())
        return;
    m_TimerActive = 0;
    SessionContainer& container = m_Containers[SessionContainer::GetIndexFromDataId(dataId)];
    container.m_TimerExpired = true;
    m_JobScheduler->ScheduleJob(&OnTimerExpiredPerformArchiveJob, &container);
}
