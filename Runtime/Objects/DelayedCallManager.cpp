/*
 * Keeps scheduled calls in a set sorted by time and runs the due ones in passes chosen by mode
 * bits. CallDelayed turns a delay into an absolute time and an earliest frame; Update later walks
 * the set from the front, while the cancel functions and ClearAll take calls out. Callbacks may
 * schedule or cancel calls during a walk, so Update and ClearAll keep their next position in
 * m_NextCall, which RemoveAndCleanup moves on when that very call is removed.
 */
#include "Runtime/Objects/DelayedCallManager.h"

#include <cfloat>

#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"

namespace
{
DelayedCallTimeSource gTimeSource = nullptr;

/// What a pass reads of the clocks; all zero without a source.
DelayedCallTimes ReadTimes()
{
    return gTimeSource != nullptr ? gTimeSource() : DelayedCallTimes();
}
}

void SetDelayedCallTimeSource(DelayedCallTimeSource source)
{
    gTimeSource = source;
}

DelayedCallTimeSource GetDelayedCallTimeSource()
{
    return gTimeSource;
}

// m_Calls is declared before m_NextCall and so exists when its end is taken. The end position
// means that no walk has a call to resume at.
DelayedCallManager::DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_NextCall(m_Calls.end()), m_UpdateStamp(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
}

void DelayedCallManager::MainThreadCleanup()
{
    // Done here because the destructor runs neither callbacks nor clean-ups.
    ClearAll();
    Super::MainThreadCleanup();
}

void CallDelayed(DelayedCallManager::DelayedCall* callback, PPtr<Object> object, float delay, void* userData,
                 float repeatRate, DelayedCallManager::CleanupUserData* cleanup, DelayedCallManager::DelayedCallMode mode)
{
    DelayedCallManager* manager = static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
    if (manager == nullptr)
    {
        // The call takes over userData even when it cannot be scheduled, so it is released here.
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    const DelayedCallTimes times = ReadTimes();

    // Starts above the clocks so that the first one chosen wins. With both bits set, fixedTime
    // 2.0, frameTime 2.25 and a delay of 0.5, the base is 2.0 and the call is due at 2.5.
    double base = DBL_MAX;
    if (mode & DelayedCallManager::kDelayedCallFixedStep)
        base = times.fixedTime;
    if ((mode & DelayedCallManager::kDelayedCallFrame) && times.frameTime < base)
        base = times.frameTime;
    if (!(mode & (DelayedCallManager::kDelayedCallFixedStep | DelayedCallManager::kDelayedCallFrame)))
        base = times.activeTime;

    DelayedCallManager::Callback call;
    // A second condition beside the time: scheduled in frame 10 with the next-frame bit, the call
    // waits for frame 11 even when its time has come.
    call.frame = (mode & DelayedCallManager::kDelayedCallNextFrame) ? times.frameCount + 1 : -1;
    call.time = (double)delay + base;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    call.timeStamp = manager->GetUpdateStamp();
    manager->Insert(call);
}

void DelayedCallManager::Update(int modeMask)
{
    const DelayedCallTimes times = ReadTimes();
    // Due times are compared with the active time in every pass, whichever clock gave their base.
    const double now = times.activeTime;
    // Raised before the walk. A call scheduled after pass 7 carries stamp 7 and may run in pass 8;
    // one scheduled by a callback during pass 8 carries 8 and is passed over until pass 9.
    ++m_UpdateStamp;

    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end() && now >= it->time)
    {
        // The next position is fixed before anything is erased or called, since this entry may be
        // gone afterwards. A cancel inside a callback can still move it on.
        m_NextCall = it;
        ++m_NextCall;

        const Callback& call = *it;
        // A call that fails one of these tests stays in the set for a later pass.
        if ((call.mode & modeMask) == 0 || call.timeStamp == m_UpdateStamp || call.frame > times.frameCount)
        {
            it = m_NextCall;
            continue;
        }

        Object* object = Object::IDToPointer(call.object.GetInstanceID());
        // call refers into the set entry that is erased below, while the callback and clean-up
        // still need its fields.
        Callback copy = call;
        // Without an object the call is dropped, even a repeating one, and only its clean-up runs.
        if (object == nullptr)
        {
            m_Calls.erase(it);
            if (copy.cleanup != nullptr)
                copy.cleanup(copy.userData);
        }
        else if (!copy.repeat)
        {
            // Erased before the callback runs, so a cancel from inside it cannot find this call
            // and clean up its user data twice.
            m_Calls.erase(it);
            copy.callback(object, copy.userData);
            if (copy.cleanup != nullptr)
                copy.cleanup(copy.userData);
        }
        else
        {
            Callback next = copy;
            // Counted from the due time, not from now, so late passes do not add up: due at 2.0
            // with a rate of 0.5 and run at 2.125, the call is next due at 2.5.
            next.time += (double)copy.repeatRate;
            if (copy.mode & kDelayedCallNextFrame)
                next.frame = times.frameCount + 1;
            // The next run is in the set before the callback starts, so the callback can cancel
            // its own repetition. No clean-up runs here, because the next run uses the same user
            // data.
            m_Calls.insert(next);
            m_Calls.erase(it);
            copy.callback(object, copy.userData);
        }
        it = m_NextCall;
    }
    m_NextCall = m_Calls.end();
}

DelayedCallManager::Container::iterator DelayedCallManager::RemoveAndCleanup(Container::iterator it)
{
    Container::iterator next = it;
    ++next;
    // Without this step an Update or ClearAll that is waiting on a callback would resume at an
    // erased entry.
    if (m_NextCall == it)
        m_NextCall = next;
    const Callback removed = *it;
    m_Calls.erase(it);
    if (removed.cleanup != nullptr)
        removed.cleanup(removed.userData);
    return next;
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCall* callback, ShouldCancelCall* shouldCancel,
                                           void* cancelUserData)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        // The predicate is asked last, so it sees only user data that was scheduled with this
        // object and callback.
        if (it->object == object && it->callback == callback &&
            (shouldCancel == nullptr || shouldCancel(it->userData, cancelUserData)))
            it = RemoveAndCleanup(it);
        else
            ++it;
    }
}

void DelayedCallManager::CancelCallDelayed2(PPtr<Object> object, DelayedCall* callback1, DelayedCall* callback2)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        if (it->object == object && (it->callback == callback1 || it->callback == callback2))
            it = RemoveAndCleanup(it);
        else
            ++it;
    }
}

void DelayedCallManager::CancelAllCallDelayed(PPtr<Object> object)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        if (it->object == object)
            it = RemoveAndCleanup(it);
        else
            ++it;
    }
}

bool DelayedCallManager::HasDelayedCall(PPtr<Object> object, DelayedCall* callback, ShouldCancelCall* shouldMatch,
                                        void* userData)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end(); ++it)
    {
        if (it->object == object && it->callback == callback &&
            (shouldMatch == nullptr || shouldMatch(it->userData, userData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Walked like a pass, so that a callback that cancels calls does not break the
    // walk; each call leaves the set before its callback runs, so cancelling it
    // there finds nothing to clean up a second time.
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end(); it = m_NextCall)
    {
        m_NextCall = it;
        ++m_NextCall;
        const Callback call = *it;
        m_Calls.erase(it);
        // The due time plays no part here: an object waiting for DestroyObjectDelayed is destroyed
        // now, however long its delay.
        if (call.mode & kDelayedCallOnClear)
        {
            if (Object* object = Object::IDToPointer(call.object.GetInstanceID()))
                call.callback(object, call.userData);
        }
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    // Calls scheduled behind the walk by its callbacks: their user data is released too.
    while (!m_Calls.empty())
    {
        // Callbacks are not run in this loop, whatever their mode. Taking the first entry each
        // time also catches calls that a clean-up schedules.
        const Callback call = *m_Calls.begin();
        m_Calls.erase(m_Calls.begin());
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    m_NextCall = m_Calls.end();
}

DelayedCallManager& GetDelayedCallManager()
{
    // The result is dereferenced at once, so a manager has to exist; CallDelayed uses the pointer
    // getter to handle its absence.
    return *static_cast<DelayedCallManager*>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}

void DestroyObjectDelayed(Object* object, float delay)
{
    // With both pass bits set, the first fixed-step or frame pass that finds the call due destroys
    // the object. If the object is gone by then, the pass drops the call.
    CallDelayed(&DelayedDestroyCallback, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
                (DelayedCallManager::DelayedCallMode)(DelayedCallManager::kDelayedCallFixedStep |
                                                      DelayedCallManager::kDelayedCallFrame |
                                                      DelayedCallManager::kDelayedCallOnClear));
}

void DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectHighLevel(object, false);
}

IMPLEMENT_OBJECT_CLASS(DelayedCallManager, DelayedCallManager)
