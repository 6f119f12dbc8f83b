#pragma once

// The advertising identifier service scripts and native callers ask. This
// player has no source of an advertising identifier: a request without a fresh
// cached identifier is answered at once without one (state 1). A platform
// source feeds SetCachedAdsId or SetStateError and HandleAdsIdAsyncStatus.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

#include <string>
#include <vector>

/// A native caller waiting for the advertising identifier.
class IAdsIdListener
{
public:
    virtual ~IAdsIdListener() {}
    virtual void OnAdsIdResponse(const std::string& advertisingId, bool trackingEnabled,
                                 const std::string& error) = 0;
};

class AdsIdHandler
{
public:
    enum State
    {
        kStateIdle = 0,
        kStateDone = 1,
        kStateFetching = 3
    };
    /// A cached identifier is fresh for this many seconds.
    static const int kCacheLifetimeSeconds = 120;

    AdsIdHandler();
    ~AdsIdHandler();

    /// Queues the script delegate; delivers at once (and answers whether the
    /// state is not 1) when a fresh identifier is cached, else answers false
    /// with state 1.
    bool RequestAdsIdAsync(MonoObject* scriptDelegate);
    /// The same for a native listener.
    bool RequestAdsIdAsync(IAdsIdListener* listener);
    /// Queue without asking.
    void AddAdsIdDelegate(MonoObject* scriptDelegate);
    void AddAdsIdListeners(IAdsIdListener* listener);

    /// True when a fresh identifier is cached; else state 1 and false.
    bool FetchCachedAdsId();
    /// Whether the cached identifier is older than 120 seconds; an expired
    /// one is dropped (the cached flag is cleared).
    bool IsCachedAdsIdExpired();
    /// The platform's fetch: no source in this player, so both set state 1.
    bool FetchAdsId();
    bool FetchAsyncAdsId();
    /// Whether a platform fetch could be started: started, state 3 and the
    /// background job that completes it is scheduled; else state 0.
    void HandleAdsIdAsyncStatus(bool started);
    /// Schedules the background job that completes a fetch.
    void ScheduleJobToFetchAsyncAdsId();
    void SetCachedAdsId(const std::string& advertisingId, bool trackingEnabled);
    void SetStateError(const std::string& error);

    State GetState();
    bool IsCached() const { return m_Cached; }
    bool IsFetching() const { return m_Fetching; }
    size_t GetQueuedDelegateCount();
    size_t GetQueuedListenerCount();

    /// The clock of the cached time (seconds since start-up); null restores
    /// GetTimeSinceStartup. For tests.
    typedef double (*Clock)();
    static void SetClockForTesting(Clock clock);

private:
    static void FetchJob(void* handler);
    static void DeliverToScriptsJob(void* handler);
    bool IsCachedAndFresh();
    void DeliverToScripts();
    void DeliverToListeners();

    std::string m_AdvertisingId;
    bool m_TrackingEnabled;
    std::string m_Error;
    float m_CachedTime;
    bool m_Cached;
    bool m_Fetching;
    int m_State;
    std::vector<ScriptingGCHandle> m_ScriptDelegates;
    std::vector<IAdsIdListener*> m_Listeners;
    Mutex m_Mutex;
};

/// The process-wide service, made by the runtime initialisers.
AdsIdHandler& GetAdsIdHandler();
