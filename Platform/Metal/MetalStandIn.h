#pragma once

// Switches and counters of the Metal stand-in, for the player's options and
// for tests.

#include <cstdint>
#include <string>
#include <vector>

class MTLCommandBuffer;
class MTLDevice;

namespace MetalStandIn
{
/// The stand-in's device name.
extern const char* const kDeviceName;

/// Whether the framework reports its device (off by default).
void SetDeviceEnabled(bool enabled);
bool IsDeviceEnabled();
/// The stand-in's one device (exists whether enabled or not).
MTLDevice* Device();

/// Holds completion handlers back: a committed buffer completes only once
/// `frames` more buffers have run. Lowering the number completes the buffers it
/// no longer holds.
void SetHeldCompletions(int frames);
/// Makes the next creation of a kind fail (answer nil): "buffer", "texture",
/// "sampler", "depthStencil", "commandQueue", "commandBuffer", "drawable",
/// "pipeline" (with an error object).
void FailNextCreation(const char* kind);
/// Makes the next `newLibraryWithSource` hand back an error object with this
/// description and failure reason (empty for nil): with keepLibrary false instead
/// of a library (a compile error), with true beside it (warnings).
void SetNextLibraryMessage(bool keepLibrary, const std::string& description, const std::string& reason);
/// Blocks until every committed buffer that is not held back has completed.
void WaitForIdle();

/// The class names looked up through the bundle, in order (cleared by ResetCounters).
std::vector<std::string> ClassLookups();

struct Counters
{
    uint64_t committed = 0;
    uint64_t presented = 0;
    uint64_t validationErrors = 0;
    /// Objects the device made: command queues, buffers, textures, samplers,
    /// depth-stencil states, libraries and render pipelines.
    uint64_t created = 0;
};
Counters GetCounters();
void ResetCounters();

/// With ORVEL_METAL_STANDIN_TRACE=1, prints the counters once ("Metal stand-in:
/// <c> command buffers committed, <p> drawables presented, <v> validation errors").
void WriteTrace();

/// Counts a validation error and logs it once per message.
void ReportValidationError(const std::string& message);
/// Whether a creation of this kind was made to fail (consumes the request).
bool ConsumeFailure(const char* kind);
void CountCommitted();
void CountPresented();
void CountCreated();
} // namespace MetalStandIn
