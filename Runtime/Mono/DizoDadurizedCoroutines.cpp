/*
 * Ties each coroutine to its component through the list in the rare data and through m_Behaviour,
 * and undoes both ties when it is stopped. A start by name goes through FindMethod and
 * InvokeMethodOrCoroutineChecked; a start by enumerator goes straight to CreateCoroutine, which
 * runs the coroutine before it returns. The stop functions first cancel the pending delayed calls,
 * then unlink the coroutine with StopCoroutineUnlinked. Lifetime hangs on m_RefCount: after a call
 * of Coroutine::CleanupCoroutine the pointer may be used only where another reference is known to
 * remain.
 */
#include "Runtime/Mono/DizoDadurized.h"

// The script component's coroutines: made from a returned enumerator, started
// by name or enumerator, stopped one by one or all, and the start of the
// script (Start or Main, a coroutine when it returns one).

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/CoroutineDownloadHooks.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/DizoDadurizedMethodSlots.h"
#include "Runtime/Mono/ScriptComponentRules.h"
#include "Runtime/Mono/ScriptGUIStateHooks.h"
#include "Runtime/Mono/ScriptImageFilterHooks.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"

// Returns null in two cases: the enumerator lacks MoveNext or Current, or nobody besides this
// function held the coroutine once Run came back. A null result is therefore not always a failure;
// only the first case logs a message.
Coroutine* DizoDadurized::CreateCoroutine(MonoObject* enumerator, const ScriptingMethodMono& method)
{
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    // The common classes hold the interface's methods; they are resolved against this object to
    // get the implementations of its own class.
    ScriptingMethodMono moveNext = scripting_object_get_virtual_method(enumerator, common.iEnumerator_MoveNext);
    ScriptingMethodMono current = scripting_object_get_virtual_method(enumerator, common.iEnumerator_Current);
    if (moveNext.IsNull() || current.IsNull())
    {
        // The method is null when the coroutine was started from an enumerator, so there is no
        // name to report.
        if (!method.IsNull())
            ScriptingLogObject(Format("Coroutine '%s' couldn't be started!", scripting_method_get_name(method)),
                               GetInstanceID());
        else
            ScriptingLogObject("Coroutine couldn't be started!", GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    // The handle keeps the enumerator alive for the garbage collector while native code holds it;
    // the plain pointer beside it is what a stop by enumerator compares.
    coroutine->m_CoroutineEnumeratorGCHandle = scripting_gchandle_new(enumerator);
    coroutine->m_CoroutineEnumerator = enumerator;
    coroutine->m_CoroutineMethod = method;
    coroutine->SetMoveNextMethod(moveNext);
    coroutine->SetCurrentMethod(current);
    coroutine->m_Behaviour = this;
    // This one reference belongs to this function and is given back after Run.
    coroutine->m_RefCount = 1;
    // Linked before Run, so that script code in the first step can already find this coroutine in
    // the list and stop it.
    GetRareLists().coroutines.push_back(*coroutine);
    coroutine->Run();
    // Read before the cleanup, which may free the coroutine. A count of 1 means that only the
    // reference taken above is left, so the caller gets null; with 2, something took a reference
    // during Run and the pointer stays good.
    const int count = coroutine->m_RefCount;
    Coroutine::CleanupCoroutine(coroutine);
    return count < 2 ? nullptr : coroutine;
}

Coroutine* DizoDadurized::StartCoroutine(const char* name, MonoObject* argument)
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ScriptingErrorObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                    name, GetName()),
                             GetInstanceID());
        return nullptr;
    }
    // The method is looked up only when a managed instance exists; without one the start fails
    // with the same message as an unknown name.
    ScriptingMethodMono method = GetInstance() != nullptr ? FindMethod(name) : ScriptingMethodMono::Null;
    if (method.IsNull())
    {
        ScriptingErrorObject(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

MonoObject* DizoDadurized::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutine(name, argument);
    return coroutine != nullptr ? CreateManagedCoroutine(*coroutine) : nullptr;
}

MonoObject* DizoDadurized::StartCoroutineManaged2(MonoObject* enumerator)
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ScriptingErrorObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                    GetName()),
                             GetInstanceID());
        return nullptr;
    }
    // Started without a method, so such a coroutine is identified by its enumerator and not by a
    // name.
    Coroutine* coroutine = CreateCoroutine(enumerator, ScriptingMethodMono::Null);
    return coroutine != nullptr ? CreateManagedCoroutine(*coroutine) : nullptr;
}

// Takes the coroutine from the list, clears its owner and gives back the reference its wait held.
// Pending delayed calls are not touched, so callers cancel them first. The coroutine may be gone
// on return.
void DizoDadurized::StopCoroutineUnlinked(Coroutine& coroutine)
{
    coroutine.RemoveFromList();
    coroutine.m_Behaviour = nullptr;
    // Both ends of the link are cleared; otherwise the awaited coroutine would continue this one
    // when it finishes. A coroutine that waits for neither another coroutine nor an async
    // operation gets no cleanup here, since its cancelled delayed call lets go of it.
    if (Coroutine* other = coroutine.m_WaitingFor)
    {
        other->m_ContinueWhenFinished = nullptr;
        coroutine.m_WaitingFor = nullptr;
        Coroutine::CleanupCoroutine(&coroutine);
    }
    else if (coroutine.m_AsyncOperation != nullptr)
        Coroutine::CleanupCoroutine(&coroutine);
}

namespace
{
// Null when the context holds no such manager, so callers test the result before they cancel
// anything.
DelayedCallManager* DelayedCalls()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

/// A coroutine test applied to the coroutine a download wait holds.
struct DownloadWaitMatch
{
    DelayedCallManager::ShouldCancelCall* compare;
    void* data;
};

// The user data of a download call is the wait and not the coroutine. The hook gets the coroutine
// out of it first, so that the same compare functions serve both kinds of delayed call.
bool MatchesDownloadWait(void* callUserData, void* match)
{
    const DownloadWaitMatch& wait = *static_cast<DownloadWaitMatch*>(match);
    void* coroutine = gCoroutineDownloadHooks.waitUserData(callUserData);
    return coroutine != nullptr && wait.compare(coroutine, wait.data);
}

/// Stopping a coroutine also drops its wait on a download, which holds the
/// download and would otherwise resume a coroutine that no longer runs.
void CancelDownloadWaits(DelayedCallManager& calls, Object* behaviour, DelayedCallManager::ShouldCancelCall* compare,
                         void* data)
{
    // The hooks are unset when downloads are not present, and then no such wait can exist.
    if (gCoroutineDownloadHooks.waitCall == nullptr || gCoroutineDownloadHooks.waitUserData == nullptr)
        return;
    // The match lives on this stack frame and is valid only during the cancel call below.
    DownloadWaitMatch match = { compare, data };
    calls.CancelCallDelayed(PPtr<Object>(behaviour), gCoroutineDownloadHooks.waitCall, &MatchesDownloadWait, &match);
}
}

void DizoDadurized::StopCoroutine(const char* name)
{
    if (DelayedCallManager* calls = DelayedCalls())
    {
        // Cancelled before the unlinking: a continuation left pending would come back to a
        // coroutine that has lost its owner.
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine,
                                 &Coroutine::CompareCoroutineMethodName, const_cast<char*>(name));
        CancelDownloadWaits(*calls, this, &Coroutine::CompareCoroutineMethodName, const_cast<char*>(name));
    }
    if (m_Rare == nullptr)
        return;
    for (CoroutineList::iterator it = m_Rare->coroutines.begin(); it != m_Rare->coroutines.end(); ++it)
    {
        Coroutine& coroutine = *it->GetData();
        if (Coroutine::CompareCoroutineMethodName(&coroutine, const_cast<char*>(name)))
        {
            // The unlink removes the node the iterator stands on and may free the coroutine, so
            // the loop must not go on after it.
            StopCoroutineUnlinked(coroutine);
            return;
        }
    }
}

void DizoDadurized::StopCoroutineFromEnumeratorManaged(MonoObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* calls = DelayedCalls())
    {
        // The compare function gets the address of the local pointer, not the enumerator itself,
        // unlike the direct compare in StopCoroutineManaged, which gets the coroutine.
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine,
                                 &Coroutine::CompareCoroutineEnumerator, &enumerator);
        CancelDownloadWaits(*calls, this, &Coroutine::CompareCoroutineEnumerator, &enumerator);
    }
    if (m_Rare == nullptr)
        return;
    for (CoroutineList::iterator it = m_Rare->coroutines.begin(); it != m_Rare->coroutines.end(); ++it)
    {
        Coroutine& coroutine = *it->GetData();
        if (coroutine.m_CoroutineEnumerator == enumerator)
        {
            StopCoroutineUnlinked(coroutine);
            return;
        }
    }
}

void DizoDadurized::StopCoroutineManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->m_DoneRunning)
        return;
    // Keeps the coroutine while its cancelled continuation lets go of it.
    ++coroutine->m_RefCount;
    if (DelayedCallManager* calls = DelayedCalls())
    {
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineDirect,
                                 coroutine);
        CancelDownloadWaits(*calls, this, &Coroutine::CompareCoroutineDirect, coroutine);
    }
    // A coroutine that was already unlinked has a null m_Behaviour, and one of another component
    // is not in this list; neither is unlinked here.
    if (coroutine->m_Behaviour == this)
        StopCoroutineUnlinked(*coroutine);
    // Gives back the reference taken above; the coroutine must not be touched after this.
    Coroutine::CleanupCoroutine(coroutine);
}

void DizoDadurized::StopAllCoroutines()
{
    if (m_Rare == nullptr || m_Rare->coroutines.empty())
        return;
    if (DelayedCallManager* calls = DelayedCalls())
    {
        // Without downloads the second callback matches nothing the delayed calls hold.
        DelayedCallManager::DelayedCall* waitCall = gCoroutineDownloadHooks.waitCall != nullptr
                                                        ? gCoroutineDownloadHooks.waitCall
                                                        : &Coroutine::ContinueCoroutine;
        calls->CancelCallDelayed2(PPtr<Object>(this), &Coroutine::ContinueCoroutine, waitCall);
    }
    // Each unlink removes the first node, so begin is taken afresh every round instead of
    // advancing an iterator over removed nodes.
    while (!m_Rare->coroutines.empty())
        StopCoroutineUnlinked(*m_Rare->coroutines.begin()->GetData());
}

// Returns false only when the script destroyed this component while it started; the caller must
// then not touch the component any more.
bool DizoDadurized::StartIfNeeded()
{
    if (m_DidStart)
        return true;
    // Set before the script runs, so a nested call from within Main or Start returns at once and
    // does not start the script twice.
    m_DidStart = true;
    // The script may destroy this component at once; nothing of it is
    // touched after the object is gone.
    const int instanceID = GetInstanceID();
    // Main runs before Start, and Start is skipped when Main destroyed the component.
    if (!GetMethod(kMain).IsNull())
    {
        InvokeMethodOrCoroutineChecked(GetMethod(kMain), nullptr);
        // The object is looked up by the saved ID, because reading a member through this would
        // already touch freed memory.
        if (Object::IDToPointer(instanceID) == nullptr)
            return false;
    }
    if (!GetMethod(kStart).IsNull())
    {
        InvokeMethodOrCoroutineChecked(GetMethod(kStart), nullptr);
        if (Object::IDToPointer(instanceID) == nullptr)
            return false;
    }
    return true;
}
