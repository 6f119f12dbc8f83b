/*
 * Feeds a stream of bytes to a sink one locked block at a time. Writes that the inline paths
 * cannot finish end in UpdateWriteCache, which fills the window and, once the block is full, has
 * LockBlock unlock it and lock the next one. The position is computed from the block number and
 * the cursor's offset, so block, window and cursor must change together. InitWrite has to come
 * first, since the other methods use the sink pointer unchecked, and CompleteWriting comes last.
 */
#include "Runtime/Serialize/CacheWrap/CachedWriter.h"

#include <algorithm>

#include "Runtime/Serialize/CacheWrap/CacheWriterBase.h"

size_t CachedWriter::ActiveWriter::GetPosition() const
{
    return (size_t)block * cacheWriter->GetCacheSize() + (size_t)(cursor - windowStart);
}

void CachedWriter::InitActiveWriter(ActiveWriter& writer, CacheWriterBase& sink)
{
    writer.cacheWriter = &sink;
    writer.block = 0;
    sink.LockCacheBlock(0, &writer.windowStart, &writer.windowEnd);
    writer.cursor = writer.windowStart;
}

void CachedWriter::InitWrite(CacheWriterBase& sink)
{
    InitActiveWriter(m_ActiveWriter, sink);
}

void CachedWriter::LockBlock(int block)
{
    CacheWriterBase& sink = *m_ActiveWriter.cacheWriter;
    if (m_ActiveWriter.block >= 0)
        sink.UnlockCacheBlock((size_t)m_ActiveWriter.block);
    m_ActiveWriter.block = block;
    sink.LockCacheBlock((size_t)block, &m_ActiveWriter.windowStart, &m_ActiveWriter.windowEnd);
    m_ActiveWriter.cursor = m_ActiveWriter.windowStart;
}

void CachedWriter::WriteSlow(const void* data, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    const size_t blockSize = m_ActiveWriter.cacheWriter->GetCacheSize();
    while (size > 0)
    {
        // UpdateWriteCache drops a piece larger than a block, hence the split: with 256-byte
        // blocks, 600 bytes go out as 256, 256 and 88.
        const size_t piece = std::min(size, blockSize);
        UpdateWriteCache(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedWriter::UpdateWriteCache(const void* data, size_t size)
{
    const size_t blockSize = m_ActiveWriter.cacheWriter->GetCacheSize();
    if (size > blockSize)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(data);

    // The part that fits the window (none when the cursor lies past it).
    const size_t room = m_ActiveWriter.cursor < m_ActiveWriter.windowEnd
                            ? (size_t)(m_ActiveWriter.windowEnd - m_ActiveWriter.cursor)
                            : 0;
    memcpy(m_ActiveWriter.cursor, in, std::min(size, room));

    const size_t position = GetPosition();
    const size_t newPosition = position + size;
    const size_t nextBlockStart = ((size_t)m_ActiveWriter.block + 1) * blockSize;
    // Strictly less, so a write that exactly fills the block also moves on, with a remainder of 0.
    // With 256-byte blocks, 10 bytes at offset 250 put 6 here and reach 260; the remaining 4 open
    // the next window and the cursor ends at offset 4.
    if (newPosition < nextBlockStart)
    {
        m_ActiveWriter.cursor += size;
        return;
    }

    LockBlock(m_ActiveWriter.block + 1);
    const size_t remainder = newPosition - nextBlockStart;
    const size_t windowSize = (size_t)(m_ActiveWriter.windowEnd - m_ActiveWriter.windowStart);
    memcpy(m_ActiveWriter.windowStart, in + (size - remainder), std::min(remainder, windowSize));
    m_ActiveWriter.cursor = m_ActiveWriter.windowStart + remainder;
}

void CachedWriter::Align4Write()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    const size_t offset = (size_t)(m_ActiveWriter.cursor - m_ActiveWriter.windowStart);
    // The outer mask turns a padding of 4 into 0: offset 5 gets 3 zeros, offset 8 gets none.
    Write(kZeros, (4 - (offset & 3)) & 3);
}

void CachedWriter::SetPosition(size_t position)
{
    const size_t blockSize = m_ActiveWriter.cacheWriter->GetCacheSize();
    const size_t block = position / blockSize;
    if (block == (size_t)m_ActiveWriter.block + 1)
        LockBlock(m_ActiveWriter.block + 1);
    else if (block != (size_t)m_ActiveWriter.block)
        return;
    m_ActiveWriter.cursor = m_ActiveWriter.windowStart + (position - block * blockSize);
}

bool CachedWriter::CompleteWriting()
{
    // Taken before the block number becomes -1, because GetPosition multiplies by it.
    const size_t position = GetPosition();
    CacheWriterBase& sink = *m_ActiveWriter.cacheWriter;
    if (m_ActiveWriter.block >= 0)
        sink.UnlockCacheBlock((size_t)m_ActiveWriter.block);
    m_ActiveWriter.block = -1;
    return sink.CompleteWriting(position);
}
