/*
 * Checks the key tables, the modifier keys, the mouse, the keyboard and the screen queries of the
 * platform input layer against fakes. The table tests run without the fixture, so they install
 * their own keyboard services and reset the tables before and after, because a table is built once
 * and then kept. The other tests feed events through the kit, the fake event services or Carbon
 * events, call one reader and look at the input manager. Much of the state is global, such as the
 * hook table and the installed event handlers, and is restored by the test or by the fixture.
 */
#include "Runtime/Input/Tests/PlatformInputTestSupport.h"

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Input/InputScreenHooks.h"
#include "Platform/Quartz/CGDisplay.h"

namespace
{
const int kMouse0 = 323, kMouse1 = 324;
const int kLeftShift = 304, kRightShift = 303, kLeftCtrl = 306, kRightCtrl = 305;
const int kLeftAlt = 308, kRightAlt = 307, kLeftCmd = 310, kRightCmd = 309, kCapsLock = 301;

// Tests push values by element index: 0 is x, 1 is y, 2 and 3 are the buttons, so index 3 ends up
// as kMouse1. Both axes get the Misc input type, so the mouse code has to recognise them by usage.
HIDDeviceInfo Mouse(uint32_t location)
{
    HIDDeviceInfo mouse = FakeHIDKit::Device(kHIDUsage_GD_Mouse, location, "Mouse");
    HIDElementInfo x = FakeHIDKit::Axis(kHIDUsage_GD_X, -127, 127);
    HIDElementInfo y = FakeHIDKit::Axis(kHIDUsage_GD_Y, -127, 127);
    x.type = y.type = kIOHIDElementTypeInput_Misc;
    mouse.elements = {x, y, FakeHIDKit::Button(1), FakeHIDKit::Button(2)};
    return mouse;
}

// Index 0 is usage 4, the "a" key, and index 1 is usage 5, the "b" key.
HIDDeviceInfo Keyboard(uint32_t location)
{
    HIDDeviceInfo keyboard = FakeHIDKit::Device(kHIDUsage_GD_Keyboard, location, "Keys");
    keyboard.elements = {FakeHIDKit::Key(4), FakeHIDKit::Key(5)};
    return keyboard;
}
}

TEST(PlatformKeyTables, FixedEntriesWithoutALayout)
{
    // With no keyboard services there is no layout to ask, so what the tables hold afterwards are
    // their fixed entries alone.
    KeyboardServices* previous = SetKeyboardServices(nullptr);
    ResetInputKeyTablesForTests();
    InitCocoaScancodeToSDL();
    InitHIDScancodeToSDL();
    // An answer of 0 means no key. It covers codes without an entry, such as 10, as well as
    // indexes outside the table, here -1 and 256.
    const struct { int code; int key; } cocoa[] = {{54, 0}, {60, 0}, {61, 0}, {62, 0}, {36, 13}, {117, 127},
                                                    {123, 276}, {92, 265}, {10, 0}, {-1, 0}, {256, 0}, {0, 'a'},
                                                    {16, 'y'}, {127, 320}, {65, 266}, {81, 272}};
    for (const auto& c : cocoa)
        EXPECT_EQ(c.key, MapCocoaScancodeToSDL(c.code)) << "virtual key " << c.code;
    const struct { int usage; int key; } hid[] = {{29, 122}, {39, 48}, {99, 266}, {228, 305}, {76, 0}, {100, 0},
                                                  {256, 0}, {300, 0}, {4, 97}, {30, 49}, {98, 256}, {89, 257},
                                                  {58, 282}, {69, 293}, {72, 19}, {231, 309}, {-3, 0}};
    for (const auto& h : hid)
        EXPECT_EQ(h.key, MapHIDScancodeToSDL(h.usage)) << "usage " << h.usage;
    // The tables outlive the test, and the init functions would skip a table that is already
    // built, so the next test needs them cleared.
    ResetInputKeyTablesForTests();
    SetKeyboardServices(previous);
}

TEST(PlatformKeyTables, LayoutPassFollowsTheLayout)
{
    FakeKeyboardLayout layout;
    layout.SetCharacter(12, 'a');    // "q" position types "a"
    layout.SetCharacter(6, 'y');     // German "z" position types "y"
    layout.SetCharacter(27, 0x00DF); // "ß"
    layout.SetCharacter(33, 0x00FC); // "ü"
    layout.SetDeadKey(24, "dead_acute");
    layout.SetDeadKey(50, "dead_circumflex");
    layout.SetDeadKey(10, "dead_abovering"); // types nothing: fixed entry stays
    layout.SetCharacter(36, 13);      // control character: fixed entry stays
    layout.SetCharacter(83, '1');     // keypad restored after the pass
    KeyboardServices* previous = SetKeyboardServices(&layout);
    ResetInputKeyTablesForTests();
    InitCocoaScancodeToSDL();
    EXPECT_EQ('a', MapCocoaScancodeToSDL(12));
    EXPECT_EQ('y', MapCocoaScancodeToSDL(6));
    // Characters outside ASCII receive world keys from 160 upwards in the order of the key codes:
    // 24, 27 and 33 become 160, 161 and 162. The dead circumflex on 50 gives an ASCII character,
    // which is used as it is and takes no world key.
    EXPECT_EQ(160, MapCocoaScancodeToSDL(24)) << "dead acute: spacing U+00B4, the first world key";
    EXPECT_EQ(161, MapCocoaScancodeToSDL(27));
    EXPECT_EQ(162, MapCocoaScancodeToSDL(33));
    EXPECT_EQ('^', MapCocoaScancodeToSDL(50));
    EXPECT_EQ(0, MapCocoaScancodeToSDL(10));
    EXPECT_EQ(13, MapCocoaScancodeToSDL(36));
    EXPECT_EQ(257, MapCocoaScancodeToSDL(83));

    // Runs once: a changed layout changes nothing until the tables are rebuilt.
    layout.SetCharacter(12, 'q');
    InitCocoaScancodeToSDL();
    EXPECT_EQ('a', MapCocoaScancodeToSDL(12));
    ResetInputKeyTablesForTests();
    SetKeyboardServices(previous);
}

TEST(PlatformKeyTables, WorldKeysStopAtWorld95)
{
    FakeKeyboardLayout layout;
    // Each code types a different character outside ASCII, so each one asks for a world key and
    // the numbering can be followed: code n should get 160 + n.
    for (uint16_t code = 0; code <= 126; ++code)
        layout.SetCharacter(code, static_cast<UniChar>(0x0100 + code));
    KeyboardServices* previous = SetKeyboardServices(&layout);
    ResetInputKeyTablesForTests();
    InitCocoaScancodeToSDL();
    // Keypad codes are left out of the loop because their fixed entries are restored after the
    // layout pass. They still use up a world key: code 66 gets 226, which counts code 65 although
    // that one ends as 266.
    const int keypad[] = {65, 67, 69, 75, 76, 78, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
    for (int code = 0; code <= 95; ++code)
    {
        if (std::find(std::begin(keypad), std::end(keypad), code) != std::end(keypad))
            continue;
        EXPECT_EQ(160 + code, MapCocoaScancodeToSDL(code)) << "code " << code;
    }
    EXPECT_EQ(266, MapCocoaScancodeToSDL(65));
    EXPECT_EQ(256, MapCocoaScancodeToSDL(82));
    // Code 95 takes 255, the last world key. The next number would be 256, which is already the
    // keypad key of code 82.
    EXPECT_EQ(286, MapCocoaScancodeToSDL(96)) << "past world 95 the fixed entry stays";
    EXPECT_EQ(273, MapCocoaScancodeToSDL(126));
    ResetInputKeyTablesForTests();
    SetKeyboardServices(previous);
}

TEST_F(PlatformInputTest, ModifierFlags)
{
    struct Case { uint32_t flags; CGEventFlags system; std::vector<int> down; };
    // Bits from 0x20000 up name a modifier without its side: 0x20000 shift, 0x40000 control,
    // 0x80000 option, 0x100000 command. Low bits name one side, for example 0x4 for right shift,
    // and may come from the event or from the system state. Without a side bit the left key is
    // assumed, so 0x180000 gives left option and left command. With one, the general bits add
    // nothing: 0x40000 | 0x40 gives right option and no control key.
    const Case cases[] = {
        {0x180000, 0, {kLeftAlt, kLeftCmd}},
        {0x20000, 0x4, {kRightShift}},
        {0x2000, 0, {kRightCtrl}},
        {0x10000, 0, {}},
        {0x20000, 0, {kLeftShift}},
        {0x40000 | 0x40, 0, {kRightAlt}},
        {0x100010, 0, {kRightCmd}},
        {0x40001, 0, {kLeftCtrl}},
    };
    const int all[] = {kLeftCtrl, kRightCtrl, kLeftAlt, kRightAlt, kLeftCmd, kRightCmd, kLeftShift, kRightShift};
    for (const Case& c : cases)
    {
        // All eight keys start as down, so a row also proves that the keys it does not list are
        // released.
        for (int key : all)
            input->SetKeyState(key, true);
        events.flags = c.system;
        GetKeyStateFromFlagsChangedEvent(c.flags);
        for (int key : all)
        {
            const bool expected = std::find(c.down.begin(), c.down.end(), key) != c.down.end();
            EXPECT_EQ(expected, input->m_CurrentKeyState.Test(key)) << std::hex << c.flags << " key " << std::dec << key;
        }
        // The row with 0x10000, the caps lock bit, must not press the caps lock key through this
        // path.
        EXPECT_FALSE(input->m_CurrentKeyState.Test(kCapsLock));
    }
}

TEST_F(PlatformInputTest, CocoaMouseMovesThenSystemDelta)
{
    StartInput();
    InputProcessMouseMove(8, 4);
    InputProcessMouseMove(-4, 2);
    input->SetMouseDelta(2, 7.0f);
    events.deltaX = 6;
    events.deltaY = 2;
    events.deltaCalls = 0;
    InputReadMouseState();
    // The two moves add up to (4, 6). Cocoa deltas are divided by four and y is flipped, which
    // gives 1 and -1.5.
    EXPECT_FLOAT_EQ(1.0f, input->GetMouseDelta(0));
    EXPECT_FLOAT_EQ(-1.5f, input->GetMouseDelta(1));
    EXPECT_FLOAT_EQ(7.0f, input->GetMouseDelta(2)) << "the scroll part stays";
    // The system delta is fetched even though the queued moves win, and its (6, 2) does not show
    // in the result.
    EXPECT_EQ(1, events.deltaCalls);

    events.deltaCalls = 0;
    InputReadMouseState();
    // With no moves queued the system delta counts, on the same scale: 6 / 4 = 1.5 and -2 / 4 =
    // -0.5.
    EXPECT_FLOAT_EQ(1.5f, input->GetMouseDelta(0));
    EXPECT_FLOAT_EQ(-0.5f, input->GetMouseDelta(1));
    EXPECT_EQ(2, events.deltaCalls);
}

TEST_F(PlatformInputTest, HIDMouseTakesOverUntilReset)
{
    const int mouse = kit.AddDevice(Mouse(1));
    StartInput();
    ASSERT_TRUE(kit.PushValue(mouse, 0, 4));
    ASSERT_TRUE(kit.PushValue(mouse, 1, 6));
    InputReadMouseState();
    // HID deltas are halved, not quartered: 4 gives 2, and 6 gives -3 after the flip.
    EXPECT_FLOAT_EQ(2.0f, input->GetMouseDelta(0));
    EXPECT_FLOAT_EQ(-3.0f, input->GetMouseDelta(1));

    InputProcessMouseMove(8, 4);
    InputReadMouseState();
    EXPECT_FLOAT_EQ(0.0f, input->GetMouseDelta(0)) << "once a HID mouse moved only HID deltas count";
    EXPECT_FLOAT_EQ(0.0f, input->GetMouseDelta(1));

    // The reset forgets that a HID mouse has moved, so the same Cocoa move that was ignored above
    // counts again.
    ResetInput();
    InputProcessMouseMove(8, 4);
    InputReadMouseState();
    EXPECT_FLOAT_EQ(2.0f, input->GetMouseDelta(0));
    EXPECT_FLOAT_EQ(-1.0f, input->GetMouseDelta(1));
}

TEST_F(PlatformInputTest, HIDMouseButtonsOnlyWhenAsked)
{
    const int mouse = kit.AddDevice(Mouse(1));
    StartInput();
    kit.PushValue(mouse, 3, 1, 1);
    InputReadMouseState(false);
    EXPECT_FALSE(Key(kMouse1));
    // The press is queued a second time, so the check does not depend on whether the read without
    // buttons left the first one in the queue.
    kit.PushValue(mouse, 3, 1, 1);
    InputReadMouseState(true);
    EXPECT_TRUE(Key(kMouse1));
    // Bad lengths and elements without a record are dropped; the rest is read.
    kit.PushValue(mouse, 0, 100, 5);
    kit.PushValue(mouse, 0, 100, -1);
    kit.PushValue(mouse, 0, 2, 4);
    InputReadMouseState(true);
    // Only the value 2 with length 4 may count, and half of it is 1.
    EXPECT_FLOAT_EQ(1.0f, input->GetMouseDelta(0));
}

TEST_F(PlatformInputTest, MousePosition)
{
    struct Case { bool fullScreen; Vector2f origin; Vector2f scale; float height; CGPoint cursor; Vector2f expected; };
    // The position is (cursor - origin) * scale, with y measured up from the bottom edge. The
    // second row gives x = 30 - 50 = -20 and y = 300 - (500 - 80) = -120, so a cursor outside the
    // view is not clamped. The third gives x = 200 * 0.5 = 100 and y = 400 - 100 * 0.5 = 350.
    const Case cases[] = {
        {false, Vector2f(50, 80), Vector2f(1, 1), 300, {50, 80}, Vector2f(0, 300)},
        {false, Vector2f(50, 80), Vector2f(1, 1), 300, {30, 500}, Vector2f(-20, -120)},
        {true, Vector2f(0, 0), Vector2f(0.5f, 0.5f), 400, {200, 100}, Vector2f(100, 350)},
    };
    for (const Case& c : cases)
    {
        TestScreenGeometry().fullScreen = c.fullScreen;
        TestScreenGeometry().mouseOrigin = c.origin;
        TestScreenGeometry().displayOrigin = Vector2f(0, 0);
        TestScreenGeometry().mouseScale = c.scale;
        TestScreenGeometry().height = c.height;
        events.location = c.cursor;
        InputReadMousePosition();
        EXPECT_FLOAT_EQ(c.expected.x, input->GetMousePosition().x);
        EXPECT_FLOAT_EQ(c.expected.y, input->GetMousePosition().y);
    }
    // A Carbon Point holds the vertical part first, so this is x 200 and y 100. The geometry of
    // the last row still applies, which is why the result equals that row's.
    const Vector2f fromPoint = MacOSGlobalPointToLocal(Point{100, 200});
    EXPECT_FLOAT_EQ(100.0f, fromPoint.x);
    EXPECT_FLOAT_EQ(350.0f, fromPoint.y);
}

namespace
{
// The hook lambdas capture nothing, so the test and the hooks exchange their values through this
// one global record.
struct RecordedScreen
{
    bool present = true;
    bool fullScreen = false;
    int height = 0;
    int switchCallbackSets = 0;
    void (*switchCallback)() = nullptr;
};
RecordedScreen gRecordedScreen;
}

// Without a provider the mouse reads the screen the hook table answers, over
// the main display; without the table there is no screen at all.
TEST_F(PlatformInputTest, TheScreenManagerIsAskedThroughTheHookTable)
{
    // The hook table is global, so it is saved here and put back on the last line of the test.
    const InputScreenHooks saved = gInputScreenHooks;
    gRecordedScreen = RecordedScreen();
    gInputScreenHooks.screenState = [](bool& fullScreen, int& height) {
        fullScreen = gRecordedScreen.fullScreen;
        height = gRecordedScreen.height;
        return gRecordedScreen.present;
    };
    gInputScreenHooks.setResolutionSwitchCallback = [](void (*callback)()) {
        ++gRecordedScreen.switchCallbackSets;
        gRecordedScreen.switchCallback = callback;
    };
    // The provider set by the fixture would answer before the hooks do, so it has to go first.
    SetInputScreenGeometryProvider(nullptr);
    const CGRect display = CGDisplayBounds(CGMainDisplayID());

    struct Case { bool present; bool fullScreen; int height; bool answered; };
    // In the last row the hook fills in full screen and 720 but reports no screen, so both values
    // must be discarded.
    const Case cases[] = {{true, false, 480, true}, {true, true, 720, true}, {false, true, 720, false}};
    for (const Case& c : cases)
    {
        gRecordedScreen.present = c.present;
        gRecordedScreen.fullScreen = c.fullScreen;
        gRecordedScreen.height = c.height;
        InputScreenGeometry geometry;
        // The -1 shows that the height is written in both outcomes: with the hook's value when
        // there is a screen, with 0 when there is none.
        geometry.height = -1.0f;
        EXPECT_EQ(c.answered, GetInputScreenGeometry(geometry)) << c.height;
        EXPECT_EQ(c.answered && c.fullScreen, geometry.fullScreen) << c.height;
        EXPECT_FLOAT_EQ(c.answered ? (float)c.height : 0.0f, geometry.height) << c.height;
        EXPECT_FLOAT_EQ(c.answered ? (float)display.origin.x : 0.0f, geometry.displayOrigin.x) << c.height;
        EXPECT_FLOAT_EQ(1.0f, geometry.mouseScale.x) << c.height;
        EXPECT_FLOAT_EQ(0.0f, geometry.mouseOrigin.x) << c.height;
    }

    InputInit();
    EXPECT_EQ(1, gRecordedScreen.switchCallbackSets);
    EXPECT_EQ(&ResetInput, gRecordedScreen.switchCallback) << "a resolution switch resets input";
    InputShutdown();
    // The shutdown registers once more, this time with null, so the screen side keeps no pointer
    // to ResetInput.
    EXPECT_EQ(2, gRecordedScreen.switchCallbackSets);
    EXPECT_EQ(nullptr, gRecordedScreen.switchCallback);

    // An empty table has no functions to call, so the queries and the start and shutdown below
    // must cope with null hooks.
    gInputScreenHooks = InputScreenHooks{};
    InputScreenGeometry none;
    EXPECT_FALSE(GetInputScreenGeometry(none));
    events.location = CGPoint{10.0, 20.0};
    // A position other than zero shows that the read below really writes 0 and does not just leave
    // the old value.
    input->SetMousePosition(Vector2f(5.0f, 5.0f));
    InputReadMousePosition();
    EXPECT_FLOAT_EQ(0.0f, input->GetMousePosition().x) << "no screen: no position";
    InputInit();
    InputShutdown();
    EXPECT_EQ(2, gRecordedScreen.switchCallbackSets) << "nothing to register with";
    gInputScreenHooks = saved;
}

TEST_F(PlatformInputTest, FullScreenMouseButtonHandler)
{
    TestScreenGeometry().fullScreen = true;
    // Handlers from elsewhere may already be installed, so the test compares with this count and
    // not with fixed numbers.
    const int before = CountInstalledEventHandlers();
    ResetInput();
    EXPECT_EQ(before + 1, CountInstalledEventHandlers());
    // The handler records the button but reports the event as not handled, so that other handlers
    // still get it. Carbon button 2 is kMouse1.
    EXPECT_EQ(eventNotHandledErr, SendCarbonMouseEvent(kEventMouseDown, 2));
    EXPECT_TRUE(Key(kMouse1));
    EXPECT_EQ(eventNotHandledErr, SendCarbonMouseEvent(kEventMouseUp, 2));
    EXPECT_FALSE(input->m_CurrentKeyState.Test(kMouse1));
    // Button 7 has no key here and must leave the whole key state empty.
    SendCarbonMouseEvent(kEventMouseDown, 7);
    EXPECT_FALSE(input->m_CurrentKeyState.Any());
    ResetInput();
    EXPECT_EQ(before + 1, CountInstalledEventHandlers()) << "a reset replaces the handler";

    TestScreenGeometry().fullScreen = false;
    ResetInput();
    // Leaving full screen takes the handler away again, so the button press below reaches nobody.
    EXPECT_EQ(before, CountInstalledEventHandlers());
    SendCarbonMouseEvent(kEventMouseDown, 1);
    EXPECT_FALSE(Key(kMouse0));
}

TEST_F(PlatformInputTest, KeyCaptureFromHIDKeyboard)
{
    const int keys = kit.AddDevice(Keyboard(1));
    StartInput();
    // Press and release wait in the same queue. The first read leaves the key down and the second
    // lets it go, so a short tap is not lost between two frames.
    kit.PushValue(keys, 0, 1, 1);
    kit.PushValue(keys, 0, 0, 1);
    InputReadKeyboardState();
    EXPECT_TRUE(input->m_CurrentKeyState.Test('a'));
    InputReadKeyboardState();
    EXPECT_FALSE(input->m_CurrentKeyState.Test('a'));

    // Eating key presses for a text field: nothing changes.
    input->m_TextFieldInput = true;
    input->m_EatKeyPressOnTextFieldFocus = true;
    kit.PushValue(keys, 1, 1, 1);
    // The system key map shows "b" as down as well, so neither of the two sources may change a
    // key, and the comparison between them must not raise the flag.
    keyboard.SetKeyDown(11, true);
    InputReadKeyboardState();
    EXPECT_FALSE(input->m_CurrentKeyState.Any());
    EXPECT_FALSE(gHIDKeyboardIsUnreliable);
}

TEST_F(PlatformInputTest, SystemKeyMapTakesOverAnUnreliableHIDKeyboard)
{
    kit.AddDevice(Keyboard(1));
    StartInput();
    keyboard.SetKeyDown(11, true); // "b", not reported by HID
    InputReadKeyboardState();
    // The system reports a key that the HID keyboard did not, which marks the HID keyboard as
    // unreliable. From then on the key map decides, for releases as well as presses.
    EXPECT_TRUE(gHIDKeyboardIsUnreliable);
    EXPECT_TRUE(input->m_CurrentKeyState.Test('b'));
    keyboard.SetKeyDown(11, false);
    keyboard.SetKeyDown(0, true);
    InputReadKeyboardState();
    EXPECT_FALSE(input->m_CurrentKeyState.Test('b'));
    EXPECT_TRUE(input->m_CurrentKeyState.Test('a'));
    // The reset gives the HID keyboard another chance, so the modifier case below starts with the
    // flag clear.
    ResetInput();
    EXPECT_FALSE(gHIDKeyboardIsUnreliable);

    // A modifier key down in the key map alone ends the scan without the flag.
    keyboard.SetKeyDown(0, false);
    keyboard.SetKeyDown(56, true);
    InputReadKeyboardState();
    EXPECT_FALSE(gHIDKeyboardIsUnreliable);
}

TEST_F(PlatformInputTest, InputMethodFlagAndDesktopAnswers)
{
    keyboard.SetInputMethodActive(true);
    InputGetKeyboardIMEMode();
    EXPECT_TRUE(input->m_IMEIsSelected);
    keyboard.SetInputMethodActive(false);
    InputGetKeyboardIMEMode();
    EXPECT_FALSE(input->m_IMEIsSelected);

    Touch touch;
    touch.fingerId = 5;
    EXPECT_FALSE(GetTouch(0, touch));
    // A failed GetTouch leaves the caller's touch as it was.
    EXPECT_EQ(5, touch.fingerId);
    EXPECT_EQ(0, GetTouchCount());
    EXPECT_TRUE(GetMousePresent());
    EXPECT_FALSE(IsMultiTouchEnabled());
    EXPECT_EQ(0.0f, GetAcceleration().x);
}

TEST_F(PlatformInputTest, NoInputManager)
{
    SetInputManagerPtr(nullptr);
    events.location = {10, 10};
    InputReadMousePosition();
    InputReadMouseState(true);
    GetKeyStateFromFlagsChangedEvent(0x20000);
    ResetInput();
    InputReadKeyboardState();
    // The manager is put back before the check, and TearDown then shuts down with it in place. If
    // the modifier flags above had reached it, left shift would be down.
    SetInputManagerPtr(input);
    EXPECT_FALSE(input->m_CurrentKeyState.Any());
}

TEST_F(PlatformInputTest, PerFrameReadersAllocateNothing)
{
    const int mouse = kit.AddDevice(Mouse(1));
    HIDDeviceInfo pad = FakeHIDKit::Device(kHIDUsage_GD_GamePad, 2);
    pad.elements = {FakeHIDKit::Axis(0x30, 0, 255), FakeHIDKit::Axis(0x31, 0, 255), FakeHIDKit::Hat(), FakeHIDKit::Button(1)};
    const int padId = kit.AddDevice(pad);
    StartInput();
    // One full frame goes first, so that allocations made on first use are not counted.
    Frame();
    for (int i = 0; i < 20; ++i)
    {
        kit.PushValue(mouse, 0, i);
        kit.PushValue(mouse, 1, -i);
        kit.PushValue(padId, 0, i);
        kit.PushValue(padId, 1, 255 - i);
        // The values run from 0 to 8 and so include one past the eight hat directions.
        kit.PushValue(padId, 2, i % 9, 1);
    }
    // The count is taken after the pushes, so memory that the kit needs for its queues is not
    // charged to the readers.
    const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    InputReadMouseState();
    InputReadJoysticks();
    EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount());
}
