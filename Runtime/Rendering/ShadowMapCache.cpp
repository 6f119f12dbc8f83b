/*
 * Keeps the shadow maps of the current render in an ordered map from key to record. Clearing hands
 * their textures back to the temporary pool, while destroying frees just the records, so a cache
 * that still holds maps has to be cleared first.
 */
#include "Runtime/Rendering/ShadowMapCache.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Textures/RenderBufferManager.h"

ShadowMapCache* CreateShadowMapCache()
{
    return ORVEL_NEW(ShadowMapCache, kMemShadow)();
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    if (cache != nullptr)
        ORVEL_DELETE(cache, kMemShadow);
}

void ClearShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    for (auto& entry : *cache)
        if (entry.second.shadowMap != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(entry.second.shadowMap);
    // The records must go once their textures are back in the pool, or a later lookup would return
    // a map that the pool may have lent out again.
    cache->clear();
}

ShadowCachingData* FindShadowMapInCache(ShadowMapCache* cache, int32_t key)
{
    if (cache == nullptr)
        return nullptr;
    auto it = cache->find(key);
    return it != cache->end() ? &it->second : nullptr;
}

void StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& record, int32_t key)
{
    if (cache != nullptr)
        cache->insert(std::make_pair(key, record));
}
