#pragma once

#include <string>

/// The system copy buffer behind GUIUtility.systemCopyBuffer: the platform
/// layer that owns the clipboard installs its text accessors here. Without
/// them the buffer reads "" and writes are dropped.
void SetSystemCopyBufferFunctions(std::string (*get)(), void (*set)(const std::string&));
