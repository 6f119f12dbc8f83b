/*
 * Holds the player's pause state and passes pause, focus and quit changes on to audio, time,
 * input, cursor, scripts and the VR device. A pause request goes through SetPlayerPause, which
 * first asks GetVRPlayerPauseState whether an active VR device that lost focus overrides it. A
 * static initializer hands GetPlayerPause and SetPlayerPause to the VR module, so that module can
 * read and change the same state. Quitting is a question put to scripts through the input
 * manager's quit flag, and teardown starts only once the answer is known.
 */
#include "Runtime/Player/PlayerPause.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/VR/VRModule.h"

PlayerPause gPlayerPause = kPlayerRunning;

namespace
{
// The last non-running state asked for while the VR device had lost focus; back to running once
// the application has VR focus.
PlayerPause s_VRFocus = kPlayerRunning;
/// -1 undecided, else whether the build's content gets the focus message.
int s_FocusMessageSupported = -1;

void SendBoolToEveryone(const MessageIdentifier& message, bool value)
{
    MessageData data;
    data.SetData(value);
    SendMessageToEveryone(message, data);
}
}

PlayerPause GetVRPlayerPauseState(PlayerPause state)
{
    IVRDevice* vr = GetIVRDevice();
    if (vr == nullptr || !vr->GetActive() || !vr->GetHasLostFocus())
        return state;
    if (vr->GetApplicationHasVRFocus())
    {
        s_VRFocus = kPlayerRunning;
        return kPlayerRunning;
    }
    // A running request is not stored, so it cannot lift a pause while focus is away. After
    // kPlayerPausing was stored here, a request for kPlayerRunning gets kPlayerPausing back, and
    // SetPlayerPause drops it because the two differ.
    if (state != kPlayerRunning)
        s_VRFocus = state;
    vr->VRFocusLoop();
    return s_VRFocus;
}

PlayerPause GetPlayerPause()
{
    // A running player never consults the device here, so this getter runs VRFocusLoop only while
    // paused.
    return gPlayerPause == kPlayerRunning ? kPlayerRunning : GetVRPlayerPauseState(gPlayerPause);
}

void SetPausePlayerAudio(PlayerPause state)
{
    if (IAudio* audio = GetIAudio())
        audio->SetApplicationPause(state != kPlayerRunning);
}

void SendPlayerPauseToEveryone(bool paused)
{
    SendBoolToEveryone(kPlayerPause, paused);
}

void SetPlayerPause(PlayerPause state, bool notify)
{
    // The VR query comes last because it can change s_VRFocus and run the device's focus loop; a
    // repeated state returns before it.
    if (state == gPlayerPause || (state == kPlayerPaused && gPlayerPause == kPlayerPausing) ||
        GetBuildSettingsPtr() == nullptr || GetVRPlayerPauseState(state) != state)
        return;

    SetPausePlayerAudio(state);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(state == kPlayerPausing);
    if (state == kPlayerPausing)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    }
    else if (state == kPlayerRunning)
    {
        ResetInputAfterPause();
    }
    // Stored before the notifications, so a callback that asks for the same state again returns at
    // the first test.
    gPlayerPause = state;

    // kPlayerPaused pauses audio but tells neither scripts nor the VR device.
    if (state == kPlayerPaused)
        return;
    const bool pausing = state == kPlayerPausing;
    if (notify)
    {
        GlobalCallbacks::Get().playerPauseChanged.Invoke(pausing);
        SendPlayerPauseToEveryone(pausing);
    }
    if (IVRDevice* vr = GetIVRDevice())
        vr->SetPause(pausing);
}

void SetPlayerFocus(bool focused)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
        return;
    if (!focused)
        ResetInput();
    // Decided once from the build's version and then kept. The comparison is strict: a build of
    // exactly 2.6.1f3 gets no focus message, though its input is still reset on focus loss.
    if (s_FocusMessageSupported < 0)
        s_FocusMessageSupported = GetNumericVersion(build->m_Version) > GetNumericVersion("2.6.1f3") ? 1 : 0;
    if (s_FocusMessageSupported == 1)
        SendBoolToEveryone(kPlayerFocus, focused);
}

void ResetPlayerFocusMessageSupportForTests()
{
    s_FocusMessageSupported = -1;
}

bool GetPlayerRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetPlayerRunInBackground(bool run)
{
    IVRDevice* vr = GetIVRDevice();
    if (vr != nullptr && vr->GetForceRunInbackground())
    {
        DebugStringToFile("Cannot set Application.runInBackground. runInBackground is always true while Virtual "
                          "Reality is enabled.",
                          0, __FILE__, __LINE__, kLogModeWarning, 0);
        return;
    }
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == run)
        return;
    settings->runInBackground = run;
    // Allowing background running also resumes a paused player; disallowing it does not pause one.
    if (run)
        SetPlayerPause(kPlayerRunning, true);
}

void VRMainLoopProcess()
{
    IVRDevice* vr = GetIVRDevice();
    if (vr != nullptr && vr->GetActive() && vr->ShouldQuit())
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetShouldQuit(true);
    }
}

bool NotifyPlayerQuit(bool forceQuit)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    // Raised before the message so that a script can clear it while handling the quit; reading it
    // afterwards shows whether one did. Without an input manager the quit cannot be cancelled.
    if (input != nullptr)
        input->SetShouldQuit(true);

    MessageData data;
    SendMessageToEveryone(kPlayerQuit, data);
    const bool stillQuitting = input == nullptr || input->ShouldQuit();
    // A cancelled quit leaves before any teardown, so the game goes on with video, network and
    // preloading untouched. With forceQuit scripts still get the message, but their answer is
    // ignored.
    if (!forceQuit && !stillQuitting)
        return false;

    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    for (int slot : {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface})
    {
        if (GameManager* manager = dynamic_cast<GameManager*>(GetManagerPtrFromContext(slot)))
            manager->NetworkOnApplicationQuit();
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(0);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}

namespace
{
// The VR module pauses the player while its device holds the focus away.
const bool s_VRPauseInstalled = (SetVRPlayerPauseFunctions({&GetPlayerPause, &SetPlayerPause}), true);
}
