/*
 * Holds the process-wide device list and the functions that walk it, walk a device's elements and
 * take values from its queue. HIDBuildDeviceList fills the list from the current source.
 * HIDQueueDevice then has to start a device's queue before values are kept, and HIDGetEvent pumps
 * the device and takes out the oldest value. The references handed out are raw pointers into the
 * list, so building or releasing it invalidates them. The list and the source pointer have no
 * lock; only the value queues do.
 */
#include "Platform/IOKitHID/HIDUtilities.h"

#include <algorithm>
#include <condition_variable>

#include "Platform/IOKitHID/EvdevHIDSource.h"

__IOHIDDevice::__IOHIDDevice(const HIDDeviceInfo& deviceInfo) : info(deviceInfo), current()
{
    // Sized once, before any pointer to an element is given out; resizing later would leave such
    // pointers dangling. Each element also points back at this device, so the device must stay at
    // its address.
    elements.resize(info.elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
    {
        elements[i].info = info.elements[i];
        elements[i].device = this;
        elements[i].index = static_cast<uint32_t>(i);
    }
}

bool __IOHIDDevice::EnqueueValue(IOHIDElementRef element, int32_t length, int64_t value)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    // A full queue refuses the new value and keeps the older ones, so unread input is never
    // overwritten.
    if (!queueStarted || queueCount == kHIDQueueDepth)
        return false;
    // The queue is a ring: with the head at 3 and two values held in slots 3 and 4, the next goes
    // to slot 5, wrapping to the start at kHIDQueueDepth.
    __IOHIDValue& slot = queue[(queueHead + queueCount) % kHIDQueueDepth];
    slot.element = element;
    slot.length = length;
    slot.integerValue = value;
    ++queueCount;
    return true;
}

namespace
{
std::vector<std::unique_ptr<__IOHIDDevice> > gKitDevices;
HIDDeviceSource* gSource = nullptr;

// The four input types share one mask bit, so a caller cannot ask for buttons or axes alone. A
// type not listed matches no mask.
bool MatchesElementMask(const __IOHIDElement& element, int typeMask)
{
    switch (element.info.type)
    {
        case kIOHIDElementTypeInput_Misc:
        case kIOHIDElementTypeInput_Button:
        case kIOHIDElementTypeInput_Axis:
        case kIOHIDElementTypeInput_ScanCodes:
            return (typeMask & kHIDElementTypeInput) != 0;
        case kIOHIDElementTypeOutput:
            return (typeMask & kHIDElementTypeOutput) != 0;
        case kIOHIDElementTypeFeature:
            return (typeMask & kHIDElementTypeFeature) != 0;
        case kIOHIDElementTypeCollection:
            return (typeMask & kHIDElementTypeCollection) != 0;
    }
    return false;
}

// The search includes index itself, and an index past the end simply gives null.
IOHIDElementRef FindElementFrom(IOHIDDeviceRef device, size_t index, int typeMask)
{
    for (; index < device->elements.size(); ++index)
        if (MatchesElementMask(device->elements[index], typeMask))
            return &device->elements[index];
    return nullptr;
}
}

// The source is borrowed and must stay alive while it is set. Null brings back the platform's own
// source.
void HIDSetDeviceSource(HIDDeviceSource* source)
{
    gSource = source;
}

HIDDeviceSource& HIDGetDeviceSource()
{
    if (gSource != nullptr)
        return *gSource;
    // Created on the first call made with no source set, so a program that sets its own beforehand
    // never starts the platform one.
    static EvdevHIDSource platformSource;
    return platformSource;
}

bool HIDBuildDeviceList(uint32_t usagePage, uint32_t usage)
{
    // The old list goes first, even if building then fails, so a false result leaves the list
    // empty.
    HIDReleaseDeviceList();
    std::vector<std::unique_ptr<__IOHIDDevice> > built;
    if (!HIDGetDeviceSource().BuildDevices(built))
        return false;
    for (std::unique_ptr<__IOHIDDevice>& device : built)
    {
        // Zero for the page or the usage matches anything. True is returned even when no device
        // passes the filters.
        if (usagePage != 0 && device->info.primaryUsagePage != usagePage)
            continue;
        if (usage != 0 && device->info.primaryUsage != usage)
            continue;
        gKitDevices.push_back(std::move(device));
    }
    // Orders the devices by location whatever the source did; those with equal IDs keep the
    // source's order.
    std::stable_sort(gKitDevices.begin(), gKitDevices.end(),
                     [](const std::unique_ptr<__IOHIDDevice>& a, const std::unique_ptr<__IOHIDDevice>& b) {
                         return a->info.locationID < b->info.locationID;
                     });
    return true;
}

void HIDReleaseDeviceList()
{
    gKitDevices.clear();
}

IOHIDDeviceRef HIDGetFirstDevice()
{
    return gKitDevices.empty() ? nullptr : gKitDevices.front().get();
}

IOHIDDeviceRef HIDGetNextDevice(IOHIDDeviceRef device)
{
    // Writing i + 1 < size avoids the wrap-around that size - 1 would have on an empty list. The
    // last device, null and a pointer not in the list all give null.
    for (size_t i = 0; i + 1 < gKitDevices.size(); ++i)
        if (gKitDevices[i].get() == device)
            return gKitDevices[i + 1].get();
    return nullptr;
}

uint32_t HIDCountDeviceElements(IOHIDDeviceRef device, int typeMask)
{
    uint32_t count = 0;
    for (const __IOHIDElement& element : device->elements)
        count += MatchesElementMask(element, typeMask) ? 1 : 0;
    return count;
}

IOHIDElementRef HIDGetFirstDeviceElement(IOHIDDeviceRef device, int typeMask)
{
    return device == nullptr ? nullptr : FindElementFrom(device, 0, typeMask);
}

IOHIDElementRef HIDGetNextDeviceElement(IOHIDElementRef element, int typeMask)
{
    // The element's stored device and index are all the state the walk needs, so several walks can
    // run side by side with different masks.
    return element == nullptr ? nullptr : FindElementFrom(element->device, element->index + 1, typeMask);
}

bool HIDQueueDevice(IOHIDDeviceRef device)
{
    if (device == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(device->queueMutex);
    device->queueStarted = true;
    return true;
}

bool HIDGetEvent(IOHIDDeviceRef device, IOHIDValueRef* value)
{
    // Must come before the lock: Pump can call EnqueueValue, which takes the same non-recursive
    // mutex.
    device->Pump();
    std::lock_guard<std::mutex> lock(device->queueMutex);
    if (device->queueCount == 0)
        return false;
    // Copied out because the freed slot may be filled again. The pointer returned refers to this
    // one copy, so the next successful HIDGetEvent on the same device overwrites it. When the
    // queue is empty, value is not written.
    device->current = device->queue[device->queueHead];
    device->queueHead = (device->queueHead + 1) % kHIDQueueDepth;
    --device->queueCount;
    *value = &device->current;
    return true;
}

uint32_t IOHIDDevice_GetUsage(IOHIDDeviceRef device) { return device->info.usage; }
uint32_t IOHIDDevice_GetUsagePage(IOHIDDeviceRef device) { return device->info.usagePage; }
uint32_t IOHIDDevice_GetPrimaryUsage(IOHIDDeviceRef device) { return device->info.primaryUsage; }
uint32_t IOHIDDevice_GetPrimaryUsagePage(IOHIDDeviceRef device) { return device->info.primaryUsagePage; }
uint32_t IOHIDDevice_GetLocationID(IOHIDDeviceRef device) { return device->info.locationID; }

const char* IOHIDDevice_GetManufacturer(IOHIDDeviceRef device)
{
    // Null means that the device reported no manufacturer, which differs from an empty one. The
    // text belongs to the device and goes away with the list.
    return device->info.hasManufacturer ? device->info.manufacturer.c_str() : nullptr;
}

const char* IOHIDDevice_GetProduct(IOHIDDeviceRef device)
{
    return device->info.hasProduct ? device->info.product.c_str() : nullptr;
}

IOHIDElementType IOHIDElementGetType(IOHIDElementRef element) { return element->info.type; }
uint32_t IOHIDElementGetUsagePage(IOHIDElementRef element) { return element->info.usagePage; }
uint32_t IOHIDElementGetUsage(IOHIDElementRef element) { return element->info.usage; }
int32_t IOHIDElementGetLogicalMin(IOHIDElementRef element) { return element->info.logicalMin; }
int32_t IOHIDElementGetLogicalMax(IOHIDElementRef element) { return element->info.logicalMax; }

const char* IOHIDElementGetName(IOHIDElementRef element)
{
    return element->info.hasName ? element->info.name.c_str() : nullptr;
}

IOHIDElementRef IOHIDValueGetElement(IOHIDValueRef value) { return value->element; }
int32_t IOHIDValueGetLength(IOHIDValueRef value) { return value->length; }
int64_t IOHIDValueGetIntegerValue(IOHIDValueRef value) { return value->integerValue; }
