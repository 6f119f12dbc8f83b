#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Cloud/CloudEventFlags.h"

class SessionEventManager;

/// The states the session event manager and the dispatcher share: closed
/// until initialised, stopped until started, running, paused.
struct CloudServiceStates
{
    enum State
    {
        kClosed = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3
    };
};

/// One cloud event: its JSON text, group key and flags, reference counted
/// (1 at creation). The script call that made it, the job that files it and
/// every queue holding it each own one reference; the last release frees it.
struct CloudEventInfo
{
    CloudEventInfo(const std::string& data, const std::string& group, CloudEventFlags flags);
    /// A new event with one reference (memory label CloudService).
    static CloudEventInfo* Create(const std::string& data, const std::string& group, CloudEventFlags flags);

    void Retain() { m_RefCount.fetch_add(1); }
    /// The release that reaches 0 frees the event.
    void Release();

    std::string m_Data;
    std::string m_Group;
    CloudEventFlags m_Flags;
    SessionEventManager* m_Owner;
    std::atomic<int32_t> m_RefCount;
};

/// The events of one container in arrival order, each holding a reference.
class SessionEventQueue
{
public:
    SessionEventQueue() = default;
    ~SessionEventQueue() { PurgeQueue(); }
    SessionEventQueue(const SessionEventQueue&) = delete;
    SessionEventQueue& operator=(const SessionEventQueue&) = delete;

    /// Takes a reference and appends.
    void AddEvent(CloudEventInfo* event);
    /// Appends an event whose reference the caller hands over.
    void InternalAddEvent(CloudEventInfo* event) { m_Events.push_back(event); }
    /// Releases every event.
    void PurgeQueue();
    /// Releases and removes the first min(count, size) events; the rest keep their order.
    void PurgeItems(size_t count);

    size_t GetEventCount() const { return m_Events.size(); }
    CloudEventInfo* GetEvent(size_t index) const { return m_Events[index]; }

private:
    std::vector<CloudEventInfo*> m_Events;
};
