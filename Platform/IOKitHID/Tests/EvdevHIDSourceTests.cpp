/*
 * Runs recorded evdev devices through the kit's whole path: classification, device list, element
 * walk and value queue, and checks the HID usages, ranges and values that come out. A KitList
 * installs the source, builds the list and starts the queues; a test then fills the record deque
 * it got from the provider and drains the device to read translated values. The device source and
 * the list are global to the kit, so one KitList may live at a time, and its provider is declared
 * before it so that it is destroyed after it.
 */
#include <gtest/gtest.h>

#include "Platform/IOKitHID/Tests/RecordedEvdevProvider.h"

namespace
{
// Yields six input elements: X, Rz, one hat made from the two HAT0 axes, and three buttons.
// Buttons are numbered in sequence over the keys present, so BTN_START is button 3 although its
// code does not follow BTN_EAST.
EvdevCapabilities GamePad(const char* sysPath)
{
    EvdevCapabilities caps;
    caps.name = "Recorded Pad";
    caps.sysPath = sysPath;
    caps.SetKey(BTN_SOUTH);
    caps.SetKey(BTN_EAST);
    caps.SetKey(BTN_START);
    caps.SetAbs(ABS_X, -32768, 32767);
    caps.SetAbs(ABS_RZ, 0, 255);
    caps.SetAbs(ABS_HAT0X, -1, 1);
    caps.SetAbs(ABS_HAT0Y, -1, 1);
    return caps;
}

EvdevCapabilities Keyboard(const char* sysPath)
{
    EvdevCapabilities caps;
    caps.sysPath = sysPath;
    caps.name = "Recorded Keys";
    for (int code = KEY_ESC; code <= KEY_KPDOT; ++code)
        caps.SetKey(code);
    return caps;
}

struct KitList
{
    explicit KitList(RecordedEvdevProvider& provider) : source(&provider)
    {
        HIDSetDeviceSource(&source);
        built = HIDBuildDeviceList(kHIDPage_GenericDesktop, 0);
        for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr; device = HIDGetNextDevice(device))
        {
            // Values are dropped while a queue is not started, so this comes before any record is
            // read.
            HIDQueueDevice(device);
            devices.push_back(device);
        }
    }
    ~KitList()
    {
        // The source may be replaced only while no list exists, so the release comes first; it
        // also destroys the devices while the source member is still alive.
        HIDReleaseDeviceList();
        HIDSetDeviceSource(nullptr);
    }
    std::vector<std::pair<uint32_t, int64_t> > Drain(IOHIDDeviceRef device)
    {
        std::vector<std::pair<uint32_t, int64_t> > values;
        IOHIDValueRef value = nullptr;
        while (HIDGetEvent(device, &value))
            values.emplace_back(IOHIDElementGetUsage(IOHIDValueGetElement(value)), IOHIDValueGetIntegerValue(value));
        return values;
    }

    EvdevHIDSource source;
    bool built = false;
    std::vector<IOHIDDeviceRef> devices;
};
}

TEST(EvdevHIDSource, Classification)
{
    EvdevCapabilities joystick;
    joystick.SetKey(BTN_TRIGGER);
    EvdevCapabilities mouse;
    mouse.SetRel(REL_X);
    mouse.SetRel(REL_Y);
    mouse.SetKey(BTN_LEFT);
    EvdevCapabilities relOnlyX;
    relOnlyX.SetRel(REL_X);
    EvdevCapabilities someLetters;
    someLetters.SetKey(KEY_A);
    someLetters.SetKey(KEY_B);
    EXPECT_EQ(5u, ClassifyEvdevDevice(GamePad("")));
    EXPECT_EQ(4u, ClassifyEvdevDevice(joystick));
    EXPECT_EQ(6u, ClassifyEvdevDevice(Keyboard("")));
    EXPECT_EQ(2u, ClassifyEvdevDevice(mouse));
    // One relative axis with neither the other axis nor a button is no mouse; 0 means that the
    // device has no class.
    EXPECT_EQ(0u, ClassifyEvdevDevice(relOnlyX));
    EXPECT_EQ(0u, ClassifyEvdevDevice(someLetters));
}

TEST(EvdevHIDSource, RecordedDevicesBecomeSortedHIDDevices)
{
    RecordedEvdevProvider provider;
    EvdevCapabilities unknown;
    unknown.sysPath = "/sys/a";
    provider.Add(unknown);
    provider.Add(GamePad("/sys/devices/c"));
    EvdevCapabilities keys = Keyboard("/sys/devices/b");
    keys.hasManufacturer = true;
    keys.manufacturer = "Keymaker";
    provider.Add(keys);
    KitList kit(provider);
    ASSERT_TRUE(kit.built);
    // The sorted paths are /sys/a, /sys/devices/b and /sys/devices/c, giving locations 1, 2 and 3.
    // The device without keys or axes uses up location 1 but is not listed, so the keyboard comes
    // first with 2 although it was added last.
    ASSERT_EQ(2u, kit.devices.size());

    IOHIDDeviceRef keyboard = kit.devices[0];
    EXPECT_EQ(6u, IOHIDDevice_GetUsage(keyboard));
    EXPECT_EQ(2u, IOHIDDevice_GetLocationID(keyboard)) << "location = order of the sysfs path among all devices";
    EXPECT_STREQ("Keymaker", IOHIDDevice_GetManufacturer(keyboard));
    EXPECT_STREQ("Recorded Keys", IOHIDDevice_GetProduct(keyboard));
    IOHIDElementRef first = HIDGetFirstDeviceElement(keyboard, kHIDElementTypeInput);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(static_cast<uint32_t>(kHIDPage_KeyboardOrKeypad), IOHIDElementGetUsagePage(first));

    IOHIDDeviceRef pad = kit.devices[1];
    EXPECT_EQ(5u, IOHIDDevice_GetUsage(pad));
    EXPECT_EQ(3u, IOHIDDevice_GetLocationID(pad));
    EXPECT_EQ(nullptr, IOHIDDevice_GetManufacturer(pad));
    std::vector<uint32_t> usages;
    for (IOHIDElementRef e = HIDGetFirstDeviceElement(pad, kHIDElementTypeInput); e != nullptr;
         e = HIDGetNextDeviceElement(e, kHIDElementTypeInput))
        usages.push_back(IOHIDElementGetUsage(e));
    EXPECT_EQ((std::vector<uint32_t>{0x30, 0x35, 0x39, 1, 2, 3}), usages);
    IOHIDElementRef x = HIDGetFirstDeviceElement(pad, kHIDElementTypeInput);
    EXPECT_EQ(-32768, IOHIDElementGetLogicalMin(x));
    EXPECT_EQ(32767, IOHIDElementGetLogicalMax(x));
    EXPECT_EQ(6u, HIDCountDeviceElements(pad, kHIDElementTypeInput));
}

TEST(EvdevHIDSource, RecordsBecomeQueuedValues)
{
    RecordedEvdevProvider provider;
    // This deque is shared with the device's stream, so replacing its contents after the list is
    // built still reaches the device.
    std::shared_ptr<std::deque<input_event> > padEvents = provider.Add(GamePad("/sys/1"));
    std::shared_ptr<std::deque<input_event> > keyEvents = provider.Add(Keyboard("/sys/2"));
    KitList kit(provider);
    ASSERT_EQ(2u, kit.devices.size());

    *padEvents = {EvdevRecord(EV_ABS, ABS_HAT0X, 1), EvdevRecord(EV_ABS, ABS_HAT0Y, -1), EvdevRecord(EV_SYN, SYN_REPORT, 0),
                  EvdevRecord(EV_ABS, ABS_HAT0X, 0), EvdevRecord(EV_ABS, ABS_HAT0Y, 0),
                  EvdevRecord(EV_KEY, BTN_EAST, 1), EvdevRecord(EV_KEY, BTN_EAST, 2), EvdevRecord(EV_ABS, ABS_RZ, 200),
                  EvdevRecord(EV_ABS, ABS_Y, 5), EvdevRecord(EV_KEY, KEY_A, 1)};
    // Starting from a centred hat, a HAT0 record gives a value at once, without waiting for
    // SYN_REPORT: x=1 gives 2, then y=-1 gives 1, x=0 gives 0 and y=0 gives 8.
    const std::vector<std::pair<uint32_t, int64_t> > expected = {
        {0x39, 2}, {0x39, 1}, {0x39, 0}, {0x39, 8}, {2, 1}, {0x35, 200}};
    EXPECT_EQ(expected, kit.Drain(kit.devices[0])) << "hat: right, up-right, up, centre; repeats and unknown codes dropped";

    *keyEvents = {EvdevRecord(EV_KEY, KEY_A, 1), EvdevRecord(EV_KEY, KEY_A, 0), EvdevRecord(EV_KEY, KEY_LEFTSHIFT, 1)};
    const std::vector<std::pair<uint32_t, int64_t> > keys = {{4, 1}, {4, 0}, {225, 1}};
    EXPECT_EQ(keys, kit.Drain(kit.devices[1]));
}

TEST(EvdevHIDSource, QueueHoldsFiftyValues)
{
    RecordedEvdevProvider provider;
    std::shared_ptr<std::deque<input_event> > events = provider.Add(GamePad("/sys/1"));
    KitList kit(provider);
    for (int i = 0; i < 80; ++i)
        events->push_back(EvdevRecord(EV_ABS, ABS_X, i));
    // The 30 records beyond the queue's depth must be lost, not delivered later in the same drain.
    EXPECT_EQ(50u, kit.Drain(kit.devices[0]).size());
}

TEST(EvdevHIDSource, HatValues)
{
    // Values run clockwise from 0 for up, with 8 for centre. Only the signs count: {5, -9} reads
    // as right and up, hence 1.
    const struct { int x, y, value; } cases[] = {{0, -1, 0}, {1, -1, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4},
                                                  {-1, 1, 5}, {-1, 0, 6}, {-1, -1, 7}, {0, 0, 8}, {5, -9, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.value, EvdevEventTranslator::HatValue(c.x, c.y)) << c.x << "," << c.y;
}

TEST(EvdevHIDSource, NoListWithoutDevices)
{
    RecordedEvdevProvider provider;
    provider.failList = true;
    KitList kit(provider);
    EXPECT_FALSE(kit.built);
    EXPECT_EQ(nullptr, HIDGetFirstDevice());
}

TEST(EvdevHIDSource, KeyboardUsages)
{
    // KEY_MUTE is a valid code that has no keyboard usage here, while -1 and KEY_CNT lie just
    // outside the code range; all three give 0.
    const struct { int code; uint32_t usage; } cases[] = {{KEY_A, 4}, {KEY_Z, 29}, {KEY_1, 30}, {KEY_0, 39},
                                                          {KEY_ENTER, 40}, {KEY_KP0, 98}, {KEY_RIGHTMETA, 231},
                                                          {KEY_F12, 69}, {KEY_MUTE, 0}, {-1, 0}, {KEY_CNT, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.usage, EvdevKeyToHIDKeyboardUsage(c.code)) << c.code;
}
