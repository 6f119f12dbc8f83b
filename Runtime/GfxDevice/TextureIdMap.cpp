/*
 * Keeps one global hash table from texture IDs to 64-bit native texture values. Initialize has to
 * run first: without a table, updates and removals do nothing and queries and counts return 0.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/STLAllocator.h"

namespace
{
// The hash map marks free and erased buckets with these keys, so neither can name a texture.
enum : TextureID
{
    kEmptyKey = 0xFFFFFFFFu,
    kDeletedKey = 0xFFFFFFFEu
};

typedef google::dense_hash_map<TextureID, uint64_t, TextureIdMap::TextureIDHashFunctor, std::equal_to<TextureID>,
                               stl_allocator<std::pair<const TextureID, uint64_t>, kMemSTL, 16> >
    TextureMap;

TextureMap* s_Textures = nullptr;
}

size_t TextureIdMap::TextureIDHashFunctor::operator()(TextureID id) const
{
    // Texture IDs are handed out in sequence; mix them so that buckets spread.
    uint32_t h = id;
    // The shifts fold high bits into the low ones, which select the bucket.
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}

void TextureIdMap::Initialize()
{
    if (s_Textures != nullptr)
        return;
    // A map made without an expected size starts with 32 buckets.
    s_Textures = ORVEL_NEW(TextureMap, kMemRenderer)();
    // dense_hash_map needs the empty key before any insertion and the deleted key before any
    // erase.
    s_Textures->set_empty_key(kEmptyKey);
    s_Textures->set_deleted_key(kDeletedKey);
    s_Textures->min_load_factor(0.2f);
    // A table that doubles when half full is then a quarter full, still above the 0.2 shrink
    // limit.
    s_Textures->max_load_factor(0.5f);
}

void TextureIdMap::Cleanup()
{
    ORVEL_DELETE(s_Textures, kMemRenderer);
    s_Textures = nullptr;
}

bool TextureIdMap::IsInitialized()
{
    return s_Textures != nullptr;
}

void TextureIdMap::UpdateTexture(TextureID id, uint64_t nativeTexture)
{
    // The two reserved keys can never be stored; IDs that large are never handed out.
    if (s_Textures == nullptr || id == kEmptyKey || id == kDeletedKey)
        return;
    (*s_Textures)[id] = nativeTexture;
}

void TextureIdMap::RemoveTexture(TextureID id)
{
    if (s_Textures == nullptr || id == kEmptyKey || id == kDeletedKey)
        return;
    s_Textures->erase(id);
}

uint64_t TextureIdMap::QueryNativeTexture(TextureID id)
{
    if (s_Textures == nullptr || id == kEmptyKey || id == kDeletedKey)
        return 0;
    TextureMap::const_iterator it = s_Textures->find(id);
    // A stored 0 looks the same as a missing ID.
    return it != s_Textures->end() ? it->second : 0;
}

size_t TextureIdMap::GetEntryCount()
{
    return s_Textures != nullptr ? s_Textures->size() : 0;
}

size_t TextureIdMap::GetBucketCount()
{
    return s_Textures != nullptr ? s_Textures->bucket_count() : 0;
}
