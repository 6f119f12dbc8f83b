#pragma once

#include <set>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

/// Runs callbacks on objects later, once or repeatedly, in chosen passes of
/// the frame (class 98, manager-context slot 8). Calls are kept sorted by due
/// time; a pass stops at the first call that is not due.
class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
public:
    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);
    typedef bool ShouldCancelCall(void* callUserData, void* cancelUserData);

    enum DelayedCallMode
    {
        /// Due time counts from the fixed-step time; run by Update(1) after each fixed step.
        kDelayedCallFixedStep = 1 << 0,
        /// Due time counts from the frame time (with bit 1: the earlier of the two); run by Update(2).
        kDelayedCallFrame = 1 << 1,
        /// Run by Update(4), right after input processing.
        kDelayedCallAfterInput = 1 << 2,
        /// Never runs in the frame in which it was scheduled.
        kDelayedCallNextFrame = 1 << 3,
        /// Run by Update(16), after a scene load.
        kDelayedCallAfterLoad = 1 << 4,
        /// Run by Update(32), after the frame is rendered.
        kDelayedCallEndOfFrame = 1 << 5,
        /// ClearAll runs the callback when the object is still alive.
        kDelayedCallOnClear = 1 << 6
    };

    /// One scheduled call. Calls compare by time only.
    struct Callback
    {
        double time;
        /// The first frame count in which the call may run; -1 for any.
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* callback;
        CleanupUserData* cleanup;
        PPtr<Object> object;
        int mode;
        /// The manager's pass stamp when the call was scheduled.
        int timeStamp;

        bool operator<(const Callback& other) const { return time < other.time; }
    };
    /// A multiset keeps equal times in insertion order.
    typedef std::multiset<Callback> Container;

    DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode);
    /// Frees the calls without running callbacks or clean-ups.
    ~DelayedCallManager() override;

    /// ClearAll, then the game manager's clean-up.
    void MainThreadCleanup() override;

    /// One pass over the due calls whose mode shares a bit with modeMask.
    virtual void Update(int modeMask);

    /// Removes, in time order, every call of object with callback for which
    /// shouldCancel is null or true, running each removed call's clean-up.
    void CancelCallDelayed(PPtr<Object> object, DelayedCall* callback, ShouldCancelCall* shouldCancel,
                           void* cancelUserData);
    /// The same for calls of object with either callback.
    void CancelCallDelayed2(PPtr<Object> object, DelayedCall* callback1, DelayedCall* callback2);
    /// The same for every call of object.
    void CancelAllCallDelayed(PPtr<Object> object);
    /// Whether some call of object has callback (and, with shouldMatch, matches userData).
    bool HasDelayedCall(PPtr<Object> object, DelayedCall* callback, ShouldCancelCall* shouldMatch, void* userData);
    /// Runs the clear-time callbacks of live objects and every clean-up, in time order, then removes every call.
    void ClearAll();

    /// Inserts a call after every call of equal or earlier time.
    void Insert(const Callback& call) { m_Calls.insert(call); }
    int GetUpdateStamp() const { return m_UpdateStamp; }
    size_t GetCallCount() const { return m_Calls.size(); }

private:
    /// Removes the call at it (advancing m_NextCall past it) and runs its clean-up.
    Container::iterator RemoveAndCleanup(Container::iterator it);

    Container m_Calls;
    Container::iterator m_NextCall;
    int m_UpdateStamp;
};

/// The delayed-call manager in manager-context slot 8.
DelayedCallManager& GetDelayedCallManager();

/// The clocks a pass reads: the current frame's fixed-step, frame and active
/// times in seconds, and the frame count.
struct DelayedCallTimes
{
    double fixedTime = 0.0;
    double frameTime = 0.0;
    double activeTime = 0.0;
    int frameCount = 0;
};
/// Reads the clocks; the time manager installs its reader when one is created.
typedef DelayedCallTimes (*DelayedCallTimeSource)();
/// Replaces the clock reader; null (the default) reads every clock as zero.
void SetDelayedCallTimeSource(DelayedCallTimeSource source);
DelayedCallTimeSource GetDelayedCallTimeSource();


/// Schedules callback(object, userData) delay seconds from the time of mode's
/// pass kind, repeated every repeatRate seconds when it is not 0. cleanup(userData)
/// runs when the call is dropped. Without a delayed-call manager nothing is
/// scheduled and the clean-up runs at once.
void CallDelayed(DelayedCallManager::DelayedCall* callback, PPtr<Object> object, float delay, void* userData,
                 float repeatRate, DelayedCallManager::CleanupUserData* cleanup, DelayedCallManager::DelayedCallMode mode);

/// Destroys object (high level) after delay seconds, or when the manager is cleared.
void DestroyObjectDelayed(Object* object, float delay);
/// The callback of DestroyObjectDelayed.
void DelayedDestroyCallback(Object* object, void* userData);
