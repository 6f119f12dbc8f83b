#pragma once

#include <string>

#include "Runtime/Input/PlatformInput.h"

// The player's steps around scene loads. These are the loading code's view of
// them until the player's start-up, input and clean-up land in full.

/// Sleeps the calling thread for 10 ms while it waits for loads.
void SceneLoadingLoop();
/// Destroys the game objects of the loaded scenes that are neither persistent
/// nor marked with hide flag 4 (roots first), forgets the loaded scenes, runs
/// didDestroyWorld and logs the time taken.
void UnloadGameScene();
/// The clean-up after a scene load: runs the cleanupAfterLoad callbacks.
void CleanupAfterLoad();
/// Empty in the player.
void PostprocessScene();
/// Empty in the player.
void VerifyNothingIsPersistentInLoadedScene(const std::string& path);
