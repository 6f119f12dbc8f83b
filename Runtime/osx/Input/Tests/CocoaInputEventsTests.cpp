#include <gtest/gtest.h>

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/osx/Input/CocoaInputEvents.h"

TEST(CocoaInputEvents, ModifierFlags)
{
    const struct { uint32_t flags; uint32_t modifiers; } cases[] = {
        {0x8A0000, 69}, {0x1C0000, 14}, {0x600000, 0}, {0x10000, 32}, {0x20000, 1}, {0x800000, 64}, {0xFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.modifiers, ConvertCocoaModifierFlags(c.flags)) << std::hex << c.flags;
}

TEST(CocoaInputEvents, KeyInput)
{
    ResetInputKeyTablesForTests();
    InitCocoaScancodeToSDL();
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
        event.modifiers = c.modifiers;
        ProcessCocoaKeyInput(event, c.characters, c.keyCode);
        EXPECT_EQ(c.keycode, event.keycode) << c.keyCode;
        EXPECT_EQ(c.character, event.character) << c.keyCode;
    }
    ResetInputKeyTablesForTests();
}

TEST(CocoaInputEvents, MousePositionWithoutInputManager)
{
    double x = 5, y = 5;
    GetMousePositionFromInputManager(x, y);
    EXPECT_EQ(0.0, x);
    EXPECT_EQ(0.0, y);
}
