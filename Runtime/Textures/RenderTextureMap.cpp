/*
 * Finds the render texture that belongs to a device surface by hashing the surface's address into
 * one process-wide table. The table appears on Initialize or on the first Update, and a later
 * Update builds it again after Cleanup. Lookups and removals share one probe walk, while Update is
 * the path that can grow the table. Remove and Query do nothing harmful before the table exists.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"

// Open addressing with quadratic (triangular) probing over a power-of-two
// bucket count; keys are surface addresses, -1 marks an empty bucket and -2 a
// deleted one.
namespace
{
const uintptr_t kEmptyKey = ~(uintptr_t)0;
const uintptr_t kDeletedKey = ~(uintptr_t)1;
const size_t kInitialBuckets = 32;
const MemLabelIdentifier kMapLabel = kMemGfxDevice;

struct Bucket
{
    uintptr_t key;
    RenderTexture* value;
};

struct SurfaceMap
{
    Bucket* buckets = nullptr;
    size_t bucketCount = 0;
    size_t used = 0;    ///< live entries
    size_t deleted = 0; ///< deleted markers
};

SurfaceMap* s_Map = nullptr;

size_t HashOf(uintptr_t key, size_t mask)
{
    return (size_t)((uint64_t)key * 0x106689D45497FDB5ull) & mask;
}

Bucket* AllocateBuckets(size_t count)
{
    Bucket* buckets = static_cast<Bucket*>(ORVEL_MALLOC(kMapLabel, count * sizeof(Bucket)));
    // The allocation is raw memory, so each key must be set to the empty marker before a probe can
    // stop on it.
    for (size_t i = 0; i < count; ++i)
        buckets[i] = Bucket{kEmptyKey, nullptr};
    return buckets;
}

/// The bucket holding key, or null.
Bucket* Find(const SurfaceMap& map, uintptr_t key)
{
    const size_t mask = map.bucketCount - 1;
    size_t index = HashOf(key, mask);
    for (size_t step = 1; step <= map.bucketCount; ++step)
    {
        Bucket& bucket = map.buckets[index];
        if (bucket.key == key)
            return &bucket;
        if (bucket.key == kEmptyKey)
            return nullptr;
        index = (index + step) & mask;
    }
    return nullptr;
}

// The caller must already know that key is absent and that a free bucket exists, because this loop
// has no other exit. Update ensures both with Find and its half-full limit.
void InsertNew(SurfaceMap& map, uintptr_t key, RenderTexture* value)
{
    const size_t mask = map.bucketCount - 1;
    size_t index = HashOf(key, mask);
    for (size_t step = 1;; ++step)
    {
        Bucket& bucket = map.buckets[index];
        if (bucket.key == kEmptyKey || bucket.key == kDeletedKey)
        {
            if (bucket.key == kDeletedKey)
                --map.deleted;
            bucket = Bucket{key, value};
            ++map.used;
            return;
        }
        index = (index + step) & mask;
    }
}

// Also serves to purge deleted markers at an unchanged size. With 32 buckets, 7 live entries and 9
// markers, the next insert exceeds half (17 * 2 > 32) but 8 * 4 is not above 32, so the table
// stays at 32. With 16 live entries it goes to 64.
void Rehash(SurfaceMap& map, size_t bucketCount)
{
    Bucket* old = map.buckets;
    const size_t oldCount = map.bucketCount;
    map.buckets = AllocateBuckets(bucketCount);
    map.bucketCount = bucketCount;
    map.used = 0;
    map.deleted = 0;
    for (size_t i = 0; i < oldCount; ++i)
        if (old[i].key != kEmptyKey && old[i].key != kDeletedKey)
            InsertNew(map, old[i].key, old[i].value);
    ORVEL_FREE(kMapLabel, old);
}
}

void RenderTextureMap::Initialize()
{
    if (s_Map != nullptr)
        return;
    s_Map = ORVEL_NEW(SurfaceMap, kMapLabel)();
    s_Map->buckets = AllocateBuckets(kInitialBuckets);
    s_Map->bucketCount = kInitialBuckets;
}

void RenderTextureMap::Cleanup()
{
    if (s_Map == nullptr)
        return;
    ORVEL_FREE(kMapLabel, s_Map->buckets);
    ORVEL_DELETE(s_Map, kMapLabel);
    s_Map = nullptr;
}

void RenderTextureMap::Update(const RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (surface == nullptr)
        return;
    if (s_Map == nullptr)
        Initialize();
    const uintptr_t key = (uintptr_t)surface;
    if (Bucket* bucket = Find(*s_Map, key))
    {
        bucket->value = texture;
        return;
    }
    // Keep at most half the buckets taken by entries and deleted markers together.
    if ((s_Map->used + s_Map->deleted + 1) * 2 > s_Map->bucketCount)
        Rehash(*s_Map, (s_Map->used + 1) * 4 > s_Map->bucketCount ? s_Map->bucketCount * 2 : s_Map->bucketCount);
    InsertNew(*s_Map, key, texture);
}

void RenderTextureMap::Remove(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || s_Map == nullptr)
        return;
    if (Bucket* bucket = Find(*s_Map, (uintptr_t)surface))
    {
        // Marking the bucket empty instead would end the probe walk early and hide keys that were
        // placed further along it.
        bucket->key = kDeletedKey;
        bucket->value = nullptr;
        --s_Map->used;
        ++s_Map->deleted;
    }
}

RenderTexture* RenderTextureMap::Query(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || s_Map == nullptr)
        return nullptr;
    const Bucket* bucket = Find(*s_Map, (uintptr_t)surface);
    // A stored null texture and an absent surface look the same to the caller.
    return bucket != nullptr ? bucket->value : nullptr;
}
