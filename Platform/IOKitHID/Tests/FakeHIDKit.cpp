/*
 * Plays the part of the platform's device source from an in-memory map of device descriptions.
 * BuildDevices turns the descriptions into kit devices and notes them in m_Built, where PushValue
 * finds the queue to fill; a device takes itself out of that map when it is destroyed. Changes and
 * stops are counted and wake WaitForDeviceChange through one condition variable. One mutex guards
 * this state, and the FakeHIDKit has to outlive the devices it built because their destructors
 * lock it.
 */
#include "Platform/IOKitHID/Tests/FakeHIDKit.h"

class FakeHIDKit::FakeDevice : public __IOHIDDevice
{
public:
    FakeDevice(FakeHIDKit& kit, int id, const HIDDeviceInfo& info) : __IOHIDDevice(info), m_Kit(kit), m_Id(id) {}
    ~FakeDevice() override
    {
        std::lock_guard<std::mutex> lock(m_Kit.m_Mutex);
        std::map<int, __IOHIDDevice*>::iterator it = m_Kit.m_Built.find(m_Id);
        // A later build may have put a newer device under the same id; destroying the older one
        // must leave that entry alone.
        if (it != m_Kit.m_Built.end() && it->second == this)
            m_Kit.m_Built.erase(it);
        --m_Kit.m_LiveDevices;
    }

private:
    FakeHIDKit& m_Kit;
    int m_Id;
};

FakeHIDKit::FakeHIDKit() {}
FakeHIDKit::~FakeHIDKit() {}

int FakeHIDKit::AddDevice(const HIDDeviceInfo& info, bool notify)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int id = m_NextId++;
    m_Devices[id] = info;
    if (notify)
    {
        ++m_PendingChanges;
        m_Changed.notify_all();
    }
    return id;
}

// Drops only the description: a device already built can still be given values until it is
// destroyed.
void FakeHIDKit::RemoveDevice(int id, bool notify)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Devices.erase(id);
    if (notify)
    {
        ++m_PendingChanges;
        m_Changed.notify_all();
    }
}

bool FakeHIDKit::PushValue(int id, int elementIndex, int64_t value, int32_t length)
{
    // Held across the enqueue so that the device cannot go away meanwhile, as its destructor waits
    // for the same mutex.
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::map<int, __IOHIDDevice*>::iterator it = m_Built.find(id);
    if (it == m_Built.end() || elementIndex < 0 || static_cast<size_t>(elementIndex) >= it->second->elements.size())
        return false;
    return it->second->EnqueueValue(&it->second->elements[static_cast<size_t>(elementIndex)], length, value);
}

int FakeHIDKit::BuildCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_BuildCount;
}

int FakeHIDKit::LiveDeviceCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LiveDevices;
}

void FakeHIDKit::SetFailBuild(bool fail)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FailBuild = fail;
}

bool FakeHIDKit::BuildDevices(std::vector<std::unique_ptr<__IOHIDDevice> >& devices)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Failed attempts count too.
    ++m_BuildCount;
    if (m_FailBuild)
        return false;
    for (const std::pair<const int, HIDDeviceInfo>& entry : m_Devices)
    {
        FakeDevice* device = new FakeDevice(*this, entry.first, entry.second);
        ++m_LiveDevices;
        m_Built[entry.first] = device;
        devices.emplace_back(device);
    }
    return true;
}

bool FakeHIDKit::WaitForDeviceChange()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_PendingChanges > 0 || m_PendingStops > 0; });
    // Stops win over changes, and each call uses up one count: with two changes and one stop
    // pending, three calls return false, true, true.
    if (m_PendingStops > 0)
    {
        --m_PendingStops;
        return false;
    }
    --m_PendingChanges;
    return true;
}

void FakeHIDKit::StopWaiting()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_PendingStops;
    m_Changed.notify_all();
}

HIDElementInfo FakeHIDKit::Axis(uint32_t usage, int32_t minimum, int32_t maximum, const char* name)
{
    HIDElementInfo e;
    e.type = kIOHIDElementTypeInput_Axis;
    e.usagePage = kHIDPage_GenericDesktop;
    e.usage = usage;
    e.logicalMin = minimum;
    e.logicalMax = maximum;
    e.hasName = name != nullptr;
    e.name = name != nullptr ? name : "";
    return e;
}

HIDElementInfo FakeHIDKit::Button(uint32_t number)
{
    HIDElementInfo e;
    e.type = kIOHIDElementTypeInput_Button;
    e.usagePage = kHIDPage_Button;
    e.usage = number;
    e.logicalMax = 1;
    return e;
}

HIDElementInfo FakeHIDKit::Hat()
{
    HIDElementInfo e;
    e.type = kIOHIDElementTypeInput_Misc;
    e.usagePage = kHIDPage_GenericDesktop;
    e.usage = kHIDUsage_GD_Hatswitch;
    // The positions are 0 to 7; a centred hat is reported by a value outside this range, such as
    // 8.
    e.logicalMax = 7;
    return e;
}

HIDElementInfo FakeHIDKit::Key(uint32_t usage)
{
    HIDElementInfo e = Button(usage);
    e.usagePage = kHIDPage_KeyboardOrKeypad;
    return e;
}

HIDDeviceInfo FakeHIDKit::Device(uint32_t usage, uint32_t locationID, const char* product, const char* manufacturer)
{
    HIDDeviceInfo d;
    // Primary and plain usage are the same, so the kit's filter on the primary usage page accepts
    // the device. Elements are for the caller to add.
    d.usagePage = d.primaryUsagePage = kHIDPage_GenericDesktop;
    d.usage = d.primaryUsage = usage;
    d.locationID = locationID;
    d.hasProduct = product != nullptr;
    d.product = product != nullptr ? product : "";
    d.hasManufacturer = manufacturer != nullptr;
    d.manufacturer = manufacturer != nullptr ? manufacturer : "";
    return d;
}
