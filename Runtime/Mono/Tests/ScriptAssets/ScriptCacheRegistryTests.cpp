#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
MonoScriptCache* NewCache(const std::string& scriptClassId)
{
    MonoScriptCache* cache = new MonoScriptCache();
    cache->scriptClassHash = GenerateMonoScriptCacheHash(scriptClassId);
    return cache;
}
}

TEST(ScriptCacheRegistry, TheRegistryHoldsTheFirstReferenceUntilOnlyItIsLeft)
{
    ScriptingManager& manager = GetScriptingManager();
    MonoScriptCache* cache = NewCache("Game:Space:Enemy");
    manager.RegisterScriptCache(cache);
    EXPECT_EQ(cache, manager.GetMonoScriptCache("Game:Space:Enemy"));
    EXPECT_EQ(cache, manager.GetMonoScriptCache(cache->scriptClassHash));

    // A second cache of the same key does not replace the first.
    MonoScriptCache* late = NewCache("Game:Space:Enemy");
    manager.RegisterScriptCache(late);
    EXPECT_EQ(cache, manager.GetMonoScriptCache("Game:Space:Enemy"));
    late->Release();

    cache->Retain(); // a script asset takes one
    cache->Retain(); // a component takes one
    cache->Release();
    EXPECT_EQ(cache, manager.GetMonoScriptCache("Game:Space:Enemy"));
    cache->Release(); // only the registry's is left: it goes
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache("Game:Space:Enemy"));
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache("Never:Registered:At all"));
}

TEST(ScriptCacheRegistry, AllCachesInAscendingSignedHashOrder)
{
    ScriptingManager& manager = GetScriptingManager();
    // The caches of the scripts the engine made for classes earlier (kept for
    // the process) are listed too.
    dynamic_array<MonoScriptCache*> before;
    manager.GetAllMonoScriptCaches(before);
    std::vector<MonoScriptCache*> made;
    for (const char* key : {"A::One", "A::Two", "A::Three", "A::Four"})
    {
        made.push_back(NewCache(key));
        manager.RegisterScriptCache(made.back());
    }
    dynamic_array<MonoScriptCache*> all;
    manager.GetAllMonoScriptCaches(all);
    ASSERT_EQ(before.size() + made.size(), all.size());
    for (MonoScriptCache* cache : made)
        EXPECT_NE(all.end(), std::find(all.begin(), all.end(), cache));
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT((int32_t)all[i - 1]->scriptClassHash, (int32_t)all[i]->scriptClassHash);
    for (MonoScriptCache* cache : made)
    {
        cache->Retain();
        cache->Release(); // leaves only the registry's: removed and deleted
    }
    all.clear();
    manager.GetAllMonoScriptCaches(all);
    EXPECT_EQ(before.size(), all.size());
}

TEST(ScriptCacheRegistry, WithoutAScriptingManagerTheHoldersReferencesAreTheOnlyOnes)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    MonoScriptCache* cache = FindOrCreateMonoScriptCache(nullptr, 0, nullptr); // a script asset's
    cache->Retain(); // a component
    EXPECT_EQ(2, cache->RefCount()) << "no registry holds a reference";
    cache->Release();
    EXPECT_EQ(1, cache->RefCount());
    cache->Release(); // the last holder's release deletes the cache (the leak check sees any left)
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
}
