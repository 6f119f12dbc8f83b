#pragma once

// The allocator of every JSON document, value and parse stack of the JSON
// transfers, and the value and document types bound to it.

#include <cstddef>

#include <rapidjson/document.h>

/// A RapidJSON allocator over the memory manager: every block is 16-byte
/// aligned and charged to TempAlloc, so a document lives and dies on the
/// thread that made it. Stateless: any instance frees any other's blocks.
class JSONAllocator
{
public:
    /// Values free their own members, strings and elements.
    static const bool kNeedFree = true;

    /// A new block of size bytes; null for size 0.
    void* Malloc(size_t size);
    /// The block resized with its contents kept up to the smaller size; a null
    /// block is allocated, size 0 frees it and gives null.
    void* Realloc(void* originalPtr, size_t originalSize, size_t newSize);
    /// Frees a block of this allocator; null is ignored.
    static void Free(void* ptr);
};

typedef rapidjson::GenericValue<rapidjson::UTF8<>, JSONAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JSONAllocator, JSONAllocator> JSONDocument;
