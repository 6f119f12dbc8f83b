#include <gtest/gtest.h>

#include "Platform/Carbon/CarbonEvents.h"
#include "Platform/Carbon/TextInputSources.h"

namespace
{
struct Counted
{
    int calls = 0;
    EventMouseButton button = 0;
    uint32_t kind = 0;
};

OSStatus Record(EventHandlerCallRef, EventRef event, void* userData)
{
    Counted& counted = *static_cast<Counted*>(userData);
    ++counted.calls;
    counted.kind = GetEventKind(event);
    GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof(counted.button), nullptr,
                      &counted.button);
    return eventNotHandledErr;
}
}

TEST(CarbonEvents, MouseHandlersInstallAndRemove)
{
    Counted counted;
    const EventTypeSpec downOnly[] = {{kEventClassMouse, kEventMouseDown}};
    EventHandlerRef handler = nullptr;
    ASSERT_EQ(noErr, InstallEventHandler(GetApplicationEventTarget(), Record, 1, downOnly, &counted, &handler));
    EXPECT_EQ(eventNotHandledErr, SendCarbonMouseEvent(kEventMouseDown, 3));
    EXPECT_EQ(1, counted.calls);
    EXPECT_EQ(3, counted.button);
    EXPECT_EQ(1u, counted.kind);
    SendCarbonMouseEvent(kEventMouseUp, 3);
    EXPECT_EQ(1, counted.calls) << "not registered for mouse-up";
    EXPECT_EQ(noErr, RemoveEventHandler(handler));
    EXPECT_EQ(paramErr, RemoveEventHandler(handler));
    SendCarbonMouseEvent(kEventMouseDown, 3);
    EXPECT_EQ(1, counted.calls);
    EXPECT_EQ(paramErr, InstallEventHandler(nullptr, Record, 1, downOnly, &counted, &handler));

    uint32_t small = 0;
    EXPECT_EQ(eventParameterNotFoundErr, GetEventParameter(nullptr, kEventParamMouseButton, typeMouseButton, nullptr,
                                                           sizeof(small), nullptr, &small));
}

TEST(CarbonKeyboard, TranslationAndDeadKeys)
{
    FakeKeyboardLayout layout;
    layout.SetCharacter(0, 'q');
    layout.SetDeadKey(33, "dead_diaeresis");
    layout.SetDeadKey(34, "dead_abovedot");
    UniChar text[8] = {};
    unsigned long length = 9;
    uint32_t state = 0;
    EXPECT_EQ(noErr, UCKeyTranslate(&layout, 0, kUCKeyActionDown, 0, LMGetKbdType(), 0, &state, 8, &length, text));
    EXPECT_EQ(1u, length);
    EXPECT_EQ('q', text[0]);
    EXPECT_EQ(noErr, UCKeyTranslate(&layout, 0, kUCKeyActionUp, 0, 0, 0, &state, 8, &length, text));
    EXPECT_EQ(0u, length) << "key up types nothing";

    EXPECT_EQ(noErr, UCKeyTranslate(&layout, 33, kUCKeyActionDown, 0, 0, 0, &state, 8, &length, text));
    EXPECT_NE(0u, state);
    EXPECT_EQ(0u, length);
    EXPECT_EQ(noErr, UCKeyTranslate(&layout, kVirtualKeySpace, kUCKeyActionDown, 0, 0, 0, &state, 8, &length, text));
    EXPECT_EQ(0u, state);
    ASSERT_EQ(1u, length);
    EXPECT_EQ(0x00A8, text[0]);

    state = 0;
    UCKeyTranslate(&layout, 34, kUCKeyActionDown, 0, 0, 0, &state, 8, &length, text);
    UCKeyTranslate(&layout, kVirtualKeySpace, kUCKeyActionDown, 0, 0, 0, &state, 8, &length, text);
    EXPECT_EQ(0u, length) << "dead keys without a spacing form give no units";

    state = 0;
    EXPECT_EQ(noErr, UCKeyTranslate(&layout, 33, kUCKeyActionDown, 0, 0, kUCKeyTranslateNoDeadKeysMask, &state, 8,
                                    &length, text));
    EXPECT_EQ(0u, state);
    EXPECT_EQ(1u, length);
    EXPECT_EQ(paramErr, UCKeyTranslate(nullptr, 0, kUCKeyActionDown, 0, 0, 0, &state, 8, &length, text));

    const struct { const char* name; UniChar spacing; } spacing[] = {
        {"dead_grave", '`'}, {"dead_acute", 0xB4}, {"dead_circumflex", '^'}, {"dead_tilde", '~'},
        {"dead_diaeresis", 0xA8}, {"dead_cedilla", 0xB8}};
    for (const auto& s : spacing)
    {
        UniChar out = 0;
        EXPECT_EQ(1, DeadKeySpacingForm(DeadKeyStateFromKeysymName(s.name), &out, 1)) << s.name;
        EXPECT_EQ(s.spacing, out) << s.name;
    }
    EXPECT_EQ(0u, DeadKeyStateFromKeysymName("adiaeresis"));
}

TEST(CarbonKeyboard, InputSourcesAndKeyMap)
{
    KeyboardServices* previous = SetKeyboardServices(nullptr);
    TISInputSourceRef none = TISCopyCurrentASCIICapableKeyboardLayoutInputSource();
    EXPECT_EQ(nullptr, TISGetInputSourceProperty(none, kTISPropertyUnicodeKeyLayoutData)) << "no layout without a keyboard";
    TISReleaseInputSource(none);
    KeyMapByteArray keys;
    GetKeys(keys);
    for (uint8_t byte : keys)
        EXPECT_EQ(0, byte);

    FakeKeyboardLayout layout;
    SetKeyboardServices(&layout);
    layout.SetKeyDown(57, true);
    layout.SetModifiers(optionKey | rightOptionKey);
    GetKeys(keys);
    EXPECT_EQ(1 << (57 % 8), keys[57 / 8]);
    EXPECT_EQ(0x4800u, GetCurrentKeyModifiers());

    TISInputSourceRef source = TISCopyCurrentKeyboardInputSource();
    EXPECT_EQ(kTISTypeKeyboardLayout, TISGetInputSourceProperty(source, kTISPropertyInputSourceType));
    EXPECT_EQ(&layout, TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
    TISReleaseInputSource(source);
    layout.SetInputMethodActive(true);
    source = TISCopyCurrentKeyboardInputSource();
    EXPECT_EQ(kTISTypeKeyboardInputMethodModeEnabled, TISGetInputSourceProperty(source, kTISPropertyInputSourceType));
    TISReleaseInputSource(source);
    source = TISCopyCurrentASCIICapableKeyboardLayoutInputSource();
    EXPECT_EQ(&layout, TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData))
        << "the ASCII-capable layout stays available under an input method";
    TISReleaseInputSource(source);
    SetKeyboardServices(previous);
}
