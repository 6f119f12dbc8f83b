/*
 * Writes long texts and native call stacks to the console through printf_console, and finds out
 * whether a debugger traces the process. The text and call stack writers keep no state between
 * calls. The debugger answer is read from the kernel once and then served from two atomics.
 */
#include "Runtime/Core/Logging/DebugUtilities.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <string>

void DebugTextLineByLine(const char* text, int maximumLineLength)
{
    if (text == nullptr)
        return;
    const size_t limit = maximumLineLength >= 1 ? (size_t)maximumLineLength : 1023;
    const char* p = text + std::strspn(text, "\n\r");
    while (*p != '\0')
    {
        size_t length = std::strcspn(p, "\n\r");
        if (length > limit)
        {
            // The rest of an over-long line stays in the loop: with a limit of 4, "abcdefghij"
            // prints as "abcd", "efgh" and "ij".
            printf_console("%s\n", std::string(p, limit).c_str());
            p += limit;
        }
        else
        {
            printf_console("%s\n", std::string(p, length).c_str());
            p += length;
            // Skipping the whole run of breaks treats "\r\n" as one and drops blank lines.
            p += std::strspn(p, "\n\r");
        }
    }
}

void DumpCallstackConsole(const char* prefix, const char* file, int line)
{
    enum { kMaxFrames = 100 };
    printf_console("%s%s:%d\n", prefix != nullptr ? prefix : "", file != nullptr ? file : "", line);
    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    if (count < 2)
        return;
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr)
        return;
    // Frame 0 is this function itself, so the caller is printed as #00.
    for (int i = 1; i < count; ++i)
        printf_console(" #%02d %s\n", i - 1, symbols[i]);
    // The strings lie inside the one block backtrace_symbols allocated, so only the array is
    // freed.
    std::free(symbols);
}

namespace
{
// The process is traced when the kernel names a tracer in /proc/self/status.
bool QueryDebuggerPresent()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    bool traced = false;
    char line[256];
    while (std::fgets(line, sizeof(line), status) != nullptr)
    {
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            traced = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return traced;
}
}

bool IsDebuggerPresent()
{
    // Concurrent first calls compute the same answer.
    static std::atomic<bool> inited(false);
    static std::atomic<bool> debuggerPresent(false);
    if (!inited.load(std::memory_order_acquire))
    {
        // The answer is stored before the release of inited, so a thread that sees the flag set
        // also sees the answer.
        debuggerPresent.store(QueryDebuggerPresent(), std::memory_order_relaxed);
        inited.store(true, std::memory_order_release);
    }
    return debuggerPresent.load(std::memory_order_relaxed);
}
