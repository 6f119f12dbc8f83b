#pragma once

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>
#include <string>
#include <vector>

// Native stack traces of the calling thread, for the log and for diagnostics.
// Each line of a text trace is "%-4d" (the frame number) and the system's
// symbol text of the frame; a frame the system cannot name reads "???".

/// Raw return addresses with their hash.
struct SavedStacktrace
{
    dynamic_array<void*, 8> frames;
    uint32_t hash;

    SavedStacktrace() : hash(0) {}
};

/// A frame of run-time compiled managed code, resolved to its method.
struct ManagedStackFrame
{
    /// 0 when not known.
    int line;
    std::string sourceFile;
    std::string methodName;
    /// The method name with its signature.
    std::string fullMethodName;
    std::string assemblyImageName;

    ManagedStackFrame() : line(0) {}
};

/// Managed frames hold strings, which the plain-value dynamic_array cannot
/// carry; the list lives under label DynamicArray all the same.
typedef std::vector<ManagedStackFrame, stl_allocator<ManagedStackFrame, kMemDynamicArray, 16> > ManagedStackFrameArray;

/// How frames of run-time compiled managed code are named: the scripting
/// runtime installs its resolver when it starts. Without one (or with a null
/// function) no frame counts as managed: text traces keep "???" for frames the
/// system cannot name and GetManagedStacktraceDetails finds none.
struct ManagedFrameResolver
{
    /// The runtime's description of the managed method at the address; false when none.
    bool (*describeAddress)(void* address, std::string& description);
    /// The method, file and line of the managed frame at the address; false when none.
    bool (*getFrameDetails)(void* address, ManagedStackFrame& frame);
};

/// Installs the resolver (copied); a default-constructed one removes it.
void SetManagedFrameResolver(const ManagedFrameResolver& resolver);
ManagedFrameResolver GetManagedFrameResolver();

/// Nothing to set up on this platform.
void InitializeStackWalker();
void CleanupStackWalker();

/// The calling thread's stack, one line per frame; skip leaves out the first
/// frames (0 keeps this function's own frame). Serialised by a mutex.
std::string GetStacktrace(int skip = 0);

/// Captures up to maximum return addresses, moves those after the first skip
/// ones to the front of addresses and returns their hash (0 when none is kept).
uint32_t GetStacktrace(void** addresses, int maximum, int skip);

/// Captures up to maximum return addresses, stores their hash in out and
/// appends those after the first skip ones to out's frames.
void GetStacktrace(SavedStacktrace& out, int maximum, int skip);

/// Writes the symbol texts of the first maximumFrames frames (up to 128), each
/// followed by "\n", into text (size bytes, always zero-terminated).
void GetStacktrace(char* text, int size, int maximumFrames);

/// Empty on this platform.
std::string GetReadableStackTrace(const SavedStacktrace& trace);

/// The symbol texts of the addresses, each followed by "\n", cut to size - 1
/// characters and zero-terminated; empty when the symbols cannot be obtained.
void GetReadableStackTrace(char* text, int size, void** addresses, int count);

/// One entry per frame that lies in run-time compiled managed code, in frame order.
ManagedStackFrameArray GetManagedStacktraceDetails(const SavedStacktrace& trace);

/// The hash of a run of return addresses: h = (h >> 21) ^ (h << 7) ^ h ^ low 32 bits.
uint32_t HashStacktraceAddresses(void* const* addresses, int count);
