#pragma once

// The asynchronous read manager: one background thread, "AsyncReadManager",
// serves byte-range reads of files in the order they were requested and keeps
// the five most recently used files open between requests.
//
// A requester fills an AsyncReadCommand, queues it with AsyncReadRequest, goes
// on with other work and later waits with AsyncReadWaitDone (or polls
// `status`). The command must stay alive and unchanged while it is in progress.

#include <atomic>
#include <cstdint>
#include <string>

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/File.h"

/// One read (or close) request; owned by the requester.
struct AsyncReadCommand
{
    enum Status
    {
        kAsyncReadComplete = 0,
        /// Queued or being served.
        kAsyncReadInProgress = 1,
        kAsyncReadFailed = 2,
        kAsyncReadNotStarted = 3
    };
    enum Request
    {
        kAsyncReadRequestRead = 0,
        /// Close fileName if the manager holds it open.
        kAsyncReadRequestCloseFile = 1,
        /// Close every file the manager holds open.
        kAsyncReadRequestCloseAllFiles = 2
    };

    AsyncReadCommand() { doneSemaphore.Create(); }
    ~AsyncReadCommand() { doneSemaphore.Destroy(); }
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    std::string fileName;
    /// At least `size` bytes; written by the manager's thread while in progress.
    void* buffer = nullptr;
    /// Must be below 2^31.
    uint64_t size = 0;
    uint64_t offset = 0;
    /// Stored by the manager's thread under its lock; read by the requester
    /// without it (acquire), after which the buffer may be used.
    std::atomic<Status> status{kAsyncReadNotStarted};
    int request = kAsyncReadRequestRead;
    /// Free for the requester; the manager never touches it.
    void* userData = nullptr;
    /// Set while a thread blocks in WaitDone on this command (guarded by the manager's lock).
    bool waiting = false;
    /// Signalled when the command finishes while `waiting` is set.
    PlatformSemaphore doneSemaphore;
};

/// The files the manager's thread holds open: five slots, replaced least
/// recently used first. Used by one thread only.
class OpenFileCache
{
public:
    enum
    {
        kSlotCount = 5
    };

    OpenFileCache();
    /// Closes every open file.
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    /// An open file for the path (reused when a slot holds it, else opened in
    /// the least recently used slot); null, after logging, when it cannot be opened.
    File* OpenCached(const std::string& path);
    /// Closes the slot holding the path, if any.
    void ForceClose(const std::string& path);
    /// Closes every open slot.
    void ForceCloseAll();

    /// The path a slot holds open ("" for a free slot).
    const std::string& GetSlotPath(int slot) const { return m_Paths[slot]; }
    /// Counts lookups as if count had been made (tests of a long-running cache).
    void SetUseCounter(uint64_t count) { m_UseCounter = count; }

private:
    void FreeSlot(int slot);

    File m_Files[kSlotCount];
    std::string m_Paths[kSlotCount];
    // 64 bits: a 32-bit count wraps after about 4e9 lookups, and the newest
    // stamps then read as the oldest.
    uint64_t m_LastUse[kSlotCount];
    uint64_t m_UseCounter;
};

/// The manager: a queue of commands served one at a time by its own thread.
class AsyncReadManagerThreaded
{
public:
    /// Starts the thread and returns once it runs.
    AsyncReadManagerThreaded();
    /// Stops the thread after what it is serving (or what is queued when it
    /// was asleep) and closes the files. Requesters must have finished their waits.
    ~AsyncReadManagerThreaded();
    AsyncReadManagerThreaded(const AsyncReadManagerThreaded&) = delete;
    AsyncReadManagerThreaded& operator=(const AsyncReadManagerThreaded&) = delete;

    /// Queues the command (status in progress). A read of 2^31 bytes or more
    /// fails at once without being queued.
    void Request(AsyncReadCommand* command);
    /// Returns once the command is no longer in progress (at once when it never was).
    void WaitDone(AsyncReadCommand* command);
    /// Both return once the manager's thread has closed the files.
    void ForceCloseFile(const std::string& path);
    void ForceCloseAllFiles();

    /// The manager's open files; read it only while no command is in progress.
    const OpenFileCache& GetFileCache() const { return m_FileCache; }

private:
    static void* StaticThreadEntry(void* userData);
    void ThreadEntry();
    void Serve(AsyncReadCommand* command);
    void SetStatusInternal(AsyncReadCommand* command, AsyncReadCommand::Status status);
    void RequestAndWait(int request, const std::string& path);

    dynamic_array<AsyncReadCommand*> m_Requests;
    Mutex m_Mutex;
    Thread m_Thread;
    PlatformSemaphore m_RequestSemaphore;
    OpenFileCache m_FileCache;
    // Signalled once the thread has entered: construction then leaves no
    // thread start-up (its temporary allocator, say) running behind it.
    PlatformSemaphore m_ThreadStarted;
};

/// Creates the process-wide manager (the engine does so before anything loads).
void InitializeAsyncReadManager();
/// Destroys the manager, when there is one.
void CleanupAsyncReadManager();
/// The manager, or null.
AsyncReadManagerThreaded* GetAsyncReadManager();

// These forward to the manager, which must exist.
void AsyncReadRequest(AsyncReadCommand* command);
void AsyncReadWaitDone(AsyncReadCommand* command);
void AsyncReadForceCloseFile(const std::string& path);
void AsyncReadForceCloseAllFiles();
