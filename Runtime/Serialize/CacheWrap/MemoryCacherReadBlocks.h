#pragma once

#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"

/// Reads a stream held as a table of equally sized blocks already in memory
/// (as a block writer leaves them). The table is the caller's.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t fileLength, size_t blockSize)
        : m_Blocks(blocks), m_FileLength(fileLength), m_BlockSize(blockSize)
    {
    }
    ~MemoryCacherReadBlocks() override;

    /// Through the block locks (ReadFileCache).
    void DirectRead(void* data, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    /// "none".
    std::string GetPathName() const override;
    size_t GetFileLength() const override { return m_FileLength; }
    /// The first block.
    uint8_t* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;
    size_t m_FileLength;
    size_t m_BlockSize;
};
