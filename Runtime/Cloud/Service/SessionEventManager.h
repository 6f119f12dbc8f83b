#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Cloud/Service/SessionContainer.h"
#include "Runtime/Core/Threads/Mutex.h"

class ICloudJobScheduler;

/// Who is told about containers written to disk (the data dispatcher). The
/// listener may take a container by setting its in-dispatch flag; the manager
/// then leaves its data alone until the flag is cleared.
class ISessionContainerListener
{
public:
    /// A container was written for the first time while it still takes events.
    virtual void OnSessionContainerArchived(SessionContainer& container) = 0;
    /// A container is complete and on disk.
    virtual void OnSessionContainerArchivedAndReady(SessionContainer& container) = 0;
    virtual ~ISessionContainerListener() {}
};

/// Files queued events into four session containers and decides when one is
/// complete: at its event limit, at its time-out, at an event with flag 1, at
/// a flush and at Stop. All container work runs as jobs on the handler's
/// one-worker scheduler; only the container timer runs on the main thread.
class SessionEventManager : public CloudServiceStates
{
public:
    enum
    {
        kContainerCount = 4,
        kNoActiveContainer = 4
    };

    SessionEventManager();
    ~SessionEventManager();
    SessionEventManager(const SessionEventManager&) = delete;
    SessionEventManager& operator=(const SessionEventManager&) = delete;

    /// Only when closed: every container reset and given the folder; state stopped.
    bool Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Close();
    /// False when closed; true without change when running.
    bool Start(const std::string& sessionInfo, int32_t maxEventsPerContainer, int32_t containerTimeoutSeconds);
    bool Pause(bool flush);
    bool FlushEvents();
    /// Archives what is pending without telling the listener.
    bool Stop();
    /// Only when running or paused; then a reference is taken for the job.
    bool QueueEvent(CloudEventInfo* event);
    /// The container timer (main thread, every frame).
    void PlayerLoopHandler();

    void SetListener(ISessionContainerListener* listener) { m_Listener = listener; }
    uint32_t GetState() const { return m_State.load(); }
    SessionContainer& GetContainer(unsigned index) { return m_Containers[index]; }
    unsigned GetActiveIndex() const { return m_ActiveIndex.load(); }
    int32_t GetPendingEvents() const { return m_PendingEvents.load(); }

    static void ProcessEventQueueJob(void* event);
    static void ProcessFlushEventsJob(void* manager);
    static void OnTimerExpiredPerformArchiveJob(void* container);

private:
    bool IsRunningOrPaused() const
    {
        const uint32_t state = m_State.load();
        return state == kRunning || state == kPaused;
    }
    SessionContainer* TakeContainerIntoUse();
    void CloseContainer(SessionContainer& container);
    /// Writes a complete container when dirty, offers it to the listener
    /// (running or paused only) and resets it unless the listener took it.
    void HandOverContainer(SessionContainer& container);
    void ProcessEvent(CloudEventInfo& event);
    void FlushActiveContainer(bool stopTimer);
    void ArchivePendingEvents();
    bool ReachedMaximum(const SessionContainer& container) const;

    // Written on the main thread, read by the jobs (a paused manager's jobs
    // still run while Start replaces the session settings).
    std::atomic<uint32_t> m_State;
    std::atomic<int32_t> m_MaxEventsPerContainer;
    std::atomic<int32_t> m_ContainerTimeout;
    /// Guarded by m_SessionInfoMutex: Start writes it, a job taking a
    /// container into use copies it.
    std::string m_SessionInfo;
    Mutex m_SessionInfoMutex;
    ICloudJobScheduler* m_JobScheduler;
    ISessionContainerListener* m_Listener;
    SessionContainer m_Containers[kContainerCount];
    std::atomic<uint32_t> m_ActiveIndex;
    std::atomic<int32_t> m_PendingEvents;
    std::atomic<uint32_t> m_TimerActive;
    std::atomic<uint64_t> m_TimerDataId;
    uint64_t m_TimerSeenDataId;
    double m_TimerStart;
};
