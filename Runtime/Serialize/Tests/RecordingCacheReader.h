#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"

/// A block source over bytes in memory, for tests: it records what the reader
/// asks of it (direct reads, locked blocks) and counts the blocks held locked.
/// Its name in messages is "TestStream".
class RecordingReader : public CacheReaderBase
{
public:
    /// length bytes of a fixed pattern.
    RecordingReader(size_t length, size_t blockSize) : m_Bytes(length), m_BlockSize(blockSize)
    {
        for (size_t i = 0; i < length; ++i)
            m_Bytes[i] = (uint8_t)(i * 7 + 3);
    }
    RecordingReader(const uint8_t* bytes, size_t length, size_t blockSize)
        : m_Bytes(bytes, bytes + length), m_BlockSize(blockSize)
    {
    }

    void DirectRead(void* data, size_t position, size_t size) override
    {
        directReads.push_back(std::make_pair(position, size));
        memcpy(data, m_Bytes.data() + position, size);
    }
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override
    {
        locks.push_back(block);
        ++lockCount;
        const size_t first = std::min(block * m_BlockSize, m_Bytes.size());
        *start = m_Bytes.data() + first;
        *end = m_Bytes.data() + std::min(first + m_BlockSize, m_Bytes.size());
    }
    void UnlockCacheBlock(size_t) override { --lockCount; }
    size_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "TestStream"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    std::vector<uint8_t> Slice(size_t position, size_t size) const
    {
        return std::vector<uint8_t>(m_Bytes.begin() + position, m_Bytes.begin() + position + size);
    }

    std::vector<std::pair<size_t, size_t> > directReads;
    std::vector<size_t> locks;
    int lockCount = 0;

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_BlockSize;
};

/// The same bytes, offered as one run of memory: reads across blocks copy at once.
class ContiguousRecordingReader : public RecordingReader
{
public:
    using RecordingReader::RecordingReader;
    const uint8_t* GetContiguousStream() const override { return Bytes().data(); }
};
