#pragma once

// The operating-system version the engine's version rules see. On this system it
// is a fixed stand-in (macOS 10.11.0) that tests may change; the real
// distribution and kernel are reported elsewhere.

/// The system version as binary-coded decimal digits, 0x10B0 for 10.11.0
/// (major 10, minor in the third digit, patch in the last).
int GetSystemVersionBCD();
/// Replaces the answer of GetSystemVersionBCD (tests).
void SetSystemVersionBCD(int version);
