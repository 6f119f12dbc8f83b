/*
 * Drives the joystick half of the input layer from end to end: a test describes pads to the fake
 * kit, starts input, queues raw HID values by element index and reads the outcome back as axis
 * positions, key states or names. The scan thread builds gHIDDevices from the kit, so tests that
 * look into the list hold gHIDListMutex. Devices are added before StartInput, and queued values
 * show up only after InputReadJoysticks has run, directly or through Frame. The last test needs no
 * fixture and calls the element helpers on hand-built records.
 */
#include "Runtime/Input/Tests/PlatformInputTestSupport.h"

#include <cmath>

namespace
{
// The order of the elements matters to the callers, because PushValue addresses an element by its
// index in this vector.
HIDDeviceInfo Pad(uint32_t location, std::vector<HIDElementInfo> elements, const char* product = "Pad",
                  const char* manufacturer = "Maker")
{
    HIDDeviceInfo pad = FakeHIDKit::Device(kHIDUsage_GD_GamePad, location, product, manufacturer);
    pad.elements = std::move(elements);
    return pad;
}

// The result points into gHIDDevices, so the caller has to hold gHIDListMutex for as long as it
// uses it. Null means that no device carries the number.
const tHIDDevice* FindJoystick(int number)
{
    for (const tHIDDevice& device : gHIDDevices)
        if (device.joystickNumber == number)
            return &device;
    return nullptr;
}

// Skip counts down on matching elements only, since && evaluates it after the usage test; skip 1
// therefore picks the second match. A missing element gives -100, which keeps it apart from -1,
// the number of an element that drives no axis.
int AxisOfUsage(const tHIDDevice& device, uint32_t usage, int skip = 0)
{
    for (const tHIDElement& record : device.elements)
        if (IOHIDElementGetUsage(record.element) == usage && skip-- == 0)
            return record.axisNumber;
    return -100;
}
}

TEST_F(PlatformInputTest, JoystickNumbersFollowLocation)
{
    // The devices arrive with locations 3, 1 and 2, so the expected order cannot come from the
    // order of arrival. The keyboard takes the first place in the list but no joystick number,
    // which leaves 1 for the pad at location 2.
    kit.AddDevice(Pad(3, {}, "Third", "Acme"));
    HIDDeviceInfo keyboard = FakeHIDKit::Device(kHIDUsage_GD_Keyboard, 1, "Keys");
    keyboard.elements = {FakeHIDKit::Key(4)};
    kit.AddDevice(keyboard);
    kit.AddDevice(Pad(2, {}, "Second", "Acme"));
    StartInput();
    {
        Mutex::AutoLock lock(gHIDListMutex);
        ASSERT_EQ(3u, gHIDDevices.size());
        EXPECT_EQ(-1, gHIDDevices[0].joystickNumber);
        EXPECT_EQ(1, gHIDDevices[1].joystickNumber);
        EXPECT_EQ(2u, IOHIDDevice_GetLocationID(gHIDDevices[1].device));
        EXPECT_EQ(2, gHIDDevices[2].joystickNumber);
        EXPECT_EQ(3u, IOHIDDevice_GetLocationID(gHIDDevices[2].device));
    }
    // The stale entry proves that the vector is replaced and not appended to.
    std::vector<std::string> names{"stale"};
    GetJoystickNames(names);
    EXPECT_EQ((std::vector<std::string>{"Acme Second", "Acme Third"}), names);
}

TEST_F(PlatformInputTest, AxisNumbering)
{
    // Plain axes are numbered in element order whatever their usage, so 0x32 gets 0 and 0x30 gets
    // 1. The hat stands first in the vector but is numbered after them and gets 2.
    kit.AddDevice(Pad(1, {FakeHIDKit::Hat(), FakeHIDKit::Axis(0x32, 0, 255), FakeHIDKit::Button(1), FakeHIDKit::Axis(0x30, 0, 255)}));
    std::vector<HIDElementInfo> many;
    // The 25 plain axes take 0 to 24 and the first hat takes 25 and 26, one for each direction.
    for (int i = 0; i < 25; ++i)
        many.push_back(FakeHIDKit::Axis(0x30 + (i % 6), 0, 255));
    many.push_back(FakeHIDKit::Hat());
    many.push_back(FakeHIDKit::Hat());
    kit.AddDevice(Pad(2, many));
    StartInput();
    Mutex::AutoLock lock(gHIDListMutex);
    const tHIDDevice* first = FindJoystick(1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0, AxisOfUsage(*first, 0x32));
    EXPECT_EQ(1, AxisOfUsage(*first, 0x30));
    EXPECT_EQ(2, AxisOfUsage(*first, kHIDUsage_GD_Hatswitch));
    EXPECT_EQ(-1, AxisOfUsage(*first, 1)) << "the button is no axis";
    EXPECT_EQ(0, first->elements[0].buttonNumber) << "non-axes sort first";

    const tHIDDevice* second = FindJoystick(2);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(25, AxisOfUsage(*second, kHIDUsage_GD_Hatswitch, 0));
    EXPECT_EQ(-1, AxisOfUsage(*second, kHIDUsage_GD_Hatswitch, 1)) << "no two axes left for the second hat";
}

TEST_F(PlatformInputTest, HatAndAxisValues)
{
    std::vector<HIDElementInfo> elements = {FakeHIDKit::Axis(0x30, -32768, 32767), FakeHIDKit::Axis(0x31, 0, 1023),
                                            FakeHIDKit::Axis(0x32, 5, 5), FakeHIDKit::Hat()};
    for (int i = 0; i < 22; ++i)
        elements.push_back(FakeHIDKit::Axis(0x33, 0, 255));
    // 25 plain axes: the first hat drives axes 25 and 26; the second finds
    // no two axes left and drives nothing.
    elements.push_back(FakeHIDKit::Hat());
    const int pad = kit.AddDevice(Pad(1, elements));
    StartInput();
    // Element 26 is the second hat: four elements and then 22 axes come before it. If it were
    // numbered on from the first hat, its x would land on axis 27.
    kit.PushValue(pad, 26, 3, 1);
    Frame();
    EXPECT_EQ(0.0f, input->GetJoystickPosition(1, 27));
    EXPECT_EQ(0.0f, input->GetJoystickPosition(1, 10));
    EXPECT_EQ(0.0f, input->GetJoystickPosition(1, 11));
    struct HatCase { int value; float x; float y; };
    // Hat values go clockwise from up in eighths and y grows downwards: 0 is (0, -1), 3 is right
    // and down, 6 is left. The value 9 lies past the eight directions and centres both axes. The
    // row for -1 expects the same pair as value 1 just before it, so keep the two together.
    const HatCase hats[] = {{3, 1, 1}, {6, -1, 0}, {0, 0, -1}, {9, 0, 0}, {1, 1, -1}, {-1, 1, -1}};
    for (const HatCase& c : hats)
    {
        kit.PushValue(pad, 3, c.value, 1);
        Frame();
        EXPECT_EQ(c.x, input->GetJoystickPosition(1, 25)) << "hat " << c.value;
        EXPECT_EQ(c.y, input->GetJoystickPosition(1, 26)) << "hat " << c.value;
    }

    // A position is 2 * (value - min) / (max - min) - 1. With -32768 to 32767 a raw 0 gives 65536
    // / 65535 - 1, about 1.5259e-5; 256 in 0 to 1023 gives 512 / 1023 - 1, about -0.4995. The
    // element whose range is 5 to 5 has no span to divide by and reads 0.
    const struct { int element; int value; int axis; float expected; float tolerance; } axes[] = {
        {0, -32768, 0, -1.0f, 0.0f},
        {0, 32767, 0, 1.0f, 0.0f},
        {0, 0, 0, 1.5259e-5f, 1e-7f},
        {1, 256, 1, -0.4995112f, 1e-6f},
        {2, 5, 2, 0.0f, 0.0f},
    };
    for (const auto& c : axes)
    {
        kit.PushValue(pad, c.element, c.value);
        Frame();
        EXPECT_NEAR(c.expected, input->GetJoystickPosition(1, c.axis), c.tolerance) << c.value;
    }
    // Bad lengths are dropped and the rest of the queue is still read.
    kit.PushValue(pad, 0, -32768, 8);
    // Axis 0 was left at 1.5259e-5 by the table above, so the 1 expected below can only come from
    // this second event.
    kit.PushValue(pad, 0, 32767, 4);
    Frame();
    EXPECT_EQ(1.0f, input->GetJoystickPosition(1, 0));
}

TEST_F(PlatformInputTest, JoystickButtons)
{
    std::vector<HIDElementInfo> elements;
    for (uint32_t i = 1; i <= 22; ++i)
        elements.push_back(FakeHIDKit::Button(i));
    const int pad = kit.AddDevice(Pad(1, elements));
    StartInput();
    // Joystick 0 names the buttons that the joysticks share. Number 11 still has key codes of its
    // own, while 12 gets 0, which means no key.
    EXPECT_EQ(StringToKey("joystick 1 button 19"), JoystickButtonKeyCode(1, 19));
    EXPECT_EQ(StringToKey("joystick 11 button 0"), JoystickButtonKeyCode(11, 0));
    EXPECT_EQ(StringToKey("joystick button 7"), JoystickButtonKeyCode(0, 7));
    EXPECT_EQ(0, JoystickButtonKeyCode(12, 0));

    for (int i = 0; i < 22; ++i)
        kit.PushValue(pad, i, 1, 1);
    InputReadJoysticks();
    for (int b = 0; b < 20; ++b)
    {
        EXPECT_TRUE(Key(StringToKey("joystick 1 button " + std::to_string(b)))) << b;
        EXPECT_TRUE(Key(StringToKey("joystick button " + std::to_string(b)))) << b;
    }
    int down = 0;
    for (int code = 0; code < kKeyCodeCount; ++code)
        down += input->m_CurrentKeyState.Test(code) ? 1 : 0;
    // Buttons 0 to 19 set two keys each, the joystick's own and the shared one, which makes 20 * 2
    // = 40.
    EXPECT_EQ(40, down) << "the last two buttons change nothing";
    input->InputEndFrame();

    // A press and release between two frames is down for exactly one frame;
    // a held button stays down.
    for (int i = 0; i < 22; ++i)
        kit.PushValue(pad, i, 0, 1);
    // This read takes in the releases, so the next part starts with no button held.
    InputReadJoysticks();
    input->InputEndFrame();
    const int button0 = StringToKey("joystick 1 button 0");
    const int button1 = StringToKey("joystick 1 button 1");
    kit.PushValue(pad, 0, 1, 1);
    kit.PushValue(pad, 0, 0, 1);
    kit.PushValue(pad, 1, 1, 1);
    InputReadJoysticks();
    EXPECT_TRUE(Key(button0));
    EXPECT_TRUE(Key(button1));
    input->InputEndFrame();
    InputReadJoysticks();
    EXPECT_FALSE(Key(button0));
    EXPECT_TRUE(Key(button1));
    input->InputEndFrame();
    InputReadJoysticks();
    EXPECT_FALSE(Key(button0));
    EXPECT_TRUE(Key(button1));
}

TEST_F(PlatformInputTest, TwelfthJoystickDrivesOnlyTheSharedButtons)
{
    std::vector<int> pads;
    // Locations 1 to 12 become joystick numbers 1 to 12, which makes pads[11] the twelfth
    // joystick.
    for (uint32_t location = 1; location <= 12; ++location)
        pads.push_back(kit.AddDevice(Pad(location, {FakeHIDKit::Button(1), FakeHIDKit::Axis(0x30, 0, 255)})));
    StartInput();
    kit.PushValue(pads[11], 0, 1, 1);
    kit.PushValue(pads[11], 1, 255);
    InputReadJoysticks();
    int down = 0;
    for (int code = 0; code < kKeyCodeCount; ++code)
        down += input->m_CurrentKeyState.Test(code) ? 1 : 0;
    EXPECT_EQ(1, down);
    EXPECT_TRUE(Key(330));
    // A raw 255 would read as 1 in whichever entry stored it, so zeros throughout show that the
    // axis value was dropped.
    for (int j = 0; j < kJoystickEntryCount; ++j)
        EXPECT_EQ(0.0f, input->GetJoystickPosition(j, 0)) << j;
}

TEST_F(PlatformInputTest, RemovingAJoystickRenumbersAndResetsOnce)
{
    const int first = kit.AddDevice(Pad(1, {FakeHIDKit::Axis(0x30, 0, 255)}, "One"));
    const int second = kit.AddDevice(Pad(2, {FakeHIDKit::Axis(0x30, 0, 255)}, "Two"));
    StartInput();
    kit.PushValue(second, 0, 255);
    Frame();
    EXPECT_EQ(1.0f, input->GetJoystickPosition(2, 0));

    kit.RemoveDevice(first);
    // The wait depends on the read in StartInput having cleared gInputForceReset; with the flag
    // still set it would return before the removal was noticed.
    WaitForRebuild();
    // The key serves as a marker: the read that consumes the flag wipes it, and the read after
    // that has to leave it alone.
    input->SetKeyState('q', true);
    InputReadJoysticks();
    EXPECT_FALSE(Key('q')) << "input was reset";
    EXPECT_EQ(0.0f, input->GetJoystickPosition(2, 0));
    EXPECT_FALSE(gInputForceReset.load());
    input->SetKeyState('q', true);
    InputReadJoysticks();
    EXPECT_TRUE(Key('q')) << "only once";

    std::vector<std::string> names;
    GetJoystickNames(names);
    EXPECT_EQ((std::vector<std::string>{"Maker Two"}), names);
    // The handle from the kit is still valid, but the pad is now joystick 1, so its raw 0 must
    // appear there as -1.
    kit.PushValue(second, 0, 0);
    Frame();
    EXPECT_EQ(-1.0f, input->GetJoystickPosition(1, 0));
}

TEST_F(PlatformInputTest, AxisNames)
{
    kit.AddDevice(Pad(1, {FakeHIDKit::Axis(0x30, 0, 255, "Throttle")}, "Pad"));
    kit.AddDevice(Pad(2, {FakeHIDKit::Axis(0x30, 0, 255)}, "Stick", nullptr));
    StartInput();
    // Three cases fall back to a generic name: joystick 0, an axis the pad does not have, and a
    // joystick that does not exist.
    EXPECT_EQ("joystick axis 5", GetJoystickAxisName(0, 5));
    EXPECT_EQ("joystick 2 axis 7", GetJoystickAxisName(2, 7));
    EXPECT_EQ("joystick 3 axis 1", GetJoystickAxisName(3, 1));
    EXPECT_EQ("Throttle Pad", GetJoystickAxisName(1, 0));
    // The name is the element name, a space and the product, so an unnamed element leaves a
    // leading space. A null manufacturer does the same to the joystick name below.
    EXPECT_EQ(" Stick", GetJoystickAxisName(2, 0));
    std::vector<std::string> names;
    GetJoystickNames(names);
    EXPECT_EQ((std::vector<std::string>{"Maker Pad", " Stick"}), names);
}

TEST_F(PlatformInputTest, ShutdownEndsTheScanThread)
{
    kit.AddDevice(Pad(1, {FakeHIDKit::Button(1)}));
    StartInput();
    EXPECT_TRUE(gHIDDeviceUpdateThread.IsRunning());
    EXPECT_EQ(1, kit.LiveDeviceCount());
    InputShutdown();
    EXPECT_FALSE(gHIDDeviceUpdateThread.IsRunning());
    EXPECT_EQ(0, kit.LiveDeviceCount()) << "the kit's list was released";
    Mutex::AutoLock lock(gHIDListMutex);
    EXPECT_TRUE(gHIDDevices.empty());
}

TEST_F(PlatformInputTest, FailedBuildLeavesTheListEmpty)
{
    kit.AddDevice(Pad(1, {}));
    // The failure has to be set up before the scan starts. A failed build still raises
    // gInputForceReset, or the wait in StartInput would time out.
    kit.SetFailBuild(true);
    StartInput();
    std::vector<std::string> names;
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
}

TEST(HIDElementTests, ValueLengthAndSort)
{
    HIDDeviceInfo info = FakeHIDKit::Device(kHIDUsage_GD_GamePad, 1);
    info.elements = {FakeHIDKit::Axis(0x30, 0, 1)};
    __IOHIDDevice device(info);
    // The last field is lastValue; 7 makes a rejected value visible as no change. The record
    // points into device.elements, so device must outlive it.
    tHIDElement record = {&device.elements[0], -1, -1, 0, 7};
    for (int32_t length : {-1, 5})
    {
        __IOHIDValue value{&device.elements[0], length, 3};
        EXPECT_FALSE(HIDElement_GetValue(record, &value));
        EXPECT_EQ(7, record.lastValue);
    }
    __IOHIDValue good{&device.elements[0], 4, -3};
    EXPECT_TRUE(HIDElement_GetValue(record, &good));
    EXPECT_EQ(-3, record.lastValue);

    EXPECT_TRUE(IsAxis(&device.elements[0]));
    EXPECT_FALSE(IsButton(&device.elements[0]));
    tHIDElement a = record, b = record;
    a.axisNumber = -1;
    b.axisNumber = 0;
    // The order is strict: an element without an axis comes before axis 0, and the reverse
    // comparison is false.
    EXPECT_TRUE(SortByAxisID(a, b));
    EXPECT_FALSE(SortByAxisID(b, a));
}
