#pragma once

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

// Taking things down in a fixed order: the player at quit, all objects and
// engine systems, the graphics side, and the objects of the loaded scenes.

/// Announces the quit and, unless a script cancelled it, takes the engine
/// down; false when the quit was cancelled.
bool PlayerCleanup(bool forceQuit);
/// Whether the caller of PlayerCleanup ends the process right after a quit
/// that went through (the player's own quits do; false until set). Then, once
/// the quit is not cancelled, the heaps keep what is freed into them from
/// there on (MemoryManager::SetLeaveBlocksToProcessExit): the process's end
/// takes its memory back at once.
void SetPlayerCleanupEndsProcess(bool endsProcess);
void CleanupEngine();
/// The graphics side alone, when it was started; true.
bool CleanupEngineGraphics();
/// Destroys every object in passes and empties every manager slot.
void CleanupAllObjects();

/// Appends the instance IDs of the game objects that are neither persistent
/// nor marked with hide flag 4, in the registry's order.
void CollectSceneGameObjects(dynamic_array<int>& instanceIDs);
/// The same; the flag is not used.
void CollectWorldObjects(dynamic_array<int>& instanceIDs, bool flag);
/// Destroys the roots among the objects, then what is left of the others,
/// then runs the did-destroy-world callbacks.
void DestroyWorldObjects(const dynamic_array<int>& instanceIDs);
/// Destroys the scene game objects and forgets the loaded scenes.
void DestroyWorld(bool flag);
/// As DestroyWorld, timed: prints "UnloadTime: %f ms".
void UnloadGameScene();
/// The tidying after a scene load.
void CleanupAfterLoad();

/// Nothing in the player.
void PostprocessScene();
void PostprocessSceneGenerateGUITextureAtlas();
void VerifyNothingIsPersistentInLoadedScene(const std::string& path);
void ValidateNoSceneObjectsAreLoaded();
