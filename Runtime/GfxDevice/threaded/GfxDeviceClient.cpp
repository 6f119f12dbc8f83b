#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

GfxDeviceClient::GfxDeviceClient(bool threaded, unsigned flags)
    : m_Threaded(threaded)
    , m_Flags(flags)
    , m_RealDevice(nullptr)
    , m_DeviceWorker(nullptr)
    , m_CurrentGPU(0)
    , m_ThreadOwnershipCount(0)
{
    if ((flags & (kGfxCreateNoWorker | kGfxCreateSecondaryClient)) == 0)
        m_DeviceWorker = CreateGfxDeviceWorker(4, nullptr);
}

GfxDeviceClient::~GfxDeviceClient()
{
    ORVEL_DELETE(m_DeviceWorker, kMemGfxDevice);
}

void GfxDeviceClient::SetRealGfxDevice(GfxThreadableDevice* realDevice)
{
    m_RealDevice = realDevice;
    if (realDevice != nullptr)
    {
        m_Renderer = realDevice->GetRenderer();
        m_MaxBufferedFrames = realDevice->GetMaxBufferedFrames();
        m_FramebufferDepthFormat = realDevice->GetFramebufferDepthFormat();
        m_CurrentGPU = realDevice->GetCurrentGPU();
    }
    else
    {
        m_Renderer = kGfxRendererOpenGL;
        m_MaxBufferedFrames = 1;
        m_CurrentGPU = 0;
    }
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_ThreadOwnershipCount++ == 0 && m_RealDevice != nullptr)
    {
        m_RealDevice->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
    }
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded || m_ThreadOwnershipCount == 0)
        return;
    if (--m_ThreadOwnershipCount == 0 && m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadOwnership();
}

// Without a command stream every operation runs on the real device at once;
// a client without one answers with defaults.
#define GFX_DEVICE_PURE_OP(ret, name, params, args, qualifiers) \
    ret GfxDeviceClient::name params qualifiers \
    { \
        if (m_RealDevice != nullptr) \
            return m_RealDevice->name args; \
        return GfxDeviceDefaultResult<ret>::Get(); \
    }
#include "Runtime/GfxDevice/GfxDevicePureOperations.inc"
#undef GFX_DEVICE_PURE_OP
