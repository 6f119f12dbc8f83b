#pragma once

// Script coroutines: a managed enumerator stepped by the engine and resumed
// by delayed calls, by the end of another coroutine, or by the completion of
// an asynchronous operation. Main thread only.

#include <atomic>
#include <cstdint>

#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/LinkedList.h"

class AsyncOperation;
class DizoDadurized;
class Object;

/// One running coroutine of a script component. It lives while something
/// holds a reference: its creation, each pending continuation, a running step.
/// A managed Coroutine object pointing at it keeps the memory until its
/// finaliser runs.
class Coroutine : public ListNode<Coroutine>
{
public:
    Coroutine();
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    void SetMoveNextMethod(const ScriptingMethodMono& method) { m_MoveNext = method; }
    void SetCurrentMethod(const ScriptingMethodMono& method) { m_Current = method; }

    /// One step: MoveNext, then the yielded value decides what resumes it.
    void Run();
    /// MoveNext; true when it returned true without an exception.
    bool InvokeMoveNext(MonoObject** exception);
    void ProcessCoroutineCurrent();
    /// The decision for a yielded value that is not null.
    void HandleIEnumerableCurrentReturnValue(MonoObject* value);

    /// The callback of every continuation: steps the coroutine when it still
    /// belongs to object.
    static void ContinueCoroutine(Object* object, void* userData);
    /// Releases one reference; the clean-up of every continuation.
    static void CleanupCoroutine(void* userData);
    /// The finaliser of the managed Coroutine object (on the runtime's
    /// finaliser thread): deletes a finished coroutine, else leaves the delete
    /// to the last release. Both decisions are taken under one lock.
    static void CleanupCoroutineGC(void* userData);
    static bool CompareCoroutineMethodName(void* callUserData, void* name);
    static bool CompareCoroutineEnumerator(void* callUserData, void* enumerator);
    static bool CompareCoroutineDirect(void* callUserData, void* other);

    /// Native coroutines alive in this process (tests of the release paths).
    static int GetLiveCount();

    MonoObject* m_CoroutineEnumerator;
    ScriptingGCHandle m_CoroutineEnumeratorGCHandle;
    ScriptingMethodMono m_CoroutineMethod;
    ScriptingMethodMono m_MoveNext;
    ScriptingMethodMono m_Current;
    DizoDadurized* m_Behaviour;
    /// Atomic: the managed finaliser reads it from the runtime's finaliser thread.
    std::atomic<int32_t> m_RefCount;
    int32_t m_IsReferencedByMono;
    bool m_DoneRunning;
    Coroutine* m_ContinueWhenFinished;
    Coroutine* m_WaitingFor;
    AsyncOperation* m_AsyncOperation;

private:
    /// Schedules ContinueCoroutine; raiseReference false uses a reference already raised.
    void ScheduleContinuation(float delay, int mode, bool raiseReference = true);
};

typedef List<ListNode<Coroutine>> CoroutineList;

/// The managed Coroutine object's native pointer (its first field).
Coroutine* GetNativeCoroutine(MonoObject* managedCoroutine);
/// A new managed Coroutine object pointing at the coroutine, which is marked as referenced.
MonoObject* CreateManagedCoroutine(Coroutine& coroutine);
/// The native side of the managed Coroutine finaliser.
void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self);
