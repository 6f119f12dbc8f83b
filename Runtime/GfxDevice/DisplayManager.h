#pragma once

// The display devices of the system, in their least form until the shell's
// display manager lands: one display, the screen; tests may list others.

#include <vector>

/// A display device's record: its size in pixels.
struct OrvelDisplayDevice
{
    int width;
    int height;
    /// Whether the display has been activated (the screen always is).
    bool active = true;
};

/// The number of display devices (1 unless tests list others).
int OrvelDisplayManager_DisplayCount();
/// The display record at index, null when out of range. Index 0 is the screen
/// (its record carries the screen manager's size).
OrvelDisplayDevice* OrvelDisplayManager_GetDisplayDeviceAt(int index);
/// Whether the display at index is active (false when out of range).
bool OrvelDisplayManager_DisplayActive(int index);
/// Replaces the displays after the first, for tests; an empty list restores one display.
void SetOrvelDisplayDevicesForTests(const std::vector<OrvelDisplayDevice>& extraDisplays);
