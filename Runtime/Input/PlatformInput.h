#pragma once

// The platform input layer's entry points as the player calls them. The
// keyboard, mouse and joystick devices come with the platform layer; until
// then resetting input resets what the input manager holds.

/// Forgets every held key, button and axis value (focus changes, scene loads,
/// resolution switches).
void ResetInput();
/// Pausing and resuming the player: the same as ResetInput.
void ResetInputAfterPause();

#include <string>
#include <vector>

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
