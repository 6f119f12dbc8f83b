#pragma once

// A pool of fixed-size records in a chain of 4096-byte blocks. Each block holds
// 255 records, the pointer to the next block, the index of its first free
// record and its free count; a free record's first byte is the index of the
// next free one. Allocation serves from the block that served last (or that a
// record was last returned to), else the first block of the chain with room,
// else a new one appended to the chain.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"

template<unsigned RecordSize>
class FixedSizeAllocator
{
public:
    enum : size_t
    {
        kBlockSize = 4096,
        kRecordsPerBlock = 255,
    };
    static_assert(RecordSize >= 1 && RecordSize * kRecordsPerBlock + sizeof(void*) + 2 <= kBlockSize, "records must fit a block");

    explicit FixedSizeAllocator(MemLabelIdentifier label)
        : m_Label(label) {}
    ~FixedSizeAllocator() { FreeAllBlocks(); }
    FixedSizeAllocator(const FixedSizeAllocator&) = delete;
    FixedSizeAllocator& operator=(const FixedSizeAllocator&) = delete;

    void* alloc()
    {
        Block* block = m_Last != nullptr && m_Last->freeCount != 0 ? m_Last : nullptr;
        for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
            if (b->freeCount != 0)
                block = b;
        if (block == nullptr)
            block = NewBlock();
        m_Last = block;
        uint8_t* record = block->records + (size_t)block->freeHead * RecordSize;
        block->freeHead = record[0];
        --block->freeCount;
        return record;
    }

    /// Returns a record handed out by alloc of this pool.
    void free(void* pointer)
    {
        if (pointer == nullptr)
            return;
        // Blocks are aligned to their size: the block is the record's address rounded down.
        Block* block = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(pointer) & ~(uintptr_t)(kBlockSize - 1));
        const size_t index = (size_t)(static_cast<uint8_t*>(pointer) - block->records) / RecordSize;
        uint8_t* record = block->records + index * RecordSize;
        record[0] = block->freeHead;
        block->freeHead = (uint8_t)index;
        ++block->freeCount;
        m_Last = block;
    }

    /// Frees every block (records handed out become invalid).
    void FreeAllBlocks()
    {
        for (Block* block = m_First; block != nullptr;)
        {
            Block* next = block->next;
            ORVEL_FREE(m_Label, block);
            block = next;
        }
        m_First = m_Last = nullptr;
    }

    size_t BlockCount() const
    {
        size_t count = 0;
        for (Block* block = m_First; block != nullptr; block = block->next)
            ++count;
        return count;
    }

private:
    struct Block
    {
        uint8_t records[kRecordsPerBlock * RecordSize];
        Block* next;
        uint8_t freeHead;
        uint8_t freeCount;
    };

    Block* NewBlock()
    {
        Block* block = static_cast<Block*>(ORVEL_MALLOC_ALIGNED(m_Label, kBlockSize, kBlockSize));
        for (size_t i = 0; i < kRecordsPerBlock; ++i)
            block->records[i * RecordSize] = (uint8_t)(i + 1);
        block->next = nullptr;
        block->freeHead = 0;
        block->freeCount = (uint8_t)kRecordsPerBlock;
        // Appended: the chain is searched from the oldest block.
        Block** tail = &m_First;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = block;
        return block;
    }

    MemLabelIdentifier m_Label;
    Block* m_First = nullptr;
    Block* m_Last = nullptr;
};
