#pragma once

// A device source for tests: devices described in code, values pushed into
// the queues of the devices the kit built, and device changes that wake the
// scan thread. Install it with HIDSetDeviceSource before the kit builds a list.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "Platform/IOKitHID/HIDUtilities.h"

class FakeHIDKit : public HIDDeviceSource
{
public:
    FakeHIDKit();
    ~FakeHIDKit() override;

    /// Adds a device; with notify, wakes the scan thread as a plug-in would.
    int AddDevice(const HIDDeviceInfo& info, bool notify = false);
    /// Removes it; with notify, wakes the scan thread.
    void RemoveDevice(int id, bool notify = true);
    /// Queues a value on the built device of that id (false: not built, or queue full).
    bool PushValue(int id, int elementIndex, int64_t value, int32_t length = 4);

    /// Whether a list has been built, how many, and how many of the kit's
    /// devices are alive.
    int BuildCount() const;
    int LiveDeviceCount() const;
    /// Makes BuildDevices fail.
    void SetFailBuild(bool fail);

    bool BuildDevices(std::vector<std::unique_ptr<__IOHIDDevice> >& devices) override;
    bool WaitForDeviceChange() override;
    void StopWaiting() override;

    // Helpers that describe common devices.
    static HIDElementInfo Axis(uint32_t usage, int32_t minimum, int32_t maximum, const char* name = nullptr);
    static HIDElementInfo Button(uint32_t number);
    static HIDElementInfo Hat();
    static HIDElementInfo Key(uint32_t usage);
    static HIDDeviceInfo Device(uint32_t usage, uint32_t locationID, const char* product = "Pad",
                                const char* manufacturer = "Maker");

private:
    class FakeDevice;
    friend class FakeDevice;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::map<int, HIDDeviceInfo> m_Devices;
    std::map<int, __IOHIDDevice*> m_Built;
    int m_NextId = 1;
    int m_PendingChanges = 0;
    int m_PendingStops = 0;
    int m_BuildCount = 0;
    int m_LiveDevices = 0;
    bool m_FailBuild = false;
};
