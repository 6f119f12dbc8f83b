#include "Runtime/Audio/AudioErrors.h"

#include "Runtime/Core/Logging/DebugUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

#include <csignal>
#include <cstdio>

const char* FMODResultText(FMOD_RESULT result)
{
    const char* text = result >= 0 && result <= 95 ? FMOD_ErrorString(result) : nullptr;
    return text ? text : "Unknown error.";
}

void ReportFMODError(FMOD_RESULT result, const char* file, int line, const char* call)
{
    if (result == FMOD_OK)
        return;
    char message[1024];
    std::snprintf(message, sizeof(message), "%s(%d) : Error executing %s (%s)", file, line, call, FMODResultText(result));
    DebugStringToFile(message, 0, file, line, 1);
}

void __audio_mainthread_check_internal(const char* function)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    char message[512];
    std::snprintf(message, sizeof(message), "Function %s may only be called from main thread!", function);
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
    if (IsDebuggerPresent())
        std::raise(SIGTRAP);
}
