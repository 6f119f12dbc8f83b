#pragma once

#include <cstdint>

// What a queued cloud event asks of its container: bit 0 closes the container
// at once so that it is uploaded without waiting, bit 1 writes it to disk as
// soon as the event is in it. Other bits are kept with the event.
typedef uint32_t CloudEventFlags;

enum : CloudEventFlags
{
    kCloudEventFlagNone = 0,
    kCloudEventDispatchImmediately = 1,
    kCloudEventArchiveImmediately = 2,
};
