#pragma once

// The player's steps around scene loads. These are the loading code's view of
// them until the player start-up and its clean-up land in full.

/// Sleeps the calling thread for 10 ms while it waits for loads.
void SceneLoadingLoop();
