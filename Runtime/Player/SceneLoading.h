#pragma once

#include <string>

#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Player/PlayerCleanup.h"

// The player's steps around scene loads as the loading code calls them.

/// Sleeps the calling thread for 10 ms while it waits for loads.
void SceneLoadingLoop();
