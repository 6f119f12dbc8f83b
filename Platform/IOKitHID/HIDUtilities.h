#pragma once

// The HID device kit as the input layer uses it: build a list of the devices
// of one usage page (sorted by location ID), walk their input elements, and
// read each device's value queue. Devices come from a device source: the
// evdev one on Linux, or a test's fake.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum IOHIDElementType
{
    kIOHIDElementTypeInput_Misc = 1,
    kIOHIDElementTypeInput_Button = 2,
    kIOHIDElementTypeInput_Axis = 3,
    kIOHIDElementTypeInput_ScanCodes = 4,
    kIOHIDElementTypeOutput = 129,
    kIOHIDElementTypeFeature = 257,
    kIOHIDElementTypeCollection = 513
};

/// Which elements a walk or a count visits.
enum HIDElementTypeMask
{
    kHIDElementTypeInput = 1 << 0,
    kHIDElementTypeOutput = 1 << 1,
    kHIDElementTypeFeature = 1 << 2,
    kHIDElementTypeCollection = 1 << 3,
    kHIDElementTypeAll = 0xF
};

enum
{
    kHIDPage_GenericDesktop = 1,
    kHIDPage_KeyboardOrKeypad = 7,
    kHIDPage_Button = 9,
    kHIDUsage_GD_Mouse = 2,
    kHIDUsage_GD_Joystick = 4,
    kHIDUsage_GD_GamePad = 5,
    kHIDUsage_GD_Keyboard = 6,
    kHIDUsage_GD_X = 0x30,
    kHIDUsage_GD_Y = 0x31,
    kHIDUsage_GD_Hatswitch = 0x39,
    kHIDQueueDepth = 50
};

/// One element of a device as a source describes it.
struct HIDElementInfo
{
    IOHIDElementType type = kIOHIDElementTypeInput_Misc;
    uint32_t usagePage = 0;
    uint32_t usage = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    bool hasName = false;
    std::string name;
};

/// One device as a source describes it.
struct HIDDeviceInfo
{
    uint32_t usagePage = 0;
    uint32_t usage = 0;
    uint32_t primaryUsagePage = 0;
    uint32_t primaryUsage = 0;
    uint32_t locationID = 0;
    bool hasManufacturer = false;
    std::string manufacturer;
    bool hasProduct = false;
    std::string product;
    std::vector<HIDElementInfo> elements;
};

struct __IOHIDDevice;
typedef struct __IOHIDElement
{
    HIDElementInfo info;
    __IOHIDDevice* device;
    uint32_t index;
}* IOHIDElementRef;

/// One queued value: the element it belongs to, its length in bytes and its
/// integer value.
typedef struct __IOHIDValue
{
    IOHIDElementRef element;
    int32_t length;
    int64_t integerValue;
}* IOHIDValueRef;

/// A device of the kit's list. Its elements never move once built; its value
/// queue holds at most 50 values (further ones are dropped until read).
typedef struct __IOHIDDevice
{
    explicit __IOHIDDevice(const HIDDeviceInfo& info);
    virtual ~__IOHIDDevice() {}
    __IOHIDDevice(const __IOHIDDevice&) = delete;
    __IOHIDDevice& operator=(const __IOHIDDevice&) = delete;

    /// Adds a value to the queue once it was started; false when dropped
    /// (queue not started, or full).
    bool EnqueueValue(IOHIDElementRef element, int32_t length, int64_t value);
    /// Gives a source the chance to move pending input into the queue.
    virtual void Pump() {}

    HIDDeviceInfo info;
    std::vector<__IOHIDElement> elements;
    bool queueStarted = false;

    // The queue: a ring of values; the value last handed out stays valid
    // until the next HIDGetEvent on this device.
    std::mutex queueMutex;
    __IOHIDValue queue[kHIDQueueDepth];
    __IOHIDValue current;
    int queueHead = 0;
    int queueCount = 0;
}* IOHIDDeviceRef;

/// Where the kit's devices come from, and the notifications of devices
/// arriving or leaving.
class HIDDeviceSource
{
public:
    virtual ~HIDDeviceSource() {}
    /// Appends the devices present now; false when no list can be built.
    virtual bool BuildDevices(std::vector<std::unique_ptr<__IOHIDDevice> >& devices) = 0;
    /// Blocks until a device was added or removed (true) or StopWaiting was
    /// called (false). Each StopWaiting ends exactly one current or next wait.
    virtual bool WaitForDeviceChange() = 0;
    virtual void StopWaiting() = 0;
};

/// The source used from now on (not owned; null: the platform's own). Only
/// while no device list exists.
void HIDSetDeviceSource(HIDDeviceSource* source);
HIDDeviceSource& HIDGetDeviceSource();

/// Builds the kit's list of the devices whose primary usage page is usagePage
/// (and primary usage usage, unless 0), sorted stably by location ID. False
/// when the source built no list.
bool HIDBuildDeviceList(uint32_t usagePage, uint32_t usage);
/// Releases the list and its devices.
void HIDReleaseDeviceList();
IOHIDDeviceRef HIDGetFirstDevice();
IOHIDDeviceRef HIDGetNextDevice(IOHIDDeviceRef device);
uint32_t HIDCountDeviceElements(IOHIDDeviceRef device, int typeMask);
IOHIDElementRef HIDGetFirstDeviceElement(IOHIDDeviceRef device, int typeMask);
IOHIDElementRef HIDGetNextDeviceElement(IOHIDElementRef element, int typeMask);
/// Starts the device's value queue (depth 50); true when it runs.
bool HIDQueueDevice(IOHIDDeviceRef device);
/// The next queued value (valid until the next call for this device); false
/// when the queue is empty.
bool HIDGetEvent(IOHIDDeviceRef device, IOHIDValueRef* value);

uint32_t IOHIDDevice_GetUsage(IOHIDDeviceRef device);
uint32_t IOHIDDevice_GetUsagePage(IOHIDDeviceRef device);
uint32_t IOHIDDevice_GetPrimaryUsage(IOHIDDeviceRef device);
uint32_t IOHIDDevice_GetPrimaryUsagePage(IOHIDDeviceRef device);
uint32_t IOHIDDevice_GetLocationID(IOHIDDeviceRef device);
/// The strings, or null when the device has none.
const char* IOHIDDevice_GetManufacturer(IOHIDDeviceRef device);
const char* IOHIDDevice_GetProduct(IOHIDDeviceRef device);

IOHIDElementType IOHIDElementGetType(IOHIDElementRef element);
uint32_t IOHIDElementGetUsagePage(IOHIDElementRef element);
uint32_t IOHIDElementGetUsage(IOHIDElementRef element);
int32_t IOHIDElementGetLogicalMin(IOHIDElementRef element);
int32_t IOHIDElementGetLogicalMax(IOHIDElementRef element);
/// The name, or null when the element has none.
const char* IOHIDElementGetName(IOHIDElementRef element);

IOHIDElementRef IOHIDValueGetElement(IOHIDValueRef value);
int32_t IOHIDValueGetLength(IOHIDValueRef value);
int64_t IOHIDValueGetIntegerValue(IOHIDValueRef value);
