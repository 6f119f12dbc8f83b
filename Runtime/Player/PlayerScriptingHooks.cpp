/*
 * Fills the function tables through which the scripting runtime, its bindings and the cluster
 * renderer call back into the player. One call sets the start-up hooks, then the application
 * services, then initializes the bindings; from then on control enters through the stored
 * pointers. The small wrappers exist because a table entry is a plain function pointer and cannot
 * name a member function of a manager object.
 */
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/PlayerMain.h"

#include "Runtime/Cluster/ClusterRenderer.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/ScriptingBindings/Application/ApplicationServices.h"
#include "Runtime/ScriptingBindings/Registration/RegisterAllInternalCalls.h"
#include "Runtime/ScriptingBindings/Rendering/ScriptCursorHook.h"
#include "Runtime/Player/Cursors.h"
#include "Runtime/Player/NativePluginPaths.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerPlatformServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/UserAuthorizationManager.h"

namespace
{
const char* FindAndLoadPlugin(const char* name)
{
    // The hook's signature has only a name, so the loader's second argument is fixed to null here.
    return FindAndLoadOrvelPlugin(name, nullptr);
}

bool RequestAdsId(MonoObject* scriptDelegate)
{
    return GetAdsIdHandler().RequestAdsIdAsync(scriptDelegate);
}

AsyncOperation* RequestUserAuthorization(int mode)
{
    return GetUserAuthorizationManager().RequestUserAuthorization(mode);
}

bool HasUserAuthorization(int mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(mode);
}

void ReplyToUserAuthorizationRequest(bool granted, bool remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(granted, remember);
}

int GetUserAuthorizationRequestMode()
{
    return GetUserAuthorizationManager().GetAuthorizationRequest();
}
}

void InstallPlayerApplicationServices()
{
    // A reference, so each assignment changes the global table itself; calling this again just
    // stores the same pointers.
    ApplicationServices& services = gApplicationServices;
    services.getRunInBackground = &GetPlayerRunInBackground;
    services.setRunInBackground = &SetPlayerRunInBackground;
    services.getTargetFrameRate = &GetTargetFrameRateFromScripting;
    services.setTargetFrameRate = &SetTargetFrameRate;
    services.getInternetReachability = &GetInternetReachability;
    services.getOrvelVersion = &GetOrvelVersion;
    services.requestAdvertisingIdentifierAsync = &RequestAdsId;
    services.captureScreenshot = &QueueScreenshot;
    services.openURL = &OpenURL;
    services.requestUserAuthorization = &RequestUserAuthorization;
    services.hasUserAuthorization = &HasUserAuthorization;
    services.replyToUserAuthorizationRequest = &ReplyToUserAuthorizationRequest;
    services.getUserAuthorizationRequestMode = &GetUserAuthorizationRequestMode;
    services.setExitStatus = &SetPlayerExitStatus;
    SetScriptCursorHook(&Cursors::SetCursor);
    // The cluster renderer gets the same setter as the scripts, so both change one flag.
    gClusterRendererHooks.setPlayerRunInBackground = &SetPlayerRunInBackground;
}

void InstallPlayerScriptingHooks()
{
    ScriptingStartupHooks& hooks = GetScriptingStartupHooks();
    hooks.nativeLibsPath = &GetApplicationNativeLibsPath;
    hooks.giveDebuggerChanceToAttach = &GiveDebuggerChanceToAttachIfRequired;
    hooks.findAndLoadPlugin = &FindAndLoadPlugin;
    hooks.endFailedStart = &EndFailedScriptingStart;
    InstallPlayerApplicationServices();
    // Runs last, when both tables are already filled, so nothing the bindings set up can meet an
    // empty entry.
    InitializeScriptingBindings();
}
