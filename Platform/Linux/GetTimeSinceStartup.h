#pragma once

/// The process-wide clock: seconds since its first call. Any thread.
double GetTimeSinceStartup();
