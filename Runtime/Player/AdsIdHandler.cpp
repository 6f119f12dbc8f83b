/*
 * Keeps one advertising identifier with its tracking flag and error text, and answers two queues
 * of callers: script delegates held through GC handles, and native listeners. A request queues its
 * caller first and then delivers at once if the stored identifier is still fresh; otherwise the
 * caller stays queued until a later delivery. A started fetch ends in FetchJob, which renews the
 * cache flag, passes script delivery to the main thread and calls the native listeners itself. The
 * static clock dates the cache, so both storing and expiry go through it.
 */
#include "Runtime/Player/AdsIdHandler.h"

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"

namespace
{
AdsIdHandler* s_AdsIdHandler = nullptr;
AdsIdHandler::Clock s_Clock = &GetTimeSinceStartup;

void StaticInitializeAdsIdHandler(void*)
{
    // The returned reference is not needed; the call is made for its effect of creating the
    // instance at start-up.
    GetAdsIdHandler();
}

void StaticDestroyAdsIdHandler(void*)
{
    ORVEL_DELETE(s_AdsIdHandler, kMemManager);
    // Cleared so that GetAdsIdHandler builds a new handler after a cleanup instead of returning
    // the deleted one.
    s_AdsIdHandler = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_AdsIdRegistration(StaticInitializeAdsIdHandler, StaticDestroyAdsIdHandler);
}

AdsIdHandler& GetAdsIdHandler()
{
    if (s_AdsIdHandler == nullptr)
        s_AdsIdHandler = ORVEL_NEW(AdsIdHandler, kMemManager)();
    return *s_AdsIdHandler;
}

void AdsIdHandler::SetClockForTesting(Clock clock)
{
    s_Clock = clock != nullptr ? clock : &GetTimeSinceStartup;
}

AdsIdHandler::AdsIdHandler()
    : m_TrackingEnabled(false), m_CachedTime(0.0f), m_Cached(false), m_Fetching(false), m_State(kStateIdle)
{
}

AdsIdHandler::~AdsIdHandler()
{
    // Handles still queued here were never delivered, and delivery is the other place that frees
    // them. Listeners are plain pointers that this class does not own, so nothing is done for
    // them.
    for (ScriptingGCHandle handle : m_ScriptDelegates)
        scripting_gchandle_free(handle);
}

AdsIdHandler::State AdsIdHandler::GetState()
{
    Mutex::AutoLock lock(m_Mutex);
    return static_cast<State>(m_State);
}

size_t AdsIdHandler::GetQueuedDelegateCount()
{
    return m_ScriptDelegates.size();
}

size_t AdsIdHandler::GetQueuedListenerCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Listeners.size();
}

bool AdsIdHandler::IsCachedAdsIdExpired()
{
    Mutex::AutoLock lock(m_Mutex);
    // Nothing cached counts as expired, so callers need one test for both cases.
    if (!m_Cached)
        return true;
    // The comparison is strict: an identifier stored at second 10 is still fresh at second 130
    // (age 120) and expired at 131.
    if (static_cast<float>(s_Clock()) - m_CachedTime > static_cast<float>(kCacheLifetimeSeconds))
    {
        // Just the flag is dropped. The identifier text stays, and FetchJob can mark it as cached
        // again with a new time.
        m_Cached = false;
        return true;
    }
    return false;
}

bool AdsIdHandler::IsCachedAndFresh()
{
    return !IsCachedAdsIdExpired();
}

void AdsIdHandler::AddAdsIdDelegate(MonoObject* scriptDelegate)
{
    // A null delegate queues nothing, so a request with null still checks the cache and sets the
    // state.
    if (scriptDelegate != nullptr)
        m_ScriptDelegates.push_back(scripting_gchandle_new(scriptDelegate));
}

void AdsIdHandler::AddAdsIdListeners(IAdsIdListener* listener)
{
    Mutex::AutoLock lock(m_Mutex);
    if (listener != nullptr)
        m_Listeners.push_back(listener);
}

bool AdsIdHandler::RequestAdsIdAsync(MonoObject* scriptDelegate)
{
    AddAdsIdDelegate(scriptDelegate);
    if (IsCachedAndFresh())
    {
        // Delivery empties the whole script queue, so delegates left by earlier unanswered
        // requests are called here too. It asserts the main thread, which binds this overload to
        // that thread when the cache is fresh.
        DeliverToScripts();
        // The cached path does not change the state: after a fresh start it is 0 and the answer is
        // true, but once an earlier request has set state 1 the answer is false although the
        // delegate was called.
        return GetState() != kStateDone;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_State = kStateDone;
    return false;
}

bool AdsIdHandler::RequestAdsIdAsync(IAdsIdListener* listener)
{
    AddAdsIdListeners(listener);
    if (IsCachedAndFresh())
    {
        // Unlike the script overload, this calls the listeners on the requesting thread, whichever
        // that is.
        DeliverToListeners();
        return GetState() != kStateDone;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_State = kStateDone;
    return false;
}

bool AdsIdHandler::FetchCachedAdsId()
{
    if (IsCachedAndFresh())
        return true;
    Mutex::AutoLock lock(m_Mutex);
    m_State = kStateDone;
    return false;
}

bool AdsIdHandler::FetchAdsId()
{
    Mutex::AutoLock lock(m_Mutex);
    m_State = kStateDone;
    return false;
}

bool AdsIdHandler::FetchAsyncAdsId()
{
    Mutex::AutoLock lock(m_Mutex);
    m_State = kStateDone;
    return false;
}

void AdsIdHandler::HandleAdsIdAsyncStatus(bool started)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!started)
    {
        m_State = kStateIdle;
        return;
    }
    // State and flag are written before the job is scheduled, and the lock is kept until return.
    // FetchJob begins by taking the same mutex, so its final state 1 cannot be overwritten by this
    // state 3.
    m_State = kStateFetching;
    m_Fetching = true;
    GetBackgroundJobQueue().ScheduleJob(&AdsIdHandler::FetchJob, this);
}

void AdsIdHandler::ScheduleJobToFetchAsyncAdsId()
{
    {
        // The inner scope releases the mutex before the job is scheduled. m_State is left as it
        // was; it becomes 1 when the job ends.
        Mutex::AutoLock lock(m_Mutex);
        m_Fetching = true;
    }
    GetBackgroundJobQueue().ScheduleJob(&AdsIdHandler::FetchJob, this);
}

void AdsIdHandler::SetCachedAdsId(const std::string& advertisingId, bool trackingEnabled)
{
    Mutex::AutoLock lock(m_Mutex);
    m_AdvertisingId = advertisingId;
    m_TrackingEnabled = trackingEnabled;
    // An empty identifier is stored but does not count as cached, so the next request treats it as
    // missing.
    m_Cached = !advertisingId.empty();
    m_CachedTime = static_cast<float>(s_Clock());
}

void AdsIdHandler::SetStateError(const std::string& error)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Error = error;
}

void AdsIdHandler::FetchJob(void* userData)
{
    AdsIdHandler& handler = *static_cast<AdsIdHandler*>(userData);
    {
        Mutex::AutoLock lock(handler.m_Mutex);
        handler.m_Fetching = false;
        // The job fetches nothing itself: it takes whatever SetCachedAdsId stored earlier and
        // restarts its lifetime from now.
        handler.m_Cached = !handler.m_AdvertisingId.empty();
        if (handler.m_Cached)
            handler.m_CachedTime = static_cast<float>(s_Clock());
    }
    // Script delegates are called on the main thread only.
    GetBackgroundJobQueue().ScheduleMainThreadJob(&AdsIdHandler::DeliverToScriptsJob, userData);
    handler.DeliverToListeners();
    // Answered last, so that a caller that sees state 1 sees the queues emptied too.
    Mutex::AutoLock lock(handler.m_Mutex);
    handler.m_State = kStateDone;
}

void AdsIdHandler::DeliverToScriptsJob(void* userData)
{
    static_cast<AdsIdHandler*>(userData)->DeliverToScripts();
}

void AdsIdHandler::DeliverToScripts()
{
    DebugAssertMainThread();
    std::string advertisingId, error;
    bool trackingEnabled;
    {
        // The values are copied so that the lock is released before any script runs; a delegate
        // may call back into this handler, whose methods take the same mutex.
        Mutex::AutoLock lock(m_Mutex);
        advertisingId = m_AdvertisingId;
        trackingEnabled = m_TrackingEnabled;
        error = m_Error;
    }
    std::vector<ScriptingGCHandle> delegates;
    // Swapping empties the member queue before the first call. A delegate that queues another one
    // during Invoke then adds to the member, not to the vector being walked, and the new one waits
    // for the next delivery.
    delegates.swap(m_ScriptDelegates);
    for (ScriptingGCHandle handle : delegates)
    {
        // A handle without a target is skipped, but it is still freed below.
        if (MonoObject* target = scripting_gchandle_get_target(handle))
        {
            ScriptingInvocation invocation(target, "Invoke");
            // The argument order is the delegate's signature: identifier, tracking flag, error
            // text.
            invocation.arguments.AddString(advertisingId);
            invocation.arguments.AddBoolean(trackingEnabled);
            invocation.arguments.AddString(error);
            invocation.logException = true;
            invocation.Invoke();
        }
        scripting_gchandle_free(handle);
    }
}

void AdsIdHandler::DeliverToListeners()
{
    Mutex::AutoLock lock(m_Mutex);
    for (IAdsIdListener* listener : m_Listeners)
        listener->OnAdsIdResponse(m_AdvertisingId, m_TrackingEnabled, m_Error);
    // Each queued entry is answered once; a listener added twice is called twice.
    m_Listeners.clear();
}
