#pragma once

// How a coroutine waits on a yielded download (a managed WWW). The web
// request module installs these when its download class is linked; without
// them a coroutine never waits on a download: a yielded WWW resumes the
// coroutine next frame like any other value, as in a program without web
// requests.
//
// Defined inline here, so that the installer needs no link to the scripting
// runtime.

#include "Runtime/Objects/DelayedCallManager.h"

/// Makes `download` (the native object of a managed WWW, never null) run
/// `callback(object, userData)` once it is done, or `cleanup(userData)` when
/// the call is dropped first. The download is kept until then.
typedef void CoroutineCallWhenDoneFunc(void* download, DelayedCallManager::DelayedCall* callback, Object* object,
                                       void* userData, DelayedCallManager::CleanupUserData* cleanup);

struct CoroutineDownloadHooks
{
    CoroutineCallWhenDoneFunc* callWhenDone;
    /// The delayed call a waiting download keeps on the behaviour; stopping
    /// every coroutine of the behaviour cancels it.
    DelayedCallManager::DelayedCall* waitCall;
    /// The user data (the coroutine) of such a call, from the call's own data.
    void* (*waitUserData)(void* callUserData);
};

/// Filled by the web request module; all null otherwise.
inline CoroutineDownloadHooks gCoroutineDownloadHooks = {nullptr, nullptr, nullptr};
