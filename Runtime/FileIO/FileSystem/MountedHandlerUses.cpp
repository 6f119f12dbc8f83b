/*
 * Counts, for the whole process, which threads' entries use which mounted handler, so that
 * unmounting can wait for the others. Hold adds a use to the table and notes handler and thread in
 * the entry; Release finds the row by those notes and wakes the waiters. One mutex guards the
 * table, and WaitUntilNoOtherThreadUses sleeps on its condition variable between checks.
 */
#include "Runtime/FileIO/FileSystem/MountedHandlerUses.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/FileIO/FileSystem/FileEntryData.h"

namespace mountedhandleruses
{
namespace
{
// Three entries bound by one thread to one handler share a row with count 3; the row goes when the
// count reaches 0.
struct Use
{
    FileSystemHandler* handler;
    uint64_t thread;
    int count;
};

// The table of uses, per handler and thread. Never destroyed: entries may be
// destroyed while the process ends. Only entries bound to mounted handlers
// come here, which are few (the local disk's entries never do).
struct Table
{
    std::mutex mutex;
    std::condition_variable released;
    std::vector<Use> uses;
};

Table& TheTable()
{
    static Table* table = new Table();
    return *table;
}

/// A number of the calling thread, never given to another thread.
uint64_t CurrentThread()
{
    static std::atomic<uint64_t> s_Next(1);
    thread_local uint64_t t_Thread = s_Next.fetch_add(1);
    return t_Thread;
}

// The caller must hold the table's mutex.
void Add(Table& table, FileSystemHandler* handler, uint64_t thread)
{
    for (Use& use : table.uses)
    {
        if (use.handler == handler && use.thread == thread)
        {
            ++use.count;
            return;
        }
    }
    table.uses.push_back(Use{handler, thread, 1});
}
}

void Hold(FileEntryData& entry, FileSystemHandler* handler)
{
    // Without this, binding a bound entry again would leave its old use counted for good.
    Release(entry);
    if (handler == nullptr)
        return;
    const uint64_t thread = CurrentThread();
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        Add(table, handler, thread);
    }
    entry.heldHandler = handler;
    entry.heldThread = thread;
}

void HoldAsCopy(FileEntryData& copy, const FileEntryData& source)
{
    // Hold releases what copy already notes, so copy must not arrive with notes merely duplicated
    // from source.
    Hold(copy, source.heldHandler);
}

void Release(FileEntryData& entry)
{
    if (entry.heldHandler == nullptr)
        return;
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        for (size_t i = 0; i < table.uses.size(); ++i)
        {
            Use& use = table.uses[i];
            // The thread noted in the entry is matched, not the calling one, so another thread may
            // release it.
            if (use.handler != entry.heldHandler || use.thread != entry.heldThread)
                continue;
            if (--use.count == 0)
            {
                use = table.uses.back();
                table.uses.pop_back();
            }
            break;
        }
    }
    // Waiters may want different handlers, so all wake and check again.
    table.released.notify_all();
    entry.heldHandler = nullptr;
    entry.heldThread = 0;
}

// New uses can still begin after the return, so the caller must first make the handler unreachable
// for new entries.
void WaitUntilNoOtherThreadUses(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return;
    const uint64_t thread = CurrentThread();
    Table& table = TheTable();
    std::unique_lock<std::mutex> lock(table.mutex);
    table.released.wait(lock, [&] {
        for (const Use& use : table.uses)
            if (use.handler == handler && use.thread != thread)
                return false;
        return true;
    });
}

int CountUses(FileSystemHandler* handler)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    int count = 0;
    for (const Use& use : table.uses)
        if (use.handler == handler)
            count += use.count;
    return count;
}
}
