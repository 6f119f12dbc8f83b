/*
 * Captures the calling thread's stack with glibc's backtrace and delivers it as text, as raw
 * addresses with a hash, or as managed frame records. The two paths that know managed code ask the
 * callbacks in one process-wide resolver, guarded by a mutex: GetStacktrace(int) holds the lock
 * for its whole run, while GetManagedStacktraceDetails works on a copy. The other captures neither
 * lock nor consult the resolver. A SavedStacktrace filled here can be passed on later to be
 * resolved frame by frame.
 */
#include "Runtime/Core/Diagnostics/Stacktrace.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/ScratchBuffer.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdlib>
#include <cstring>
#include <execinfo.h>

namespace
{
enum { kMaxStacktraceFrames = 128 };

Mutex gStacktraceMutex;
// Read and written under gStacktraceMutex; FrameLine reads it without locking, so its caller must
// already hold the mutex.
ManagedFrameResolver gManagedFrameResolver = {nullptr, nullptr};

const char kMonoJitLabel[] = "[Mono JITed code]                  ";
static_assert(sizeof(kMonoJitLabel) - 1 == 35, "the JIT label column is 35 characters");

// glibc writes "object(symbol+offset) [address]"; a frame without the symbol
// part ("object(+offset)" or "[address]") has no name.
bool HasSymbolName(const char* text)
{
    // "app(main+0x1d) [0x40]" has a name; "app(+0x1d) [0x40]", "app() [0x40]" and a bare "[0x40]"
    // do not.
    const char* open = std::strchr(text, '(');
    return open != nullptr && open[1] != '+' && open[1] != ')' && open[1] != '\0';
}

std::string FrameLine(int index, void* address, const char* text)
{
    std::string line = HasSymbolName(text) ? Format("%-4d%s", index, text) : Format("%-4d??? %s", index, text);
    if (line.find("???") != std::string::npos)
    {
        std::string managed;
        if (gManagedFrameResolver.describeAddress != nullptr &&
            gManagedFrameResolver.describeAddress(address, managed))
        {
            // The first four characters are the padded frame number, such as "7   "; indices stay
            // below 128, so the number always fits the column.
            std::string jitLine = line.substr(0, 4);
            jitLine += kMonoJitLabel;
            jitLine += managed;
            return jitLine;
        }
    }
    return line;
}
}

void SetManagedFrameResolver(const ManagedFrameResolver& resolver)
{
    Mutex::AutoLock lock(gStacktraceMutex);
    gManagedFrameResolver = resolver;
}

ManagedFrameResolver GetManagedFrameResolver()
{
    Mutex::AutoLock lock(gStacktraceMutex);
    return gManagedFrameResolver;
}

void InitializeStackWalker()
{
}

void CleanupStackWalker()
{
}

std::string GetStacktrace(int skip)
{
    Mutex::AutoLock lock(gStacktraceMutex);
    void* frames[kMaxStacktraceFrames];
    int count = backtrace(frames, kMaxStacktraceFrames);
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr)
        return std::string();
    std::string result;
    // Starting at skip rather than renumbering keeps the real depth: with skip 2 the first line
    // begins with "2".
    for (int i = skip < 0 ? 0 : skip; i < count; ++i)
    {
        if (symbols[i] == nullptr)
            continue;
        result += FrameLine(i, frames[i], symbols[i]);
        result += '\n';
    }
    // backtrace_symbols returns one block holding both the pointers and the strings, so this
    // single free releases everything.
    std::free(symbols);
    return result;
}

uint32_t HashStacktraceAddresses(void* const* addresses, int count)
{
    uint32_t hash = 0;
    // The running value is mixed before each XOR, so order counts: addresses 1 and 2 give 1, then
    // 128 ^ 1 ^ 2 = 131.
    for (int i = 0; i < count; ++i)
        hash = (hash >> 21) ^ (hash << 7) ^ hash ^ (uint32_t)(uintptr_t)addresses[i];
    return hash;
}

uint32_t GetStacktrace(void** addresses, int maximum, int skip)
{
    if (addresses == nullptr || maximum <= 0)
        return 0;
    int count = backtrace(addresses, maximum);
    if (skip < 0)
        skip = 0;
    // Skipped frames use up part of maximum: with maximum 10 and skip 3 at most 7 addresses
    // remain.
    int kept = count > skip ? count - skip : 0;
    // Source and destination overlap, hence memmove. Entries past the kept ones still hold
    // captured addresses.
    if (kept > 0 && skip > 0)
        std::memmove(addresses, addresses + skip, (size_t)kept * sizeof(void*));
    return HashStacktraceAddresses(addresses, kept);
}

void GetStacktrace(SavedStacktrace& out, int maximum, int skip)
{
    if (maximum <= 0)
    {
        out.hash = 0;
        return;
    }
    ScratchBuffer buffer((size_t)maximum * sizeof(void*));
    void** addresses = reinterpret_cast<void**>(buffer.Get());
    if (addresses == nullptr)
    {
        out.hash = 0;
        return;
    }
    int count = backtrace(addresses, maximum);
    if (skip < 0)
        skip = 0;
    int kept = count > skip ? count - skip : 0;
    // The hash covers this capture only, not frames that out already held.
    out.hash = kept > 0 ? HashStacktraceAddresses(addresses + skip, kept) : 0;
    for (int i = 0; i < kept; ++i)
        out.frames.push_back(addresses[skip + i]);
}

std::string GetReadableStackTrace(const SavedStacktrace& /*trace*/)
{
    return std::string();
}

ManagedStackFrameArray GetManagedStacktraceDetails(const SavedStacktrace& trace)
{
    ManagedStackFrameArray frames;
    // The copy lets the callbacks below run without the mutex held.
    const ManagedFrameResolver resolver = GetManagedFrameResolver();
    if (resolver.getFrameDetails == nullptr)
        return frames;
    frames.reserve(trace.frames.size());
    for (void* address : trace.frames)
    {
        ManagedStackFrame frame;
        if (resolver.getFrameDetails(address, frame))
            frames.push_back(frame);
    }
    return frames;
}

void GetStacktrace(char* text, int size, int maximumFrames)
{
    if (text == nullptr || size <= 0)
        return;
    text[0] = '\0';
    void* frames[kMaxStacktraceFrames];
    int count = backtrace(frames, kMaxStacktraceFrames);
    if (maximumFrames < count)
        count = maximumFrames < 0 ? 0 : maximumFrames;
    if (count == 0)
        return;
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr)
        return;
    size_t used = 0;
    const size_t capacity = (size_t)size - 1;
    for (int i = 0; i < count && used < capacity; ++i)
    {
        if (symbols[i] == nullptr)
            continue;
        // The size passed includes the terminator. With size 10 and 6 characters used, 3 more fit;
        // snprintf returns the untruncated length, so the addition below is clamped to that room.
        int written = std::snprintf(text + used, capacity - used + 1, "%s\n", symbols[i]);
        if (written < 0)
            break;
        used += (size_t)written < capacity - used ? (size_t)written : capacity - used;
    }
    text[used] = '\0';
    std::free(symbols);
}

void GetReadableStackTrace(char* text, int size, void** addresses, int count)
{
    if (text == nullptr || size <= 0)
        return;
    text[0] = '\0';
    if (addresses == nullptr || count <= 0)
        return;
    char** symbols = backtrace_symbols(addresses, count);
    if (symbols == nullptr)
        return;
    std::string all;
    for (int i = 0; i < count; ++i)
    {
        if (symbols[i] == nullptr)
            continue;
        all += symbols[i];
        all += '\n';
    }
    std::free(symbols);
    // One byte is kept for the terminator, so size 1 yields an empty string.
    size_t length = all.size() < (size_t)size - 1 ? all.size() : (size_t)size - 1;
    std::memcpy(text, all.data(), length);
    text[length] = '\0';
}
