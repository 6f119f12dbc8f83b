#pragma once

// The HID kit's devices on Linux: evdev input devices, classified by their
// capabilities (keyboard, mouse, joystick, game pad) and described as HID
// devices with elements; their input_event records become queued values. The
// devices and their records come through a provider: udev and /dev/input on a
// real system, recorded data in tests.

#include <linux/input.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/IOKitHID/HIDUtilities.h"

/// What one evdev device reports about itself.
struct EvdevCapabilities
{
    std::string name;
    std::string sysPath;
    bool hasManufacturer = false;
    std::string manufacturer;
    uint8_t keyBits[(KEY_CNT + 7) / 8] = {};
    uint8_t relBits[(REL_CNT + 7) / 8] = {};
    uint8_t absBits[(ABS_CNT + 7) / 8] = {};
    input_absinfo abs[ABS_CNT] = {};

    bool HasKey(int code) const { return TestBit(keyBits, code, KEY_CNT); }
    bool HasRel(int code) const { return TestBit(relBits, code, REL_CNT); }
    bool HasAbs(int code) const { return TestBit(absBits, code, ABS_CNT); }
    void SetKey(int code) { SetBit(keyBits, code, KEY_CNT); }
    void SetRel(int code) { SetBit(relBits, code, REL_CNT); }
    void SetAbs(int code, int32_t minimum, int32_t maximum);

private:
    static bool TestBit(const uint8_t* bits, int code, int count)
    {
        return code >= 0 && code < count && ((bits[code / 8] >> (code % 8)) & 1) != 0;
    }
    static void SetBit(uint8_t* bits, int code, int count)
    {
        if (code >= 0 && code < count)
            bits[code / 8] |= static_cast<uint8_t>(1u << (code % 8));
    }
};

/// Where an evdev device's records come from.
class EvdevEventStream
{
public:
    virtual ~EvdevEventStream() {}
    /// Fills up to max records without blocking; the count read (0: none now).
    virtual int ReadEvents(input_event* events, int max) = 0;
};

/// The evdev devices present and the notifications of devices coming and going.
class EvdevDeviceProvider
{
public:
    struct Device
    {
        EvdevCapabilities capabilities;
        std::unique_ptr<EvdevEventStream> stream;
    };
    virtual ~EvdevDeviceProvider() {}
    /// Appends the readable devices; false when none can be listed.
    virtual bool ListDevices(std::vector<Device>& devices) = 0;
    virtual bool WaitForDeviceChange() = 0;
    virtual void StopWaiting() = 0;
};

/// For each evdev (type, code) the element it drives, or -1.
struct EvdevElementMap
{
    std::vector<int> keys = std::vector<int>(KEY_CNT, -1);
    int rel[REL_CNT];
    int abs[ABS_CNT];
    int hat = -1;
    EvdevElementMap();
};

/// The HID usage of a device with these capabilities: 5 game pad (BTN_GAMEPAD),
/// 4 joystick (BTN_JOYSTICK), 6 keyboard (KEY_A to KEY_Z), 2 mouse (REL_X and
/// REL_Y); 0 for anything else.
uint32_t ClassifyEvdevDevice(const EvdevCapabilities& capabilities);

/// Describes the device as a HID device of usage page 1: absolute axes X to RZ
/// as usages 0x30-0x35 with their ranges, the first hat's two axes folded into
/// one hat-switch element (usage 0x39, 0-7 clockwise from up, 8 centred),
/// relative X, Y and wheel, buttons in key-code order (page 9), keyboard keys
/// as page-7 usages. False for a device of no kind the kit lists.
bool DescribeEvdevDevice(const EvdevCapabilities& capabilities, uint32_t locationID, HIDDeviceInfo& info,
                         EvdevElementMap& map);

/// The keyboard usage (page 7) of an evdev key code, 0 when it has none.
uint32_t EvdevKeyToHIDKeyboardUsage(int code);

/// Turns one device's records into element values.
class EvdevEventTranslator
{
public:
    explicit EvdevEventTranslator(const EvdevElementMap& map) : m_Map(map) {}
    /// Calls emit(element index, length in bytes, value) for each value the
    /// record gives (key repeats and unknown codes give none).
    template<class Emit>
    void Translate(const input_event& event, Emit emit);
    /// The hat-switch value of a hat at (x, y), evdev's y −1 being up.
    static int HatValue(int x, int y);

private:
    const EvdevElementMap& m_Map;
    int m_HatX = 0;
    int m_HatY = 0;
};

/// The kit's source over an evdev provider (udev and /dev/input when none is given).
class EvdevHIDSource : public HIDDeviceSource
{
public:
    explicit EvdevHIDSource(EvdevDeviceProvider* provider = nullptr);
    ~EvdevHIDSource() override;
    bool BuildDevices(std::vector<std::unique_ptr<__IOHIDDevice> >& devices) override;
    bool WaitForDeviceChange() override;
    void StopWaiting() override;

private:
    EvdevDeviceProvider* m_Provider;
    std::unique_ptr<EvdevDeviceProvider> m_OwnProvider;
};

/// The provider of the running system: devices from udev's "input"
/// subsystem, records read from their nodes, changes from a udev monitor.
std::unique_ptr<EvdevDeviceProvider> CreateUdevEvdevProvider();

template<class Emit>
void EvdevEventTranslator::Translate(const input_event& event, Emit emit)
{
    const int code = event.code;
    switch (event.type)
    {
        case EV_KEY:
            if (code >= 0 && code < KEY_CNT && m_Map.keys[code] >= 0 && event.value != 2)
                emit(m_Map.keys[code], 1, event.value != 0 ? 1 : 0);
            break;
        case EV_REL:
            if (code >= 0 && code < REL_CNT && m_Map.rel[code] >= 0)
                emit(m_Map.rel[code], 4, event.value);
            break;
        case EV_ABS:
            if (code == ABS_HAT0X || code == ABS_HAT0Y)
            {
                if (m_Map.hat < 0)
                    break;
                (code == ABS_HAT0X ? m_HatX : m_HatY) = event.value;
                emit(m_Map.hat, 1, HatValue(m_HatX, m_HatY));
            }
            else if (code >= 0 && code < ABS_CNT && m_Map.abs[code] >= 0)
                emit(m_Map.abs[code], 4, event.value);
            break;
        default:
            break;
    }
}
