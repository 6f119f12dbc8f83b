// The keyboard services of the X server: the key map from the server's key
// state, modifiers from XKB's state, and a layout that translates a virtual
// key through the level-0 key symbol of XKB's current group.

#include "Platform/Carbon/TextInputSources.h"
#include "Platform/Carbon/VirtualKeyCodes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace
{
// One object serves as both the services and the layout, so Layout() returns the object itself and
// translation uses the same display connection as the key state queries.
class XKeyboardServices : public KeyboardServices, public UCKeyboardLayout
{
public:
    explicit XKeyboardServices(::Display* x) : m_X(x) {}

    const UCKeyboardLayout* Layout() override { return this; }
    // The player opens no input method here: the keyboard is always a layout.
    bool InputMethodActive() override { return false; }

    // Bits are set here and never cleared, so a caller must pass a zeroed array for released keys
    // to read as up.
    void GetKeys(KeyMapByteArray keys) override
    {
        char pressed[32] = {};
        XQueryKeymap(m_X, pressed);
        for (int code = 0; code < 128; ++code)
        {
            // Virtual key 0 is evdev 30, X keycode 38: bit 6 of pressed[4] is tested, and bit 0 of
            // keys[0] is set.
            const int keycode = XKeycodeOf(code);
            if (keycode > 0 && ((pressed[keycode / 8] >> (keycode % 8)) & 1) != 0)
                keys[code / 8] = static_cast<uint8_t>(keys[code / 8] | (1u << (code % 8)));
        }
    }

    uint32_t KeyModifiers() override
    {
        XkbStateRec state;
        if (XkbGetState(m_X, XkbUseCoreKbd, &state) != Success)
            return 0;
        // state.mods is the effective mask, so latched and locked modifiers count as well as held
        // ones. Mod1 is taken as Option and Mod4 as Command.
        uint32_t modifiers = 0;
        if (state.mods & ShiftMask)
            modifiers |= shiftKey;
        if (state.mods & LockMask)
            modifiers |= alphaLock;
        if (state.mods & ControlMask)
            modifiers |= controlKey;
        if (state.mods & Mod1Mask)
            modifiers |= optionKey;
        if (state.mods & Mod4Mask)
            modifiers |= cmdKey;
        // The XKB mask does not tell left from right, so the right-hand keys are read from the key
        // state. Holding right Shift reports both shiftKey and rightShiftKey.
        char pressed[32] = {};
        XQueryKeymap(m_X, pressed);
        // The right-hand keys by position (virtual keys 60 to 62).
        const struct { int virtualKey; uint32_t bit; } kRight[] = {
            {60, rightShiftKey}, {61, rightOptionKey}, {62, rightControlKey}};
        for (const auto& right : kRight)
        {
            const int keycode = XKeycodeOf(right.virtualKey);
            if (keycode > 0 && ((pressed[keycode / 8] >> (keycode % 8)) & 1) != 0)
                modifiers |= right.bit;
        }
        return modifiers;
    }

    // Returns true on every path; a length of 0 is what tells the caller that the key produced no
    // text.
    bool Translate(uint16_t virtualKeyCode, uint32_t& deadKeyState, UniChar* output, unsigned long maxLength,
                   unsigned long& length) const override
    {
        length = 0;
        // A dead key left by an earlier press gets the first say; when it settles this key, the
        // layout is not consulted.
        if (ResolvePendingDeadKey(virtualKeyCode, deadKeyState, output, maxLength, length))
            return true;
        const int keycode = XKeycodeOf(virtualKeyCode);
        if (keycode <= 0)
            return true;
        XkbStateRec state;
        const unsigned group = XkbGetState(m_X, XkbUseCoreKbd, &state) == Success ? state.group : 0;
        KeySym keysym = XkbKeycodeToKeysym(m_X, static_cast<KeyCode>(keycode), static_cast<int>(group), 0);
        // A key with no symbol in the current group falls back to the first group.
        if (keysym == NoSymbol && group != 0)
            keysym = XkbKeycodeToKeysym(m_X, static_cast<KeyCode>(keycode), 0, 0);
        if (keysym == NoSymbol)
            return true;
        // A dead key types nothing itself: its state is stored for ResolvePendingDeadKey to use on
        // the next press.
        const uint32_t deadKey = DeadKeyStateFromKeysymName(XKeysymToString(keysym));
        if (deadKey != 0)
        {
            deadKeyState = deadKey;
            return true;
        }
        const uint32_t codePoint = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
        if (codePoint == 0 || maxLength == 0)
            return true;
        if (codePoint < 0x10000)
        {
            output[0] = static_cast<UniChar>(codePoint);
            length = 1;
        }
        else if (maxLength >= 2)
        {
            // U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00. With room for a
            // single unit nothing is written and length stays 0, so half a pair is never returned.
            output[0] = static_cast<UniChar>(0xD800 + ((codePoint - 0x10000) >> 10));
            output[1] = static_cast<UniChar>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            length = 2;
        }
        return true;
    }

private:
    // Keycodes must stay below 256 because a KeyCode has 8 bits and the 32-byte key state holds
    // 256 of them. Callers can index with any positive result.
    static int XKeycodeOf(int virtualKeyCode)
    {
        const int evdev = EvdevCodeFromMacVirtualKeyCode(virtualKeyCode);
        const int keycode = evdev < 0 ? -1 : evdev + kXKeycodeOffset;
        return keycode > 0 && keycode < 256 ? keycode : -1;
    }

    ::Display* m_X;
};
}

KeyboardServices* GetXKeyboardServices()
{
    // Runs once, and its result is kept even when null, so a display that appears later is not
    // picked up. The object and its connection last as long as the process.
    static XKeyboardServices* services = []() -> XKeyboardServices* {
        if (std::getenv("DISPLAY") == nullptr)
            return nullptr;
        ::Display* x = XOpenDisplay(nullptr);
        return x != nullptr ? new XKeyboardServices(x) : nullptr;
    }();
    return services;
}
