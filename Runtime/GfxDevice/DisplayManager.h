#pragma once

// The display manager: a census of at most 8 monitors taken at start-up, each
// offered to scripts as a display with its own resolution. Display 0 is the
// player's own window or full screen; others are opened on request by the
// graphics device.

#include <cstdint>
#include <vector>

/// A display's record. Callers keep pointers to it: the layout is fixed.
struct OrvelDisplayDevice
{
    uint32_t displayID = 0;
    int32_t index = 0;
    int32_t systemWidth = 0, systemHeight = 0;
    /// The rendering size (camera rendering for displays other than 0).
    int32_t width = 0, height = 0;
    int32_t originX = 0, originY = 0;
    uint8_t available = 0;
    uint8_t active = 0;
    uint8_t main = 0;

    OrvelDisplayDevice() = default;
    /// An available display of that size (tests).
    OrvelDisplayDevice(int w, int h, bool isActive = true)
        : systemWidth(w), systemHeight(h), width(w), height(h), available(1), active(isActive ? 1 : 0)
    {
    }
};

enum { kMaxDisplayDevices = 8 };

/// Takes the census of the screens (at most 8); display 0 is active. True.
bool OrvelDisplayManager_Initialize();
int OrvelDisplayManager_DisplayCount();
/// The record at index, null when out of range.
OrvelDisplayDevice* OrvelDisplayManager_GetDisplayDeviceAt(int index);
bool OrvelDisplayManager_DisplayAvailable(int index);
/// True for display 0; false out of range; else the active byte.
bool OrvelDisplayManager_DisplayActive(int index);
/// Both outputs untouched out of range.
void OrvelDisplayManager_DisplaySystemResolution(int index, int* width, int* height);
void OrvelDisplayManager_DisplayRenderingResolution(int index, int* width, int* height);
/// Opens a display (display 0: multi-display mode only).
bool OrvelDisplayManager_ActivateDisplay(int index);
void OrvelDisplayManager_DisplayRenderingBuffers(int index, void** colorBuffer, void** depthBuffer);
void OrvelDisplayManager_SetRenderingResolution(int index, int width, int height);
int OrvelDisplayManager_SetDisplayParam(int index, int param, int value);
/// No display is found under the mouse: 0, 0 and 0.
int OrvelDisplayManager_RelativeMouseAt(float x, float y, int* relX, int* relY);
/// Tells the scripts which displays exist: Display.RecreateDisplayList with one
/// handle (the index) per display; nothing without a scripting domain. Defined
/// with the Display bindings (Runtime/ScriptingBindings).
void OrvelDisplayManager_InitScripting();

/// Replaces the displays after the first, for tests; an empty list restores one display.
void SetOrvelDisplayDevicesForTests(const std::vector<OrvelDisplayDevice>& extraDisplays);
