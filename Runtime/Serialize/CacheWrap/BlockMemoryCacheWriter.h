#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWrap/CacheWriterBase.h"

/// Writes into separately allocated blocks of 256 bytes that it owns. The
/// blocks stay between writes, so one writer can serve many objects in turn,
/// each written from position 0; completing a write trims them to what it
/// needed plus one. MemoryCacherReadBlocks reads them back.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kCacheSize = 256;

    /// Blocks under label; the pointer array under arrayLabel, with room for
    /// 256 blocks and holding none.
    explicit BlockMemoryCacheWriter(MemLabelIdentifier label, MemLabelIdentifier arrayLabel = kMemTempAlloc);
    /// Frees every block, then the pointer array.
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    /// Records size as the file length and keeps size / 256 + 1 blocks.
    bool CompleteWriting(size_t size) override;
    /// Makes the block exist (allocating every block up to it) and gives its 256 bytes.
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kCacheSize; }
    /// "MemoryStream".
    std::string GetPathName() const override;
    /// The size given to the last CompleteWriting.
    size_t GetFileLength() const override { return m_FileLength; }

    /// Frees the blocks from count on, or allocates new ones up to count. When
    /// memory runs out the blocks allocated so far are kept.
    void ResizeBlocks(size_t count);

    /// The block table, for a reader; null when there is no block.
    uint8_t** GetBlocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    size_t GetBlockCapacity() const { return m_Blocks.capacity(); }
    int GetLockCount() const { return m_LockCount; }

private:
    size_t m_FileLength;
    int m_LockCount;
    MemLabelIdentifier m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
