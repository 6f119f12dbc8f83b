#pragma once

// The platform input layer's entry points as the player calls them. The
// keyboard, mouse and joystick devices come with the platform layer; until
// then resetting input resets what the input manager holds.

/// Forgets every held key, button and axis value (focus changes, scene loads,
/// resolution switches).
void ResetInput();
/// Pausing and resuming the player: the same as ResetInput.
void ResetInputAfterPause();
