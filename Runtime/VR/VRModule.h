#pragma once

#include "Runtime/VR/VRTypes.h"

class AwakeFromLoadQueue;

// The VR module: chooses the device at start, drives it from the player-loop
// hooks and the global callbacks, re-creates it on request and destroys it at
// shut-down.

void InitializeVRModule();
void CleanupVRModule();
void CreateVRModule(VRDeviceType type);
void RecreateVRDevice();
void RequestRecreateVRDevice(VRDeviceType type);
void RequestRecreateVREyeTextures();
void VREarlyUpdate();
void VRLoadScene(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);

/// The player's pause state as the module reads and sets it; the player
/// installs its own (until then the state reads as running and is not set).
struct VRPlayerPauseFunctions
{
    int (*getPause)();
    void (*setPause)(int state, bool notify);
};
void SetVRPlayerPauseFunctions(const VRPlayerPauseFunctions& functions);
/// The player's pause state (0 running, 1 paused, 2 paused for a lost focus or a quit).
int GetVRPlayerPauseState();

/// Pending requests, for the player loop's tests.
bool IsVRDeviceRecreationRequested();
bool IsVREyeTextureRecreationRequested();
