#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
std::atomic<GfxDeviceWorker::ReplayLoop> s_ReplayLoop{nullptr};
}

GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue)
    : m_MaxCallDepth(maxCallDepth)
    , m_Queue(queue)
    , m_StartedDevice(nullptr)
    , m_Device(nullptr)
    , m_ReplayedCPUFences(0)
    , m_LastPresentID(0)
{
    m_Signal.Create();
    m_Lockstep.Create();
    m_CPUFence.Create();
    for (PlatformSemaphore& event : m_Events)
        event.Create();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_StartedDevice != nullptr && GetRealGfxDevicePtr() == m_StartedDevice)
        DestroyRealGfxDevice();
    m_Signal.Destroy();
    m_Lockstep.Destroy();
    m_CPUFence.Destroy();
    for (PlatformSemaphore& event : m_Events)
        event.Destroy();
}

void GfxDeviceWorker::SetReplayLoop(ReplayLoop loop)
{
    s_ReplayLoop.store(loop);
}

GfxThreadableDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool threaded, bool flag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, flag);
    if (device == nullptr)
        return nullptr;
    SetRealGfxDevice(device);
    m_StartedDevice = static_cast<GfxThreadableDevice*>(device);
    m_Device = m_StartedDevice;
    ReplayLoop loop = s_ReplayLoop.load();
    if (threaded && loop != nullptr && m_Queue != nullptr)
        StartReplayThread(loop, m_StartedDevice);
    return m_StartedDevice;
}

void GfxDeviceWorker::StartReplayThread(ReplayLoop loop, GfxThreadableDevice* device)
{
    if (m_Thread.joinable())
        return;
    m_Device = device;
    m_Thread = std::thread([this, loop] { loop(*this); });
}

void GfxDeviceWorker::WaitOnCPUFence(unsigned fence)
{
    while ((int)(fence - m_ReplayedCPUFences.load()) > 0)
        m_CPUFence.WaitForSignal();
}

void GfxDeviceWorker::OnCPUFenceReplayed()
{
    m_ReplayedCPUFences.fetch_add(1);
    m_CPUFence.Signal();
}

void GfxDeviceWorker::WaitForEvent(int event)
{
    if (event >= 0 && event < kEventCount)
        m_Events[event].WaitForSignal();
}

void GfxDeviceWorker::SignalEvent(int event)
{
    if (event >= 0 && event < kEventCount)
        m_Events[event].Signal();
}

void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& stats)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    stats.CopyAllDrawStats(m_LastFrameStats);
}

void GfxDeviceWorker::SetLastFrameStats(const GfxDeviceStats& stats)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    m_LastFrameStats.CopyAllDrawStats(stats);
}
