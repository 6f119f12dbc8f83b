#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

class GfxDeviceWorker;

/// The device the main thread talks to when the API device sits behind it.
/// This form calls the real device directly (no command stream yet): it keeps
/// its flags, binds the real device and moves the thread ownership.
class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, unsigned flags);
    ~GfxDeviceClient() override;

    /// Binds the API device; without one the client answers for itself.
    void SetRealGfxDevice(GfxThreadableDevice* realDevice);
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    bool IsThreaded() const { return m_Threaded; }
    unsigned GetCreationFlags() const { return m_Flags; }
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetGfxDeviceWorker() const { return m_DeviceWorker; }
    int GetCurrentGPU() override { return m_CurrentGPU; }
    int GetThreadOwnershipCount() const { return m_ThreadOwnershipCount; }

#define GFX_DEVICE_PURE_OP(ret, name, params, args, qualifiers) ret name params qualifiers override;
#include "Runtime/GfxDevice/GfxDevicePureOperations.inc"
#undef GFX_DEVICE_PURE_OP

private:
    bool m_Threaded;
    unsigned m_Flags;
    GfxThreadableDevice* m_RealDevice;
    GfxDeviceWorker* m_DeviceWorker;
    int m_CurrentGPU;
    int m_ThreadOwnershipCount;
};
