#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue)
    : m_MaxCallDepth(maxCallDepth)
    , m_Queue(queue)
{
}

GfxThreadableDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool, bool flag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, flag);
    if (device == nullptr)
        return nullptr;
    SetRealGfxDevice(device);
    return static_cast<GfxThreadableDevice*>(device);
}
