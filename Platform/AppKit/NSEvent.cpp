/*
 * Sorts mouse events by type and translates key codes, from X keycodes to virtual key codes and
 * from those to modifier flags.
 */
#include "Platform/AppKit/NSEvent.h"

#include "Platform/Carbon/VirtualKeyCodes.h"

bool NSEvent::isMouseButtonEvent() const
{
    switch (type)
    {
        case NSEventTypeLeftMouseDown: case NSEventTypeLeftMouseUp: case NSEventTypeRightMouseDown:
        case NSEventTypeRightMouseUp: case NSEventTypeOtherMouseDown: case NSEventTypeOtherMouseUp:
            return true;
        default:
            return false;
    }
}

bool NSEvent::isMouseDown() const
{
    return type == NSEventTypeLeftMouseDown || type == NSEventTypeRightMouseDown || type == NSEventTypeOtherMouseDown;
}

// Two codes can share one flag, as 56 and 60 do for shift; a key that is no modifier gives 0.
unsigned MacModifierFlagFromVirtualKeyCode(int virtualKeyCode)
{
    switch (virtualKeyCode)
    {
        case 54: case 55: return NSEventModifierFlagCommand;
        case 56: case 60: return NSEventModifierFlagShift;
        case 57: return NSEventModifierFlagCapsLock;
        case 58: case 61: return NSEventModifierFlagOption;
        case 59: case 62: return NSEventModifierFlagControl;
        default: return 0;
    }
}

uint16_t MacVirtualKeyCodeFromXKeycode(unsigned xKeycode)
{
    // The cast comes first because unsigned arithmetic would wrap a keycode below the offset to a
    // huge value.
    return MacVirtualKeyCodeFromEvdev(static_cast<int>(xKeycode) - kXKeycodeOffset);
}
