#pragma once

// What a scene load asks of the areas above serialization. Each slot belongs
// to one area, which fills it when its library starts (a static installer in
// the source that does the work, so the slot is set whenever that work is
// linked in). An empty slot skips its step, which is what a load does while
// the area is absent. Tests may save the table, replace slots and restore it.

#include <cstddef>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

class ConstantString;

struct SceneLoadHooks
{
    /// On the loading thread: appends to preload the instance IDs the asset
    /// bundles named by the shared-assets file's dependencies want preloaded.
    /// Installed by the asset bundles; empty: nothing is added.
    void (*collectPreloadData)(const ConstantString* dependencies, size_t dependencyCount, dynamic_array<int>& preload);
    /// Before a single load replaces the scene: pauses the video textures.
    /// Installed by the module interfaces (the audio module's); empty: nothing.
    void (*pauseVideoTextures)();
    /// Destroys the objects of the loaded scenes (timed, "UnloadTime: %f ms").
    /// Installed by the player's clean-up; empty: nothing is destroyed.
    void (*unloadGameScene)();
    /// Forgets the input state of the scene being replaced. Installed by the
    /// platform input; empty: nothing.
    void (*resetInput)();
    /// After the awake sequence of a scene. Installed by the player's clean-up;
    /// empty: nothing.
    void (*postprocessScene)();
    /// The tidying after a single load. Installed by the player's clean-up;
    /// empty: nothing.
    void (*cleanupAfterLoad)();
    /// Checks the scene file left nothing persistent behind. Installed by the
    /// player's clean-up; empty: no check.
    void (*verifyNothingIsPersistentInLoadedScene)(const std::string& path);
    /// After a single load: the time manager's level-load bookkeeping.
    /// Installed by the time manager; empty: nothing.
    void (*didFinishLoadingScene)();
};

/// The one table; every slot is empty until its area installs it.
extern SceneLoadHooks gSceneLoadHooks;
