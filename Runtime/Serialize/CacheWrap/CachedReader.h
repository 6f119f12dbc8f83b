#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Serialize/CacheWrap/ResourceImage.h"

class CacheReaderBase;

/// A cursor into the window of one locked block of a CacheReaderBase. Reads
/// that fit the window are a comparison and a copy; crossing a block, bounds
/// checks and the back end are out of line. A read outside the readable range
/// (or past the stream) logs "Position out of bounds" once; from then on every
/// read that leaves the window yields zero bytes and moves nothing.
class CachedReader
{
public:
    CachedReader();

    /// Starts reading at an absolute position; the readable range is
    /// [position, position + size). The first window ends at the readable end.
    void InitRead(CacheReaderBase& source, size_t position, size_t size);
    /// Copies the three resource-image pointers of a file.
    void InitResourceImages(const ResourceImageGroup& group);

    /// Reads size bytes into data.
    void Read(void* data, size_t size)
    {
        // Two tests, so that neither a huge size nor a cursor past the window can pass.
        if (m_Cache <= m_CacheEnd && size <= (size_t)(m_CacheEnd - m_Cache))
        {
            memcpy(data, m_Cache, size);
            m_Cache += size;
        }
        else
        {
            ReadSlow(data, size);
        }
    }

    /// Reads one value of a basic type (not swapped).
    template<class T>
    void ReadValue(T& value)
    {
        uint8_t* cursor = m_Cache;
        if (cursor + sizeof(T) <= m_CacheEnd)
        {
            // Copied through a local and stored as a T: a typed store cannot
            // change the cursor, so a run of inlined field reads keeps it in a
            // register instead of reloading it after every byte copy.
            T read;
            memcpy(&read, cursor, sizeof(T));
            m_Cache = cursor + sizeof(T);
            value = read;
        }
        else
        {
            UpdateReadCache(&value, sizeof(T));
        }
    }

    void Skip(size_t size);
    /// Moves to an absolute position inside the readable range.
    void SetPosition(size_t position);
    /// The absolute position of the cursor.
    size_t GetPosition() const { return (size_t)m_Block * m_CacheSize + (size_t)(m_Cache - m_CacheStart); }
    /// Moves the cursor to the next multiple of 4 from the window start (no bounds check).
    void Align4Read();
    /// Checks the position reached, unlocks the block and returns the position.
    size_t End();

    /// The out-of-line part of a read of at most one block: crosses into the
    /// next block. A piece that ends exactly at the window's end leaves the next
    /// block locked with the cursor at its start.
    void UpdateReadCache(void* data, size_t size);
    /// Locks the active block again with its window clipped to the readable range.
    void LockCacheBlockBounded();
    /// The bounds check: logs the error once per reader, one line per failing
    /// condition (past the stream, past the readable range, before its start).
    void OutOfBoundsError(size_t position, size_t size);
    /// Whether a bounds check has failed.
    bool IsOutOfBounds() const { return m_OutOfBoundsRead; }
    /// The bytes that reads asked for past a failed bound and got as zeros:
    /// the cursor stays, so this is how far short of them the data fell.
    size_t GetRefusedBytes() const { return m_RefusedBytes; }
    /// Whether size bytes from the cursor stay inside the readable range and the stream.
    bool FitsInReadableRange(size_t size) const;
    /// Reads size bytes that start inside the window and run past its end as
    /// UpdateReadCache does (and so as reading them in smaller pieces would:
    /// the same bytes, the same block locked, the same end position), when no
    /// bound has failed, the window is a whole block, the piece is at most a
    /// block and lies inside the readable range and the stream; false (nothing
    /// read or changed) otherwise.
    bool ReadAcrossBlockEnd(void* data, size_t size);
    /// For a source whose blocks are pieces of one run of memory: where the
    /// size bytes from the cursor lie in that run, when ReadAcrossBlockEnd
    /// would read them; the reader is then left as ReadAcrossBlockEnd leaves
    /// it (the block holding their end locked, the cursor there) and the
    /// caller copies them from the run. Null, nothing changed, otherwise.
    const uint8_t* StepAcrossBlockEnd(size_t size);
    /// When the cursor stands at the end of a whole block's window, no bound has
    /// failed and size bytes from it lie inside the readable range and the
    /// stream: locks the next block with the cursor at its start, as the first
    /// read from there would, and returns true.
    bool EnterNextBlock(size_t size);

    /// The bytes at offset in a resource image; null after logging an error
    /// when the image is absent or the bytes lie outside it.
    uint8_t* FetchResourceImageData(ActiveResourceImage image, size_t offset, size_t size);

    /// The source's GetPathName.
    std::string GetSerializedFilePathName() const;
    CacheReaderBase* GetCacheReader() const { return m_CacheReader; }
    /// The readable range [start, end).
    size_t GetReadableStart() const { return m_MinimumPosition; }
    size_t GetReadableEnd() const { return m_MaximumPosition; }
    /// The current window, for tests and diagnostics.
    const uint8_t* GetCacheStart() const { return m_CacheStart; }
    const uint8_t* GetCacheEnd() const { return m_CacheEnd; }
    const uint8_t* GetCursor() const { return m_Cache; }
    int GetActiveBlock() const { return m_Block; }
    /// The cursor and the window's end, for a reader that copies bytes itself
    /// (a record): it reads only bytes in [cursor, end) and puts the cursor
    /// back with SetCursor, inside the window.
    uint8_t* GetInlineCursor() const { return m_Cache; }
    uint8_t* GetInlineEnd() const { return m_CacheEnd; }
    void SetCursor(uint8_t* cursor) { m_Cache = cursor; }

private:
    void ReadSlow(void* data, size_t size);
    // The report of OutOfBoundsError: one line per failing condition.
    __attribute__((noinline, cold)) void ReportOutOfBounds(bool pastStream, bool pastRange, bool beforeRange);
    // ReadSlow's steps for a source whose blocks are pieces of one run of memory.
    void ReadContiguous(const uint8_t* stream, uint8_t* out, size_t position, size_t size);
    // Puts the cursor on position, locking its block when another one is active.
    void MoveToPosition(size_t position);
    // position / block size, by a shift for the usual power-of-two block sizes.
    size_t BlockOf(size_t position) const
    {
        if ((m_CacheSize & (m_CacheSize - 1)) == 0)
            return position >> __builtin_ctzl(m_CacheSize);
        return position / m_CacheSize;
    }
    // Unlocks the active block, locks block and puts the cursor on position.
    void LockBlock(size_t block, size_t position);
    // Copies the part of [position, position + size) that the window shows to
    // the matching part of out; returns the number of bytes copied.
    size_t CopyFromWindow(uint8_t* out, size_t position, size_t size) const;

    uint8_t* m_Cache;
    uint8_t* m_CacheStart;
    uint8_t* m_CacheEnd;
    CacheReaderBase* m_CacheReader;
    // The source's GetContiguousStream and its length, taken when the read
    // starts (the windows locked from it point into that memory).
    const uint8_t* m_Run;
    size_t m_RunLength;
    int m_Block;
    size_t m_CacheSize;
    size_t m_MinimumPosition;
    size_t m_MaximumPosition;
    bool m_OutOfBoundsRead;
    size_t m_RefusedBytes;
    ResourceImage* m_ResourceImages[kResourceImageCount];
};
