#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheWriterBase;

/// A cursor into the window of one locked block of a CacheWriterBase. A write
/// that ends strictly before the window's end is a comparison and a copy; the
/// window's last byte is always written out of line, which moves the writer to
/// the next block as soon as a block is full.
class CachedWriter
{
public:
    /// The cursor, window and block of a writer.
    struct ActiveWriter
    {
        uint8_t* cursor = nullptr;
        uint8_t* windowStart = nullptr;
        uint8_t* windowEnd = nullptr;
        int block = -1;
        CacheWriterBase* cacheWriter = nullptr;

        /// The absolute position of the cursor.
        size_t GetPosition() const;
    };

    /// Locks block 0 of the sink and puts the cursor at its start.
    void InitWrite(CacheWriterBase& sink);
    /// The same on an explicit ActiveWriter.
    static void InitActiveWriter(ActiveWriter& writer, CacheWriterBase& sink);

    void Write(const void* data, size_t size)
    {
        if (m_ActiveWriter.cursor < m_ActiveWriter.windowEnd &&
            size < (size_t)(m_ActiveWriter.windowEnd - m_ActiveWriter.cursor))
        {
            memcpy(m_ActiveWriter.cursor, data, size);
            m_ActiveWriter.cursor += size;
        }
        else
        {
            WriteSlow(data, size);
        }
    }

    /// Writes one value of a basic type (not swapped).
    template<class T>
    void WriteValue(const T& value)
    {
        if (m_ActiveWriter.cursor + sizeof(T) < m_ActiveWriter.windowEnd)
        {
            memcpy(m_ActiveWriter.cursor, &value, sizeof(T));
            m_ActiveWriter.cursor += sizeof(T);
        }
        else
        {
            UpdateWriteCache(&value, sizeof(T));
        }
    }

    /// Writes zero bytes until the cursor is a multiple of 4 from the window start.
    void Align4Write();
    size_t GetPosition() const { return m_ActiveWriter.GetPosition(); }
    /// Moves within the active block or into the next one; any other position is ignored.
    void SetPosition(size_t position);
    /// Unlocks the active block and ends the sink at the position reached.
    bool CompleteWriting();

    /// The out-of-line part of a write of at most one block (a bigger piece is
    /// dropped): crosses into the next block.
    void UpdateWriteCache(const void* data, size_t size);

    CacheWriterBase* GetCacheWriter() const { return m_ActiveWriter.cacheWriter; }
    ActiveWriter& GetActiveWriter() { return m_ActiveWriter; }

private:
    void WriteSlow(const void* data, size_t size);
    void LockBlock(int block);

    ActiveWriter m_ActiveWriter;
};
