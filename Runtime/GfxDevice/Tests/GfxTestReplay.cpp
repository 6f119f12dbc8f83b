/*
 * Feeds the worker's command hook into one process-wide list, guarded by a mutex so that tests can
 * read or clear it during a replay. Codes pile up across workers until cleared.
 */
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

void NoteCommand(uint32_t command)
{
    // Sleeps before taking the lock, so a slow replay doesn't hold up readers for the length of
    // the delay; 0 skips the sleep.
    if (int delay = s_DelayMicroseconds.load())
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Commands.push_back(command);
}
}

std::vector<uint32_t> GetReplayedCommands()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    // The copy is made under the lock, so later commands can't change it.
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
    // Must precede the thread start, or the first commands could go unnoted.
    GfxDeviceWorker::SetCommandHook(&NoteCommand);
    client.GetGfxDeviceWorker()->StartReplayThread(nullptr, &device);
}

void GfxTestReplayLoop(GfxDeviceWorker& worker)
{
    GfxDeviceWorker::SetCommandHook(&NoteCommand);
    worker.Run();
}
