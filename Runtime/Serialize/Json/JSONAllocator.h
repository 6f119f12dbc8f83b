#pragma once

// The allocator of every JSON document, value and parse stack of the JSON
// transfers, and the value and document types bound to it.

#include <cstddef>

#include <rapidjson/document.h>

/// Carves the blocks of one document's values out of a few large TempAlloc
/// blocks of its own, so that a document read once and dropped costs no free
/// per value: the values' blocks are given back all at once when the pool goes.
/// A pool serves, and must die on, the thread that made it. Freeing a block of
/// a live pool (through JSONAllocator::Free) does nothing.
class JSONValuePool
{
public:
    /// firstChunkBytes: the size of the first block (later ones double).
    explicit JSONValuePool(size_t firstChunkBytes);
    ~JSONValuePool();
    JSONValuePool(const JSONValuePool&) = delete;
    JSONValuePool& operator=(const JSONValuePool&) = delete;

    /// size bytes, 16-byte aligned; null for size 0 or when no block can be had.
    void* Allocate(size_t size);
    /// The block grown or shrunk to newSize, contents kept up to the smaller
    /// size: in place for the last block while its chunk has room, else moved
    /// (the old bytes stay in the pool).
    void* Reallocate(void* block, size_t originalSize, size_t newSize);
    /// Whether p lies in a block of a pool alive on the calling thread.
    static bool OwnsOnThisThread(const void* p);

private:
    struct Chunk;
    bool Contains(const void* p) const;
    void* AllocateInNewChunk(size_t size);

    Chunk* m_Chunks;
    char* m_Cursor;
    char* m_End;
    char* m_Last;
    size_t m_NextChunkBytes;
    // The pools alive on this thread, newest first.
    JSONValuePool* m_Older;
};

/// A RapidJSON allocator over the memory manager: every block is 16-byte
/// aligned and charged to TempAlloc, so a document lives and dies on the
/// thread that made it. Made without a pool it is stateless (any instance
/// frees any other's blocks); made over a pool its blocks are the pool's.
class JSONAllocator
{
public:
    /// Values free their own members, strings and elements.
    static const bool kNeedFree = true;

    JSONAllocator() : m_Pool(nullptr) {}
    explicit JSONAllocator(JSONValuePool* pool) : m_Pool(pool) {}

    /// A new block of size bytes; null for size 0.
    void* Malloc(size_t size);
    /// The block resized with its contents kept up to the smaller size; a null
    /// block is allocated, size 0 frees it and gives null.
    void* Realloc(void* originalPtr, size_t originalSize, size_t newSize);
    /// Frees a block of this allocator; null, and a block of a pool, are ignored.
    static void Free(void* ptr);

private:
    JSONValuePool* m_Pool;
};

typedef rapidjson::GenericValue<rapidjson::UTF8<>, JSONAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JSONAllocator, JSONAllocator> JSONDocument;
