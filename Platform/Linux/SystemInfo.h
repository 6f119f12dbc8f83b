#pragma once

#include <string>

/// What the system tells about the machine and the user's folders.
namespace systeminfo
{
/// Logical processors online.
int GetProcessorCount();
/// Physical processor cores; 1 when they cannot be counted.
int GetPhysicalProcessorCount();
/// HOME / "Library/Application Support"; empty when HOME is unset or empty.
std::string GetPersistentDataPath();
/// The value of TMPDIR; empty when unset.
std::string GetTemporaryCachePath();
/// The operating system's name and version.
std::string GetOperatingSystem();
/// The processor's brand text.
std::string GetProcessorType();
/// Processor frequency in MHz; 0 when unknown.
int GetProcessorFrequencyMHz();
/// Physical memory in MB.
int GetPhysicalMemoryMB();
}
