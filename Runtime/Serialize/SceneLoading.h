#pragma once

// The wait between steps while the loading code waits for every load.

/// Sleeps the calling thread for 10 ms while it waits for loads.
void SceneLoadingLoop();
