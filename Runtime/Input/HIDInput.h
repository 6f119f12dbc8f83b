#pragma once

// Joysticks, game pads, keyboards and mice of the HID device list: the list
// and its scan thread, the per-frame joystick read, and the joystick names.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/IOKitHID/HIDUtilities.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

/// One input element of a listed device.
struct tHIDElement
{
    IOHIDElementRef element;
    /// The joystick axis it drives, -1 when it is no axis.
    int32_t axisNumber;
    /// 0..19 for the device's first 20 buttons, else -1.
    int32_t buttonNumber;
    /// Set when a value was applied whose release is still to be applied.
    int32_t latch;
    int32_t lastValue;
};

/// One listed device.
struct tHIDDevice
{
    IOHIDDeviceRef device;
    /// 1, 2, 3 ... for joysticks and game pads in list order; -1 otherwise.
    int32_t joystickNumber;
    std::vector<tHIDElement> elements;
};

/// The device list, in the kit's order; every access holds gHIDListMutex.
extern std::vector<tHIDDevice> gHIDDevices;
extern Mutex gHIDListMutex;
/// Set by the scan thread after each rebuild; the next joystick read resets input.
extern std::atomic<bool> gInputForceReset;
/// The device-scan thread ("OrvelLookForNewInputDevices").
extern Thread gHIDDeviceUpdateThread;
/// The scan thread's notification loop, stopped by InputShutdown.
extern std::atomic<HIDDeviceSource*> gRunLoop;

/// The scan thread's body: builds the list, then rebuilds it on every device
/// change until its loop is stopped.
void* LookForNewDevices(void* userData);
/// Empties the list, releases the kit's list, builds anew and flags a reset.
void RebuildHIDDeviceList(void* refcon, void* iterator);
/// Builds the list from the kit (joysticks, game pads, keyboards and mice).
void InputInitHID();
/// Applies queued joystick buttons, axes and hat switches to the input manager.
void InputReadJoysticks();
/// Replaces names with "<manufacturer> <product>" of each joystick, in order.
void GetJoystickNames(std::vector<std::string>& names);
/// The element's name and the product, else "joystick axis %d" / "joystick %d axis %d".
std::string GetJoystickAxisName(int joystick, int axis);

bool IsAxis(IOHIDElementRef element);
bool IsHatswitch(IOHIDElementRef element);
bool IsButton(IOHIDElementRef element);
/// False for a value longer than 4 bytes or of negative length; else stores it.
bool HIDElement_GetValue(tHIDElement& element, IOHIDValueRef value);
bool SortByAxisID(const tHIDElement& a, const tHIDElement& b);

/// The device's usage, or its primary usage when that is 0.
uint32_t GetHIDDeviceUsage(IOHIDDeviceRef device);
/// The record of an element of the entry (linear search), null when none.
tHIDElement* FindHIDElement(tHIDDevice& device, IOHIDElementRef element);
/// Takes the device's queued values until none is left; each value whose
/// element has a record and whose length is 0 to 4 bytes is stored in the
/// record, which is then handed to apply. Other values are dropped.
template<class Apply>
void ReadQueuedHIDValues(tHIDDevice& device, Apply apply)
{
    IOHIDValueRef value = nullptr;
    while (HIDGetEvent(device.device, &value))
    {
        tHIDElement* record = FindHIDElement(device, IOHIDValueGetElement(value));
        if (record != nullptr && HIDElement_GetValue(*record, value))
            apply(*record);
    }
}

/// The key of "joystick <joystick> button <button>" (joystick 0: any
/// joystick); 0 when the name has no key.
int JoystickButtonKeyCode(int joystick, int button);

/// Starts the scan thread over the kit's current source (InputInit).
void StartHIDDeviceScan();
/// Stops and joins it, empties the list and releases the kit's (InputShutdown).
void StopHIDDeviceScan();
