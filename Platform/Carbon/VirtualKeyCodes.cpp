/*
 * Translates key codes between the evdev and macOS numberings by array lookup in both directions.
 * One list of pairs is the source; the first lookup with an argument in range expands it into two
 * arrays, one indexed by each numbering, which do not change afterwards. Both public functions
 * check their argument's range before indexing and answer a code without a partner with a sentinel
 * value.
 */
#include "Platform/Carbon/VirtualKeyCodes.h"

#include <linux/input-event-codes.h>

namespace
{
struct Position
{
    uint16_t evdev;
    uint16_t virtualKey;
};

// Sorted by virtual key, with gaps such as 52 and 63 where no evdev key is listed. Neither side
// may repeat a code: the later pair would win in one array, and the two lookups would no longer
// undo each other.
const Position kPositions[] = {
    {KEY_A, 0}, {KEY_S, 1}, {KEY_D, 2}, {KEY_F, 3}, {KEY_H, 4}, {KEY_G, 5}, {KEY_Z, 6}, {KEY_X, 7}, {KEY_C, 8},
    {KEY_V, 9}, {KEY_102ND, 10}, {KEY_B, 11}, {KEY_Q, 12}, {KEY_W, 13}, {KEY_E, 14}, {KEY_R, 15}, {KEY_Y, 16},
    {KEY_T, 17}, {KEY_1, 18}, {KEY_2, 19}, {KEY_3, 20}, {KEY_4, 21}, {KEY_6, 22}, {KEY_5, 23}, {KEY_EQUAL, 24},
    {KEY_9, 25}, {KEY_7, 26}, {KEY_MINUS, 27}, {KEY_8, 28}, {KEY_0, 29}, {KEY_RIGHTBRACE, 30}, {KEY_O, 31},
    {KEY_U, 32}, {KEY_LEFTBRACE, 33}, {KEY_I, 34}, {KEY_P, 35}, {KEY_ENTER, 36}, {KEY_L, 37}, {KEY_J, 38},
    {KEY_APOSTROPHE, 39}, {KEY_K, 40}, {KEY_SEMICOLON, 41}, {KEY_BACKSLASH, 42}, {KEY_COMMA, 43}, {KEY_SLASH, 44},
    {KEY_N, 45}, {KEY_M, 46}, {KEY_DOT, 47}, {KEY_TAB, 48}, {KEY_SPACE, 49}, {KEY_GRAVE, 50}, {KEY_BACKSPACE, 51},
    {KEY_ESC, 53}, {KEY_RIGHTMETA, 54}, {KEY_LEFTMETA, 55}, {KEY_LEFTSHIFT, 56}, {KEY_CAPSLOCK, 57},
    {KEY_LEFTALT, 58}, {KEY_LEFTCTRL, 59}, {KEY_RIGHTSHIFT, 60}, {KEY_RIGHTALT, 61}, {KEY_RIGHTCTRL, 62},
    {KEY_F17, 64}, {KEY_KPDOT, 65}, {KEY_KPASTERISK, 67}, {KEY_KPPLUS, 69}, {KEY_NUMLOCK, 71},
    {KEY_VOLUMEUP, 72}, {KEY_VOLUMEDOWN, 73}, {KEY_MUTE, 74}, {KEY_KPSLASH, 75}, {KEY_KPENTER, 76},
    {KEY_KPMINUS, 78}, {KEY_F18, 79}, {KEY_F19, 80}, {KEY_KPEQUAL, 81}, {KEY_KP0, 82}, {KEY_KP1, 83},
    {KEY_KP2, 84}, {KEY_KP3, 85}, {KEY_KP4, 86}, {KEY_KP5, 87}, {KEY_KP6, 88}, {KEY_KP7, 89}, {KEY_F20, 90},
    {KEY_KP8, 91}, {KEY_KP9, 92}, {KEY_F5, 96}, {KEY_F6, 97}, {KEY_F7, 98}, {KEY_F3, 99}, {KEY_F8, 100},
    {KEY_F9, 101}, {KEY_F11, 103}, {KEY_F13, 105}, {KEY_F16, 106}, {KEY_F14, 107}, {KEY_F10, 109},
    {KEY_F12, 111}, {KEY_F15, 113}, {KEY_INSERT, 114}, {KEY_HOME, 115}, {KEY_PAGEUP, 116}, {KEY_DELETE, 117},
    {KEY_F4, 118}, {KEY_END, 119}, {KEY_F2, 120}, {KEY_PAGEDOWN, 121}, {KEY_F1, 122}, {KEY_LEFT, 123},
    {KEY_RIGHT, 124}, {KEY_DOWN, 125}, {KEY_UP, 126}, {KEY_POWER, 127},
};

struct Tables
{
    uint16_t fromEvdev[KEY_CNT];
    // Signed, so that -1 can mark a virtual key without an evdev code.
    int16_t toEvdev[256];
    Tables()
    {
        // The fill is needed because 0 is a real virtual key, that of KEY_A; a zeroed array would
        // turn each unlisted key into it.
        for (uint16_t& entry : fromEvdev)
            entry = kNoVirtualKey;
        for (int16_t& entry : toEvdev)
            entry = -1;
        for (const Position& position : kPositions)
        {
            // For {KEY_ESC, 53}, where KEY_ESC is 1, fromEvdev[1] becomes 53 and toEvdev[53]
            // becomes 1.
            fromEvdev[position.evdev] = position.virtualKey;
            toEvdev[position.virtualKey] = static_cast<int16_t>(position.evdev);
        }
    }
};

const Tables& GetTables()
{
    // Built on the first call; the language makes this initialisation run once even when threads
    // race for it.
    static const Tables tables;
    return tables;
}
}

uint16_t MacVirtualKeyCodeFromEvdev(int evdevCode)
{
    return evdevCode >= 0 && evdevCode < KEY_CNT ? GetTables().fromEvdev[evdevCode] : kNoVirtualKey;
}

int EvdevCodeFromMacVirtualKeyCode(int virtualKeyCode)
{
    return virtualKeyCode >= 0 && virtualKeyCode < 256 ? GetTables().toEvdev[virtualKeyCode] : -1;
}
