/*
 * Serves file reads on one background thread. Requesters queue pointers to commands they own under
 * m_Mutex and signal a semaphore; the thread takes the whole queue, serves it in order and
 * publishes a status in each command. Open files stay in a small least-recently-used cache that
 * only this thread touches while it runs, so the cache has no lock, and requests to close files
 * travel through the same queue as reads. A command must stay alive until its status leaves
 * kAsyncReadInProgress.
 */
#include "Runtime/FileIO/AsyncReadManager.h"

#include <cassert>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
// Written without a lock by the initialize and cleanup functions, so both belong where no other
// thread is using the manager.
AsyncReadManagerThreaded* gAsyncReadManager = nullptr;

// The completeness test compares the count read as a signed 32-bit number, so
// larger reads could never complete: they are refused when requested.
const uint64_t kMaxRequestSize = 0x80000000ull;
// Initial capacity only; the queue and the batch grow beyond it.
const size_t kReservedRequests = 16;
}

// ---------------------------------------------------------------------------
// OpenFileCache

OpenFileCache::OpenFileCache() : m_UseCounter(0)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        m_LastUse[slot] = 0;
}

OpenFileCache::~OpenFileCache()
{
    ForceCloseAll();
}

// Stamp 0 marks the slot as free, which makes it the first choice of the next OpenCached.
void OpenFileCache::FreeSlot(int slot)
{
    m_Files[slot].Close();
    m_Paths[slot].clear();
    m_LastUse[slot] = 0;
}

// The returned file belongs to the cache and may be closed by the next call, so it must be used
// before then. Paths are compared as exact strings: two spellings of one file take two slots.
File* OpenFileCache::OpenCached(const std::string& path)
{
    // Counts from 1, so a used slot never carries the free stamp 0.
    const uint64_t stamp = ++m_UseCounter;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_Files[slot].IsValid() && m_Paths[slot] == path)
        {
            m_LastUse[slot] = stamp;
            return &m_Files[slot];
        }
    }

    // The least recently used slot; free slots (stamp 0) first, lowest slot on ties.
    int victim = 0;
    // Stamps 5, 3, 7 pick the second slot, while 5, 0, 0 pick the first of the free ones, because
    // the comparison is strict.
    for (int slot = 1; slot < kSlotCount; ++slot)
    {
        if (m_LastUse[slot] < m_LastUse[victim])
            victim = slot;
    }

    m_Files[victim].Close();
    if (!m_Files[victim].Open(path, kReadPermission, 0))
    {
        const std::string message = Format("Could not open file %s for read", path.c_str());
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
        // The victim's earlier file is already closed, so its path and stamp must go too;
        // otherwise the empty slot would still rank as recently used.
        FreeSlot(victim);
        return nullptr;
    }
    m_LastUse[victim] = stamp;
    m_Paths[victim] = path;
    return &m_Files[victim];
}

void OpenFileCache::ForceClose(const std::string& path)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_Files[slot].IsValid() && m_Paths[slot] == path)
        {
            FreeSlot(slot);
            // One match is enough: OpenCached opens a path only when no slot holds it.
            return;
        }
    }
}

void OpenFileCache::ForceCloseAll()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_Files[slot].IsValid())
            FreeSlot(slot);
    }
}

// ---------------------------------------------------------------------------
// AsyncReadManagerThreaded

AsyncReadManagerThreaded::AsyncReadManagerThreaded() : m_Requests(kMemDynamicArray)
{
    m_Requests.reserve(kReservedRequests);
    // Both semaphores must exist before the thread runs, since it signals one and waits on the
    // other.
    m_RequestSemaphore.Create();
    m_ThreadStarted.Create();
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&AsyncReadManagerThreaded::StaticThreadEntry, this, 0, -1);
    m_ThreadStarted.WaitForSignal();
    m_ThreadStarted.Destroy();
}

AsyncReadManagerThreaded::~AsyncReadManagerThreaded()
{
    // The flag must be set before the wake-up. In the other order the thread could wake, see no
    // quit and go back to waiting for good.
    m_Thread.SignalQuit();
    m_RequestSemaphore.Signal();
    m_Thread.WaitForExit(false);
    {
        Mutex::AutoLock lock(m_Mutex);
        // Whoever queued these would wait forever: requesters finish first.
        assert(m_Requests.empty() && "commands were queued while the read manager was destroyed");
    }
    m_RequestSemaphore.Destroy();
}

void* AsyncReadManagerThreaded::StaticThreadEntry(void* userData)
{
    static_cast<AsyncReadManagerThreaded*>(userData)->ThreadEntry();
    return nullptr;
}

void AsyncReadManagerThreaded::ThreadEntry()
{
    m_ThreadStarted.Signal();
    dynamic_array<AsyncReadCommand*> batch(kMemFile);
    batch.reserve(kReservedRequests);
    if (m_Thread.IsQuitSignaled())
        return;
    for (;;)
    {
        m_RequestSemaphore.WaitForSignal();
        {
            // The lock covers only the copy, so requesters can queue more during a slow read. One
            // pass may take several requests; the signals left over from them then find an empty
            // queue, which does no harm.
            Mutex::AutoLock lock(m_Mutex);
            batch.assign(m_Requests.begin(), m_Requests.end());
            m_Requests.clear();
        }
        // A batch taken is finished even when quitting was asked meanwhile.
        for (AsyncReadCommand* command : batch)
            Serve(command);
        batch.clear();
        if (m_Thread.IsQuitSignaled())
            break;
    }
}

void AsyncReadManagerThreaded::Serve(AsyncReadCommand* command)
{
    switch (command->request)
    {
        case AsyncReadCommand::kAsyncReadRequestCloseAllFiles:
            m_FileCache.ForceCloseAll();
            SetStatusInternal(command, AsyncReadCommand::kAsyncReadComplete);
            return;
        case AsyncReadCommand::kAsyncReadRequestCloseFile:
            m_FileCache.ForceClose(command->fileName);
            SetStatusInternal(command, AsyncReadCommand::kAsyncReadComplete);
            return;
        case AsyncReadCommand::kAsyncReadRequestRead:
        {
            File* file = m_FileCache.OpenCached(command->fileName);
            if (file == nullptr)
            {
                SetStatusInternal(command, AsyncReadCommand::kAsyncReadFailed);
                return;
            }
            const size_t read = file->Read(command->offset, command->buffer, (size_t)command->size);
            // A short read is a failure as a whole: 60 bytes out of 100 asked for give
            // kAsyncReadFailed, and the count is not passed on.
            SetStatusInternal(command, read == command->size ? AsyncReadCommand::kAsyncReadComplete
                                                             : AsyncReadCommand::kAsyncReadFailed);
            return;
        }
        default:
            SetStatusInternal(command, AsyncReadCommand::kAsyncReadFailed);
            return;
    }
}

void AsyncReadManagerThreaded::SetStatusInternal(AsyncReadCommand* command, AsyncReadCommand::Status status)
{
    // Pairs with the lock in WaitDone: either `waiting` is set before the status changes and the
    // signal follows, or WaitDone sees the final status and does not block.
    Mutex::AutoLock lock(m_Mutex);
    // Once the status is stored a requester that is not waiting may reuse or
    // destroy the command, so `waiting` is read first; a waiting requester is
    // blocked until the signal.
    const bool waiting = command->waiting;
    command->status.store(status, std::memory_order_release);
    if (waiting)
        command->doneSemaphore.Signal();
}

void AsyncReadManagerThreaded::Request(AsyncReadCommand* command)
{
    if (command->request == AsyncReadCommand::kAsyncReadRequestRead && command->size >= kMaxRequestSize)
    {
        // The command never enters the queue, so no signal will come; WaitDone sees this status
        // and returns at once.
        command->status.store(AsyncReadCommand::kAsyncReadFailed, std::memory_order_release);
        return;
    }
    {
        Mutex::AutoLock lock(m_Mutex);
        // Set before the command can be taken from the queue, otherwise this store could overwrite
        // the thread's final status. Relaxed order is enough because the mutex orders it.
        command->status.store(AsyncReadCommand::kAsyncReadInProgress, std::memory_order_relaxed);
        m_Requests.push_back(command);
    }
    m_RequestSemaphore.Signal();
}

void AsyncReadManagerThreaded::WaitDone(AsyncReadCommand* command)
{
    // The acquire pairs with the release in SetStatusInternal, so a requester that sees the final
    // status also sees the bytes in its buffer.
    if (command->status.load(std::memory_order_acquire) != AsyncReadCommand::kAsyncReadInProgress)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        // Looked at again under the lock, because the command may have finished since the first
        // test. Setting `waiting` then would block on a signal that never comes.
        if (command->status.load(std::memory_order_acquire) != AsyncReadCommand::kAsyncReadInProgress)
            return;
        command->waiting = true;
    }
    command->doneSemaphore.WaitForSignal();
    // The manager's thread is done with the command: nothing else reads the flag now.
    command->waiting = false;
}

// The command can live on the stack because WaitDone returns only after the thread has served it.
// Called from the manager's own thread, this would wait forever.
void AsyncReadManagerThreaded::RequestAndWait(int request, const std::string& path)
{
    AsyncReadCommand command;
    command.request = request;
    command.fileName = path;
    Request(&command);
    WaitDone(&command);
}

// Takes its turn in the queue: reads queued earlier are finished when this returns, while a read
// queued later opens the file again.
void AsyncReadManagerThreaded::ForceCloseFile(const std::string& path)
{
    RequestAndWait(AsyncReadCommand::kAsyncReadRequestCloseFile, path);
}

void AsyncReadManagerThreaded::ForceCloseAllFiles()
{
    RequestAndWait(AsyncReadCommand::kAsyncReadRequestCloseAllFiles, std::string());
}

// ---------------------------------------------------------------------------
// The process-wide manager

void InitializeAsyncReadManager()
{
    if (gAsyncReadManager == nullptr)
        gAsyncReadManager = new AsyncReadManagerThreaded();
}

void CleanupAsyncReadManager()
{
    // Ends and joins the thread, so all requests must be done by now. Without a manager this does
    // nothing.
    delete gAsyncReadManager;
    gAsyncReadManager = nullptr;
}

AsyncReadManagerThreaded* GetAsyncReadManager()
{
    return gAsyncReadManager;
}

// This and the functions below use the manager without a null test, so they may be called only
// between InitializeAsyncReadManager and CleanupAsyncReadManager.
void AsyncReadRequest(AsyncReadCommand* command)
{
    gAsyncReadManager->Request(command);
}

void AsyncReadWaitDone(AsyncReadCommand* command)
{
    gAsyncReadManager->WaitDone(command);
}

void AsyncReadForceCloseFile(const std::string& path)
{
    gAsyncReadManager->ForceCloseFile(path);
}

void AsyncReadForceCloseAllFiles()
{
    gAsyncReadManager->ForceCloseAllFiles();
}
