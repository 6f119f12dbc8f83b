#include "Runtime/Serialize/SceneLoadHooks.h"

// Zero-initialised before any static installer of the areas above runs.
SceneLoadHooks gSceneLoadHooks = {};
