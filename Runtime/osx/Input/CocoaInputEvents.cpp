/*
 * Turns Cocoa events into the engine's InputEvent. An NSEvent is first reduced to CocoaEventFields
 * and its view to a CocoaEventView; InitInputEventFromCocoa then fills the input event from these
 * two plain records, on one path for mouse events and another for the rest. Positions flip from
 * Cocoa's bottom-left origin to a top-left one. Repaint and command events take their position
 * from the input manager, and set their type and command string after the helpers that would
 * overwrite them.
 */
#include "Runtime/osx/Input/CocoaInputEvents.h"

#include <cmath>

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSWindow.h"
#include "Runtime/Core/Strings/ConvertUTF.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"

uint32_t ConvertCocoaModifierFlags(uint32_t flags)
{
    // Bit 16 moves to bit 5; bits 17 to 20 and 23 move to bits 0 to 3 and 6, which mask 79
    // selects. The mask leaves out bits 4 and 5, so flag bits 21 and 22 can't pass for other
    // modifiers. For example 0x1C0000 has bits 18, 19 and 20 set, giving 2 + 4 + 8 = 14.
    return ((flags >> 11) & 32) | ((flags >> 17) & 79);
}

void ProcessCocoaKeyInput(InputEvent& event, const std::string& characters, uint32_t keyCode)
{
    // Empty characters leave event.character as it was, so the caller clears it first.
    if (!characters.empty())
    {
        UTF16 first[4] = {};
        const UTF8* source = reinterpret_cast<const UTF8*>(characters.data());
        const UTF8* end = source + characters.size();
        UTF16* target = first;
        // The first character alone: a lead byte and its continuation bytes.
        ConvertUTF8toUTF16(&source, end, &target, first + 1, lenientConversion);
        event.character = first[0];
    }
    event.keycode = static_cast<uint16_t>(MapCocoaScancodeToSDL(static_cast<int>(keyCode)) & 0xFFFF);
    // Comes last because it works on the character and key code just set. The modifiers must be in
    // place too, as Control can clear the character.
    SanitizeKeyEvent(event);
}

void GetMousePositionFromInputManager(double& x, double& y)
{
    x = y = 0.0;
    if (InputManager* input = GetInputManagerPtr())
    {
        x = input->GetMousePosition().x;
        y = input->GetMousePosition().y;
    }
}

namespace
{
// Cocoa event types.
enum
{
    kLeftMouseDown = 1, kLeftMouseUp = 2, kRightMouseDown = 3, kRightMouseUp = 4, kMouseMoved = 5,
    kLeftMouseDragged = 6, kRightMouseDragged = 7, kKeyDown = 10, kKeyUp = 11, kScrollWheel = 22,
    kOtherMouseDown = 25, kOtherMouseUp = 26, kOtherMouseDragged = 27
};

uint64_t EventTypeFromCocoa(int type)
{
    switch (type)
    {
        case kLeftMouseDown: case kRightMouseDown: case kOtherMouseDown: return InputEvent::kMouseDown;
        case kLeftMouseUp: case kRightMouseUp: case kOtherMouseUp: return InputEvent::kMouseUp;
        case kMouseMoved: return InputEvent::kMouseMove;
        case kLeftMouseDragged: case kRightMouseDragged: case kOtherMouseDragged: return InputEvent::kMouseDrag;
        case kKeyDown: return InputEvent::kKeyDown;
        case kKeyUp: return InputEvent::kKeyUp;
        case kScrollWheel: return InputEvent::kScrollWheel;
        default: return InputEvent::kIgnore;
    }
}

float ViewOrScreenHeight(const CocoaEventView* view)
{
    if (view != nullptr)
        return view->height;
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}
}

void GetImmediateMousePosition(InputEvent& event, const CocoaEventView* view)
{
    double x = 0.0, y = 0.0;
    GetMousePositionFromInputManager(x, y);
    event.mousePosition = Vector2f(static_cast<float>(x), ViewOrScreenHeight(view) - static_cast<float>(y));
    event.button = 0;
    event.pressure = 0.0f;
    event.delta = Vector2f(0.0f, 0.0f);
    event.clickCount = 0;
    event.SetCommandString(nullptr);
    event.displayIndex = 0;
}

void InitInputEventFromCocoa(InputEvent& event, const CocoaEventFields& cocoa, const CocoaEventView* view,
                             bool filterMouseDown)
{
    event.modifiers = static_cast<int>(ConvertCocoaModifierFlags(cocoa.modifierFlags));
    event.type = EventTypeFromCocoa(cocoa.type);
    // Relies on the mouse types coming first in InputEvent's numbering, from kMouseDown 0 to
    // kMouseDrag 3. kIgnore lies above them, so unknown Cocoa types take the other branch.
    if (event.type <= InputEvent::kMouseDrag)
    {
        // Halves round up, and rounding comes before the flip: y 150.4 in a view 200 high becomes
        // 150, then 200 - 150 = 50.
        if (view != nullptr)
            event.mousePosition = Vector2f(std::floor(view->location.x + 0.5f),
                                           view->height - std::floor(view->location.y + 0.5f));
        else
            GetImmediateMousePosition(event, nullptr);
        // Must precede the fields below that test event.type: a filtered press ends with click
        // count 0.
        if (event.type == InputEvent::kMouseDown && event.mousePosition.y < 0.0f && filterMouseDown)
            event.type = InputEvent::kIgnore;
        event.button = cocoa.buttonNumber;
        event.pressure = cocoa.hasPressure ? cocoa.pressure : 1.0f;
        const bool moving = event.type == InputEvent::kMouseMove || event.type == InputEvent::kMouseDrag;
        event.delta = moving ? Vector2f(static_cast<float>(cocoa.deltaX), static_cast<float>(cocoa.deltaY))
                             : Vector2f(0.0f, 0.0f);
        event.clickCount = event.type == InputEvent::kMouseDown ? cocoa.clickCount
                           : event.type == InputEvent::kMouseUp ? 1 : 0;
        event.character = 0;
        event.keycode = 0;
    }
    else
    {
        GetImmediateMousePosition(event, view);
        event.character = 0;
        event.keycode = 0;
        if (event.type == InputEvent::kKeyDown || event.type == InputEvent::kKeyUp)
        {
            ProcessCocoaKeyInput(event, cocoa.characters, cocoa.keyCode);
            // A release keeps its key code but carries no character.
            if (event.type == InputEvent::kKeyUp)
                event.character = 0;
        }
        else if (event.type == InputEvent::kScrollWheel)
        {
            event.delta = Vector2f(static_cast<float>(-cocoa.deltaX), static_cast<float>(-cocoa.deltaY));
            // Both axes must be within 1e-6 for the event to be dropped; movement on one axis is
            // enough to keep it.
            if (std::fabs(cocoa.deltaX) <= 1e-6 && std::fabs(cocoa.deltaY) <= 1e-6)
                event.type = InputEvent::kIgnore;
        }
    }
    // The mouse path with a view doesn't go through GetImmediateMousePosition, so the command
    // string and display index are cleared here.
    event.SetCommandString(nullptr);
    event.displayIndex = 0;
}

CocoaEventFields CocoaFieldsFromNSEvent(const NSEvent& event)
{
    CocoaEventFields fields;
    fields.type = event.type;
    fields.modifierFlags = event.modifierFlags;
    fields.keyCode = event.keyCode;
    ConvertUTF16toUTF8(reinterpret_cast<const UTF16*>(event.characters.data()), static_cast<int>(event.characters.size()),
                       fields.characters);
    fields.buttonNumber = event.buttonNumber;
    fields.clickCount = event.clickCount;
    fields.deltaX = event.deltaX;
    fields.deltaY = event.deltaY;
    // hasPressure keeps its default false, so mouse events made from these fields get pressure 1.
    return fields;
}

CocoaEventView CocoaViewFor(const NSEvent* event, const NSView& view)
{
    CocoaEventView result;
    const NSPoint local = view.convertPointFromWindow(event != nullptr ? event->locationInWindow : NSPoint{0, 0});
    result.location = Vector2f(static_cast<float>(local.x), static_cast<float>(local.y));
    result.height = static_cast<float>(view.frame().size.height);
    return result;
}

// The member forms over the application layer's event record.

InputEvent::InputEvent(const NSEvent* event) : m_CommandString(nullptr)
{
    Init(event, nullptr, true);
}

InputEvent::InputEvent(const NSEvent* event, NSView* view, bool filterMouseDown) : m_CommandString(nullptr)
{
    Init(event, view, filterMouseDown);
}

void InputEvent::Init(const NSEvent* event, NSView* view, bool filterMouseDown)
{
    Init(0);
    // A null event becomes default fields, whose type 0 maps to kIgnore; the position then comes
    // from the input manager.
    const CocoaEventFields fields = event != nullptr ? CocoaFieldsFromNSEvent(*event) : CocoaEventFields();
    if (view != nullptr)
    {
        const CocoaEventView located = CocoaViewFor(event, *view);
        InitInputEventFromCocoa(*this, fields, &located, filterMouseDown);
    }
    else
        InitInputEventFromCocoa(*this, fields, nullptr, filterMouseDown);
}

void InputEvent::GetImmediateMousePosition(const NSEvent*, NSView* view)
{
    if (view != nullptr)
    {
        CocoaEventView located;
        // The location stays at zero, since the global function reads just the height. Its call
        // needs the :: because this member of the same name hides it.
        located.height = static_cast<float>(view->frame().size.height);
        ::GetImmediateMousePosition(*this, &located);
    }
    else
        ::GetImmediateMousePosition(*this, nullptr);
}

namespace
{
const NSEvent* CurrentEventOfWindow(NSView* view)
{
    // A view that is not in a window falls back to the application's current event, as a null view
    // does.
    return view != nullptr && view->window() != nullptr ? view->window()->currentEvent()
                                                        : NSApplication::sharedApplication()->currentEvent();
}
}

InputEvent InputEvent::RepaintEvent(NSView* view)
{
    const NSEvent* current = CurrentEventOfWindow(view);
    InputEvent event(current, view, true);
    // Replaces the position, button, click count and delta taken from the current event, while its
    // modifiers stay. The type is set afterwards because the constructor has derived one from the
    // Cocoa event.
    event.GetImmediateMousePosition(current, view);
    event.type = kRepaint;
    return event;
}

InputEvent InputEvent::CommandStringEvent(const char* name, bool execute, NSView* view)
{
    InputEvent event;
    event.Init(0);
    // Must come before SetCommandString, since it clears the command string.
    event.GetImmediateMousePosition(CurrentEventOfWindow(view), view);
    event.type = execute ? kExecuteCommand : kValidateCommand;
    event.SetCommandString(name);
    return event;
}
