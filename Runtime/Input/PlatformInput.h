#pragma once

// The platform's keyboard and mouse input read by state: the key tables from
// virtual key codes and HID keyboard usages to engine keys, the modifier keys,
// the per-frame mouse position and delta, the keyboard during key capture,
// resetting input, the full-screen mouse-button handler and the desktop's
// fixed touch answers. Joysticks and the HID device list: HIDInput.h.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Carbon/CarbonEvents.h"

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

/// One touch as the touch screen reports it (desktops have none).
struct Touch
{
    int fingerId = 0;
    Vector2f position;
    Vector2f rawPosition;
    Vector2f positionDelta;
    float timeDelta = 0.0f;
    int tapCount = 0;
    int phase = 0;
    int type = 0;
    float pressure = 0.0f;
    float maximumPossiblePressure = 0.0f;
    float radius = 0.0f;
    float radiusVariance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};

// The desktop's fixed answers for touch and acceleration, and the joystick
// names; joystick devices come with the platform layer, until then none.

/// The zero vector.
Vector3f GetAcceleration();
/// 0.
int GetTouchCount();
/// False; the record is left untouched.
bool GetTouch(int index, Touch& touch);
bool IsTouchPressureSupported();
bool IsStylusTouchSupported();
bool IsMultiTouchEnabled();
/// Does nothing.
void SetMultiTouchEnabled(bool enabled);
/// True: a desktop always has a mouse.
bool GetMousePresent();
/// Replaces the list with the names of the attached joysticks.
void GetJoystickNames(std::vector<std::string>& names);

/// Fills both key tables, clears the mouse record, makes ResetInput the screen
/// manager's resolution-switch callback (gInputScreenHooks) and starts the HID
/// device scan.
void InputInit();
/// Removes the mouse-button handler, ends the device scan and empties the
/// device list, and clears the screen manager's callback.
void InputShutdown();
/// Forgets every held key, button and axis value (focus changes, scene loads,
/// resolution switches, device-list rebuilds); installs the mouse-button
/// handler in full screen.
void ResetInput();
/// Pausing and resuming the player: the same as ResetInput.
void ResetInputAfterPause();

/// The key table of virtual key codes: fixed entries, then the current layout's
/// printable keys, then the keypad again. Runs once.
void InitCocoaScancodeToSDL();
/// The key table of HID keyboard usages. Runs once.
void InitHIDScancodeToSDL();
/// The engine key of a virtual key code (0 outside 0..255 or for no key).
int MapCocoaScancodeToSDL(int code);
/// The engine key of a HID keyboard usage (0 above 255 or for no key).
int MapHIDScancodeToSDL(int usage);
/// Tests: the next InitCocoaScancodeToSDL/InitHIDScancodeToSDL build anew.
void ResetInputKeyTablesForTests();

/// The frame's mouse delta from HID mice, Cocoa moves or the system's last
/// delta; with readButtons, HID mouse buttons 1-3 drive "mouse 0".."mouse 2".
void InputReadMouseState();
void InputReadMouseState(bool readButtons);
/// The cursor as the input manager's mouse position (bottom-left origin).
void InputReadMousePosition();
/// During key capture: HID keyboards and the system key map drive the keys.
void InputReadKeyboardState();
/// Accumulates a Cocoa mouse move: x += dx / 4, y -= dy / 4.
void InputProcessMouseMove(float dx, float dy);
/// The eight left and right modifier keys from a Cocoa event's modifier flags.
void GetKeyStateFromFlagsChangedEvent(uint32_t flags);
/// Sets the input manager's input-method flag from the current input source.
void InputGetKeyboardIMEMode();
/// Does nothing (the application calls it before queuing a mouse-down).
void ResetUnicodeInput();

/// A global point (top-left origin, y down) as a game-view mouse position.
Vector2f MacOSLocalPointToMousePos(const Vector2f& point);
/// A QuickDraw point (vertical, horizontal).
struct Point
{
    int16_t v;
    int16_t h;
};
Vector2f MacOSGlobalPointToLocal(Point point);
/// The cursor location of a fresh event.
Vector2f GetGlobalMousePos();
/// Drops every queued value of every HID device.
void ClearInputEvents();
/// Removes the full-screen mouse-button handler if installed.
void CleanupMouseInputHandlers();
/// The full-screen mouse-button handler: buttons 1-6 set "mouse 0".."mouse 5"
/// (down for kind 1); always eventNotHandledErr so the event goes on.
OSStatus CarbonMouseDownHandler(EventHandlerCallRef next, EventRef event, void* userData);

/// Set when the system key map showed a key the HID keyboard did not report;
/// cleared by ResetInput.
extern bool gHIDKeyboardIsUnreliable;

/// What the mouse position needs of the screen manager.
struct InputScreenGeometry
{
    bool fullScreen = false;
    /// The origin of the full-screen display's bounds (global coordinates).
    Vector2f displayOrigin = Vector2f(0.0f, 0.0f);
    /// The ratio of the game's resolution to the window content (full screen).
    Vector2f mouseScale = Vector2f(1.0f, 1.0f);
    /// The top-left corner of the window's content area (windowed).
    Vector2f mouseOrigin = Vector2f(0.0f, 0.0f);
    float height = 0.0f;
};
/// Fills the geometry; false when there is no screen manager.
typedef bool (*InputScreenGeometryProvider)(InputScreenGeometry& geometry);
/// The windowed application's screen manager installs its provider (null: the
/// default, which asks the screen manager through gInputScreenHooks: full-screen
/// flag and height, main display origin, scale 1, window origin (0, 0)).
void SetInputScreenGeometryProvider(InputScreenGeometryProvider provider);
bool GetInputScreenGeometry(InputScreenGeometry& geometry);
