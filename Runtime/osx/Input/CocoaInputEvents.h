#pragma once

// The conversions shared by input events made from Cocoa events: modifier
// flags, key codes and characters, and the input manager's mouse position.

#include <cstdint>
#include <string>

#include "Runtime/Math/Vector2.h"

class InputEvent;
struct NSEvent;
class NSView;

/// What an input event needs of a Cocoa event (the application layer's event
/// record fills it): Cocoa type number, modifier flags, virtual key code,
/// characters (UTF-8), button number, click count, deltas and pressure.
struct CocoaEventFields
{
    int type = 0;
    uint32_t modifierFlags = 0;
    uint16_t keyCode = 0;
    std::string characters;
    int buttonNumber = 0;
    int clickCount = 0;
    double deltaX = 0.0;
    double deltaY = 0.0;
    bool hasPressure = false;
    float pressure = 0.0f;
};

/// The view an event is made for: the event's location converted to the view
/// (Cocoa's bottom-left origin) and the view's frame height.
struct CocoaEventView
{
    Vector2f location;
    float height = 0.0f;
};

/// Caps lock to 32, Shift 1, Control 2, Option 4, Command 8, Function 64.
uint32_t ConvertCocoaModifierFlags(uint32_t flags);
/// The first UTF-16 unit of characters (UTF-8; none when empty) as the
/// character, the low 16 bits of the virtual key's engine key as the key code,
/// then the event is sanitised.
void ProcessCocoaKeyInput(InputEvent& event, const std::string& characters, uint32_t keyCode);
/// The input manager's mouse position, (0, 0) without an input manager.
void GetMousePositionFromInputManager(double& x, double& y);

/// Fills an input event from a Cocoa event: type, modifiers, position (in the
/// view, rounded and flipped; without a view the input manager's position
/// flipped by the screen height), button, pressure, delta, click count,
/// character and key code. With filterMouseDown, a mouse down above the view's
/// top edge is ignored (type 11).
void InitInputEventFromCocoa(InputEvent& event, const CocoaEventFields& cocoa, const CocoaEventView* view,
                             bool filterMouseDown);
/// The input manager's mouse position with y flipped by the view's height (or
/// the screen height without a view); clears button, pressure, delta, click
/// count, command string and display index.
void GetImmediateMousePosition(InputEvent& event, const CocoaEventView* view);

/// What an input event takes of the application layer's event record
/// (characters converted to UTF-8).
CocoaEventFields CocoaFieldsFromNSEvent(const NSEvent& event);
/// The event's location converted to view (window content to view points)
/// and the view's frame height.
CocoaEventView CocoaViewFor(const NSEvent* event, const NSView& view);
