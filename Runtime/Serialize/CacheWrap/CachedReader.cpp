#include "Runtime/Serialize/CacheWrap/CachedReader.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"

namespace
{
// Whether [position, position + size) passes limit, without overflow.
bool PassesLimit(size_t position, size_t size, size_t limit)
{
    return position > limit || size > limit - position;
}
}

CachedReader::CachedReader()
    : m_Cache(nullptr)
    , m_CacheStart(nullptr)
    , m_CacheEnd(nullptr)
    , m_CacheReader(nullptr)
    , m_Run(nullptr)
    , m_RunLength(0)
    , m_Block(-1)
    , m_CacheSize(0)
    , m_MinimumPosition(0)
    , m_MaximumPosition(0)
    , m_OutOfBoundsRead(false)
    , m_RefusedBytes(0)
    , m_ResourceImages{nullptr, nullptr, nullptr}
{
}

void CachedReader::InitRead(CacheReaderBase& source, size_t position, size_t size)
{
    m_CacheReader = &source;
    m_Run = source.GetContiguousStream();
    m_RunLength = m_Run != nullptr ? source.GetFileLength() : 0;
    m_CacheSize = source.GetCacheSize();
    m_Block = (int)(position / m_CacheSize);
    m_MinimumPosition = position;
    m_MaximumPosition = position + size;

    source.LockCacheBlock((size_t)m_Block, &m_CacheStart, &m_CacheEnd);
    // The first window never shows bytes beyond the readable range.
    const size_t blockStart = (size_t)m_Block * m_CacheSize;
    if (m_MaximumPosition - blockStart < (size_t)(m_CacheEnd - m_CacheStart))
        m_CacheEnd = m_CacheStart + (m_MaximumPosition - blockStart);

    OutOfBoundsError(position, 0);
    m_Cache = m_CacheStart + (position - blockStart);
}

void CachedReader::InitResourceImages(const ResourceImageGroup& group)
{
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i] = group.resourceImages[i];
}

void CachedReader::OutOfBoundsError(size_t position, size_t size)
{
    if (m_OutOfBoundsRead)
        return;
    const bool pastStream = PassesLimit(position, size, m_CacheReader->GetFileLength());
    const bool pastRange = PassesLimit(position, size, m_MaximumPosition);
    const bool beforeRange = position < m_MinimumPosition;
    // Every read checks; the report is the rare case.
    if (__builtin_expect(pastStream || pastRange || beforeRange, 0))
        ReportOutOfBounds(pastStream, pastRange, beforeRange);
}

void CachedReader::ReportOutOfBounds(bool pastStream, bool pastRange, bool beforeRange)
{
    const bool conditions[3] = {pastStream, pastRange, beforeRange};
    for (bool failed : conditions)
    {
        if (!failed)
            continue;
        const std::string message = "The file '" + m_CacheReader->GetPathName() +
                                    "' is corrupted! Remove it and launch orvel again!\n[Position out of bounds!]";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
        m_OutOfBoundsRead = true;
    }
}

bool CachedReader::FitsInReadableRange(size_t size) const
{
    const size_t position = GetPosition();
    return position >= m_MinimumPosition && !PassesLimit(position, size, m_MaximumPosition) &&
           !PassesLimit(position, size, m_CacheReader->GetFileLength());
}

namespace
{
// Copies a run of a record's size without a call for runs of up to 64 bytes:
// two overlapping copies of a fixed size cover any length between it and twice it.
inline void CopyShortRun(uint8_t* out, const uint8_t* from, size_t size)
{
    if (size >= 16 && size <= 64)
    {
        for (size_t done = 0; done + 16 < size; done += 16)
            memcpy(out + done, from + done, 16);
        memcpy(out + size - 16, from + size - 16, 16);
    }
    else if (size >= 8 && size < 16)
    {
        memcpy(out, from, 8);
        memcpy(out + size - 8, from + size - 8, 8);
    }
    else if (size >= 4 && size < 8)
    {
        memcpy(out, from, 4);
        memcpy(out + size - 4, from + size - 4, 4);
    }
    else if (size < 4)
    {
        for (size_t i = 0; i < size; ++i)
            out[i] = from[i];
    }
    else
    {
        memcpy(out, from, size);
    }
}
}

bool CachedReader::ReadAcrossBlockEnd(void* data, size_t size)
{
    if (m_OutOfBoundsRead || m_Block < 0 || (size_t)(m_CacheEnd - m_CacheStart) != m_CacheSize ||
        m_Cache < m_CacheStart || m_Cache >= m_CacheEnd)
        return false;
    const size_t head = (size_t)(m_CacheEnd - m_Cache);
    if (size <= head || size > m_CacheSize)
        return false;
    const size_t position = GetPosition();
    if (position < m_MinimumPosition || PassesLimit(position, size, m_MaximumPosition) ||
        PassesLimit(position, size, m_CacheReader->GetFileLength()))
        return false;
    // What UpdateReadCache does with such a piece: the window's run, then the
    // block that holds the piece's end (the next one: the piece is at most a
    // block and starts inside this one) with the cursor at that end, and the
    // rest from its window; bytes it does not show come out as zeros.
    uint8_t* out = static_cast<uint8_t*>(data);
    CopyShortRun(out, m_Cache, head);
    const size_t tail = size - head;
    LockBlock((size_t)m_Block + 1, position + size);
    const size_t shown = (size_t)(m_CacheEnd - m_CacheStart);
    const size_t copied = tail < shown ? tail : shown;
    CopyShortRun(out + head, m_CacheStart, copied);
    if (copied != tail)
        memset(out + head + copied, 0, tail - copied);
    return true;
}

const uint8_t* CachedReader::StepAcrossBlockEnd(size_t size)
{
    // The tests of ReadAcrossBlockEnd. With the bytes inside the stream, the
    // next block's window shows all of the piece's tail, and every window is
    // the run's memory at its block: the run holds what the two windows show.
    if (m_Run == nullptr || m_OutOfBoundsRead || m_Block < 0 ||
        (size_t)(m_CacheEnd - m_CacheStart) != m_CacheSize || m_Cache < m_CacheStart || m_Cache >= m_CacheEnd)
        return nullptr;
    const size_t head = (size_t)(m_CacheEnd - m_Cache);
    if (size <= head || size > m_CacheSize)
        return nullptr;
    const size_t position = GetPosition();
    if (position < m_MinimumPosition || PassesLimit(position, size, m_MaximumPosition) ||
        PassesLimit(position, size, m_RunLength))
        return nullptr;
    LockBlock((size_t)m_Block + 1, position + size);
    return m_Run + position;
}

bool CachedReader::EnterNextBlock(size_t size)
{
    if (m_OutOfBoundsRead || m_Block < 0 || (size_t)(m_CacheEnd - m_CacheStart) != m_CacheSize ||
        m_Cache != m_CacheEnd || !FitsInReadableRange(size))
        return false;
    LockBlock((size_t)m_Block + 1, GetPosition());
    return true;
}

void CachedReader::LockBlock(size_t block, size_t position)
{
    if (m_Block >= 0)
        m_CacheReader->UnlockCacheBlock((size_t)m_Block);
    m_Block = (int)block;
    m_CacheReader->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
    m_Cache = m_CacheStart + (position - block * m_CacheSize);
}

size_t CachedReader::CopyFromWindow(uint8_t* out, size_t position, size_t size) const
{
    const size_t windowStart = (size_t)m_Block * m_CacheSize;
    const size_t windowEnd = windowStart + (size_t)(m_CacheEnd - m_CacheStart);
    const size_t from = std::max(position, windowStart);
    const size_t to = std::min(position + size, windowEnd);
    if (from >= to)
        return 0;
    memcpy(out + (from - position), m_CacheStart + (from - windowStart), to - from);
    return to - from;
}

namespace
{
// Copies a piece of a value's size with a copy of that fixed size (no call).
inline void CopyPiece(uint8_t* out, const uint8_t* from, size_t size)
{
    switch (size)
    {
        case 1: *out = *from; break;
        case 2: memcpy(out, from, 2); break;
        case 4: memcpy(out, from, 4); break;
        case 8: memcpy(out, from, 8); break;
        default: memcpy(out, from, size); break;
    }
}
}

void CachedReader::UpdateReadCache(void* data, size_t size)
{
    if (size > m_CacheSize)
    {
        // Only the slow path of Read takes pieces bigger than a block apart.
        ReadSlow(data, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(data);
    // The position, and its block without a division while the cursor lies in
    // the active block or at its end (the crossing of every read that runs on).
    const size_t offset = (size_t)(m_Cache - m_CacheStart);
    const size_t position = (size_t)m_Block * m_CacheSize + offset;
    size_t block;
    if (m_Block >= 0 && offset <= m_CacheSize)
        block = (size_t)m_Block + (offset == m_CacheSize ? 1 : 0);
    else
        block = position / m_CacheSize;
    // The bounds are tested inline; the report (which tests them again, one
    // line per failing condition) runs only when one fails. A piece inside the
    // bounds also has its start and its end inside them.
    const size_t fileLength = m_CacheReader->GetFileLength();
    const bool inBounds = !m_OutOfBoundsRead && position >= m_MinimumPosition &&
                          !PassesLimit(position, size, m_MaximumPosition) && !PassesLimit(position, size, fileLength);
    if (!inBounds)
    {
        OutOfBoundsError(position, size);
        if (m_OutOfBoundsRead)
        {
            memset(out, 0, size);
            m_RefusedBytes += size;
            return;
        }
    }

    if (block != (size_t)m_Block)
        LockBlock(block, position);

    // The window shows the piece's start (its block is locked): the run it
    // shows from there is copied; bytes that no window shows (a short block
    // read) come out as zeros.
    const bool cursorInWindow = m_Cache >= m_CacheStart && m_Cache <= m_CacheEnd;
    const size_t shown = cursorInWindow ? (size_t)(m_CacheEnd - m_Cache) : 0;
    if (shown > size)
    {
        CopyPiece(out, m_Cache, size);
        m_Cache += size;
        return;
    }
    const size_t head = cursorInWindow ? shown : CopyFromWindow(out, position, size);
    if (cursorInWindow)
        memcpy(out, m_Cache, head);
    if (head != size)
        memset(out + head, 0, size - head);

    const size_t endPosition = position + size;
    if (!inBounds)
        OutOfBoundsError(endPosition, 0);
    LockBlock(endPosition / m_CacheSize, endPosition);
    CopyFromWindow(out, position, size);
}

void CachedReader::ReadSlow(void* data, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t position = GetPosition();
    OutOfBoundsError(position, size);
    if (m_OutOfBoundsRead)
    {
        memset(out, 0, size);
        m_RefusedBytes += size;
        return;
    }
    if (const uint8_t* stream = m_CacheReader->GetContiguousStream())
    {
        ReadContiguous(stream, out, position, size);
        return;
    }

    // Up to the next block boundary.
    if (position % m_CacheSize != 0)
    {
        const size_t piece = std::min(size, m_CacheSize - position % m_CacheSize);
        UpdateReadCache(out, piece);
        out += piece;
        size -= piece;
        position += piece;
    }

    // Whole blocks go straight from the source into the destination.
    if (size > 0)
    {
        const size_t available = std::min(m_CacheReader->GetFileLength(), position + size) - position;
        const size_t blocks = available / m_CacheSize;
        if (blocks > 0)
        {
            const size_t bytes = blocks * m_CacheSize;
            m_CacheReader->DirectRead(out, position, bytes);
            m_Cache += bytes; // may leave the window: the next slow step relocks from the position
            out += bytes;
            size -= bytes;
            position += bytes;
        }
    }

    while (size > 0)
    {
        const size_t piece = std::min(size, m_CacheSize);
        UpdateReadCache(out, piece);
        out += piece;
        size -= piece;
    }
}

void CachedReader::ReadContiguous(const uint8_t* stream, uint8_t* out, size_t position, size_t size)
{
    // The steps of ReadSlow below copy these bytes as a first piece up to a
    // block boundary, whole blocks and a rest: with every window a piece of the
    // same memory, that is one copy of the run, and the reader is left where
    // the steps leave it. Each piece read through UpdateReadCache leaves the
    // block holding its end locked with the cursor there; whole blocks move the
    // cursor on from where the first piece left it (past the window when
    // nothing follows them).
    memcpy(out, stream + position, size);
    const size_t offset = position - BlockOf(position) * m_CacheSize;
    const size_t head = offset != 0 ? std::min(size, m_CacheSize - offset) : 0;
    const size_t blocks = BlockOf(size - head) * m_CacheSize;
    if (blocks == 0 || head + blocks != size)
    {
        MoveToPosition(position + size);
        return;
    }
    if (head != 0)
        MoveToPosition(position + head);
    m_Cache += blocks;
}

void CachedReader::MoveToPosition(size_t position)
{
    const size_t block = BlockOf(position);
    if (block != (size_t)m_Block)
        LockBlock(block, position);
    else
        m_Cache = m_CacheStart + (position - block * m_CacheSize);
}

void CachedReader::Skip(size_t size)
{
    if (m_Cache <= m_CacheEnd && size <= (size_t)(m_CacheEnd - m_Cache))
    {
        m_Cache += size;
        return;
    }
    const size_t position = GetPosition() + size;
    OutOfBoundsError(position, 0);
    if (m_OutOfBoundsRead)
        return;
    const size_t block = position / m_CacheSize;
    if (block != (size_t)m_Block)
        LockBlock(block, position);
    else
        m_Cache = m_CacheStart + (position - block * m_CacheSize);
}

void CachedReader::SetPosition(size_t position)
{
    OutOfBoundsError(position, 0);
    if (m_OutOfBoundsRead)
        return;
    const size_t block = position / m_CacheSize;
    if (block != (size_t)m_Block)
        LockBlock(block, position);
    else
        m_Cache = m_CacheStart + (position - block * m_CacheSize);
}

void CachedReader::Align4Read()
{
    const uint32_t offset = (uint32_t)(m_Cache - m_CacheStart);
    m_Cache = m_CacheStart + ((offset + 3u) & ~3u);
}

size_t CachedReader::End()
{
    const size_t position = GetPosition();
    OutOfBoundsError(position, 0);
    if (m_Block >= 0)
        m_CacheReader->UnlockCacheBlock((size_t)m_Block);
    m_Block = -1;
    return position;
}

void CachedReader::LockCacheBlockBounded()
{
    const size_t offset = (size_t)(m_Cache - m_CacheStart);
    m_CacheReader->UnlockCacheBlock((size_t)m_Block);
    m_CacheReader->LockCacheBlock((size_t)m_Block, &m_CacheStart, &m_CacheEnd);
    const size_t blockStart = (size_t)m_Block * m_CacheSize;
    if (m_MaximumPosition >= blockStart && m_MaximumPosition - blockStart < (size_t)(m_CacheEnd - m_CacheStart))
        m_CacheEnd = m_CacheStart + (m_MaximumPosition - blockStart);
    m_Cache = m_CacheStart + offset;
}

uint8_t* CachedReader::FetchResourceImageData(ActiveResourceImage image, size_t offset, size_t size)
{
    ResourceImage* resource = (unsigned)image < (unsigned)kResourceImageCount ? m_ResourceImages[image] : nullptr;
    // Bytes outside the image are refused like a missing image rather than handed out.
    if (resource == nullptr || PassesLimit(offset, size, resource->GetSize()))
    {
        const std::string message = "Resource image for '" + GetSerializedFilePathName() + "' couldn't be loaded!";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
        return nullptr;
    }
    return resource->GetData() + offset;
}

std::string CachedReader::GetSerializedFilePathName() const
{
    return m_CacheReader->GetPathName();
}
