/*
 * Logs a message only the first time its text, mode and instance ID occur together, by remembering
 * each combination in a process-wide ordered set. While the set does not exist, messages go
 * straight to DebugStringToFile.
 */
#include "Runtime/Core/Logging/RepeatingLogMessage.h"

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <set>

namespace
{
struct RepeatingLogMessage
{
    std::string message;
    int mode;
    int instanceID;

    // Instance ID, then mode, then the message byte-wise (the shorter first).
    bool operator<(const RepeatingLogMessage& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        return message < other.message;
    }
};

typedef std::set<RepeatingLogMessage, std::less<RepeatingLogMessage>, stl_allocator<RepeatingLogMessage, kMemUtility, 16> > LogMessageSet;

RuntimeStatic<LogMessageSet> gLogMessages(kMemUtility, true, "LogMessages");

// Guards the set for the find-and-insert step; not held while logging.
Mutex gLogMessagesLock;
}

void LogRepeatingStringWithFlags(const std::string& message, int mode, int instanceID)
{
    {
        // The inner block releases the lock before logging, so a log callback may come back into
        // this function without waiting for a lock its own thread holds.
        Mutex::AutoLock lock(gLogMessagesLock);
        if (LogMessageSet* seen = gLogMessages.GetIfCreated())
        {
            // Insertion tests and records in one step, so of two threads with the same new message
            // only one goes on to log it.
            if (!seen->insert(RepeatingLogMessage{ message, mode, instanceID }).second)
                return;
        }
    }
    DebugStringToFile(message.c_str(), 0, "", 0, mode, instanceID, 0, nullptr);
}

void ClearRepeatingLogMessageState()
{
    // The same lock keeps the clearing from running in the middle of another thread's insertion.
    Mutex::AutoLock lock(gLogMessagesLock);
    if (LogMessageSet* seen = gLogMessages.GetIfCreated())
        seen->clear();
}
