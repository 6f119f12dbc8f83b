/*
 * Builds input events by hand and compares their clean-up, printed description, string ownership
 * and queueing with fixed expected results. Descriptions are read by routing console output into
 * one shared string, so a description test must go through the helper that empties that string
 * first. The queue tests use command events, whose text shows which event came back and whether it
 * kept its own string.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Input/InputEvent.h"

namespace
{
std::string gPrinted;

// Appends instead of assigning, so an event printed in several log calls ends up as one string.
// Each call contributes at most 1023 characters, because vsnprintf cuts off the rest.
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, args);
    gPrinted += buffer;
    return false;
}

// The handler is installed only around Debug(), and the buffer is cleared first, so the result
// holds this event's text alone.
std::string Describe(const InputEvent& event)
{
    gPrinted.clear();
    SetLogEntryHandler(CaptureConsole);
    event.Debug();
    SetLogEntryHandler(nullptr);
    return gPrinted;
}

InputEvent KeyEvent(int keycode, int character, int modifiers)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.keycode = (uint16_t)keycode;
    event.character = (uint16_t)character;
    event.modifiers = modifiers;
    return event;
}
}

TEST(InputEvent, SanitizeKeyEvents)
{
    struct Case
    {
        int keycode, character, modifiers;
        int expectedCharacter, expectedModifiers;
    };
    // Modifier bit 1 is shift, 2 is control and 64 marks a function key. For 274 with shift, the
    // character 63233 is dropped and 1 | 64 gives 65. For 98 with modifiers 3, control clears the
    // character and the modifiers stay 3.
    const Case cases[] = {
        {274, 63233, 1, 0, 65},   // "down" with shift: function key, no character
        {275, 63235, 0, 0, 64},   // "right"
        {8, 8, 0, 0, 64},         // "backspace"
        {127, 127, 0, 0, 64},     // "delete"
        {98, 98, 3, 0, 3},        // control clears the character
        {97, 97, 2, 0, 2},
        {271, 13, 64, 10, 0},     // keypad enter: function bit cleared, return becomes line feed
        {256, 48, 64, 48, 0},     // "[0]" keeps its character
        {297, 13, 5, 10, 5},      // outside the ranges: only the line feed
        {13, 13, 0, 10, 0},
        {277, 63271, 0, 63271, 0} // "insert" is left alone
    };
    for (const Case& c : cases)
    {
        InputEvent event = KeyEvent(c.keycode, c.character, c.modifiers);
        SanitizeKeyEvent(event);
        EXPECT_EQ(c.expectedCharacter, event.character) << c.keycode;
        EXPECT_EQ(c.expectedModifiers, event.modifiers) << c.keycode;
    }
}

TEST(InputEvent, DescriptionsPrintAsOnePiece)
{
    InputEvent mouse;
    mouse.Init(2);
    mouse.type = InputEvent::kMouseUp;
    mouse.mousePosition = Vector2f(3.5f, 7.0f);
    mouse.delta = Vector2f(1.0f, -2.0f);
    mouse.button = 1;
    mouse.clickCount = 2;
    mouse.modifiers = InputEvent::kShift;
    EXPECT_EQ("Event: kMouseUp for display 2\n  Pos (3.500000, 7.000000) \t   Delta: (1.000000, -2.000000)\n"
              "  Button: 1  Click count: 2  Mod: shift \n",
              Describe(mouse));

    InputEvent key = KeyEvent(97, 97, 0);
    EXPECT_EQ("Event: kKeyDown for display 0\n  character: 'a'\n  keycode: '97'\n  Mod: none \n", Describe(key));

    // Character 5 is not printable, so its code is printed. The delta of 9 must not show up: a
    // scroll event made this way is described by its key fields.
    InputEvent scroll = KeyEvent(0, 5, InputEvent::kControl | InputEvent::kFunctionKey);
    scroll.type = InputEvent::kScrollWheel;
    scroll.delta = Vector2f(9.0f, 9.0f);
    EXPECT_EQ("Event: kScrollWheel for display 0\n  character: code 5\n  keycode: '0'\n  Mod: ctrl fkey \n",
              Describe(scroll));

    // A type without a name still prints a header and the modifiers, but no mouse or key lines.
    InputEvent odd;
    odd.type = 40;
    EXPECT_EQ("Event: <unknown> for display 0\n  Mod: none \n", Describe(odd));
}

TEST(InputEvent, CommandStringsAreOwnedCopies)
{
    InputEvent command = InputEvent::CommandStringEvent("Copy", true);
    EXPECT_EQ(InputEvent::kExecuteCommand, command.type);
    EXPECT_STREQ("Copy", command.GetCommandString());
    EXPECT_EQ(InputEvent::kValidateCommand, InputEvent::CommandStringEvent("Paste", false).type);

    InputEvent copy(command);
    // Different pointers show that the copy has a string of its own, so either event can change or
    // go away without touching the other's text.
    EXPECT_NE(command.GetCommandString(), copy.GetCommandString());
    EXPECT_STREQ("Copy", copy.GetCommandString());
    const InputEvent& self = copy; // a reference, so the self-assignment reads as meant
    copy = self;
    EXPECT_STREQ("Copy", copy.GetCommandString()) << "self-assignment keeps the string";
    InputEvent other = InputEvent::CommandStringEvent("Cut", false);
    copy = other;
    EXPECT_STREQ("Cut", copy.GetCommandString());
    // Init also drops the string held from the earlier assignment, besides resetting the type and
    // setting the display.
    copy.Init(1);
    EXPECT_EQ(nullptr, copy.GetCommandString());
    EXPECT_EQ(InputEvent::kIgnore, copy.type);
    EXPECT_EQ(1, copy.displayIndex);
}

TEST(GUIEventManager, QueueOrderFiltersAndSearch)
{
    GUIEventManager queue;
    // Types 11 and 16 are filtered out by QueueEvent, while 12 and 15 below are accepted.
    for (int type : {11, 16})
    {
        InputEvent event;
        event.type = type;
        queue.QueueEvent(event);
    }
    EXPECT_EQ(0, queue.GetEventCount());
    for (int type : {12, 15})
    {
        InputEvent event;
        event.type = type;
        queue.QueueEvent(event);
    }
    EXPECT_EQ(2, queue.GetEventCount());
    queue.ClearEvents();

    for (int display : {0, 1, 0})
    {
        // The count is read before the event is queued, so the names cmd0, cmd1 and cmd2 match the
        // queue positions.
        InputEvent event = InputEvent::CommandStringEvent(("cmd" + std::to_string(queue.GetEventCount())).c_str(), false);
        event.displayIndex = display;
        queue.QueueEvent(event);
    }
    EXPECT_STREQ("cmd2", queue.GetLastEventForDisplay(0)->GetCommandString());
    EXPECT_STREQ("cmd1", queue.GetLastEventForDisplay(1)->GetCommandString());
    EXPECT_EQ(nullptr, queue.GetLastEventForDisplay(2));
    EXPECT_STREQ("cmd1", queue.GetEventAtIndex(1).GetCommandString());

    InputEvent popped;
    ASSERT_TRUE(queue.PopEvent(popped));
    EXPECT_STREQ("cmd0", popped.GetCommandString());
    // Popping cmd0 moved cmd1 to index 0, so this removes cmd1 and leaves cmd2.
    queue.RemoveEventAtIndex(0);
    ASSERT_EQ(1, queue.GetEventCount());
    queue.ClearEvents();
    EXPECT_STREQ("cmd0", popped.GetCommandString()) << "the popped event keeps its own copy";
    InputEvent untouched = InputEvent::CommandStringEvent("keep", false);
    // An empty queue reports false and must leave the caller's event as it was.
    EXPECT_FALSE(queue.PopEvent(untouched));
    EXPECT_STREQ("keep", untouched.GetCommandString());

    EXPECT_EQ(&GetGUIEventManager(), &GetGUIEventManager());
}
