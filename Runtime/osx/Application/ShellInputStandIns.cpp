/*
 * Supplies device-reading functions that do nothing and a converter that builds an engine input
 * event from a Cocoa mouse or scroll event. The conversion picks the type first and copies the
 * details only for types it knows.
 */
#include "Runtime/osx/Application/ShellInputStandIns.h"

#include "Platform/AppKit/NSEvent.h"

void InputReadMouseState() {}
void InputReadMousePosition() {}
void InputReadJoysticks() {}
void InputGetKeyboardIMEMode() {}
void InputProcessMouseMove(float, float) {}

int MapCocoaScancodeToSDL(int)
{
    // Zero means no engine key, so every key code counts as unmapped.
    return 0;
}

void GetKeyStateFromFlagsChangedEvent(const NSEvent&) {}
void ResetUnicodeInput() {}

InputEvent InputEventFromCocoaEvent(const NSEvent& event)
{
    InputEvent result;
    result.Init(0);
    switch (event.type)
    {
        case NSEventTypeLeftMouseDown: case NSEventTypeRightMouseDown: case NSEventTypeOtherMouseDown:
            result.type = InputEvent::kMouseDown;
            break;
        case NSEventTypeLeftMouseUp: case NSEventTypeRightMouseUp: case NSEventTypeOtherMouseUp:
            result.type = InputEvent::kMouseUp;
            break;
        case NSEventTypeMouseMoved:
            result.type = InputEvent::kMouseMove;
            break;
        case NSEventTypeLeftMouseDragged: case NSEventTypeRightMouseDragged: case NSEventTypeOtherMouseDragged:
            result.type = InputEvent::kMouseDrag;
            break;
        case NSEventTypeScrollWheel:
            result.type = InputEvent::kScrollWheel;
            break;
        default:
            // Key, modifier-change and other events stop here, so their button, position and
            // modifiers stay as Init left them.
            return result; // kIgnore
    }
    result.button = event.buttonNumber;
    result.clickCount = event.clickCount;
    // Window coordinates are passed on as they come, without flipping y.
    result.mousePosition = Vector2f((float)event.locationInWindow.x, (float)event.locationInWindow.y);
    result.delta = Vector2f((float)event.deltaX, (float)event.deltaY);
    // The flags are independent bits: Shift held with Command gives kShift | kCommand, and
    // modifiers not tested below are dropped.
    int modifiers = 0;
    if (event.modifierFlags & NSEventModifierFlagShift)
        modifiers |= InputEvent::kShift;
    if (event.modifierFlags & NSEventModifierFlagControl)
        modifiers |= InputEvent::kControl;
    if (event.modifierFlags & NSEventModifierFlagOption)
        modifiers |= InputEvent::kAlt;
    if (event.modifierFlags & NSEventModifierFlagCommand)
        modifiers |= InputEvent::kCommand;
    if (event.modifierFlags & NSEventModifierFlagCapsLock)
        modifiers |= InputEvent::kCapsLock;
    result.modifiers = modifiers;
    return result;
}
