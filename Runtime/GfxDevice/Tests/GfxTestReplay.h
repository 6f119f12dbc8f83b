#pragma once

// The worker's replay of the threaded client's stream for tests: the worker's
// own commands on a test device, with every replayed code noted and an
// optional delay per command (a slow render thread).

#include <cstdint>
#include <vector>

class GfxDeviceClient;
class GfxDeviceWorker;
class GfxThreadableDevice;

/// Runs the worker's commands until the quit command, noting each.
void GfxTestReplayLoop(GfxDeviceWorker& worker);

/// The command codes replayed so far, in order (all workers together).
std::vector<uint32_t> GetReplayedCommands();
void ClearReplayedCommands();
/// Every replayed command sleeps this long first (a slow render thread).
void SetReplayDelayMicroseconds(int microseconds);

/// Binds device to the client and starts the replay on the client's worker.
void StartTestReplay(GfxDeviceClient& client, GfxThreadableDevice& device);
