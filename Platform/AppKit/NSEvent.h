#pragma once

// The event record the application layer passes around, with Cocoa's type
// numbers, modifier bits and macOS virtual key codes. Built from X events by
// the run loop (NSApplication.cpp) or directly by tests.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Quartz/CGDisplay.h"

class NSWindow;

enum NSEventType : int
{
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeFlagsChanged = 12,
    NSEventTypeScrollWheel = 22,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
    NSEventTypeOtherMouseDragged = 27,
};

enum NSEventModifierFlags : unsigned
{
    NSEventModifierFlagCapsLock = 1u << 16,
    NSEventModifierFlagShift = 1u << 17,
    NSEventModifierFlagControl = 1u << 18,
    NSEventModifierFlagOption = 1u << 19,
    NSEventModifierFlagCommand = 1u << 20,
    NSEventModifierFlagNumericPad = 1u << 21,
    NSEventModifierFlagFunction = 1u << 23,
};

/// What the input method answered to a key: text being composed (with the
/// caret's position in it), the end of composing, or committed text (UTF-8).
struct NSTextInputAction
{
    enum Kind
    {
        kSetMarkedText,
        kUnmarkText,
        kInsertText
    };
    Kind kind;
    std::string text;
    int caret;
};

struct NSEvent
{
    NSEventType type = NSEventTypeMouseMoved;
    unsigned modifierFlags = 0;
    /// macOS virtual key code (key events).
    uint16_t keyCode = 0;
    /// The typed characters (key events), UTF-16.
    std::u16string characters;
    std::u16string charactersIgnoringModifiers;
    /// 0 left, 1 right, 2 and up other buttons.
    int buttonNumber = 0;
    int clickCount = 0;
    /// Mouse movement since the last event, and the scroll amounts.
    double deltaX = 0, deltaY = 0;
    /// In the window's content, points from its bottom-left corner.
    CGPoint locationInWindow = {0, 0};
    NSWindow* window = nullptr;
    double timestamp = 0;
    /// Key down: the input method took the key into its composition (no characters).
    bool inputMethodTookKey = false;
    /// Key down: the input method's answers to this key, in order.
    std::vector<NSTextInputAction> textInput;

    bool isMouseButtonEvent() const;
    bool isMouseDown() const;
};

/// The macOS virtual key code at an X key code's position on the keyboard
/// (0xFFFF: none). The keyboard input reads the same table
/// (Platform/Carbon/VirtualKeyCodes), so the codes do not change with the layout.
uint16_t MacVirtualKeyCodeFromXKeycode(unsigned xKeycode);
/// The modifier bit a modifier key's virtual key code stands for (0 for other keys).
unsigned MacModifierFlagFromVirtualKeyCode(int virtualKeyCode);
