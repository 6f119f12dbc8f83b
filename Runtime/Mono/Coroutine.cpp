/*
 * Runs script coroutines by stepping a managed enumerator and turning each value it yields into
 * the event that resumes it. Run calls MoveNext, ProcessCoroutineCurrent fetches the yielded
 * value, and HandleIEnumerableCurrentReturnValue hands ContinueCoroutine to a delayed call, a
 * download or an asynchronous operation, or links the coroutine to another one it waits for. Each
 * such wait holds one reference, which CleanupCoroutine drops; the last drop ends the coroutine.
 * The native object can outlive that end while a managed Coroutine object points at it, and then
 * CleanupCoroutineGC deletes it.
 */
#include "Runtime/Mono/Coroutine.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/CoroutineDownloadHooks.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace
{
/// The managed objects' first field, after the object header.
const int kFirstFieldOffset = 16;

/// Next frame's update pass.
const int kNextFrameMode = DelayedCallManager::kDelayedCallFrame | DelayedCallManager::kDelayedCallNextFrame;

// Atomic because CleanupCoroutineGC can delete a coroutine away from the main thread.
std::atomic<int> gLiveCoroutines(0);

/// Orders the last release on the main thread against the finaliser of the
/// managed Coroutine object, so that exactly one of them deletes the coroutine
/// and never while the other still works on it. Recursive: a last release
/// releases the coroutine that waited for it.
std::recursive_mutex gReleaseMutex;

// Copies the bytes that follow the managed header, so T must have the size and type of the class's
// first field. The object must not be null.
template<class T>
T ReadFirstField(MonoObject* object)
{
    T value;
    std::memcpy(&value, reinterpret_cast<char*>(object) + kFirstFieldOffset, sizeof(T));
    return value;
}

// A class that was not found is null here and matches nothing, so its yield branch is simply
// passed over.
bool Derives(MonoClass* klass, MonoClass* parent)
{
    return parent != nullptr && klass != nullptr && scripting_class_is_subclass_of(klass, parent);
}

int ContextID(DizoDadurized* behaviour)
{
    return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}
}

// The count starts at zero: whoever runs or schedules the coroutine first takes the first
// reference.
Coroutine::Coroutine()
    : ListNode<Coroutine>(this),
      m_CoroutineEnumerator(nullptr),
      m_CoroutineEnumeratorGCHandle(0),
      m_Behaviour(nullptr),
      m_RefCount(0),
      m_IsReferencedByMono(0),
      m_DoneRunning(false),
      m_ContinueWhenFinished(nullptr),
      m_WaitingFor(nullptr),
      m_AsyncOperation(nullptr)
{
    gLiveCoroutines.fetch_add(1);
}

Coroutine::~Coroutine()
{
    gLiveCoroutines.fetch_sub(1);
}

int Coroutine::GetLiveCount()
{
    return gLiveCoroutines.load();
}

// The pending call owns one reference, given back through CleanupCoroutine. Pass false for
// raiseReference when the caller has already taken that reference, or the coroutine would never
// reach zero.
void Coroutine::ScheduleContinuation(float delay, int mode, bool raiseReference)
{
    if (raiseReference)
        ++m_RefCount;
    CallDelayed(&ContinueCoroutine, PPtr<Object>(m_Behaviour), delay, this, 0.0f, &CleanupCoroutine,
                static_cast<DelayedCallManager::DelayedCallMode>(mode));
}

bool Coroutine::InvokeMoveNext(MonoObject** exception)
{
    ScriptingInvocation invocation(m_CoroutineEnumerator, m_MoveNext);
    invocation.objectInstanceIDContextForException = ContextID(m_Behaviour);
    invocation.logException = true;
    const bool result = invocation.Invoke<bool>(exception, false);
    // An exception counts as the end of the enumerator, whatever result came back with it.
    return result && *exception == nullptr;
}

void Coroutine::Run()
{
    DebugAssertMainThread();
    // Keeps the coroutine alive through MoveNext, since script code may stop it there and so drop
    // the reference of the call that is running it.
    ++m_RefCount;
    MonoObject* exception = nullptr;
    const bool keepGoing = InvokeMoveNext(&exception);
    // Read before the release below, which may delete this object. With a count of 1, only this
    // function's own reference was left, so the release ended the coroutine and no member may be
    // touched afterwards. With 2, the reference of the pending call still stands.
    const int count = m_RefCount;
    CleanupCoroutine(this);
    if (count == 1 || exception != nullptr)
        return;
    if (keepGoing)
    {
        if (m_Behaviour != nullptr)
            ProcessCoroutineCurrent();
        return;
    }
    if (Coroutine* waiter = m_ContinueWhenFinished)
    {
        // Both links are cut before the waiter runs, because it may at once wait for something
        // else, and so that the final release of this coroutine does not release the waiter a
        // second time.
        waiter->m_WaitingFor = nullptr;
        m_ContinueWhenFinished = nullptr;
        if (waiter->m_Behaviour != nullptr)
            waiter->Run();
        // Drops the reference the waiter took when it began to wait.
        CleanupCoroutine(waiter);
    }
}

void Coroutine::ProcessCoroutineCurrent()
{
    ScriptingInvocation invocation(m_CoroutineEnumerator, m_Current);
    invocation.objectInstanceIDContextForException = ContextID(m_Behaviour);
    invocation.logException = true;
    MonoObject* exception = nullptr;
    MonoObject* value = invocation.Invoke(&exception);
    if (exception != nullptr)
        return;
    if (value == nullptr)
    {
        ScheduleContinuation(0.0f, kNextFrameMode);
        return;
    }
    HandleIEnumerableCurrentReturnValue(value);
}

void Coroutine::HandleIEnumerableCurrentReturnValue(MonoObject* value)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    MonoClass* klass = scripting_object_get_class(value);
    if (Derives(klass, core.waitForSeconds))
    {
        ScheduleContinuation(ReadFirstField<float>(value), kNextFrameMode);
        return;
    }
    if (Derives(klass, core.waitForFixedUpdate))
    {
        ScheduleContinuation(0.0f, DelayedCallManager::kDelayedCallFixedStep);
        return;
    }
    if (Derives(klass, core.waitForEndOfFrame))
    {
        ScheduleContinuation(-1.0f, DelayedCallManager::kDelayedCallEndOfFrame);
        return;
    }
    if (Derives(klass, GetScriptingManager().GetCommonClasses().iEnumerator))
    {
        // This reference stands for the wait. If no coroutine comes back, it passes to the delayed
        // call below, hence the false there.
        ++m_RefCount;
        Coroutine* other = m_Behaviour->CreateCoroutine(value, ScriptingMethodMono::Null);
        if (other != nullptr)
        {
            other->m_ContinueWhenFinished = this;
            m_WaitingFor = other;
        }
        else
            ScheduleContinuation(0.0f, kNextFrameMode, false);
        return;
    }
    if (Derives(klass, core.coroutine))
    {
        Coroutine* other = ReadFirstField<Coroutine*>(value);
        if (other == nullptr)
        {
            ScheduleContinuation(0.0f, kNextFrameMode);
            return;
        }
        // Readable after the other coroutine has ended because its managed object keeps the native
        // one. Nothing is left to wait for, so this one goes on at once, within the same frame.
        if (other->m_DoneRunning)
        {
            Run();
            return;
        }
        if (other->m_ContinueWhenFinished != nullptr)
        {
            ScriptingLogObject("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                               "can wait for another coroutine!",
                               ContextID(m_Behaviour));
            // No reference is taken and nothing is scheduled, so this wait never resumes the
            // coroutine.
            return;
        }
        ++m_RefCount;
        other->m_ContinueWhenFinished = this;
        m_WaitingFor = other;
        return;
    }
    if (gCoroutineDownloadHooks.callWhenDone != nullptr && Derives(klass, core.wWW))
    {
        // A download without its native object is abandoned; otherwise the
        // download resumes the coroutine once it is done.
        void* download = ReadFirstField<void*>(value);
        if (download == nullptr)
            return;
        ++m_RefCount;
        gCoroutineDownloadHooks.callWhenDone(download, &ContinueCoroutine, m_Behaviour, this, &CleanupCoroutine);
        return;
    }
    AsyncOperation* operation =
        Derives(klass, core.asyncOperation) ? ReadFirstField<AsyncOperation*>(value) : nullptr;
    if (operation != nullptr)
    {
        // Taken once for all three outcomes below: the two delayed calls take it over, and
        // otherwise the operation's callback does.
        ++m_RefCount;
        if (operation->IsDone())
        {
            ScheduleContinuation(0.0f, kNextFrameMode, false);
            return;
        }
        if (operation->HasCoroutineCallback())
        {
            ScriptingErrorObject("This asynchronous operation is already being yielded from another coroutine. An "
                                 "asynchronous operation can only be yielded once.",
                                 ContextID(m_Behaviour));
            ScheduleContinuation(0.0f, kNextFrameMode, false);
            return;
        }
        operation->SetCoroutineCallback(&ContinueCoroutine, m_Behaviour, this, &CleanupCoroutine);
        if (m_AsyncOperation != nullptr)
            m_AsyncOperation->Release();
        m_AsyncOperation = operation;
        // Keeps the operation alive until another replaces it or the coroutine ends.
        m_AsyncOperation->Retain();
        return;
    }
    // Any other value, including an asynchronous operation without its native object, waits one
    // frame like a null.
    ScheduleContinuation(0.0f, kNextFrameMode);
}

void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    DebugAssertMainThread();
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Runs only if the behaviour the call was registered for is still the coroutine's own. The
    // reference of the wait is not dropped here but by the CleanupCoroutine registered along with
    // this function.
    if (object != nullptr && static_cast<Object*>(coroutine->m_Behaviour) == object)
        coroutine->Run();
    else
        ScriptingErrorObject("Coroutine continue failure", 0);
}

void Coroutine::CleanupCoroutine(void* userData)
{
    DebugAssertMainThread();
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    std::unique_lock<std::recursive_mutex> lock(gReleaseMutex);
    if (--coroutine->m_RefCount > 0)
        return;
    coroutine->m_DoneRunning = true;
    coroutine->RemoveFromList();
    // Without this, the coroutine still being waited for would later run or release a deleted
    // waiter.
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        other->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        // Whatever waited for a coroutine that ended by an exception or was
        // stopped is let go without resuming.
        waiter->m_WaitingFor = nullptr;
        coroutine->m_ContinueWhenFinished = nullptr;
        // For example, A waits for B with one reference and B throws: B's last release takes A
        // from 1 to 0, and A ends here too, without another MoveNext.
        CleanupCoroutine(waiter);
    }
    if (coroutine->m_AsyncOperation != nullptr)
    {
        coroutine->m_AsyncOperation->Release();
        coroutine->m_AsyncOperation = nullptr;
    }
    scripting_gchandle_free(coroutine->m_CoroutineEnumeratorGCHandle);
    coroutine->m_CoroutineEnumeratorGCHandle = 0;
    coroutine->m_CoroutineEnumerator = nullptr;
    // Read under the lock: once it is released, the finaliser may delete a kept coroutine, so the
    // object must not be looked at again.
    const bool keptForManagedObject = coroutine->m_IsReferencedByMono != 0;
    lock.unlock();
    if (!keptForManagedObject)
        delete coroutine;
}

void Coroutine::CleanupCoroutineGC(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(gReleaseMutex);
    if (!coroutine->m_IsReferencedByMono)
        return;
    // Still in use: clearing the flag leaves the deletion to the last CleanupCoroutine.
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_IsReferencedByMono = 0;
        return;
    }
    if (coroutine->IsInList())
        ScriptingErrorObject("coroutine->IsInList()", 0);
    delete coroutine;
}

bool Coroutine::CompareCoroutineMethodName(void* callUserData, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    // A coroutine made directly from an enumerator has a null method and so matches no name.
    return !coroutine->m_CoroutineMethod.IsNull() &&
           std::strcmp(scripting_method_get_name(coroutine->m_CoroutineMethod), static_cast<const char*>(name)) == 0;
}

bool Coroutine::CompareCoroutineEnumerator(void* callUserData, void* enumerator)
{
    Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    // The argument is the address of an object pointer, not the object itself. Null never matches,
    // although an ended coroutine has a null enumerator.
    MonoObject* object = enumerator != nullptr ? *static_cast<MonoObject**>(enumerator) : nullptr;
    return object != nullptr && coroutine->m_CoroutineEnumerator != nullptr &&
           coroutine->m_CoroutineEnumerator == object;
}

bool Coroutine::CompareCoroutineDirect(void* callUserData, void* other)
{
    return callUserData == other;
}

Coroutine* GetNativeCoroutine(MonoObject* managedCoroutine)
{
    return managedCoroutine != nullptr ? ReadFirstField<Coroutine*>(managedCoroutine) : nullptr;
}

MonoObject* CreateManagedCoroutine(Coroutine& coroutine)
{
    MonoClass* klass = GetCoreScriptingClasses().coroutine;
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(klass);
    // From here on the last release leaves the native object in place for the finaliser. If the
    // class is missing, the flag stays unset and the last release deletes as usual.
    coroutine.m_IsReferencedByMono = 1;
    Coroutine* pointer = &coroutine;
    std::memcpy(reinterpret_cast<char*>(object) + kFirstFieldOffset, &pointer, sizeof(pointer));
    return object;
}

void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self)
{
    Coroutine::CleanupCoroutineGC(GetNativeCoroutine(self));
}
