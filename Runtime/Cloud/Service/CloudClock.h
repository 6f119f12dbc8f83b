#pragma once

#include <cstdint>

// The two clocks of the cloud event service: seconds since start-up for the
// container timer, upload retries and pauses, and seconds since 1970 for the
// containers' stamps and the expiry of archived sessions. Tests replace both
// so that time-outs, retries and expiry happen without waiting.
namespace CloudClock
{
typedef double (*SecondsFunction)();

/// Seconds since start-up (the engine's clock unless a test set its own).
double GetTimeSinceStartup();
/// Whole seconds since the Unix epoch (the system's clock unless a test set its own).
uint64_t GetSecondsSince1970();

/// Replaces the clocks; null restores the real one of that kind.
void SetClocks(SecondsFunction sinceStartup, SecondsFunction sinceEpoch);
} // namespace CloudClock
