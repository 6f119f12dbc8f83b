#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxThreadableDevice;
class ThreadedStreamBuffer;

/// The render-thread side of the threaded device. This form keeps the
/// semaphores through which the replay answers the client; the replay itself
/// is a loop that runs on the worker's thread once one is set (SetReplayLoop).
/// Without a loop, Startup creates the API device on the calling thread and
/// starts no thread.
class GfxDeviceWorker
{
public:
    /// Reads and replays the worker's queue until the quit command.
    typedef void (*ReplayLoop)(GfxDeviceWorker& worker);

    GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue);
    /// Joins the replay thread; destroys the API device this worker started,
    /// when it is still the real device.
    ~GfxDeviceWorker();

    /// Creates the API device and makes it the real device; null when that
    /// fails. Threaded and with a replay loop set, the loop runs on a new thread.
    GfxThreadableDevice* Startup(GfxDeviceRenderer renderer, bool threaded, bool flag);
    /// Runs loop on a new thread that replays onto device.
    void StartReplayThread(ReplayLoop loop, GfxThreadableDevice* device);
    /// The loop new threaded workers run; null for none.
    static void SetReplayLoop(ReplayLoop loop);
    bool IsReplaying() const { return m_Thread.joinable(); }

    int GetMaxCallDepth() const { return m_MaxCallDepth; }
    ThreadedStreamBuffer* GetQueue() const { return m_Queue; }
    GfxThreadableDevice* GetDevice() const { return m_Device; }

    // The client's waits.
    /// Blocks until the replay signals the reply to a synchronous command.
    void WaitForSignal() { m_Signal.WaitForSignal(); }
    void LockstepWait() { m_Lockstep.WaitForSignal(); }
    /// Blocks until the replay has passed the given CPU fence.
    void WaitOnCPUFence(unsigned fence);
    /// Blocks until the replay signals the event (0: a present finished).
    void WaitForEvent(int event);
    /// Copies the draw statistics of the last frame the replay finished.
    void GetLastFrameStats(GfxDeviceStats& stats);
    /// True when frameID is the last present the replay ran.
    bool DidPresentFrame(unsigned frameID) const { return m_LastPresentID.load() == frameID; }

    // The replay's answers.
    void Signal() { m_Signal.Signal(); }
    void SignalLockstep() { m_Lockstep.Signal(); }
    void SignalEvent(int event);
    void OnCPUFenceReplayed();
    void OnPresentReplayed(unsigned frameID) { m_LastPresentID.store(frameID); }
    void SetLastFrameStats(const GfxDeviceStats& stats);

private:
    enum { kEventCount = 1 };

    int m_MaxCallDepth;
    ThreadedStreamBuffer* m_Queue;
    GfxThreadableDevice* m_StartedDevice;
    GfxThreadableDevice* m_Device;
    PlatformSemaphore m_Signal;
    PlatformSemaphore m_Lockstep;
    PlatformSemaphore m_CPUFence;
    PlatformSemaphore m_Events[kEventCount];
    std::atomic<unsigned> m_ReplayedCPUFences;
    std::atomic<unsigned> m_LastPresentID;
    std::mutex m_StatsMutex;
    GfxDeviceStats m_LastFrameStats;
    std::thread m_Thread;
};
