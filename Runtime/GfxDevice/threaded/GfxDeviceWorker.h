#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxThreadableDevice;
class ThreadedStreamBuffer;

/// The render-thread side of the threaded device. This form creates the API
/// device on the calling thread and starts no thread.
class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue);
    /// Destroys the API device this worker started, when it is still the real device.
    ~GfxDeviceWorker();

    /// Creates the API device and makes it the real device; null when that fails.
    GfxThreadableDevice* Startup(GfxDeviceRenderer renderer, bool threaded, bool flag);

    int GetMaxCallDepth() const { return m_MaxCallDepth; }
    ThreadedStreamBuffer* GetQueue() const { return m_Queue; }

private:
    int m_MaxCallDepth;
    ThreadedStreamBuffer* m_Queue;
    GfxThreadableDevice* m_StartedDevice;
};
