#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
std::mutex s_LogMutex;
std::vector<uint32_t> s_Commands;
std::atomic<int> s_DelayMicroseconds{0};
}

std::vector<uint32_t> GetReplayedCommands()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    return s_Commands;
}

void ClearReplayedCommands()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Commands.clear();
}

void SetReplayDelayMicroseconds(int microseconds)
{
    s_DelayMicroseconds.store(microseconds);
}

void StartTestReplay(GfxDeviceClient& client, GfxThreadableDevice& device)
{
    client.SetRealGfxDevice(&device);
    client.GetGfxDeviceWorker()->StartReplayThread(&GfxTestReplayLoop, &device);
}

void GfxTestReplayLoop(GfxDeviceWorker& worker)
{
    while (!worker.IsQuitting() && !worker.HasFailed())
    {
        if (int delay = s_DelayMicroseconds.load())
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        worker.RunCommand(*worker.GetCurrentStream());
        std::lock_guard<std::mutex> lock(s_LogMutex);
        s_Commands.push_back((uint32_t)GfxDeviceWorker::GetLastCommand());
    }
    if (!worker.IsQuitting())
        worker.Run();
}
