#include "Runtime/Core/Allocator/tlsf/tlsf.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Size classes.
const int kAlignSizeLog2 = 3;
const size_t kAlignSize = (size_t)1 << kAlignSizeLog2;
const int kSLIndexCountLog2 = 5;
const int kSLIndexCount = 1 << kSLIndexCountLog2;           // 32
const int kFLIndexMax = 32;                                   // blocks up to 2^32
const int kFLIndexShift = kSLIndexCountLog2 + kAlignSizeLog2; // 8
const int kFLIndexCount = kFLIndexMax - kFLIndexShift + 1;    // 25
const size_t kSmallBlockSize = (size_t)1 << kFLIndexShift;    // 256

// Bits of the size word.
const size_t kBlockFreeBit = 1;
const size_t kBlockPrevFreeBit = 2;

// A block header. prevPhysBlock lives in the last word of the previous block and is
// only valid when that block is free; the free-list links only exist in free blocks.
struct BlockHeader
{
    BlockHeader* prevPhysBlock;
    size_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

const size_t kBlockHeaderOverhead = sizeof(size_t);                                  // 8
const size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);       // 16
const size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);             // 24
const size_t kBlockSizeMax = (size_t)1 << kFLIndexMax;                               // 2^32

struct Control
{
    BlockHeader blockNull;
    unsigned int flBitmap;
    unsigned int slBitmap[kFLIndexCount];
    BlockHeader* blocks[kFLIndexCount][kSLIndexCount];
};

static_assert(sizeof(Control) + 2 * kBlockHeaderOverhead == 6552, "control structure layout");

int FindFirstSet(unsigned int word) { return word ? __builtin_ctz(word) : -1; }
int FindLastSet(size_t word) { return word ? 63 - __builtin_clzll((unsigned long long)word) : -1; }

// The size word is read and written as a whole, never torn: a thread that does
// not own the heap may ask for the size of a block it holds (a worker moving a
// main-heap block into its own heap) while the owner frees or splits the block
// before it, which rewrites that block's previous-free bit. Only the owner (or
// the holder of the heap's lock) writes the word; the size bits of a block in
// use do not change meanwhile.
size_t TlsfLoadSizeWord(const BlockHeader* block) { return __atomic_load_n(&block->size, __ATOMIC_RELAXED); }
void TlsfStoreSizeWord(BlockHeader* block, size_t word) { __atomic_store_n(&block->size, word, __ATOMIC_RELAXED); }

size_t BlockSize(const BlockHeader* block) { return TlsfLoadSizeWord(block) & ~(kBlockFreeBit | kBlockPrevFreeBit); }
void BlockSetSize(BlockHeader* block, size_t size)
{
    TlsfStoreSizeWord(block, size | (TlsfLoadSizeWord(block) & (kBlockFreeBit | kBlockPrevFreeBit)));
}
bool BlockIsLast(const BlockHeader* block) { return BlockSize(block) == 0; }
bool BlockIsFree(const BlockHeader* block) { return (TlsfLoadSizeWord(block) & kBlockFreeBit) != 0; }
void BlockSetFree(BlockHeader* block) { TlsfStoreSizeWord(block, TlsfLoadSizeWord(block) | kBlockFreeBit); }
void BlockSetUsed(BlockHeader* block) { TlsfStoreSizeWord(block, TlsfLoadSizeWord(block) & ~kBlockFreeBit); }
bool BlockIsPrevFree(const BlockHeader* block) { return (TlsfLoadSizeWord(block) & kBlockPrevFreeBit) != 0; }
void BlockSetPrevFree(BlockHeader* block) { TlsfStoreSizeWord(block, TlsfLoadSizeWord(block) | kBlockPrevFreeBit); }
void BlockSetPrevUsed(BlockHeader* block) { TlsfStoreSizeWord(block, TlsfLoadSizeWord(block) & ~kBlockPrevFreeBit); }

BlockHeader* BlockFromPtr(const void* ptr) { return (BlockHeader*)((char*)ptr - kBlockStartOffset); }
void* BlockToPtr(const BlockHeader* block) { return (void*)((char*)block + kBlockStartOffset); }
BlockHeader* OffsetToBlock(const void* ptr, ptrdiff_t offset) { return (BlockHeader*)((char*)ptr + offset); }

BlockHeader* BlockNext(const BlockHeader* block)
{
    return OffsetToBlock(BlockToPtr(block), (ptrdiff_t)(BlockSize(block) - kBlockHeaderOverhead));
}
BlockHeader* BlockLinkNext(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    next->prevPhysBlock = block;
    return next;
}
void BlockMarkAsFree(BlockHeader* block)
{
    BlockHeader* next = BlockLinkNext(block);
    BlockSetPrevFree(next);
    BlockSetFree(block);
}
void BlockMarkAsUsed(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    BlockSetPrevUsed(next);
    BlockSetUsed(block);
}

size_t AlignUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }
// Alignments are powers of two; anything else is raised to the next one.
size_t PowerOfTwoAlignment(size_t align)
{
    if ((align & (align - 1)) == 0)
        return align;
    return align > ((size_t)1 << 62) ? ((size_t)1 << 63) : (size_t)1 << (64 - __builtin_clzll((unsigned long long)align));
}

void* AlignPtr(const void* ptr, size_t align)
{
    return (void*)(((uintptr_t)ptr + (align - 1)) & ~(uintptr_t)(align - 1));
}

// The block size a request needs: rounded to align and at least the minimum; 0 when invalid.
size_t AdjustRequestSize(size_t size, size_t align)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    size_t aligned = AlignUp(size, align);
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

void MappingInsert(size_t size, int* fli, int* sli)
{
    int fl, sl;
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = (int)(size / (kSmallBlockSize / kSLIndexCount));
    }
    else
    {
        fl = FindLastSet(size);
        sl = (int)(size >> (fl - kSLIndexCountLog2)) ^ (1 << kSLIndexCountLog2);
        fl -= (kFLIndexShift - 1);
    }
    *fli = fl;
    *sli = sl;
}

// Rounds the request up to the next list so that any block of the found list fits.
void MappingSearch(size_t size, int* fli, int* sli)
{
    if (size >= ((size_t)1 << kSLIndexCountLog2))
    {
        const size_t round = ((size_t)1 << (FindLastSet(size) - kSLIndexCountLog2)) - 1;
        size += round;
    }
    MappingInsert(size, fli, sli);
}

BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    if (fl >= kFLIndexCount)
        return nullptr;

    unsigned int slMap = control->slBitmap[fl] & (~0U << sl);
    if (!slMap)
    {
        const unsigned int flMap = fl + 1 < 32 ? control->flBitmap & (~0U << (fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        fl = FindFirstSet(flMap);
        *fli = fl;
        slMap = control->slBitmap[fl];
    }
    sl = FindFirstSet(slMap);
    *sli = sl;
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;

    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->blockNull)
        {
            control->slBitmap[fl] &= ~(1U << sl);
            if (!control->slBitmap[fl])
                control->flBitmap &= ~(1U << fl);
        }
    }
}

void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->blockNull;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= (1U << fl);
    control->slBitmap[fl] |= (1U << sl);
}

void BlockRemove(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

bool BlockCanSplit(const BlockHeader* block, size_t size) { return BlockSize(block) >= sizeof(BlockHeader) + size; }

// Splits block at size; returns the remainder, which is marked free.
BlockHeader* BlockSplit(BlockHeader* block, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPtr(block), (ptrdiff_t)(size - kBlockHeaderOverhead));
    const size_t remainSize = BlockSize(block) - (size + kBlockHeaderOverhead);
    TlsfStoreSizeWord(remaining, 0);
    BlockSetSize(remaining, remainSize);
    BlockSetSize(block, size);
    BlockMarkAsFree(remaining);
    return remaining;
}

// Absorbs next into prev.
BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* block)
{
    TlsfStoreSizeWord(prev, TlsfLoadSizeWord(prev) + BlockSize(block) + kBlockHeaderOverhead);
    BlockLinkNext(prev);
    return prev;
}

BlockHeader* BlockMergePrev(Control* control, BlockHeader* block)
{
    if (BlockIsPrevFree(block))
    {
        BlockHeader* prev = block->prevPhysBlock;
        BlockRemove(control, prev);
        block = BlockAbsorb(prev, block);
    }
    return block;
}

BlockHeader* BlockMergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    if (BlockIsFree(next))
    {
        BlockRemove(control, next);
        block = BlockAbsorb(block, next);
    }
    return block;
}

// Gives the tail of a free block beyond size back to the free lists.
void BlockTrimFree(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        BlockLinkNext(block);
        BlockSetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

// Gives the tail of a used block beyond size back to the free lists.
void BlockTrimUsed(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        BlockSetPrevUsed(remaining);
        remaining = BlockMergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

// Splits a free leading gap of size bytes off block; returns the block that follows it.
BlockHeader* BlockTrimFreeLeading(Control* control, BlockHeader* block, size_t size)
{
    BlockHeader* remaining = block;
    if (BlockCanSplit(block, size))
    {
        remaining = BlockSplit(block, size - kBlockHeaderOverhead);
        BlockSetPrevFree(remaining);
        BlockLinkNext(block);
        BlockInsert(control, block);
    }
    return remaining;
}

BlockHeader* BlockLocateFree(Control* control, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    if (fl >= kFLIndexCount)
        return nullptr;
    BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
    if (block == nullptr || block == &control->blockNull)
        return nullptr;
    RemoveFreeBlock(control, block, fl, sl);
    return block;
}

void* BlockPrepareUsed(Control* control, BlockHeader* block, size_t size)
{
    if (block == nullptr)
        return nullptr;
    BlockTrimFree(control, block, size);
    BlockMarkAsUsed(block);
    return BlockToPtr(block);
}

// The size to trim an aligned block to. With an 8-byte header, a block that ends
// where the next block's user pointer is misaligned makes the next aligned request
// cut from the rest skip those bytes plus a whole free block's worth, because a gap
// in front must be able to hold a free block. So when the bytes up to the next
// aligned user pointer are too few for a free block, the block keeps them: runs of
// aligned requests then lie back to back. Larger tails stay with the rest, where
// they can be split off as free blocks of their own.
size_t AlignedTrimSize(const void* ptr, size_t size, size_t align)
{
    const uintptr_t nextPtr = (uintptr_t)ptr + size + kBlockHeaderOverhead;
    const size_t tail = (size_t)(-nextPtr & (uintptr_t)(align - 1));
    return tail < sizeof(BlockHeader) ? size + tail : size;
}

void ControlConstruct(Control* control)
{
    control->blockNull.nextFree = &control->blockNull;
    control->blockNull.prevFree = &control->blockNull;
    control->blockNull.prevPhysBlock = nullptr;
    TlsfStoreSizeWord(&control->blockNull, 0);
    control->flBitmap = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        control->slBitmap[i] = 0;
        for (int j = 0; j < kSLIndexCount; ++j)
            control->blocks[i][j] = &control->blockNull;
    }
}

BlockHeader* FirstBlock(tlsf_t tlsf)
{
    return OffsetToBlock((char*)tlsf + sizeof(Control), -(ptrdiff_t)kBlockHeaderOverhead);
}

void default_walker(void* ptr, size_t size, int used, void* /*user*/)
{
    printf_console("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", (unsigned int)size, (void*)BlockFromPtr(ptr));
}
}

size_t tlsf_overhead()
{
    return sizeof(Control) + 2 * kBlockHeaderOverhead;
}

size_t tlsf_min_create_size()
{
    return tlsf_overhead() + kBlockSizeMin;
}

tlsf_t tlsf_create(void* memory, size_t bytes)
{
    const size_t poolBytes = bytes >= tlsf_overhead() ? AlignDown(bytes - tlsf_overhead(), kAlignSize) : 0;
    // A block of 2^32 bytes would map one past the last first level, so the
    // largest pool holds 2^32 - 8 bytes.
    if (memory == nullptr || poolBytes < kBlockSizeMin || poolBytes >= kBlockSizeMax)
    {
        printf_console("tlsf_create: Pool size must be at least %d bytes.\n", (int)tlsf_min_create_size());
        return nullptr;
    }

    Control* control = (Control*)memory;
    ControlConstruct(control);

    // The first block's previous-block word overlaps the control structure's last word;
    // it is never read because the first block never has a free predecessor.
    BlockHeader* block = FirstBlock(memory);
    TlsfStoreSizeWord(block, 0);
    BlockSetSize(block, poolBytes);
    BlockSetFree(block);
    BlockSetPrevUsed(block);
    BlockInsert(control, block);

    // A zero-size used sentinel closes the pool.
    BlockHeader* next = BlockLinkNext(block);
    TlsfStoreSizeWord(next, 0);
    BlockSetUsed(next);
    BlockSetPrevFree(next);
    return memory;
}

void tlsf_destroy(tlsf_t /*tlsf*/)
{
}

void* tlsf_malloc(tlsf_t tlsf, size_t size)
{
    Control* control = (Control*)tlsf;
    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    BlockHeader* block = BlockLocateFree(control, adjust);
    return BlockPrepareUsed(control, block, adjust);
}

void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size)
{
    Control* control = (Control*)tlsf;
    align = PowerOfTwoAlignment(align);
    if (align <= kAlignSize)
        return tlsf_malloc(tlsf, size);

    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (adjust == 0)
        return nullptr;

    // Ask for room for the request, the alignment and a gap large enough to be
    // a free block of its own, so that the gap can go back to the free lists.
    const size_t gapMinimum = sizeof(BlockHeader);
    if (align > kBlockSizeMax || adjust > kBlockSizeMax - align - gapMinimum)
        return nullptr;
    const size_t alignedSize = AdjustRequestSize(adjust + align + gapMinimum, align);
    if (alignedSize == 0)
        return nullptr;

    BlockHeader* block = BlockLocateFree(control, alignedSize);
    if (block == nullptr)
        return nullptr;

    void* ptr = BlockToPtr(block);
    void* aligned = AlignPtr(ptr, align);
    size_t gap = (size_t)((char*)aligned - (char*)ptr);
    if (gap && gap < gapMinimum)
    {
        const size_t gapRemain = gapMinimum - gap;
        const size_t offset = gapRemain > align ? gapRemain : align;
        aligned = AlignPtr((char*)aligned + offset, align);
        gap = (size_t)((char*)aligned - (char*)ptr);
    }
    if (gap)
        block = BlockTrimFreeLeading(control, block, gap);

    return BlockPrepareUsed(control, block, AlignedTrimSize(aligned, adjust, align));
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (ptr == nullptr)
        return;
    Control* control = (Control*)tlsf;
    BlockHeader* block = BlockFromPtr(ptr);
    BlockMarkAsFree(block);
    block = BlockMergePrev(control, block);
    block = BlockMergeNext(control, block);
    BlockInsert(control, block);
}

namespace
{
// Resizes in place when allowed; returns null when the block must move.
void* ReallocInPlace(Control* control, void* ptr, size_t adjust)
{
    BlockHeader* block = BlockFromPtr(ptr);
    BlockHeader* next = BlockNext(block);
    const size_t currentSize = BlockSize(block);
    const size_t combined = currentSize + BlockSize(next) + kBlockHeaderOverhead;
    if (adjust > currentSize && (!BlockIsFree(next) || adjust > combined))
        return nullptr;
    if (adjust > currentSize)
    {
        BlockMergeNext(control, block);
        BlockMarkAsUsed(block);
    }
    BlockTrimUsed(control, block, adjust);
    return ptr;
}
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size)
{
    if (ptr == nullptr)
        return tlsf_malloc(tlsf, size);
    if (size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (adjust == 0)
        return nullptr;

    Control* control = (Control*)tlsf;
    if (void* p = ReallocInPlace(control, ptr, adjust))
        return p;

    void* p = tlsf_malloc(tlsf, size);
    if (p)
    {
        const size_t currentSize = tlsf_block_size(ptr);
        memcpy(p, ptr, currentSize < size ? currentSize : size);
        tlsf_free(tlsf, ptr);
    }
    return p;
}

void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t align, size_t size)
{
    if (ptr == nullptr)
        return tlsf_memalign(tlsf, align, size);
    if (size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (adjust == 0)
        return nullptr;

    Control* control = (Control*)tlsf;
    align = PowerOfTwoAlignment(align);
    const bool isAligned = align <= kAlignSize || ((uintptr_t)ptr & (align - 1)) == 0;
    if (isAligned)
    {
        if (void* p = ReallocInPlace(control, ptr, adjust))
            return p;
    }

    void* p = tlsf_memalign(tlsf, align, size);
    if (p)
    {
        const size_t currentSize = tlsf_block_size(ptr);
        memcpy(p, ptr, currentSize < size ? currentSize : size);
        tlsf_free(tlsf, ptr);
    }
    return p;
}

size_t tlsf_block_size(void* ptr)
{
    return ptr ? BlockSize(BlockFromPtr(ptr)) : 0;
}

int tlsf_check_heap(tlsf_t tlsf)
{
    Control* control = (Control*)tlsf;
    int status = 0;
    auto insist = [&status](bool condition) { if (!condition) --status; };

    // The physical blocks: each previous-free bit matches its neighbour's state.
    bool prevFree = false;
    for (BlockHeader* block = FirstBlock(tlsf);; block = BlockNext(block))
    {
        insist(BlockIsPrevFree(block) == prevFree);
        if (BlockIsLast(block))
            break;
        prevFree = BlockIsFree(block);
    }

    // The free lists and their bitmaps.
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        for (int j = 0; j < kSLIndexCount; ++j)
        {
            const unsigned int flMap = control->flBitmap & (1U << i);
            const unsigned int slList = control->slBitmap[i];
            const unsigned int slMap = slList & (1U << j);
            const BlockHeader* block = control->blocks[i][j];

            if (!flMap)
                insist(!slMap);
            if (!slMap)
            {
                insist(block == &control->blockNull);
                continue;
            }
            insist(slList != 0);
            insist(block != &control->blockNull);
            while (block != &control->blockNull)
            {
                insist(BlockIsFree(block));
                insist(!BlockIsPrevFree(block));
                insist(!BlockIsFree(BlockNext(block)));
                insist(BlockIsPrevFree(BlockNext(block)));
                insist(BlockSize(block) >= kBlockSizeMin);
                int fli, sli;
                MappingInsert(BlockSize(block), &fli, &sli);
                insist(fli == i && sli == j);
                block = block->nextFree;
            }
        }
    }
    return status;
}

void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    if (walker == nullptr)
        walker = default_walker;
    for (BlockHeader* block = FirstBlock(tlsf); block && !BlockIsLast(block); block = BlockNext(block))
        walker(BlockToPtr(block), BlockSize(block), !BlockIsFree(block), user);
}
