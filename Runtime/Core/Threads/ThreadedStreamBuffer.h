#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

class PlatformSemaphore;

/// A byte stream between one writer thread and one reader thread. Values are
/// written and read as whole 4-byte slots at each side's own position; a value
/// that does not fit before the end of the buffer is placed at offset 0 by both
/// sides alike. The sides share only two positions, published at
/// WriteSubmitData and ReadReleaseData, and wake each other through two
/// semaphores after a bounded spin.
class ThreadedStreamBuffer
{
public:
    typedef uint32_t size_type;

    enum Mode
    {
        /// A ring shared by a writer and a reader thread.
        kModeThreaded = 0,
        /// Reads memory the buffer does not own; also the state without memory.
        kModeReadOnly = 1,
        /// One thread writes into memory that grows; nothing waits.
        kModeGrowable = 2
    };

    enum
    {
        kDefaultGrowStep = 8192,
        kDefaultSpinCount = 10000,
        kStreamSentinel = 1234
    };

    /// Writer callback of a streamed block: fills up to chunkSize bytes at
    /// destination, stores how many in usedSize and returns whether more chunks follow.
    typedef bool (*WriteCallback)(void* destination, size_type chunkSize, size_type& usedSize, void* userData);
    /// Reader callback of a streamed block: receives one chunk's used bytes.
    typedef void (*ReadCallback)(const void* source, size_type usedSize, void* userData);
    /// Called with true before a side blocks and with false once it woke.
    typedef void (*WaitHook)(bool waiting);
    /// Called on each spin round of the reader; true restarts the spin count.
    typedef bool (*SpinHook)();

    struct BufferState
    {
        /// Offset into the buffer.
        size_type pos;
        /// How far this side may go before looking at the other side again.
        size_type end;
        /// Total length of the completed laps of the ring.
        size_type base;
    };

    /// Read-only mode without memory.
    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, size_type size);
    ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    /// Allocates size bytes (label Utility, 64-byte aligned) unless size is 0;
    /// threaded mode also creates the two semaphores.
    void Create(Mode mode, size_type size);
    /// Reads size bytes of memory the caller owns; all of it is readable at once.
    void CreateReadOnly(const void* buffer, size_type size);
    /// Frees what the buffer owns and returns to the default state.
    void Destroy();
    /// Growable mode: rewrites the kept memory from its start.
    void ResetGrowable();

    // Plain values: written and read inline, one comparison against the side's end.

    /// Room for a value of size bytes at the writer's position (4-byte slots).
    void* GetWriteDataPointer(size_type size)
    {
        size_type p = m_Writer.pos;
        size_type e = p + ((size + 3) & ~3u);
        if (e > m_Writer.end && !HandleWriteOverflow(p, e))
            return GetScratch(e - p);
        m_Writer.pos = e;
        return m_Buffer + p;
    }

    /// The next value of size bytes at the reader's position.
    const void* GetReadDataPointer(size_type size)
    {
        size_type p = m_Reader.pos;
        size_type e = p + ((size + 3) & ~3u);
        if (e > m_Reader.end && !HandleReadOverflow(p, e))
            return GetScratch(e - p);
        m_Reader.pos = e;
        return m_Buffer + p;
    }

    template<class T> void WriteValueType(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "stream values are copied bytewise");
        memcpy(GetWriteDataPointer(sizeof(T)), &value, sizeof(T));
    }

    template<class T> T ReadValueType()
    {
        static_assert(std::is_trivially_copyable<T>::value, "stream values are copied bytewise");
        T value;
        memcpy(&value, GetReadDataPointer(sizeof(T)), sizeof(T));
        return value;
    }

    /// Publishes everything written so far to the reader and wakes it if it waits.
    void WriteSubmitData();
    /// Releases everything read so far to the writer and wakes it if it waits.
    void ReadReleaseData();
    /// True when submitted data lie beyond the reader's position.
    bool HasDataToRead() const;

    /// Streams size bytes in chunks of at most chunkSize, each submitted as it
    /// goes, so a block larger than the ring passes through.
    void WriteStreamingData(const void* data, size_type size, size_type alignment, size_type chunkSize);
    /// Reads a block written by WriteStreamingData with the same size, alignment
    /// and chunk size; a null destination skips the data.
    void ReadStreamingData(void* destination, size_type size, size_type alignment, size_type chunkSize);
    /// Streams chunks filled by callback until it returns false.
    void WriteStreamingData(WriteCallback callback, void* userData, size_type alignment, size_type chunkSize);
    /// Hands each chunk to callback; returns the sum of the used lengths.
    size_type ReadStreamingData(ReadCallback callback, void* userData, size_type alignment, size_type chunkSize);

    /// Bytes written so far in growable mode, else the size.
    size_type GetCurrentSize() const { return m_Mode == kModeGrowable ? m_Writer.pos : m_Size; }
    char* GetBuffer() const { return m_Buffer; }
    Mode GetMode() const { return m_Mode; }
    /// The largest value that may be written plainly; larger ones are streamed.
    size_type GetMaxNonStreamSize() const { return m_Size / 2; }
    /// n clamped to 0 and the size.
    size_type ClampToBufferSize(int64_t n) const;

    /// Seconds the reader (writer) spent blocked, over all its waits.
    double GetReaderBlockedTime() const { return m_ReaderBlockedTime; }
    double GetWriterBlockedTime() const { return m_WriterBlockedTime; }

    /// Starts a new measure of the writer's blocked time.
    void ResetWriterBlockedTime() { m_WriterBlockedTime = 0.0; }
    void ResetReaderBlockedTime() { m_ReaderBlockedTime = 0.0; }
    /// Wakes the reader if it waits, without publishing anything.
    void SendWriteSignal();
    /// Moves the writer's (reader's) position up to a multiple of alignment
    /// (above 4); both sides align at the same places.
    void AlignWriter(size_type alignment);
    void AlignReader(size_type alignment);

    void SetReaderWaitHook(WaitHook hook) { m_ReaderWaitHook = hook; }
    void SetWriterWaitHook(WaitHook hook) { m_WriterWaitHook = hook; }
    void SetReaderSpinHook(SpinHook hook) { m_ReaderSpinHook = hook; }

private:
    struct SharedState
    {
        size_type readPos;
        char readPad[60];
        size_type writePos;
        char writePad[60];
    };

    void SetDefaults();
    /// Makes room for the value at [p, e), moving it to offset 0 at the end of the
    /// ring and waiting for the reader; false when no room can ever come.
    bool HandleWriteOverflow(size_type& p, size_type& e);
    /// Waits until [p, e) holds submitted data; false when none can ever come.
    bool HandleReadOverflow(size_type& p, size_type& e);
    /// Zeroed memory standing in for a value that has no place in the buffer.
    void* GetScratch(size_type size);
    /// Recomputes the writer's end from the shared read position, which it returns.
    size_type UpdateWriterEnd();
    /// Recomputes the reader's end from the shared write position, which it returns.
    size_type UpdateReaderEnd();
    void BlockWriter(size_type lastSeenReadPos);
    void BlockReader(size_type lastSeenWritePos);
    void SendReadSignal();

    Mode m_Mode;
    char* m_Buffer;
    size_type m_Size;
    size_type m_GrowStep;
    size_type m_SpinCount;
    PlatformSemaphore* m_WriterSemaphore;
    PlatformSemaphore* m_ReaderSemaphore;
    int m_WriterWaiting;
    int m_ReaderWaiting;
    double m_ReaderBlockedTime;
    double m_WriterBlockedTime;
    SharedState m_Shared;
    BufferState m_Reader;
    BufferState m_Writer;
    WaitHook m_ReaderWaitHook;
    WaitHook m_WriterWaitHook;
    SpinHook m_ReaderSpinHook;
    char* m_Scratch;
    size_type m_ScratchSize;
};
