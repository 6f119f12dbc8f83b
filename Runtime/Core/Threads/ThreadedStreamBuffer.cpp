/*
 * Carries a stream of values from one writer to one reader through a ring, or through a growing or
 * read-only block of memory. Each side works on a private offset within the current lap plus a
 * base that sums the finished laps, and publishes pos + base when it submits or releases. The
 * overflow handlers refresh a side's limit from the other's published position, wrap, grow, or
 * wait by spinning and then sleeping on a semaphore. Both sides must step through the same sizes
 * and alignments in the same order, since padding and skipped tails are not recorded in the
 * stream.
 */
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include <ctime>
#include <new>

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The alignment must not be 0. With 4, a size of 10 becomes 13 / 4 * 4 = 12, and 12 stays 12.
inline ThreadedStreamBuffer::size_type RoundUp(ThreadedStreamBuffer::size_type n, ThreadedStreamBuffer::size_type align)
{
    return (n + align - 1) / align * align;
}

inline ThreadedStreamBuffer::size_type SlotAlignment(ThreadedStreamBuffer::size_type alignment)
{
    return alignment > 4 ? alignment : 4;
}

inline double AbsoluteTimeSeconds()
{
    // A monotonic clock keeps the measured waits unaffected by changes to the system time.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

inline ThreadedStreamBuffer::size_type LoadShared(const ThreadedStreamBuffer::size_type* position)
{
    return __atomic_load_n(position, __ATOMIC_SEQ_CST);
}

// An exchange: a locked instruction, so a full barrier on either side of the store.
inline void StoreShared(ThreadedStreamBuffer::size_type* position, ThreadedStreamBuffer::size_type value)
{
    __atomic_exchange_n(position, value, __ATOMIC_SEQ_CST);
}

// A side that announced its wait with the flag is woken by whoever moves the
// flag from 1 to 0, so each wait is matched by at most one signal.
inline bool ClaimWaitingFlag(int* flag)
{
    return __sync_bool_compare_and_swap(flag, 1, 0);
}

PlatformSemaphore* NewSemaphore()
{
    PlatformSemaphore* semaphore = ORVEL_NEW(PlatformSemaphore, kMemUtility)();
    semaphore->Create();
    return semaphore;
}

// Takes the pointer by reference to null it, so a repeated call does nothing.
void DeleteSemaphore(PlatformSemaphore*& semaphore)
{
    if (semaphore == nullptr)
        return;
    semaphore->Destroy();
    ORVEL_DELETE(semaphore, kMemUtility);
    semaphore = nullptr;
}
}

ThreadedStreamBuffer::ThreadedStreamBuffer()
{
    SetDefaults();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, size_type size)
{
    SetDefaults();
    Create(mode, size);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

// Overwrites pointers without freeing them, so whatever the buffer owns must be released first, as
// Destroy does.
void ThreadedStreamBuffer::SetDefaults()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowStep = kDefaultGrowStep;
    m_SpinCount = kDefaultSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterWaiting = 0;
    m_ReaderWaiting = 0;
    m_ReaderBlockedTime = 0.0;
    m_WriterBlockedTime = 0.0;
    memset(&m_Shared, 0, sizeof(m_Shared));
    memset(&m_Reader, 0, sizeof(m_Reader));
    memset(&m_Writer, 0, sizeof(m_Writer));
    m_ReaderWaitHook = nullptr;
    m_WriterWaitHook = nullptr;
    m_ReaderSpinHook = nullptr;
    m_Scratch = nullptr;
    m_ScratchSize = 0;
}

// Re-creating goes through Destroy, which also resets the hooks, spin count and grow step; set
// them again afterwards.
void ThreadedStreamBuffer::Create(Mode mode, size_type size)
{
    // Re-creating releases what the buffer held before.
    if (m_Buffer != nullptr || m_WriterSemaphore != nullptr)
        Destroy();
    m_Mode = mode;
    if (size != 0)
        m_Buffer = (char*)malloc_internal(size, 64, kMemUtility, 0, __FILE__, __LINE__);
    // The size stays 0 when none was asked for or the allocation failed, so no offset inside the
    // buffer counts as usable.
    m_Size = m_Buffer != nullptr ? size : 0;
    StoreShared(&m_Shared.readPos, 0);
    StoreShared(&m_Shared.writePos, 0);
    memset(&m_Reader, 0, sizeof(m_Reader));
    m_Writer.pos = 0;
    m_Writer.base = 0;
    m_Writer.end = m_Size;
    if (mode == kModeThreaded)
    {
        m_WriterSemaphore = NewSemaphore();
        m_ReaderSemaphore = NewSemaphore();
    }
}

// The memory stays the caller's: Destroy does not free it, and it must outlive the reading.
void ThreadedStreamBuffer::CreateReadOnly(const void* buffer, size_type size)
{
    if (m_Buffer != nullptr || m_WriterSemaphore != nullptr)
        Destroy();
    m_Mode = kModeReadOnly;
    m_Buffer = (char*)buffer;
    m_Size = size;
    StoreShared(&m_Shared.readPos, 0);
    // Publishing the whole size makes everything readable at once, without a writer.
    StoreShared(&m_Shared.writePos, size);
    m_Reader.pos = 0;
    m_Reader.base = 0;
    m_Reader.end = size;
    memset(&m_Writer, 0, sizeof(m_Writer));
}

// Neither side may still be using the buffer, because the semaphores they sleep on are deleted
// here. The mode is needed to decide who owns the memory, so the defaults are restored last.
void ThreadedStreamBuffer::Destroy()
{
    if (m_Buffer == nullptr && m_WriterSemaphore == nullptr && m_Scratch == nullptr)
        return;
    if (m_Buffer != nullptr)
    {
        if (m_Mode != kModeReadOnly)
            free_alloc_internal(m_Buffer, kMemUtility);
        m_Buffer = nullptr;
        memset(&m_Reader, 0, sizeof(m_Reader));
        memset(&m_Writer, 0, sizeof(m_Writer));
    }
    // A threaded buffer created without memory still owns its semaphores.
    DeleteSemaphore(m_WriterSemaphore);
    DeleteSemaphore(m_ReaderSemaphore);
    if (m_Scratch != nullptr)
        free_alloc_internal(m_Scratch, kMemUtility);
    SetDefaults();
}

// Rewinds both sides but keeps the memory, so a buffer that has grown is refilled without
// allocating again.
void ThreadedStreamBuffer::ResetGrowable()
{
    memset(&m_Reader, 0, sizeof(m_Reader));
    m_Writer.pos = 0;
    m_Writer.base = 0;
    m_Writer.end = m_Size;
    StoreShared(&m_Shared.readPos, 0);
    StoreShared(&m_Shared.writePos, 0);
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ClampToBufferSize(int64_t n) const
{
    if (n < 0)
        return 0;
    if (n > (int64_t)m_Size)
        return m_Size;
    return (size_type)n;
}

// The position is stored before the signal, so a woken reader finds the new data. With a size of
// 64, a writer at offset 12 of its second lap publishes 12 + 64 = 76.
void ThreadedStreamBuffer::WriteSubmitData()
{
    StoreShared(&m_Shared.writePos, m_Writer.pos + m_Writer.base);
    SendWriteSignal();
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    if (ClaimWaitingFlag(&m_ReaderWaiting))
        m_ReaderSemaphore->Signal();
}

// After this the writer may overwrite the released bytes, so pointers into them must no longer be
// used.
void ThreadedStreamBuffer::ReadReleaseData()
{
    StoreShared(&m_Shared.readPos, m_Reader.pos + m_Reader.base);
    SendReadSignal();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    if (ClaimWaitingFlag(&m_WriterWaiting))
        m_WriterSemaphore->Signal();
}

bool ThreadedStreamBuffer::HasDataToRead() const
{
    // The signed difference stays right when the positions wrap around: a write position of 8
    // against a read position of 4294967288 gives 16, not a negative amount.
    return (int32_t)(LoadShared(&m_Shared.writePos) - (m_Reader.pos + m_Reader.base)) > 0;
}

// Turns the reader's total into a limit within the writer's lap. With size 64, base 64 and a read
// position of 40 the limit is 40; with base 0 the sum of 104 is cut to 64. The position used is
// returned so that BlockWriter can tell whether it has moved since.
ThreadedStreamBuffer::size_type ThreadedStreamBuffer::UpdateWriterEnd()
{
    size_type readPos = LoadShared(&m_Shared.readPos);
    int32_t room = (int32_t)(m_Size + readPos - m_Writer.base);
    m_Writer.end = ClampToBufferSize(room);
    return readPos;
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::UpdateReaderEnd()
{
    size_type writePos = LoadShared(&m_Shared.writePos);
    // Negative when the reader has already wrapped while the writer is still on the previous lap:
    // 60 - 64 = -4, which is clamped to nothing readable.
    int32_t readable = (int32_t)(writePos - m_Reader.base);
    m_Reader.end = ClampToBufferSize(readable);
    return writePos;
}

// Called with the start p and end e of a value that passes the known limit. True means the value
// fits at p to e, which may have been moved to the start of the ring; false means it must not be
// written.
bool ThreadedStreamBuffer::HandleWriteOverflow(size_type& p, size_type& e)
{
    if (m_Mode == kModeGrowable)
    {
        // Grows by at least the grow step, to avoid reallocating for each small value. The block
        // may move, so earlier pointers into it become invalid.
        size_type grow = e - p > m_GrowStep ? e - p : m_GrowStep;
        char* grown = (char*)realloc_internal(m_Buffer, m_Size + grow, 16, kMemUtility, 0, __FILE__, __LINE__);
        if (grown == nullptr)
            return false;
        m_Buffer = grown;
        m_Size += grow;
        m_Writer.end = m_Size;
        return true;
    }

    if (e - p > m_Size)
    {
        // No room could ever come: report it rather than wait forever or write
        // past the buffer. The writer's state is left as it was.
        DebugStringToFile("ThreadedStreamBuffer: a value larger than the buffer is dropped", 0, __FILE__, __LINE__, 1);
        return false;
    }
    if (e > m_Size)
    {
        // A value is never split across the end. With size 64, a value from 56 to 72 moves to 0 to
        // 16 and the base rises by 64; the reader skips the same 8 bytes by the same sum.
        e -= p;
        p = 0;
        m_Writer.pos = 0;
        m_Writer.base += m_Size;
    }
    size_type lastSeenReadPos = UpdateWriterEnd();
    if (e <= m_Writer.end)
        return true;

    if (m_Mode != kModeThreaded)
    {
        // Without a reader thread no room will come.
        DebugStringToFile("ThreadedStreamBuffer: no room to write and no reader to wait for; the value is dropped", 0,
                          __FILE__, __LINE__, 1);
        return false;
    }

    // Room comes only from the reader, which sees only what was submitted: a
    // writer that filled the ring without submitting would wait forever. Every
    // value before this one is complete, so publish them before waiting.
    if (LoadShared(&m_Shared.writePos) != m_Writer.pos + m_Writer.base)
        WriteSubmitData();

    // Spins first because room often comes sooner than a sleep and wake-up would take. Once the
    // spins are used up, each further round sleeps.
    size_type rounds = 0;
    do
    {
        if (rounds < m_SpinCount)
        {
            ++rounds;
            __builtin_ia32_pause();
        }
        else
        {
            BlockWriter(lastSeenReadPos);
        }
        lastSeenReadPos = UpdateWriterEnd();
    }
    while (e > m_Writer.end);
    return true;
}

// The order prevents a lost wake-up: raise the flag, look at the position again, and sleep only
// then. If the reader moved from 40 to 48 before it could see the flag, the writer takes the flag
// back and signals itself, so the wait returns at once. If the reader took the flag first, its own
// signal ends the wait.
void ThreadedStreamBuffer::BlockWriter(size_type lastSeenReadPos)
{
    // Only a ring shared by two threads waits: the other modes have no other side.
    DebugAssert(m_Mode == kModeThreaded);
    // A locked add: a full barrier before the shared position is looked at again.
    __atomic_add_fetch(&m_WriterWaiting, 1, __ATOMIC_SEQ_CST);
    // The reader may have released space after our last look but before it
    // could see our flag: then we give ourselves the wake-up.
    if (LoadShared(&m_Shared.readPos) != lastSeenReadPos && ClaimWaitingFlag(&m_WriterWaiting))
        m_WriterSemaphore->Signal();
    // A reader asleep at this point is woken too, so that the two sides do not wait for each
    // other.
    if (ClaimWaitingFlag(&m_ReaderWaiting))
        m_ReaderSemaphore->Signal();
    if (m_WriterWaitHook != nullptr)
        m_WriterWaitHook(true);
    double start = AbsoluteTimeSeconds();
    // Waking does not promise enough room for the value, so the caller checks again in its loop.
    m_WriterSemaphore->WaitForSignal();
    m_WriterBlockedTime += (float)(AbsoluteTimeSeconds() - start);
    if (m_WriterWaitHook != nullptr)
        m_WriterWaitHook(false);
}

// Mirrors HandleWriteOverflow, with the same wrap rule so that both sides skip the same tail. A
// growable buffer is one straight block and does not wrap.
bool ThreadedStreamBuffer::HandleReadOverflow(size_type& p, size_type& e)
{
    if (e - p > m_Size && m_Mode != kModeGrowable)
    {
        DebugStringToFile("ThreadedStreamBuffer: a value larger than the buffer cannot be read", 0, __FILE__, __LINE__,
                          1);
        return false;
    }
    if (m_Mode != kModeGrowable && e > m_Size)
    {
        e -= p;
        p = 0;
        m_Reader.pos = 0;
        m_Reader.base += m_Size;
    }
    size_type lastSeenWritePos = UpdateReaderEnd();
    if (e <= m_Reader.end)
        return true;

    if (m_Mode != kModeThreaded)
    {
        // Without a writer thread nothing more will arrive.
        DebugStringToFile("ThreadedStreamBuffer: reading past the end of the written data", 0, __FILE__, __LINE__, 1);
        return false;
    }

    size_type rounds = 0;
    do
    {
        if (rounds < m_SpinCount)
        {
            ++rounds;
            // A hook that returns true restarts the count, so the reader keeps spinning instead of
            // going to sleep.
            if (m_ReaderSpinHook != nullptr && m_ReaderSpinHook())
                rounds = 0;
            else
                __builtin_ia32_pause();
        }
        else
        {
            BlockReader(lastSeenWritePos);
        }
        lastSeenWritePos = UpdateReaderEnd();
    }
    while (e > m_Reader.end);
    return true;
}

// One block serves all calls: a larger request replaces it without keeping its contents, and each
// call clears it, so the previous result is lost.
void* ThreadedStreamBuffer::GetScratch(size_type size)
{
    if (size > m_ScratchSize)
    {
        if (m_Scratch != nullptr)
            free_alloc_internal(m_Scratch, kMemUtility);
        m_Scratch = (char*)malloc_internal(size, 16, kMemUtility, 0, __FILE__, __LINE__);
        m_ScratchSize = m_Scratch != nullptr ? size : 0;
    }
    memset(m_Scratch, 0, m_ScratchSize);
    return m_Scratch;
}

// Follows the same order as BlockWriter with the roles swapped: flag, second look, waking the
// other side, sleep.
void ThreadedStreamBuffer::BlockReader(size_type lastSeenWritePos)
{
    DebugAssert(m_Mode == kModeThreaded);
    __atomic_add_fetch(&m_ReaderWaiting, 1, __ATOMIC_SEQ_CST);
    if (LoadShared(&m_Shared.writePos) != lastSeenWritePos && ClaimWaitingFlag(&m_ReaderWaiting))
        m_ReaderSemaphore->Signal();
    if (ClaimWaitingFlag(&m_WriterWaiting))
        m_WriterSemaphore->Signal();
    if (m_ReaderWaitHook != nullptr)
        m_ReaderWaitHook(true);
    double start = AbsoluteTimeSeconds();
    m_ReaderSemaphore->WaitForSignal();
    m_ReaderBlockedTime += (float)(AbsoluteTimeSeconds() - start);
    if (m_ReaderWaitHook != nullptr)
        m_ReaderWaitHook(false);
}

// Rounds the offset, not the address: 20 with alignment 16 becomes 32. AlignReader must make the
// same jump, or the two sides drift apart.
void ThreadedStreamBuffer::AlignWriter(size_type alignment)
{
    if (alignment > 4)
        m_Writer.pos = RoundUp(m_Writer.pos, alignment);
}

void ThreadedStreamBuffer::AlignReader(size_type alignment)
{
    if (alignment > 4)
        m_Reader.pos = RoundUp(m_Reader.pos, alignment);
}

// Writes the size, then for each chunk the padding, the data and a sentinel. Each chunk is
// submitted by itself, so data larger than the ring can pass through while the reader drains it. A
// chunk size of 0 sends everything as one chunk.
void ThreadedStreamBuffer::WriteStreamingData(const void* data, size_type size, size_type alignment, size_type chunkSize)
{
    WriteValueType<uint32_t>(size);
    if (size == 0)
    {
        WriteSubmitData();
        return;
    }
    if (chunkSize == 0)
        chunkSize = size;
    const size_type slot = SlotAlignment(alignment);
    for (size_type offset = 0; offset < size;)
    {
        // Size 10 in chunks of 4 gives 4, 4 and 2; with a slot of 4 the last one still takes up 4
        // bytes.
        size_type n = size - offset < chunkSize ? size - offset : chunkSize;
        AlignWriter(alignment);
        void* destination = GetWriteDataPointer(RoundUp(n, slot));
        memcpy(destination, (const char*)data + offset, n);
        WriteValueType<uint32_t>(kStreamSentinel);
        WriteSubmitData();
        offset += n;
    }
    WriteSubmitData();
}

// Size, alignment and chunk size must equal the writer's: the stored size is stepped over, not
// compared. A null destination skips the data.
void ThreadedStreamBuffer::ReadStreamingData(void* destination, size_type size, size_type alignment, size_type chunkSize)
{
    GetReadDataPointer(sizeof(uint32_t));
    if (size == 0)
        return;
    if (chunkSize == 0)
        chunkSize = size;
    const size_type slot = SlotAlignment(alignment);
    for (size_type offset = 0; offset < size;)
    {
        size_type n = size - offset < chunkSize ? size - offset : chunkSize;
        AlignReader(alignment);
        const void* source = GetReadDataPointer(RoundUp(n, slot));
        if (destination != nullptr)
            memcpy((char*)destination + offset, source, n);
        GetReadDataPointer(sizeof(uint32_t));
        // Released only after the copy, since the writer may then reuse the chunk's space.
        ReadReleaseData();
        offset += n;
    }
}

// For data of unknown length: the callback fills chunks until it returns false. Each chunk takes
// its full space however little is used, so 4 + 10 bytes in slots of 4 take 16. A null callback
// sends one empty chunk.
void ThreadedStreamBuffer::WriteStreamingData(WriteCallback callback, void* userData, size_type alignment,
                                              size_type chunkSize)
{
    const size_type slot = SlotAlignment(alignment);
    bool more;
    do
    {
        AlignWriter(alignment);
        char* chunk = (char*)GetWriteDataPointer(RoundUp(4 + chunkSize, slot));
        size_type used = 0;
        more = callback != nullptr && callback(chunk + 4, chunkSize, used, userData);
        if (used > chunkSize)
            used = chunkSize;
        // The count goes in front of the data but is known only after the callback has run.
        memcpy(chunk, &used, sizeof(used));
        WriteValueType<uint32_t>(kStreamSentinel);
        uint32_t flag = more ? 1 : 0;
        WriteValueType<uint32_t>(flag);
        WriteSubmitData();
    }
    while (more);
    WriteSubmitData();
}

// The chunk pointer is valid only during the callback, because the space is released right after
// it. Returns the sum of the used bytes, without padding.
ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ReadStreamingData(ReadCallback callback, void* userData,
                                                                        size_type alignment, size_type chunkSize)
{
    const size_type slot = SlotAlignment(alignment);
    size_type total = 0;
    bool more;
    do
    {
        AlignReader(alignment);
        const char* chunk = (const char*)GetReadDataPointer(RoundUp(4 + chunkSize, slot));
        size_type used;
        memcpy(&used, chunk, sizeof(used));
        // Keeps the callback within the chunk even if the stored count is larger.
        if (used > chunkSize)
            used = chunkSize;
        if (callback != nullptr)
            callback(chunk + 4, used, userData);
        GetReadDataPointer(sizeof(uint32_t));
        more = *(const unsigned char*)GetReadDataPointer(1) != 0;
        ReadReleaseData();
        total += used;
    }
    while (more);
    return total;
}
