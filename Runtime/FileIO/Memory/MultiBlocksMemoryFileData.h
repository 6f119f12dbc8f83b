#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/Memory/MemoryFileData.h"

#include <cstddef>

/// Memory file contents in fixed-size blocks: the file grows without moving
/// written bytes, and a block is allocated on its first write. A block never
/// written reads as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    enum : uint64_t
    {
        kDefaultBlockSize = 8192
    };

    MultiBlocksMemoryFileData(MemLabelIdentifier label, size_t blockSize = kDefaultBlockSize);

    /// Keeps the mutex until Unlock. Gives out block 0, or for contents larger
    /// than one block a contiguous copy that Unlock frees; null when empty.
    /// False (and nothing kept) when that copy cannot be allocated.
    bool Lock(void** block) override;
    void Unlock(void* block) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) const override;
    uint64_t Write(uint64_t position, uint64_t size, const void* buffer) override;
    /// Frees the blocks beyond the new length.
    void SetLength(uint64_t length) override;
    uint64_t Size() const override;

    uint64_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    /// Whether block index has been allocated.
    bool IsBlockAllocated(size_t index) const;

protected:
    ~MultiBlocksMemoryFileData() override;

private:
    // A new block; with cleared set, all zeros.
    uint8_t* AllocateBlock(bool cleared);
    void FreeBlock(uint8_t* block);
    // Changes the number of block slots, freeing blocks beyond it; false when memory cannot be had.
    bool ResizeBlockList(uint64_t count);

    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    mutable Mutex m_Mutex;
};
