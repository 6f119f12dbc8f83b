#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue)
    : m_MaxCallDepth(maxCallDepth)
    , m_Queue(queue)
    , m_StartedDevice(nullptr)
{
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_StartedDevice != nullptr && GetRealGfxDevicePtr() == m_StartedDevice)
        DestroyRealGfxDevice();
}

GfxThreadableDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool, bool flag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, flag);
    if (device == nullptr)
        return nullptr;
    SetRealGfxDevice(device);
    m_StartedDevice = static_cast<GfxThreadableDevice*>(device);
    return m_StartedDevice;
}
