#pragma once

// The Cocoa input entry points the application layer calls, in their least
// form until the keyboard, mouse and joystick layer lands: reading the
// devices does nothing, no key has an engine code, and an engine event
// carries the Cocoa event's type, position, button, delta and modifiers.

#include "Platform/AppKit/NSWindow.h"
#include "Runtime/Input/InputEvent.h"

struct NSEvent;

void InputReadMouseState();
void InputReadMousePosition();
void InputReadJoysticks();
void InputGetKeyboardIMEMode();
void InputProcessMouseMove(float deltaX, float deltaY);
/// The engine key of a macOS virtual key code (0: none).
int MapCocoaScancodeToSDL(int code);
/// Sets the modifier keys' states from a modifier-change event.
void GetKeyStateFromFlagsChangedEvent(const NSEvent& event);
void ResetUnicodeInput();
/// The engine input event of a Cocoa event.
InputEvent InputEventFromCocoaEvent(const NSEvent& event);

/// The text input view: receives key-downs and key-ups for text input.
class UnicodeInputView : public NSView
{
public:
    explicit UnicodeInputView(NSRect frame) : NSView(frame) {}
};
