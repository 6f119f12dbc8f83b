#pragma once

// The log lines of the scripting bridge: errors, warnings and plain log
// messages, each optionally about an engine object (its instance ID).

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"

enum
{
    kScriptingLogModeError = 1,
    kScriptingLogModePlainLog = 4,
    kScriptingLogModeWarning = 0x200,
    /// A managed exception, about an object.
    kScriptingLogModeException = 0x20104
};

#define ScriptingErrorObject(message, instanceID) \
    DebugStringToFile(std::string(message).c_str(), 0, __FILE__, __LINE__, kScriptingLogModeError, (instanceID))
#define ScriptingWarningObject(message, instanceID) \
    DebugStringToFile(std::string(message).c_str(), 0, __FILE__, __LINE__, kScriptingLogModeWarning, (instanceID))
#define ScriptingLogObject(message, instanceID) \
    DebugStringToFile(std::string(message).c_str(), 0, __FILE__, __LINE__, kScriptingLogModePlainLog, (instanceID))
