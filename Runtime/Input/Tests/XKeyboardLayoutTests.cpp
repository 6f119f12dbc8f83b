/*
 * Checks the key code tables and the X keyboard services against a private Xvfb server. The first
 * test needs no server; the other two load a layout or inject key presses with command-line tools,
 * and skip when these can't run. Both swap in the X services, remember the previous ones and put
 * them back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/Carbon/TextInputSources.h"
#include "Platform/Carbon/VirtualKeyCodes.h"
#include "Platform/Quartz/Tests/XvfbServer.h"
#include "Runtime/Input/PlatformInput.h"

namespace
{
// Runs a tool against the private server; false when it is missing or fails.
bool RunOnDisplay(const std::string& command)
{
    // Output is discarded to keep the test log readable. The shell returns a nonzero status for a
    // missing program too, so that case also reads as false.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool StartGermanLayout()
{
    if (!XvfbServer::Shared().Running())
        return false;
    return RunOnDisplay("setxkbmap -display " + XvfbServer::Shared().Display() + " de");
}
}

TEST(VirtualKeyCodes, OneTableBothWays)
{
    for (int code = 0; code < 128; ++code)
    {
        // Codes without an evdev counterpart give a negative result, so the round trip is checked
        // for mapped codes alone.
        const int evdev = EvdevCodeFromMacVirtualKeyCode(code);
        if (evdev >= 0)
        {
            EXPECT_EQ(code, MacVirtualKeyCodeFromEvdev(evdev)) << code;
        }
    }
    EXPECT_EQ(0, MacVirtualKeyCodeFromEvdev(30));  // KEY_A
    EXPECT_EQ(6, MacVirtualKeyCodeFromEvdev(44));  // KEY_Z
    EXPECT_EQ(-1, EvdevCodeFromMacVirtualKeyCode(52));
    EXPECT_EQ(-1, EvdevCodeFromMacVirtualKeyCode(300));
    EXPECT_EQ(kNoVirtualKey, MacVirtualKeyCodeFromEvdev(-2));
}

TEST(XKeyboardLayout, GermanLayoutKeyTable)
{
    if (!StartGermanLayout())
        GTEST_SKIP() << "Xvfb or setxkbmap is not available";
    KeyboardServices* x = GetXKeyboardServices();
    ASSERT_NE(nullptr, x);
    KeyboardServices* previous = SetKeyboardServices(x);
    ResetInputKeyTablesForTests();
    InitCocoaScancodeToSDL();
    // The German layout swaps Y and Z, so code 6 must give 'y' and code 16 'z'. Codes 36, 48, 53
    // and 117 give the ASCII control values 13, 9, 27 and 127, while 54 and 60 to 62 must give 0.
    const struct { int code; int key; } expected[] = {
        {6, 'y'}, {16, 'z'}, {24, 160}, {27, 161}, {33, 162}, {39, 163}, {41, 164}, {50, '^'}, {30, '+'}, {42, '#'},
        {0, 'a'}, {36, 13}, {48, 9}, {53, 27}, {117, 127}, {54, 0}, {60, 0}, {61, 0}, {62, 0},
        {82, 256}, {83, 257}, {89, 263}, {91, 264}, {92, 265}, {65, 266}, {67, 268}, {69, 270}};
    for (const auto& e : expected)
        EXPECT_EQ(e.key, MapCocoaScancodeToSDL(e.code)) << "virtual key " << e.code;
    ResetInputKeyTablesForTests();
    SetKeyboardServices(previous);
}

TEST(XKeyboardLayout, KeyMapAndModifiersFromTheServer)
{
    if (!XvfbServer::Shared().Running())
        GTEST_SKIP() << "Xvfb is not available";
    KeyboardServices* x = GetXKeyboardServices();
    ASSERT_NE(nullptr, x);
    KeyboardServices* previous = SetKeyboardServices(x);
    const std::string display; // xdotool takes the private server from DISPLAY
    if (!RunOnDisplay("xdotool" + display + " keydown --clearmodifiers s"))
    {
        // GTEST_SKIP returns from the test at once, so the previous services have to go back
        // first.
        SetKeyboardServices(previous);
        GTEST_SKIP() << "xdotool is not available";
    }
    KeyMapByteArray keys;
    GetKeys(keys);
    // Eight keys share a byte: code 1 is byte 0, mask 2.
    EXPECT_NE(0, keys[1 / 8] & (1 << (1 % 8))) << "virtual key 1 (s) is down";
    EXPECT_EQ(0, keys[0] & 1) << "virtual key 0 (a) is up";
    ASSERT_TRUE(RunOnDisplay("xdotool" + display + " keyup s"));
    GetKeys(keys);
    EXPECT_EQ(0, keys[0] & (1 << 1));

    ASSERT_TRUE(RunOnDisplay("xdotool" + display + " keydown Shift_L"));
    EXPECT_NE(0u, GetCurrentKeyModifiers() & shiftKey);
    ASSERT_TRUE(RunOnDisplay("xdotool" + display + " keyup Shift_L"));
    EXPECT_EQ(0u, GetCurrentKeyModifiers() & shiftKey);
    SetKeyboardServices(previous);
}
