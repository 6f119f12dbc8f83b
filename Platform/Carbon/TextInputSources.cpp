#include "Platform/Carbon/TextInputSources.h"

#include <cstring>

const char* const kTISPropertyInputSourceType = "TISPropertyInputSourceType";
const char* const kTISPropertyUnicodeKeyLayoutData = "TISPropertyUnicodeKeyLayoutData";
const char* const kTISTypeKeyboardLayout = "TISTypeKeyboardLayout";
const char* const kTISTypeKeyboardInputMethodModeEnabled = "TISTypeKeyboardInputMethodModeEnabled";

struct __TISInputSource
{
    const char* type;
    const UCKeyboardLayout* layout;
};

namespace
{
KeyboardServices* gKeyboardServices = nullptr;

// Dead keys with a spacing form, in state order (state = index + 1); the
// state past the table stands for the dead keys that type nothing.
const struct { const char* name; UniChar spacing; } kDeadKeys[] = {
    {"dead_grave", 0x0060},     {"dead_acute", 0x00B4},     {"dead_circumflex", 0x005E},
    {"dead_tilde", 0x007E},     {"dead_diaeresis", 0x00A8}, {"dead_cedilla", 0x00B8},
};
const uint32_t kDeadKeyCount = sizeof(kDeadKeys) / sizeof(kDeadKeys[0]);
const uint32_t kSilentDeadKeyState = kDeadKeyCount + 1;
}

KeyboardServices* SetKeyboardServices(KeyboardServices* services)
{
    KeyboardServices* previous = gKeyboardServices;
    gKeyboardServices = services;
    return previous;
}

KeyboardServices* GetKeyboardServices()
{
    return gKeyboardServices;
}

void GetKeys(KeyMapByteArray keys)
{
    std::memset(keys, 0, sizeof(KeyMapByteArray));
    if (gKeyboardServices != nullptr)
        gKeyboardServices->GetKeys(keys);
}

uint32_t GetCurrentKeyModifiers()
{
    return gKeyboardServices != nullptr ? gKeyboardServices->KeyModifiers() : 0;
}

uint32_t LMGetKbdType()
{
    return 40; // an ANSI keyboard
}

TISInputSourceRef TISCopyCurrentKeyboardInputSource()
{
    const bool inputMethod = gKeyboardServices != nullptr && gKeyboardServices->InputMethodActive();
    return new __TISInputSource{inputMethod ? kTISTypeKeyboardInputMethodModeEnabled : kTISTypeKeyboardLayout,
                                gKeyboardServices != nullptr && !inputMethod ? gKeyboardServices->Layout() : nullptr};
}

TISInputSourceRef TISCopyCurrentASCIICapableKeyboardLayoutInputSource()
{
    return new __TISInputSource{kTISTypeKeyboardLayout, gKeyboardServices != nullptr ? gKeyboardServices->Layout() : nullptr};
}

void TISReleaseInputSource(TISInputSourceRef source)
{
    delete source;
}

const void* TISGetInputSourceProperty(TISInputSourceRef source, const char* property)
{
    if (source == nullptr)
        return nullptr;
    if (property == kTISPropertyInputSourceType)
        return source->type;
    if (property == kTISPropertyUnicodeKeyLayoutData)
        return source->layout;
    return nullptr;
}

OSStatus UCKeyTranslate(const UCKeyboardLayout* layout, uint16_t virtualKeyCode, uint16_t keyAction, uint32_t,
                        uint32_t, uint32_t keyTranslateOptions, uint32_t* deadKeyState, unsigned long maxStringLength,
                        unsigned long* actualStringLength, UniChar unicodeString[])
{
    if (layout == nullptr || deadKeyState == nullptr || actualStringLength == nullptr ||
        (maxStringLength > 0 && unicodeString == nullptr))
        return paramErr;
    *actualStringLength = 0;
    if (keyAction != kUCKeyActionDown)
        return noErr;
    uint32_t state = *deadKeyState;
    if (!layout->Translate(virtualKeyCode, state, unicodeString, maxStringLength, *actualStringLength))
        return paramErr;
    if ((keyTranslateOptions & kUCKeyTranslateNoDeadKeysMask) != 0 && state != 0 && *deadKeyState == 0)
    {
        // Dead keys not wanted: the key's own spacing form at once.
        *actualStringLength = static_cast<unsigned long>(DeadKeySpacingForm(state, unicodeString, maxStringLength));
        state = 0;
    }
    *deadKeyState = state;
    return noErr;
}

uint32_t DeadKeyStateFromKeysymName(const char* name)
{
    if (name == nullptr || std::strncmp(name, "dead_", 5) != 0)
        return 0;
    for (uint32_t i = 0; i < kDeadKeyCount; ++i)
        if (std::strcmp(name, kDeadKeys[i].name) == 0)
            return i + 1;
    return kSilentDeadKeyState;
}

int DeadKeySpacingForm(uint32_t deadKeyState, UniChar* output, unsigned long maxLength)
{
    if (deadKeyState == 0 || deadKeyState > kDeadKeyCount || maxLength == 0)
        return 0;
    output[0] = kDeadKeys[deadKeyState - 1].spacing;
    return 1;
}

bool ResolvePendingDeadKey(uint16_t virtualKeyCode, uint32_t& deadKeyState, UniChar* output, unsigned long maxLength,
                           unsigned long& length)
{
    if (deadKeyState == 0)
        return false;
    const uint32_t state = deadKeyState;
    deadKeyState = 0;
    if (virtualKeyCode != kVirtualKeySpace)
        return false;
    length = static_cast<unsigned long>(DeadKeySpacingForm(state, output, maxLength));
    return true;
}

FakeKeyboardLayout::FakeKeyboardLayout()
{
    std::memset(m_Characters, 0, sizeof(m_Characters));
    std::memset(m_DeadKeys, 0, sizeof(m_DeadKeys));
    std::memset(m_Keys, 0, sizeof(m_Keys));
}

void FakeKeyboardLayout::SetCharacter(uint16_t code, UniChar character)
{
    if (code < 128)
        m_Characters[code] = character;
}

void FakeKeyboardLayout::SetDeadKey(uint16_t code, const char* keysymName)
{
    if (code < 128)
        m_DeadKeys[code] = DeadKeyStateFromKeysymName(keysymName);
}

void FakeKeyboardLayout::SetKeyDown(uint16_t code, bool down)
{
    if (code >= 128)
        return;
    const uint8_t bit = static_cast<uint8_t>(1u << (code % 8));
    m_Keys[code / 8] = down ? (m_Keys[code / 8] | bit) : (m_Keys[code / 8] & ~bit);
}

bool FakeKeyboardLayout::Translate(uint16_t code, uint32_t& deadKeyState, UniChar* output, unsigned long maxLength,
                                   unsigned long& length) const
{
    length = 0;
    if (code >= 128)
        return false;
    if (ResolvePendingDeadKey(code, deadKeyState, output, maxLength, length))
        return true;
    if (m_DeadKeys[code] != 0)
    {
        deadKeyState = m_DeadKeys[code];
        return true;
    }
    if (m_Characters[code] != 0 && maxLength > 0)
    {
        output[0] = m_Characters[code];
        length = 1;
    }
    return true;
}

void FakeKeyboardLayout::GetKeys(KeyMapByteArray keys)
{
    std::memcpy(keys, m_Keys, sizeof(KeyMapByteArray));
}
