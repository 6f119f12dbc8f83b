#pragma once

// A replay of the threaded client's stream for tests: it reads the records the
// client writes and runs them on the worker's device, on the worker's thread,
// answering through the worker's semaphores.

#include <cstdint>
#include <vector>

class GfxDeviceClient;
class GfxDeviceWorker;
class GfxThreadableDevice;

/// Reads and replays the worker's queue until the quit command.
void GfxTestReplayLoop(GfxDeviceWorker& worker);

/// The command codes replayed so far, in order (all workers together).
std::vector<uint32_t> GetReplayedCommands();
void ClearReplayedCommands();
/// Every replayed command sleeps this long first (a slow render thread).
void SetReplayDelayMicroseconds(int microseconds);
/// Bytes of buffer data the replay received (inline, streamed or by pointer).
uint64_t GetReplayedBufferBytes();

/// Binds device to the client and starts the replay on the client's worker.
void StartTestReplay(GfxDeviceClient& client, GfxThreadableDevice& device);
