#pragma once

/// Waits 10 ms on the calling thread; loaders call it between checks.
void SceneLoadingLoop();
