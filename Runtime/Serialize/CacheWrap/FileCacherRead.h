#pragma once

#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"

/// Reads a file in blocks through the asynchronous reader, with two block
/// buffers: the block asked for and one block of read-ahead. Whole blocks can
/// bypass the buffers through a third, direct read command.
class FileCacherRead : public CacheReaderBase
{
public:
    /// One block buffer (label File, 16-byte aligned) and the block it holds.
    struct CacheBlock
    {
        uint8_t* data = nullptr;
        int block = -1;
        bool locked = false;
    };

    /// Opens path (made absolute) with blocks of cacheSize bytes; the file's
    /// size is taken now. cacheCount is not used.
    FileCacherRead(const std::string& path, size_t cacheSize, size_t cacheCount = 2);
    /// Waits for both block reads, frees the buffers and closes the file.
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    /// Reads straight into data; a read past the file's end is reported and still issued.
    void DirectRead(void* data, size_t position, size_t size) override;
    /// Finds or chooses a buffer for the block, reads ahead the next block into
    /// the other, and waits for the block's read.
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    /// The file's absolute path.
    std::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileSize; }

    /// The buffer that holds the block, or the one chosen for it with its read
    /// issued; returns the buffer's index.
    int RequestBlock(size_t block);
    /// Issues the read of one block into one buffer; false for a block at or past the file's end.
    bool Request(size_t block, AsyncReadCommand& command, CacheBlock& cacheBlock);
    uint8_t* AllocateBlock();
    void DeallocateBlock(uint8_t* data);
    /// Does nothing.
    void DebugLinearFileAccess(size_t /*block*/) {}

    const CacheBlock& GetCacheBlock(int index) const { return m_CacheBlocks[index]; }

private:
    bool IsInFlight(int index) const;
    // Bytes of block inside the file (0 at or past its end).
    size_t BlockBytes(size_t block) const;

    size_t m_CacheSize;
    size_t m_FileSize;
    std::string m_Path;
    CacheBlock m_CacheBlocks[2];
    AsyncReadCommand m_ReadCommands[2];
    AsyncReadCommand m_DirectReadCommand;
};
