/*
 * Keeps a list of input devices on a scan thread and, on each joystick read, turns queued device
 * values into key states and joystick positions of the input manager. LookForNewDevices builds the
 * list and rebuilds it on a device change; InputInitHID gives out the joystick, button and axis
 * numbers that InputReadJoysticks later relies on. Both sides share gHIDDevices under
 * gHIDListMutex, and a rebuild is signalled through gInputForceReset. Starting publishes gRunLoop
 * before the thread runs; stopping joins the thread before the list is torn down.
 */
#include "Runtime/Input/HIDInput.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"

std::vector<tHIDDevice> gHIDDevices;
Mutex gHIDListMutex;
std::atomic<bool> gInputForceReset(false);
Thread gHIDDeviceUpdateThread;
std::atomic<HIDDeviceSource*> gRunLoop(nullptr);

namespace
{
const int kMaxButtons = 20;
// Highest axis number a hat switch may take: its x axis can be 26 at most, because y needs the
// next number.
const int kMaxAxisNumber = 27;
// Only a sort key: it is above the 0 of plain axes, so hats sort last, and InputInitHID then
// replaces it with the real number.
const int kProvisionalHatAxis = 10;
const uint32_t kMaxMouseElements = 128;

// Hat values 0..7 clockwise from up: x and y of each.
const float kHatDirections[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

bool IsJoystickUsage(uint32_t usage)
{
    return usage == kHIDUsage_GD_Joystick || usage == kHIDUsage_GD_GamePad;
}

void ReleaseDeviceEntries()
{
    Mutex::AutoLock lock(gHIDListMutex);
    gHIDDevices.clear();
}

void SetJoystickButton(InputManager* input, int joystick, int button, bool down)
{
    if (input == nullptr)
        return;
    // A press sets two keys: the joystick's own one and the one of joystick 0, which stands for
    // any joystick. A result of 0 means there is no such key.
    const int own = JoystickButtonKeyCode(joystick, button);
    const int any = JoystickButtonKeyCode(0, button);
    if (own != 0)
        input->SetKeyState(own, down);
    if (any != 0)
        input->SetKeyState(any, down);
}
}

int JoystickButtonKeyCode(int joystick, int button)
{
    if (button < 0 || button >= kJoystickButtonCount || joystick < 0 || joystick > 11)
        return 0;
    if (joystick == 0)
        return kKeyJoystickButton0 + button;
    // Each numbered joystick has a block of kJoystickButtonCount codes: joystick 2, button 3 is
    // the first numbered code + kJoystickButtonCount + 3.
    return kKeyFirstNumberedJoystickButton + (joystick - 1) * kJoystickButtonCount + button;
}

uint32_t GetHIDDeviceUsage(IOHIDDeviceRef device)
{
    const uint32_t usage = IOHIDDevice_GetUsage(device);
    return usage != 0 ? usage : IOHIDDevice_GetPrimaryUsage(device);
}

tHIDElement* FindHIDElement(tHIDDevice& device, IOHIDElementRef element)
{
    // The returned pointer leads into the elements vector, so it holds only until that vector
    // changes.
    for (tHIDElement& record : device.elements)
        if (record.element == element)
            return &record;
    return nullptr;
}

bool IsAxis(IOHIDElementRef element)
{
    const uint32_t usage = IOHIDElementGetUsage(element);
    // The usage range ends just before the hat switch usage, but a hat declared with the axis type
    // still passes. InputInitHID therefore asks IsHatswitch first.
    return IOHIDElementGetType(element) == kIOHIDElementTypeInput_Axis || (usage >= 0x30 && usage <= 0x38);
}

bool IsHatswitch(IOHIDElementRef element)
{
    return IOHIDElementGetUsage(element) == kHIDUsage_GD_Hatswitch;
}

bool IsButton(IOHIDElementRef element)
{
    return IOHIDElementGetType(element) == kIOHIDElementTypeInput_Button;
}

bool HIDElement_GetValue(tHIDElement& element, IOHIDValueRef value)
{
    const int32_t length = IOHIDValueGetLength(value);
    // On a refused length lastValue keeps the previous reading.
    if (length < 0 || length > 4)
        return false;
    element.lastValue = static_cast<int32_t>(IOHIDValueGetIntegerValue(value));
    return true;
}

bool SortByAxisID(const tHIDElement& a, const tHIDElement& b)
{
    return a.axisNumber < b.axisNumber;
}

void InputInitHID()
{
    if (!HIDBuildDeviceList(kHIDPage_GenericDesktop, 0))
        return;
    Mutex::AutoLock lock(gHIDListMutex);
    int joystickCounter = 1;
    for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr; device = HIDGetNextDevice(device))
    {
        uint32_t usage = IOHIDDevice_GetUsage(device);
        // A device that lacks either its usage or its usage page is judged by its primary usage
        // instead.
        if (usage == 0 || IOHIDDevice_GetUsagePage(device) == 0)
            usage = IOHIDDevice_GetPrimaryUsage(device);
        if (usage != kHIDUsage_GD_Mouse && usage != kHIDUsage_GD_Joystick && usage != kHIDUsage_GD_GamePad &&
            usage != kHIDUsage_GD_Keyboard)
            continue;
        // A mouse with 128 input elements is listed, one with 129 is not.
        if (usage == kHIDUsage_GD_Mouse && HIDCountDeviceElements(device, kHIDElementTypeInput) > kMaxMouseElements)
            continue;

        tHIDDevice entry;
        entry.device = device;
        entry.joystickNumber = -1;
        const bool joystick = IsJoystickUsage(usage);
        int buttons = 0;
        for (IOHIDElementRef element = HIDGetFirstDeviceElement(device, kHIDElementTypeInput); element != nullptr;
             element = HIDGetNextDeviceElement(element, kHIDElementTypeInput))
        {
            tHIDElement record = {element, -1, -1, 0, 0};
            if (joystick)
            {
                // Buttons are numbered in element order before the sort, and the stable sort does
                // not change those numbers. The 21st button keeps -1 and drives nothing.
                if (IsHatswitch(element))
                    record.axisNumber = kProvisionalHatAxis;
                else if (IsAxis(element))
                    record.axisNumber = 0;
                else if (IsButton(element) && buttons < kMaxButtons)
                    record.buttonNumber = buttons++;
            }
            entry.elements.push_back(record);
        }

        // Non-axes first, then plain axes in element order, then hat switches.
        std::stable_sort(entry.elements.begin(), entry.elements.end(), SortByAxisID);
        // A hat uses two numbers, x then y. With three plain axes and two hats the axes get 0, 1
        // and 2, the first hat 3 and 4, the second 5 and 6.
        int axis = 0;
        for (tHIDElement& record : entry.elements)
        {
            if (record.axisNumber < 0)
                continue;
            if (!IsHatswitch(record.element))
                record.axisNumber = axis++;
            else if (axis + 1 <= kMaxAxisNumber)
            {
                record.axisNumber = axis;
                axis += 2;
            }
            else
                record.axisNumber = -1; // no two axes left: the hat drives nothing
        }

        // Counted only for joysticks that reach the list, so the numbers have no gaps; a rebuild
        // hands them out afresh.
        if (joystick)
            entry.joystickNumber = joystickCounter++;
        gHIDDevices.push_back(std::move(entry));
        HIDQueueDevice(device);
    }
}

void RebuildHIDDeviceList(void*, void*)
{
    // Our entries hold references obtained from the kit's list, so they go before the kit releases
    // it. The flag is set last, once the new list is in place.
    ReleaseDeviceEntries();
    HIDReleaseDeviceList();
    InputInitHID();
    gInputForceReset = true;
}

void* LookForNewDevices(void*)
{
    HIDDeviceSource* source = gRunLoop.load();
    // StopHIDDeviceScan may have cleared gRunLoop before this thread got to run; then there is
    // nothing to wait on.
    if (source == nullptr)
        return nullptr;
    RebuildHIDDeviceList(nullptr, nullptr);
    while (source->WaitForDeviceChange())
        RebuildHIDDeviceList(nullptr, nullptr);
    return nullptr;
}

void StartHIDDeviceScan()
{
    if (gHIDDeviceUpdateThread.IsRunning())
        return;
    // Must be set before Run, because the thread's body reads it first and ends at once on null.
    gRunLoop = &HIDGetDeviceSource();
    gHIDDeviceUpdateThread.SetName("OrvelLookForNewInputDevices");
    gHIDDeviceUpdateThread.Run(LookForNewDevices, nullptr);
}

void StopHIDDeviceScan()
{
    // The exchange lets only one caller stop and join the thread. Joining comes before the release
    // below, since a running scan could fill the list again.
    if (HIDDeviceSource* source = gRunLoop.exchange(nullptr))
    {
        source->StopWaiting();
        gHIDDeviceUpdateThread.WaitForExit(false);
    }
    ReleaseDeviceEntries();
    HIDReleaseDeviceList();
}

void InputReadJoysticks()
{
    // Reads and clears the flag in one step, so a rebuild that finishes right after it is still
    // seen by the next read.
    if (gInputForceReset.exchange(false))
        ResetInput();

    InputManager* input = GetInputManagerPtr();
    Mutex::AutoLock lock(gHIDListMutex);
    // Releases held back by the latch are applied before new values are read. A button pressed and
    // released between two reads is thus down after this read and up only after the next one.
    for (tHIDDevice& device : gHIDDevices)
    {
        if (device.joystickNumber < 0)
            continue;
        for (tHIDElement& record : device.elements)
        {
            if (record.latch != 0 && record.lastValue == 0)
            {
                record.latch = 0;
                SetJoystickButton(input, device.joystickNumber, record.buttonNumber, false);
            }
        }
    }

    for (tHIDDevice& device : gHIDDevices)
    {
        if (device.joystickNumber < 0)
            continue;
        const int joystick = device.joystickNumber;
        // The queue is emptied even when there is no input manager, so old values do not pile up
        // for a later read.
        ReadQueuedHIDValues(device, [input, joystick](tHIDElement& record) {
            if (record.axisNumber < 0)
            {
                // While latched, a new value is only stored in lastValue; the loop above lets go
                // of the button once that value is 0.
                if (record.buttonNumber < 0 || record.latch != 0)
                    return;
                SetJoystickButton(input, joystick, record.buttonNumber, record.lastValue != 0);
                record.latch = 1;
            }
            else if (!IsHatswitch(record.element))
            {
                const int32_t minimum = IOHIDElementGetLogicalMin(record.element);
                const int32_t maximum = IOHIDElementGetLogicalMax(record.element);
                // Subtracting as unsigned avoids signed overflow, which is undefined. With limits
                // 0 and 255, value 0 gives -1, 255 gives 1 and 128 about 0.004; equal limits give
                // 0 instead of a division by zero.
                const int32_t range = static_cast<int32_t>(static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum));
                float position = 0.0f;
                if (range != 0)
                    position = 2.0f * static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(record.lastValue) -
                                                                               static_cast<uint32_t>(minimum))) /
                                   static_cast<float>(range) -
                               1.0f;
                if (input != nullptr)
                    input->SetJoystickPosition(joystick, record.axisNumber, position);
            }
            else if (record.lastValue >= 0)
            {
                // Value 3 gives (1, 1), right and down, as up is -1. Values from 8 on centre the
                // hat, and a negative value leaves the last position in place.
                float x = 0.0f, y = 0.0f;
                if (record.lastValue < 8)
                {
                    x = kHatDirections[record.lastValue][0];
                    y = kHatDirections[record.lastValue][1];
                }
                if (input != nullptr)
                {
                    input->SetJoystickPosition(joystick, record.axisNumber, x);
                    input->SetJoystickPosition(joystick, record.axisNumber + 1, y);
                }
            }
        });
    }
}

void GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    Mutex::AutoLock lock(gHIDListMutex);
    for (const tHIDDevice& device : gHIDDevices)
    {
        if (device.joystickNumber < 0)
            continue;
        const char* manufacturer = IOHIDDevice_GetManufacturer(device.device);
        const char* product = IOHIDDevice_GetProduct(device.device);
        // A null string counts as empty but the space stays, so a device with only a product name
        // gives " product".
        names.push_back(std::string(manufacturer != nullptr ? manufacturer : "") + " " + (product != nullptr ? product : ""));
    }
}

std::string GetJoystickAxisName(int joystick, int axis)
{
    {
        // The scope ends the lock before the fallback text is formatted. Joystick numbers start at
        // 1, so joystick 0 finds no entry and gets the generic text.
        Mutex::AutoLock lock(gHIDListMutex);
        for (const tHIDDevice& device : gHIDDevices)
        {
            if (device.joystickNumber != joystick)
                continue;
            for (const tHIDElement& record : device.elements)
            {
                if (record.axisNumber != axis)
                    continue;
                const char* name = IOHIDElementGetName(record.element);
                const char* product = IOHIDDevice_GetProduct(device.device);
                return std::string(name != nullptr ? name : "") + " " + (product != nullptr ? product : "");
            }
        }
    }
    char buffer[64];
    if (joystick == 0)
        std::snprintf(buffer, sizeof(buffer), "joystick axis %d", axis);
    else
        std::snprintf(buffer, sizeof(buffer), "joystick %d axis %d", joystick, axis);
    return buffer;
}
