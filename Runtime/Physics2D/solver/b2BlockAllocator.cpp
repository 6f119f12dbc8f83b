/*
 * Serves small allocations from one free list per size class, so a request is usually a table
 * lookup and a pointer move. Allocate pops the head of the list and cuts a new chunk when the list
 * is empty; Free finds the same class from the size and pushes the block back. The chunk table
 * remembers the chunks for Clear and the destructor, which release them together and so invalidate
 * pooled blocks still in use. The size lookup is static, filled by the first allocator and shared
 * by later ones.
 */
#include "Runtime/Physics2D/solver/b2BlockAllocator.h"

#include <cstring>

// The sizes must ascend and end at b2_maxBlockSize, because the lookup is built by walking them
// once.
const int32 b2BlockAllocator::s_blockSizes[b2_blockSizes] = {
    16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640,
};
uint8 b2BlockAllocator::s_blockSizeLookup[b2_maxBlockSize + 1];
bool b2BlockAllocator::s_blockSizeLookupInitialized = false;

struct b2Chunk
{
    int32 blockSize;
    b2Block* blocks;
};

// The link lies in the first bytes of the free block itself, so blocks need no header, and freeing
// one overwrites the start of its contents.
struct b2Block
{
    b2Block* next;
};

b2BlockAllocator::b2BlockAllocator()
{
    m_chunkSpace = b2_chunkArrayIncrement;
    m_chunkCount = 0;
    m_chunks = (b2Chunk*)b2Alloc(m_chunkSpace * (int32)sizeof(b2Chunk));
    memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    memset(m_freeLists, 0, sizeof(m_freeLists));

    if (!s_blockSizeLookupInitialized)
    {
        int32 j = 0;
        for (int32 i = 1; i <= b2_maxBlockSize; ++i)
        {
            // One step is enough because i grows by one: 16 stays in class 0, 17 moves to class 1,
            // and 640 ends in class 13.
            if (i > s_blockSizes[j])
                ++j;
            s_blockSizeLookup[i] = (uint8)j;
        }
        s_blockSizeLookupInitialized = true;
    }
}

b2BlockAllocator::~b2BlockAllocator()
{
    for (int32 i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    b2Free(m_chunks);
}

void* b2BlockAllocator::Allocate(int32 size)
{
    if (size == 0)
        return nullptr;
    b2Assert(0 < size);
    if (size > b2_maxBlockSize)
        return b2Alloc(size);

    int32 index = s_blockSizeLookup[size];
    if (m_freeLists[index])
    {
        b2Block* block = m_freeLists[index];
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkSpace)
    {
        b2Chunk* oldChunks = m_chunks;
        m_chunkSpace += b2_chunkArrayIncrement;
        m_chunks = (b2Chunk*)b2Alloc(m_chunkSpace * (int32)sizeof(b2Chunk));
        memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(b2Chunk));
        memset(m_chunks + m_chunkCount, 0, b2_chunkArrayIncrement * sizeof(b2Chunk));
        b2Free(oldChunks);
    }

    b2Chunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = (b2Block*)b2Alloc(b2_chunkSize);
    int32 blockSize = s_blockSizes[index];
    chunk->blockSize = blockSize;
    // The division rounds down: for 96 bytes it gives 170 blocks, which use 16320 bytes and leave
    // 64 unused.
    int32 blockCount = b2_chunkSize / blockSize;
    b2Assert(blockCount * blockSize <= b2_chunkSize);
    // Link the blocks in address order; the first is handed out, the second heads the free list.
    char* base = (char*)chunk->blocks;
    for (int32 i = 0; i < blockCount - 1; ++i)
    {
        b2Block* block = (b2Block*)(base + blockSize * i);
        block->next = (b2Block*)(base + blockSize * (i + 1));
    }
    ((b2Block*)(base + blockSize * (blockCount - 1)))->next = nullptr;

    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void b2BlockAllocator::Free(void* p, int32 size)
{
    if (size == 0)
        return;
    b2Assert(0 < size);
    if (size > b2_maxBlockSize)
    {
        b2Free(p);
        return;
    }

    int32 index = s_blockSizeLookup[size];

#ifndef NDEBUG
    // The block must come from a chunk of the class the size names.
    bool found = false;
    for (int32 i = 0; i < m_chunkCount; ++i)
    {
        const char* begin = (const char*)m_chunks[i].blocks;
        if (begin <= (const char*)p && (const char*)p < begin + b2_chunkSize)
        {
            b2Assert(m_chunks[i].blockSize == s_blockSizes[index]);
            found = true;
        }
    }
    b2Assert(found);
    (void)found;
#endif

    b2Block* block = (b2Block*)p;
    // The list is last in, first out, so the next request of this class gets this block back.
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

void b2BlockAllocator::Clear()
{
    for (int32 i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    m_chunkCount = 0;
    memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    // The lists point into the chunks just released, so they must be emptied before the next
    // Allocate.
    memset(m_freeLists, 0, sizeof(m_freeLists));
}
