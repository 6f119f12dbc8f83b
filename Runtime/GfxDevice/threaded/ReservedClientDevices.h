#pragma once

// Client devices lent to other threads: a thread reserves one, records into
// its queue, and the render thread hands it back once it has performed that
// queue. Devices are reused, never destroyed here.

class GfxDevice;

/// A released device if there is one, else a new client device without a
/// worker of its own; it is reserved until released.
GfxDevice* ReserveClientDevice();
/// Moves a reserved device to the released ones. Does nothing on the main
/// thread or for a device that is not reserved.
void ReleaseClientDevice(GfxDevice* device);
/// Forgets every reserved and released device (without destroying them).
void ReleaseThreadedDevices();

/// How many devices are reserved and released (for diagnostics and tests).
int GetReservedClientDeviceCount();
int GetReleasedClientDeviceCount();
