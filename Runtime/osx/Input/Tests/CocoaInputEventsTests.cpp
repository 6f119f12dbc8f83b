/*
 * Checks the conversion from Cocoa events to InputEvent from the inside out: first the modifier,
 * key and mouse position helpers, then InitInputEventFromCocoa on hand-filled fields, and last the
 * InputEvent members on NSEvent and NSView objects. Expected event types are written as numbers,
 * which pins the engine's numbering as well. The key tables are global, so tests that need them
 * reset and fill them at the start and reset them at the end. There is no input manager, so
 * positions taken from it are (0, 0) before the flip.
 */
#include <gtest/gtest.h>

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/osx/Input/CocoaInputEvents.h"

TEST(CocoaInputEvents, ModifierFlags)
{
    // 0x8A0000 has bits 23, 19 and 17 set, giving 64 + 4 + 1 = 69. 0x600000 and 0xFF consist of
    // bits that have no engine modifier and must vanish.
    const struct { uint32_t flags; uint32_t modifiers; } cases[] = {
        {0x8A0000, 69}, {0x1C0000, 14}, {0x600000, 0}, {0x10000, 32}, {0x20000, 1}, {0x800000, 64}, {0xFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.modifiers, ConvertCocoaModifierFlags(c.flags)) << std::hex << c.flags;
}

TEST(CocoaInputEvents, KeyInput)
{
    ResetInputKeyTablesForTests();
    // Fills the table that maps key codes; the expected key codes below depend on it.
    InitCocoaScancodeToSDL();
    // The empty string keeps the 0 that Init left, the third case takes just the first of two
    // characters, and a key code outside the table, such as 300, gives key code 0 but keeps its
    // character.
    const struct { const char* characters; uint32_t keyCode; uint32_t modifiers; uint16_t keycode; uint16_t character; } cases[] = {
        {"B", 11, 1, 98, 66},
        {"", 0, 0, 97, 0},
        {"\xE2\x82\xAC" "x", 14, 4, 101, 0x20AC},
        {"\r", 36, 0, 13, 10},
        {"x", 126, 0, 273, 0},     // arrows are function keys without a character
        {"c", 8, 2, 99, 0},        // Control clears the character
        {"q", 300, 0, 0, 'q'},
    };
    for (const auto& c : cases)
    {
        InputEvent event;
        event.Init(0);
        // Set before the call because the sanitising step reads the modifiers; the Control case
        // depends on this.
        event.modifiers = c.modifiers;
        ProcessCocoaKeyInput(event, c.characters, c.keyCode);
        EXPECT_EQ(c.keycode, event.keycode) << c.keyCode;
        EXPECT_EQ(c.character, event.character) << c.keyCode;
    }
    ResetInputKeyTablesForTests();
}

TEST(CocoaInputEvents, MousePositionWithoutInputManager)
{
    // Starting from 5 shows that the function writes zeros itself and doesn't leave its arguments
    // alone.
    double x = 5, y = 5;
    GetMousePositionFromInputManager(x, y);
    EXPECT_EQ(0.0, x);
    EXPECT_EQ(0.0, y);
}

namespace
{
CocoaEventFields Cocoa(int type)
{
    CocoaEventFields fields;
    fields.type = type;
    return fields;
}

// Converts into an event that already carries a command string, so a path that forgets to clear it
// fails here. The checks run for each event the tests make through this helper.
InputEvent Made(const CocoaEventFields& fields, const CocoaEventView* view, bool filter = true)
{
    InputEvent event;
    event.Init(3);
    event.SetCommandString("stale");
    InitInputEventFromCocoa(event, fields, view, filter);
    EXPECT_EQ(nullptr, event.GetCommandString());
    EXPECT_EQ(0, event.displayIndex);
    return event;
}
}

TEST(CocoaInputEvents, MouseEvents)
{
    CocoaEventView view;
    view.height = 200.0f;
    view.location = Vector2f(10.0f, 150.0f);

    CocoaEventFields down = Cocoa(1);
    down.clickCount = 2;
    InputEvent event = Made(down, &view);
    EXPECT_EQ(0u, event.type);
    EXPECT_EQ(0, event.button);
    EXPECT_EQ(2, event.clickCount);
    // hasPressure is false in these fields, so the pressure falls back to 1.
    EXPECT_EQ(1.0f, event.pressure);

    CocoaEventFields drag = Cocoa(27);
    drag.buttonNumber = 3;
    drag.deltaX = 2;
    drag.deltaY = 5;
    drag.clickCount = 4;
    event = Made(drag, &view);
    EXPECT_EQ(3u, event.type);
    EXPECT_EQ(3, event.button);
    EXPECT_EQ(Vector2f(2, 5), event.delta);
    // The 4 clicks set above are dropped, since a drag reports none.
    EXPECT_EQ(0, event.clickCount);

    CocoaEventFields up = Cocoa(4);
    up.clickCount = 3;
    up.buttonNumber = 1;
    up.deltaX = 9;
    up.hasPressure = true;
    up.pressure = 0.25f;
    event = Made(up, &view);
    EXPECT_EQ(1u, event.type);
    // A release reports 1 whatever Cocoa counted, here 3. Its deltaX of 9 is dropped too, as just
    // moves and drags carry a delta.
    EXPECT_EQ(1, event.clickCount);
    EXPECT_EQ(Vector2f(0, 0), event.delta);
    EXPECT_EQ(0.25f, event.pressure);

    // x 0.5 rounds up to 1. y 199.4 rounds to 199 and flips to 200 - 199 = 1.
    view.location = Vector2f(0.5f, 199.4f);
    event = Made(Cocoa(5), &view);
    EXPECT_EQ(2u, event.type);
    EXPECT_EQ(Vector2f(1, 1), event.mousePosition);

    // y 200.6 rounds to 201 and flips to 200 - 201 = -1, which is what the filter looks for.
    view.location = Vector2f(10.0f, 200.6f);
    EXPECT_EQ(11u, Made(Cocoa(1), &view, true).type) << "above the view's top edge";
    event = Made(Cocoa(1), &view, false);
    EXPECT_EQ(0u, event.type);
    EXPECT_EQ(-1.0f, event.mousePosition.y);
    EXPECT_EQ(2u, Made(Cocoa(5), &view, true).type) << "only mouse downs are filtered";
}

TEST(CocoaInputEvents, ScrollKeysAndOthers)
{
    ResetInputKeyTablesForTests();
    InitCocoaScancodeToSDL();
    CocoaEventView view;
    view.height = 100.0f;

    CocoaEventFields scroll = Cocoa(22);
    scroll.deltaX = -2;
    scroll.deltaY = 0.5;
    InputEvent event = Made(scroll, &view);
    EXPECT_EQ(6u, event.type);
    EXPECT_EQ(Vector2f(2, -0.5f), event.delta);
    // Exactly 1e-6 on both axes still counts as no movement, because the comparison includes the
    // limit.
    scroll.deltaX = 1e-6;
    scroll.deltaY = -1e-6;
    EXPECT_EQ(11u, Made(scroll, &view).type);
    // One axis under the limit doesn't matter while the other moves.
    scroll.deltaX = 5e-7;
    scroll.deltaY = 3;
    event = Made(scroll, &view);
    EXPECT_EQ(6u, event.type);
    EXPECT_EQ(-3.0f, event.delta.y);

    CocoaEventFields key = Cocoa(10);
    key.keyCode = 11;
    key.modifierFlags = 0x20000;
    key.characters = "B";
    event = Made(key, &view);
    EXPECT_EQ(4u, event.type);
    EXPECT_EQ(98, event.keycode);
    EXPECT_EQ(66, event.character);
    EXPECT_EQ(1, event.modifiers);
    EXPECT_EQ(Vector2f(0, 100), event.mousePosition) << "no input manager: (0, 0) flipped by the view";
    // The same fields as a release: the key code stays and the character goes.
    key.type = 11;
    event = Made(key, &view);
    EXPECT_EQ(5u, event.type);
    EXPECT_EQ(98, event.keycode);
    EXPECT_EQ(0, event.character);

    key.type = 10;
    key.keyCode = 8;
    key.characters = "c";
    key.modifierFlags = 0x100000;
    event = Made(key, &view);
    EXPECT_EQ(8, event.modifiers);
    EXPECT_EQ('c', event.character) << "Command keeps the character";

    // Cocoa types that the conversion doesn't list become kIgnore, with a view or without one.
    EXPECT_EQ(11u, Made(Cocoa(12), &view).type);
    EXPECT_EQ(11u, Made(Cocoa(8), nullptr).type);
    ResetInputKeyTablesForTests();
}

TEST(CocoaInputEvents, RepaintAndCommandEvents)
{
    NSView view(NSRect{{0, 0}, {80, 50}});
    const char name[] = "Copy";
    InputEvent command = InputEvent::CommandStringEvent(name, true, &view);
    EXPECT_EQ(14u, command.type);
    ASSERT_NE(nullptr, command.GetCommandString());
    EXPECT_STREQ("Copy", command.GetCommandString());
    // The event must hold its own copy of the name, so the caller's buffer may go away.
    EXPECT_NE(static_cast<const char*>(name), command.GetCommandString());
    // (0, 0) flipped by the view's height of 50.
    EXPECT_EQ(Vector2f(0, 50), command.mousePosition);
    EXPECT_EQ(13u, InputEvent::CommandStringEvent("Paste", false, &view).type);

    // The repaint event starts from the application's current event.
    NSEvent current;
    // Clicks and button get values other than zero so that the checks below can tell that the
    // repaint event cleared them.
    current.type = NSEventTypeLeftMouseDown;
    current.clickCount = 2;
    current.buttonNumber = 1;
    // Makes this the application's current event. The view has no window, so RepaintEvent looks
    // there.
    NSApplication::sharedApplication()->handleEvent(current);
    const InputEvent repaint = InputEvent::RepaintEvent(&view);
    EXPECT_EQ(7u, repaint.type);
    EXPECT_EQ(0, repaint.clickCount);
    EXPECT_EQ(0, repaint.button);
    EXPECT_EQ(Vector2f(0, 50), repaint.mousePosition);
}

TEST(CocoaInputEvents, FromApplicationEvents)
{
    ResetInputKeyTablesForTests();
    InitCocoaScancodeToSDL();
    NSView view(NSRect{{0, 0}, {200, 200}});

    NSEvent down;
    down.type = NSEventTypeLeftMouseDown;
    down.clickCount = 2;
    // The same numbers as in MouseEvents, now through an NSEvent; this view sits at the origin, so
    // window and view points agree.
    down.locationInWindow = {0.5, 199.4};
    InputEvent event(&down, &view, true);
    EXPECT_EQ(0u, event.type);
    EXPECT_EQ(2, event.clickCount);
    EXPECT_EQ(Vector2f(1, 1), event.mousePosition);
    down.locationInWindow = {10, 200.6};
    EXPECT_EQ(11u, InputEvent(&down, &view, true).type);
    EXPECT_EQ(-1.0f, InputEvent(&down, &view, false).mousePosition.y);

    // A view placed inside its window: the window point is converted first.
    NSView inner(NSRect{{20, 30}, {100, 100}});
    // Less the view's origin (20, 30) the point is (10.4, 79.6). It rounds to (10, 80), and y
    // flips to 100 - 80 = 20.
    down.locationInWindow = {30.4, 109.6};
    event = InputEvent(&down, &inner, true);
    EXPECT_EQ(Vector2f(10, 20), event.mousePosition);

    NSEvent key;
    key.type = NSEventTypeKeyDown;
    key.keyCode = 11;
    key.modifierFlags = NSEventModifierFlagShift;
    key.characters = u"B";
    event = InputEvent(&key, &view, true);
    EXPECT_EQ(4u, event.type);
    EXPECT_EQ(98, event.keycode);
    EXPECT_EQ(66, event.character);
    EXPECT_EQ(1, event.modifiers);
    key.type = NSEventTypeKeyUp;
    // The constructor without a view must give the same key code as the one with a view.
    event = InputEvent(&key);
    EXPECT_EQ(5u, event.type);
    EXPECT_EQ(98, event.keycode);
    EXPECT_EQ(0, event.character);

    key.type = NSEventTypeKeyDown;
    key.keyCode = 14;
    key.modifierFlags = 0;
    key.characters = u"\U0001D11Ee";
    EXPECT_EQ(0xFFFD, InputEvent(&key).character) << "a character beyond the basic plane is one replacement unit";
    key.characters = u"\u00E9x";
    EXPECT_EQ(0xE9, InputEvent(&key).character);

    NSEvent flags;
    flags.type = NSEventTypeFlagsChanged;
    // A change of modifiers alone has no engine event type, so it is ignored.
    EXPECT_EQ(11u, InputEvent(&flags).type);
    ResetInputKeyTablesForTests();
}
