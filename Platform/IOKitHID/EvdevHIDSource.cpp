/*
 * Turns the capabilities of evdev devices into HID descriptions and feeds their records into the
 * devices' value queues. EvdevHIDSource gets the devices from a provider, orders and numbers them,
 * and has DescribeEvdevDevice build each element list together with a map from evdev codes to
 * element indices. EvdevHIDDevice keeps that map; its Pump reads records, lets the translator look
 * up their codes and queues the values for the elements found. The indices hold only as long as
 * the element list keeps the order in which it was described.
 */
#include "Platform/IOKitHID/EvdevHIDSource.h"

#include <algorithm>

// A code outside the axis range changes nothing: SetBit ignores it, and the check here keeps it
// from writing past abs.
void EvdevCapabilities::SetAbs(int code, int32_t minimum, int32_t maximum)
{
    SetBit(absBits, code, ABS_CNT);
    if (code >= 0 && code < ABS_CNT)
    {
        abs[code].minimum = minimum;
        abs[code].maximum = maximum;
    }
}

// The plain arrays need an explicit -1, since 0 is a valid element index.
EvdevElementMap::EvdevElementMap()
{
    std::fill(rel, rel + REL_CNT, -1);
    std::fill(abs, abs + ABS_CNT, -1);
}

namespace
{
// Keyboard usages 4 upward and the evdev key of each (0: none).
const uint16_t kUsageToEvdevKey[] = {
    /* 4 */ KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    /* 17 */ KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    /* 30 */ KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0,
    /* 40 */ KEY_ENTER, KEY_ESC, KEY_BACKSPACE, KEY_TAB, KEY_SPACE, KEY_MINUS, KEY_EQUAL, KEY_LEFTBRACE,
    /* 48 */ KEY_RIGHTBRACE, KEY_BACKSLASH, 0, KEY_SEMICOLON, KEY_APOSTROPHE, KEY_GRAVE, KEY_COMMA, KEY_DOT,
    /* 56 */ KEY_SLASH, KEY_CAPSLOCK, KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9,
    /* 67 */ KEY_F10, KEY_F11, KEY_F12, KEY_SYSRQ, KEY_SCROLLLOCK, KEY_PAUSE, KEY_INSERT, KEY_HOME,
    /* 75 */ KEY_PAGEUP, KEY_DELETE, KEY_END, KEY_PAGEDOWN, KEY_RIGHT, KEY_LEFT, KEY_DOWN, KEY_UP,
    /* 83 */ KEY_NUMLOCK, KEY_KPSLASH, KEY_KPASTERISK, KEY_KPMINUS, KEY_KPPLUS, KEY_KPENTER, KEY_KP1,
    /* 90 */ KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9, KEY_KP0, KEY_KPDOT,
    /* 100 */ KEY_102ND, KEY_COMPOSE, KEY_POWER, KEY_KPEQUAL, KEY_F13, KEY_F14, KEY_F15,
};
// Entry i of the table stands for usage 4 + i: KEY_A at index 0 is usage 4, and KEY_1 at index 26
// is usage 30. An entry inserted or removed would shift all those after it.
const uint32_t kFirstTableUsage = 4;
// The modifier usages 224 to 231.
const uint16_t kModifierKeys[] = {KEY_LEFTCTRL,  KEY_LEFTSHIFT,  KEY_LEFTALT,  KEY_LEFTMETA,
                                  KEY_RIGHTCTRL, KEY_RIGHTSHIFT, KEY_RIGHTALT, KEY_RIGHTMETA};
const uint32_t kFirstModifierUsage = 224;

// The reverse of the two tables above, indexed by evdev key code, with 0 for keys that have no
// usage. A byte is enough because the highest usage stored is 231.
struct KeyUsageTable
{
    uint8_t usage[KEY_CNT] = {};
    KeyUsageTable()
    {
        // Empty entries, such as the one for usage 50, are skipped; otherwise they would give key
        // code 0 a usage.
        for (uint32_t i = 0; i < sizeof(kUsageToEvdevKey) / sizeof(kUsageToEvdevKey[0]); ++i)
            if (kUsageToEvdevKey[i] != 0)
                usage[kUsageToEvdevKey[i]] = static_cast<uint8_t>(kFirstTableUsage + i);
        for (uint32_t i = 0; i < 8; ++i)
            usage[kModifierKeys[i]] = static_cast<uint8_t>(kFirstModifierUsage + i);
    }
};

const KeyUsageTable& GetKeyUsageTable()
{
    static const KeyUsageTable table;
    return table;
}

// Returns the index of the new element, which the caller stores in the map so that records can
// find it again.
int AddElement(HIDDeviceInfo& info, IOHIDElementType type, uint32_t page, uint32_t usage, int32_t minimum,
               int32_t maximum)
{
    HIDElementInfo element;
    element.type = type;
    element.usagePage = page;
    element.usage = usage;
    element.logicalMin = minimum;
    element.logicalMax = maximum;
    info.elements.push_back(element);
    return static_cast<int>(info.elements.size() - 1);
}
}

uint32_t EvdevKeyToHIDKeyboardUsage(int code)
{
    return code >= 0 && code < KEY_CNT ? GetKeyUsageTable().usage[code] : 0;
}

// The first match wins, so the order matters: a device with both BTN_GAMEPAD and BTN_JOYSTICK is a
// game pad, and a keyboard with a built-in pointer is a keyboard. All 26 letters are required, so
// a device with just a few keys does not count as a keyboard.
uint32_t ClassifyEvdevDevice(const EvdevCapabilities& caps)
{
    if (caps.HasKey(BTN_GAMEPAD))
        return kHIDUsage_GD_GamePad;
    if (caps.HasKey(BTN_JOYSTICK))
        return kHIDUsage_GD_Joystick;
    bool letters = true;
    for (int code : {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
                     KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z})
        letters = letters && caps.HasKey(code);
    if (letters)
        return kHIDUsage_GD_Keyboard;
    if (caps.HasRel(REL_X) && caps.HasRel(REL_Y))
        return kHIDUsage_GD_Mouse;
    return 0;
}

bool DescribeEvdevDevice(const EvdevCapabilities& caps, uint32_t locationID, HIDDeviceInfo& info,
                         EvdevElementMap& map)
{
    const uint32_t usage = ClassifyEvdevDevice(caps);
    // Leaves info and map untouched when the device is of no known kind.
    if (usage == 0)
        return false;
    // Both outputs are reset first, so that elements or indices from an earlier use cannot mix
    // with the new ones.
    info = HIDDeviceInfo();
    map = EvdevElementMap();
    info.usagePage = info.primaryUsagePage = kHIDPage_GenericDesktop;
    info.usage = info.primaryUsage = usage;
    info.locationID = locationID;
    info.hasManufacturer = caps.hasManufacturer;
    info.manufacturer = caps.manufacturer;
    info.hasProduct = !caps.name.empty();
    info.product = caps.name;

    if (usage == kHIDUsage_GD_Keyboard)
    {
        // Elements follow evdev key codes, not usages: KEY_ESC, code 1, comes before KEY_A
        // although its usage 41 is higher. Keys without a usage keep -1 in the map, and their
        // records are dropped.
        for (int code = 0; code < KEY_CNT; ++code)
        {
            const uint32_t keyUsage = EvdevKeyToHIDKeyboardUsage(code);
            if (caps.HasKey(code) && keyUsage != 0)
                map.keys[code] = AddElement(info, kIOHIDElementTypeInput_Button, kHIDPage_KeyboardOrKeypad, keyUsage, 0, 1);
        }
        return true;
    }

    if (usage == kHIDUsage_GD_Mouse)
    {
        // The range is only what the element declares; the translator passes larger movements on
        // unclamped.
        map.rel[REL_X] = AddElement(info, kIOHIDElementTypeInput_Misc, kHIDPage_GenericDesktop, kHIDUsage_GD_X, -127, 127);
        map.rel[REL_Y] = AddElement(info, kIOHIDElementTypeInput_Misc, kHIDPage_GenericDesktop, kHIDUsage_GD_Y, -127, 127);
        if (caps.HasRel(REL_WHEEL))
            map.rel[REL_WHEEL] = AddElement(info, kIOHIDElementTypeInput_Misc, kHIDPage_GenericDesktop, 0x38, -127, 127);
    }
    else
    {
        // Works because the codes ABS_X to ABS_RZ and the usages from X on run in the same order:
        // ABS_RX, code 3, becomes 0x30 + 3 = 0x33.
        for (int code = ABS_X; code <= ABS_RZ; ++code)
            if (caps.HasAbs(code))
                map.abs[code] = AddElement(info, kIOHIDElementTypeInput_Axis, kHIDPage_GenericDesktop,
                                           kHIDUsage_GD_X + static_cast<uint32_t>(code - ABS_X),
                                           caps.abs[code].minimum, caps.abs[code].maximum);
        // One axis is enough to create the hat; the missing one stays at 0 in the translator. The
        // centred value 8 lies outside the declared 0 to 7.
        if (caps.HasAbs(ABS_HAT0X) || caps.HasAbs(ABS_HAT0Y))
            map.hat = AddElement(info, kIOHIDElementTypeInput_Misc, kHIDPage_GenericDesktop, kHIDUsage_GD_Hatswitch, 0, 7);
    }

    // Buttons in key-code order, numbered from 1 on the button page (a
    // mouse's left, right and middle buttons thus are 1, 2 and 3).
    uint32_t button = 0;
    // For a mouse, keys below BTN_MOUSE are left out so that they cannot take the first button
    // numbers. The other kinds count from code 0, so any low key they have comes first.
    const int firstButton = usage == kHIDUsage_GD_Mouse ? BTN_MOUSE : 0;
    for (int code = firstButton; code < KEY_CNT; ++code)
        if (caps.HasKey(code))
            map.keys[code] = AddElement(info, kIOHIDElementTypeInput_Button, kHIDPage_Button, ++button, 0, 1);
    return true;
}

// Only the signs count: x = 1, y = -1 picks column 2 of row 0, which is 1, up and right. The axes
// arrive in separate records, so a diagonal press may first give 2 for right and then 1.
int EvdevEventTranslator::HatValue(int x, int y)
{
    // Clockwise from up; evdev's y grows downward.
    static const int kHat[3][3] = {
        // x = -1, 0, 1
        {7, 0, 1}, // y = -1 (up)
        {6, 8, 2}, // y = 0
        {5, 4, 3}, // y = 1 (down)
    };
    const int column = x < 0 ? 0 : x > 0 ? 2 : 1;
    const int row = y < 0 ? 0 : y > 0 ? 2 : 1;
    return kHat[row][column];
}

namespace
{
class EvdevHIDDevice : public __IOHIDDevice
{
public:
    // The translator keeps a reference, so it is bound to the member m_Map and not to the
    // parameter, which may be gone after construction.
    EvdevHIDDevice(const HIDDeviceInfo& deviceInfo, const EvdevElementMap& map, std::unique_ptr<EvdevEventStream> stream)
        : __IOHIDDevice(deviceInfo), m_Map(map), m_Translator(m_Map), m_Stream(std::move(stream))
    {
    }

    void Pump() override
    {
        if (!m_Stream)
            return;
        input_event events[64];
        for (;;)
        {
            // Reads in batches until one comes back short, which means that the stream is drained
            // for now. Only a full batch of 64 leads to another read.
            const int count = m_Stream->ReadEvents(events, 64);
            if (count <= 0)
                return;
            for (int i = 0; i < count && i < 64; ++i)
                m_Translator.Translate(events[i], [this](int element, int32_t length, int64_t value) {
                    // The result is ignored: a value that arrives before the queue is started, or
                    // while it is full, is dropped, though its record has been consumed.
                    EnqueueValue(&elements[static_cast<size_t>(element)], length, value);
                });
            if (count < 64)
                return;
        }
    }

private:
    EvdevElementMap m_Map;
    EvdevEventTranslator m_Translator;
    std::unique_ptr<EvdevEventStream> m_Stream;
};
}

// A provider passed in is borrowed and must outlive this source; one created here is owned through
// m_OwnProvider.
EvdevHIDSource::EvdevHIDSource(EvdevDeviceProvider* provider) : m_Provider(provider)
{
    if (m_Provider == nullptr)
    {
        m_OwnProvider = CreateUdevEvdevProvider();
        m_Provider = m_OwnProvider.get();
    }
}

EvdevHIDSource::~EvdevHIDSource() {}

bool EvdevHIDSource::BuildDevices(std::vector<std::unique_ptr<__IOHIDDevice> >& devices)
{
    if (m_Provider == nullptr)
        return false;
    std::vector<EvdevDeviceProvider::Device> listed;
    if (!m_Provider->ListDevices(listed))
        return false;
    // Sorting by path makes the location IDs below independent of the order in which the provider
    // lists the devices.
    std::stable_sort(listed.begin(), listed.end(), [](const EvdevDeviceProvider::Device& a, const EvdevDeviceProvider::Device& b) {
        return a.capabilities.sysPath < b.capabilities.sysPath;
    });
    for (size_t i = 0; i < listed.size(); ++i)
    {
        HIDDeviceInfo info;
        EvdevElementMap map;
        // Numbers start at 1 and count skipped devices too: if the second of three is of no known
        // kind, the others get 1 and 3.
        if (DescribeEvdevDevice(listed[i].capabilities, static_cast<uint32_t>(i + 1), info, map))
            devices.emplace_back(new EvdevHIDDevice(info, map, std::move(listed[i].stream)));
    }
    return true;
}

bool EvdevHIDSource::WaitForDeviceChange()
{
    // Without a provider this returns false at once instead of waiting.
    return m_Provider != nullptr && m_Provider->WaitForDeviceChange();
}

void EvdevHIDSource::StopWaiting()
{
    if (m_Provider != nullptr)
        m_Provider->StopWaiting();
}
