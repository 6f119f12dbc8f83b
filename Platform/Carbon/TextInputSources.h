#pragma once

// The keyboard part of Carbon: the system key map, the current modifier keys,
// keyboard input sources with their layout, and key translation through a
// layout. The answers come from keyboard services: the X server's keyboard
// when the windowed application provides them, a FakeKeyboardLayout in tests;
// without either there is no layout data and no key is down.

#include <cstdint>
#include <string>

#include "Platform/Carbon/CarbonEvents.h"

typedef uint16_t UniChar;
typedef uint8_t KeyMapByteArray[16];

enum
{
    kUCKeyActionDown = 0,
    kUCKeyActionUp = 1,
    kUCKeyTranslateNoDeadKeysMask = 1,
    kVirtualKeySpace = 49
};

// Modifier bits of GetCurrentKeyModifiers.
enum
{
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
    rightShiftKey = 0x2000,
    rightOptionKey = 0x4000,
    rightControlKey = 0x8000
};

/// A keyboard layout: translates virtual key codes to UTF-16 text.
class UCKeyboardLayout
{
public:
    virtual ~UCKeyboardLayout() = default;
    /// Translates a key-down without modifiers. A dead key with deadKeyState 0
    /// sets the state and gives no units; a key with a state set resolves it.
    virtual bool Translate(uint16_t virtualKeyCode, uint32_t& deadKeyState, UniChar* output, unsigned long maxLength,
                           unsigned long& length) const = 0;
};

/// What the keyboard functions below ask.
class KeyboardServices
{
public:
    virtual ~KeyboardServices() = default;
    /// The layout of the current ASCII-capable keyboard source, null when none.
    virtual const UCKeyboardLayout* Layout() = 0;
    /// Whether the current input source is an input method rather than a layout.
    virtual bool InputMethodActive() = 0;
    /// The system key map: bit (code mod 8) of byte code / 8 per virtual key.
    virtual void GetKeys(KeyMapByteArray keys) = 0;
    virtual uint32_t KeyModifiers() = 0;
};

/// Installs the services (null: none); returns the previous.
KeyboardServices* SetKeyboardServices(KeyboardServices* services);
KeyboardServices* GetKeyboardServices();
/// The X server's keyboard (layout from XKB's current group, the key map from
/// the server's key state), or null when no display is reachable.
KeyboardServices* GetXKeyboardServices();

void GetKeys(KeyMapByteArray keys);
uint32_t GetCurrentKeyModifiers();
uint32_t LMGetKbdType();

typedef struct __TISInputSource* TISInputSourceRef;
/// Property keys and the input-source types (compared by address).
extern const char* const kTISPropertyInputSourceType;
extern const char* const kTISPropertyUnicodeKeyLayoutData;
extern const char* const kTISTypeKeyboardLayout;
extern const char* const kTISTypeKeyboardInputMethodModeEnabled;

/// The current keyboard source: a layout, or the input method while one is active.
TISInputSourceRef TISCopyCurrentKeyboardInputSource();
TISInputSourceRef TISCopyCurrentASCIICapableKeyboardLayoutInputSource();
void TISReleaseInputSource(TISInputSourceRef source);
/// kTISPropertyInputSourceType: one of the type constants;
/// kTISPropertyUnicodeKeyLayoutData: the UCKeyboardLayout, or null.
const void* TISGetInputSourceProperty(TISInputSourceRef source, const char* property);

OSStatus UCKeyTranslate(const UCKeyboardLayout* layout, uint16_t virtualKeyCode, uint16_t keyAction,
                        uint32_t modifierKeyState, uint32_t keyboardType, uint32_t keyTranslateOptions,
                        uint32_t* deadKeyState, unsigned long maxStringLength, unsigned long* actualStringLength,
                        UniChar unicodeString[]);

/// The dead-key state of a dead key's keysym name ("dead_acute" ...), 0 for
/// other names; and the text such a state gives before the space bar: the
/// spacing forms of grave, acute, circumflex, tilde, diaeresis and cedilla,
/// nothing for other dead keys.
uint32_t DeadKeyStateFromKeysymName(const char* name);
int DeadKeySpacingForm(uint32_t deadKeyState, UniChar* output, unsigned long maxLength);
/// A pending dead key ends with the next key: the space bar gives its spacing
/// form (true: translated); any other key goes on to its own text (false).
bool ResolvePendingDeadKey(uint16_t virtualKeyCode, uint32_t& deadKeyState, UniChar* output, unsigned long maxLength,
                           unsigned long& length);

/// A layout and keyboard for tests: characters per virtual key code, dead
/// keys, a key map and modifiers.
class FakeKeyboardLayout : public UCKeyboardLayout, public KeyboardServices
{
public:
    FakeKeyboardLayout();
    void SetCharacter(uint16_t virtualKeyCode, UniChar character);
    void SetDeadKey(uint16_t virtualKeyCode, const char* keysymName);
    void SetKeyDown(uint16_t virtualKeyCode, bool down);
    void SetHasLayout(bool has) { m_HasLayout = has; }
    void SetInputMethodActive(bool active) { m_InputMethod = active; }
    void SetModifiers(uint32_t modifiers) { m_Modifiers = modifiers; }

    bool Translate(uint16_t virtualKeyCode, uint32_t& deadKeyState, UniChar* output, unsigned long maxLength,
                   unsigned long& length) const override;
    const UCKeyboardLayout* Layout() override { return m_HasLayout ? this : nullptr; }
    bool InputMethodActive() override { return m_InputMethod; }
    void GetKeys(KeyMapByteArray keys) override;
    uint32_t KeyModifiers() override { return m_Modifiers; }

private:
    UniChar m_Characters[128];
    uint32_t m_DeadKeys[128];
    KeyMapByteArray m_Keys;
    bool m_HasLayout = true;
    bool m_InputMethod = false;
    uint32_t m_Modifiers = 0;
};
