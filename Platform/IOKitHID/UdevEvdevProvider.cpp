// The evdev provider of the running system: udev lists the "input" devices
// and reports them coming and going; records are read from the device nodes.

#include "Platform/IOKitHID/EvdevHIDSource.h"

#include <libudev.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
// Accepts event3 but not js0 or input3, which the input subsystem lists as well.
bool IsEventNode(const char* sysname)
{
    return sysname != nullptr && std::strncmp(sysname, "event", 5) == 0;
}

class FileEventStream : public EvdevEventStream
{
public:
    explicit FileEventStream(int fd) : m_Fd(fd) {}
    ~FileEventStream() override { close(m_Fd); }
    int ReadEvents(input_event* events, int max) override
    {
        const ssize_t bytes = read(m_Fd, events, sizeof(input_event) * static_cast<size_t>(max));
        // Nothing pending (the node is opened non-blocking), end of file and an unplugged device
        // all read as 0 records.
        if (bytes <= 0)
            return 0;
        // The kernel hands out whole records: 72 bytes are 3 records of 24 bytes on a typical
        // 64-bit system.
        return static_cast<int>(static_cast<size_t>(bytes) / sizeof(input_event));
    }

private:
    int m_Fd;
};

bool ReadCapabilities(int fd, EvdevCapabilities& caps)
{
    char name[256] = {};
    // One byte is held back so that a name cut to fit still ends in a zero.
    if (ioctl(fd, EVIOCGNAME(sizeof(name) - 1), name) >= 0)
        caps.name = name;
    // A failed query counts as having none of these codes, so the device is still listed with what
    // the other queries gave.
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(caps.keyBits)), caps.keyBits) < 0)
        std::memset(caps.keyBits, 0, sizeof(caps.keyBits));
    if (ioctl(fd, EVIOCGBIT(EV_REL, sizeof(caps.relBits)), caps.relBits) < 0)
        std::memset(caps.relBits, 0, sizeof(caps.relBits));
    if (ioctl(fd, EVIOCGBIT(EV_ABS, sizeof(caps.absBits)), caps.absBits) < 0)
        std::memset(caps.absBits, 0, sizeof(caps.absBits));
    // Relies on absBits read above: only axes the device has are asked for their range, and one
    // whose query fails gets all zeros.
    for (int code = 0; code < ABS_CNT; ++code)
        if (caps.HasAbs(code) && ioctl(fd, EVIOCGABS(code), &caps.abs[code]) < 0)
            caps.abs[code] = input_absinfo();
    return true;
}

class UdevEvdevProvider : public EvdevDeviceProvider
{
public:
    // Takes over the context, the monitor (null when changes cannot be watched) and the stop
    // descriptor; the destructor releases them.
    UdevEvdevProvider(udev* context, udev_monitor* monitor, int stopFd)
        : m_Udev(context), m_Monitor(monitor), m_StopFd(stopFd)
    {
    }

    ~UdevEvdevProvider() override
    {
        if (m_Monitor != nullptr)
            udev_monitor_unref(m_Monitor);
        udev_unref(m_Udev);
        close(m_StopFd);
    }

    bool ListDevices(std::vector<Device>& devices) override
    {
        udev_enumerate* enumerate = udev_enumerate_new(m_Udev);
        if (enumerate == nullptr)
            return false;
        udev_enumerate_add_match_subsystem(enumerate, "input");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            udev_device* device = udev_device_new_from_syspath(m_Udev, udev_list_entry_get_name(entry));
            // A device may vanish between the scan and this lookup.
            if (device == nullptr)
                continue;
            const char* node = udev_device_get_devnode(device);
            if (IsEventNode(udev_device_get_sysname(device)) && node != nullptr)
            {
                // Non-blocking, so that reading an idle device returns at once instead of hanging;
                // a node that cannot be opened is skipped.
                const int fd = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                {
                    Device listed;
                    ReadCapabilities(fd, listed.capabilities);
                    listed.capabilities.sysPath = udev_device_get_syspath(device);
                    const char* vendor = udev_device_get_property_value(device, "ID_VENDOR_FROM_DATABASE");
                    if (vendor == nullptr)
                        vendor = udev_device_get_property_value(device, "ID_VENDOR");
                    if (vendor != nullptr)
                    {
                        listed.capabilities.hasManufacturer = true;
                        listed.capabilities.manufacturer = vendor;
                    }
                    // The stream owns fd from here and closes it.
                    listed.stream.reset(new FileEventStream(fd));
                    devices.push_back(std::move(listed));
                }
            }
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
        return true;
    }

    bool WaitForDeviceChange() override
    {
        for (;;)
        {
            pollfd fds[2] = {{m_StopFd, POLLIN, 0}, {m_Monitor != nullptr ? udev_monitor_get_fd(m_Monitor) : -1, POLLIN, 0}};
            // Without a monitor only the stop descriptor is polled, and fds[1].revents stays 0.
            const int ready = poll(fds, m_Monitor != nullptr ? 2 : 1, -1);
            if (ready < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // Stop is looked at first; a device change arriving together with it stays queued in
            // the monitor for the next wait.
            if (fds[0].revents != 0)
            {
                uint64_t count = 0;
                // In semaphore mode a read takes 1 off the counter, so two stops end two waits.
                if (read(m_StopFd, &count, sizeof(count)) < 0)
                    return false;
                return false;
            }
            if (fds[1].revents == 0)
                continue;
            udev_device* device = udev_monitor_receive_device(m_Monitor);
            if (device == nullptr)
                continue;
            // Read before the unref, as the name belongs to the device. The action is not looked
            // at, so a change event of an event node ends the wait just like an add or a remove.
            const bool isEventNode = IsEventNode(udev_device_get_sysname(device));
            udev_device_unref(device);
            if (isEventNode)
                return true;
        }
    }

    void StopWaiting() override
    {
        const uint64_t one = 1;
        // The counter keeps a stop made before the wait starts.
        if (write(m_StopFd, &one, sizeof(one)) < 0)
            return;
    }

private:
    udev* m_Udev;
    udev_monitor* m_Monitor;
    int m_StopFd;
};
}

std::unique_ptr<EvdevDeviceProvider> CreateUdevEvdevProvider()
{
    udev* context = udev_new();
    if (context == nullptr)
        return nullptr;
    const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_SEMAPHORE);
    if (stopFd < 0)
    {
        udev_unref(context);
        return nullptr;
    }
    // Without a monitor the list is still built once; changes are not seen.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    // The filter has to be in place before receiving is enabled. If either step fails, the monitor
    // is dropped and the provider works without one.
    if (monitor != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor, "input", nullptr) < 0 ||
         udev_monitor_enable_receiving(monitor) < 0))
    {
        udev_monitor_unref(monitor);
        monitor = nullptr;
    }
    return std::unique_ptr<EvdevDeviceProvider>(new UdevEvdevProvider(context, monitor, stopFd));
}
