/*
 * Stands in for the evdev device nodes with records kept in memory. Add returns the deque that a
 * device's records are taken from; ListDevices wraps the same deque in a stream, so records
 * appended after listing are still delivered. The deque has no lock, so appending and reading must
 * not run at the same time on different threads.
 */
#pragma once

// An evdev provider over recorded devices: capability bits, ranges and the
// input_event records each device will deliver (tests and the fuzz target).

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Platform/IOKitHID/EvdevHIDSource.h"

class RecordedEventStream : public EvdevEventStream
{
public:
    explicit RecordedEventStream(std::shared_ptr<std::deque<input_event> > events) : m_Events(std::move(events)) {}
    // Takes records out as it hands them over; those beyond max wait for the next call, and with a
    // positive max 0 means that none is pending.
    int ReadEvents(input_event* events, int max) override
    {
        int count = 0;
        while (count < max && !m_Events->empty())
        {
            events[count++] = m_Events->front();
            m_Events->pop_front();
        }
        return count;
    }

private:
    std::shared_ptr<std::deque<input_event> > m_Events;
};

class RecordedEvdevProvider : public EvdevDeviceProvider
{
public:
    struct Recorded
    {
        EvdevCapabilities capabilities;
        std::shared_ptr<std::deque<input_event> > events = std::make_shared<std::deque<input_event> >();
    };

    /// Adds a device; its records can be appended to later through the returned queue.
    std::shared_ptr<std::deque<input_event> > Add(const EvdevCapabilities& capabilities)
    {
        Recorded recorded;
        recorded.capabilities = capabilities;
        devices.push_back(recorded);
        // The copy in devices shares this deque, since copying a Recorded copies only the pointer.
        return recorded.events;
    }

    bool ListDevices(std::vector<Device>& listed) override
    {
        if (failList)
            return false;
        for (const Recorded& recorded : devices)
        {
            Device device;
            device.capabilities = recorded.capabilities;
            device.stream.reset(new RecordedEventStream(recorded.events));
            listed.push_back(std::move(device));
        }
        return true;
    }
    // Answers at once as if stopped, so no change is ever reported.
    bool WaitForDeviceChange() override { return false; }
    void StopWaiting() override {}

    std::vector<Recorded> devices;
    bool failList = false;
};

inline input_event EvdevRecord(int type, int code, int value)
{
    input_event event;
    std::memset(&event, 0, sizeof(event));
    event.type = static_cast<uint16_t>(type);
    event.code = static_cast<uint16_t>(code);
    event.value = value;
    return event;
}
