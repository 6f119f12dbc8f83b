// The callback queue that the main thread drains once per frame, and the
// direct calls of the managed GameCenterPlatform's static methods.

#include <atomic>
#include <deque>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/osx/GameCenter/GameCenter.h"

namespace GameCenter
{
MonoDomain* s_ScriptingDomain = nullptr;

namespace
{
std::deque<GcCallback> s_callbackQueue;
Mutex s_callbackQueueMutex;
// The queue's length, readable without the lock, so that a frame with no
// callback queued takes none (stored under it at every change). One queued
// while the frame reads zero runs the next frame.
std::atomic<size_t> s_callbackQueueLength{0};

MonoClass* GameCenterPlatformClass()
{
    CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    return classes != nullptr ? classes->gameCenterPlatform : nullptr;
}

/// The call of the named static method with the prepared arguments, attached
/// to the domain when on a foreign thread (and detached again afterwards).
template<class AddArguments>
void CallGameCenterPlatform(const char* name, AddArguments addArguments)
{
    ScopedGameCenterThreadAttach attach;
    MonoClass* klass = GameCenterPlatformClass();
    if (klass == nullptr || name == nullptr)
        return;
    ScriptingInvocation invocation(klass, name);
    addArguments(invocation.arguments);
    invocation.Invoke();
}
}

void TakeScriptingDomain()
{
    if (s_ScriptingDomain == nullptr && Thread::CurrentThreadIsMainThread())
        s_ScriptingDomain = scripting_domain_get();
}

ScopedGameCenterThreadAttach::ScopedGameCenterThreadAttach() : m_Thread(nullptr)
{
    if (!Thread::CurrentThreadIsMainThread() && s_ScriptingDomain != nullptr)
        m_Thread = AttachScriptingThread(s_ScriptingDomain);
}

ScopedGameCenterThreadAttach::~ScopedGameCenterThreadAttach()
{
    if (m_Thread != nullptr)
        DetachScriptingThread(m_Thread);
}

void TriggerCallbackOnMainThread(const char* name, int value)
{
    Mutex::AutoLock lock(s_callbackQueueMutex);
    s_callbackQueue.push_back(GcCallback{name, value});
    s_callbackQueueLength.store(s_callbackQueue.size(), std::memory_order_release);
}

void TriggerCallbackOnMainThread(const char* name)
{
    TriggerCallbackOnMainThread(name, kNoCallbackArgument);
}

void ExecuteGameCenterCallbacks()
{
    if (s_callbackQueueLength.load(std::memory_order_acquire) == 0)
        return;
    Mutex::AutoLock lock(s_callbackQueueMutex);
    if (s_callbackQueue.empty())
        return;
    // A callback may queue another one (the lock is recursive): the front
    // entry is copied before the call and removed after it.
    const GcCallback front = s_callbackQueue.front();
    if (front.name != nullptr)
    {
        if (front.value == kNoCallbackArgument)
            InvokeGameCenterCallback(front.name);
        else
            InvokeGameCenterCallback(front.name, front.value);
    }
    s_callbackQueue.pop_front();
    s_callbackQueueLength.store(s_callbackQueue.size(), std::memory_order_release);
}

void InvokeGameCenterCallback(const char* name)
{
    CallGameCenterPlatform(name, [](ScriptingArguments&) {});
}

void InvokeGameCenterCallback(const char* name, int value)
{
    CallGameCenterPlatform(name, [value](ScriptingArguments& arguments) { arguments.AddInt(value); });
}

void InvokeGameCenterCallback(const char* name, MonoArray* array)
{
    CallGameCenterPlatform(name, [array](ScriptingArguments& arguments) { arguments.AddArray(array); });
}

void InvokeGameCenterCallback(const char* name, MonoObject* object, int value)
{
    CallGameCenterPlatform(name, [object, value](ScriptingArguments& arguments) {
        arguments.AddObject(object);
        arguments.AddInt(value);
    });
}

void InvokeGameCenterCallback(const char* name, void* record, int value)
{
    CallGameCenterPlatform(name, [record, value](ScriptingArguments& arguments) {
        arguments.AddStruct(record);
        arguments.AddInt(value);
    });
}

void TriggerCallback(const char* name, int value)
{
    InvokeGameCenterCallback(name, value);
}

void TriggerCallback(const char* name, MonoObject* object, int value)
{
    InvokeGameCenterCallback(name, object, value);
}

void TriggerCallback(const char* name, void* record, int value)
{
    InvokeGameCenterCallback(name, record, value);
}

void TriggerCallback(const char* name, MonoArray* array)
{
    InvokeGameCenterCallback(name, array);
}
}
