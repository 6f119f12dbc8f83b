#pragma once

// Error lines of the object model, logged through DebugStringToFile with the
// error mode and, where the message is about an object, its instance ID.

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"

/// Logs message (a std::string or C string) as an error about the object with instanceID (0: none).
#define ErrorStringObject(message, instanceID) \
    DebugStringToFile(std::string(message).c_str(), 0, __FILE__, __LINE__, kLogModeError, (instanceID))
/// Logs message as an error about no object.
#define ErrorString(message) ErrorStringObject((message), 0)
