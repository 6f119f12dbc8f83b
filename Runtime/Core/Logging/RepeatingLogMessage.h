#pragma once

#include <string>

/// Logs the message (mode and instance ID as for DebugStringToFile) unless the
/// same message, mode and instance ID were logged since the last
/// ClearRepeatingLogMessageState. The filter exists between run-time
/// initialisation and clean-up; outside that every call logs.
void LogRepeatingStringWithFlags(const std::string& message, int mode, int instanceID = 0);
/// Forgets every message the filter has seen; the player calls it after each scene load.
void ClearRepeatingLogMessageState();
