#pragma once

/// 0 running, 1 paused on request, 2 paused by focus loss or while quitting.
typedef int PlayerPause;
enum
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausing = 2
};

extern PlayerPause gPlayerPause;

/// The pause state; a VR device holding the focus may override a non-zero one.
PlayerPause GetPlayerPause();
/// Changes the pause state and tells time, audio, the screen, input, every
/// object (with notify) and the VR device.
void SetPlayerPause(PlayerPause state, bool notify = true);
/// The audio part of SetPlayerPause alone.
void SetPausePlayerAudio(PlayerPause state);
/// Reports the focus to every object; losing it resets input first.
void SetPlayerFocus(bool focused);
/// The player settings' run-in-background flag; false without settings.
bool GetPlayerRunInBackground();
void SetPlayerRunInBackground(bool run);
/// Announces a quit to every object; false when a script cancelled it (unless forced).
bool NotifyPlayerQuit(bool forceQuit);
/// The pause state to use while a VR device may hold the focus.
PlayerPause GetVRPlayerPauseState(PlayerPause state);
/// Once per timer tick: a VR device that asks to quit sets the quit flag.
void VRMainLoopProcess();
/// Sends the pause message with paused to every object.
void SendPlayerPauseToEveryone(bool paused);
/// Forgets the once-per-process decision whether the focus message is sent (tests).
void ResetPlayerFocusMessageSupportForTests();
