#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Core/Hash/MurmurHash.h"
#include "Runtime/Mono/ScriptingManager.h"

MonoScriptCache::MonoScriptCache() : refCount(1), klass(nullptr), scriptType(-1), scriptClassHash(0)
{
}

void MonoScriptCache::Release()
{
    const int32_t left = refCount.fetch_sub(1) - 1;
    if (left == 0)
    {
        delete this;
        return;
    }
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->NotifyScriptCacheRelease(scriptClassHash);
}

uint32_t GenerateMonoScriptCacheHash(const std::string& scriptClassId)
{
    return MurmurHash2A(scriptClassId.data(), (int)scriptClassId.size(), 0xd00dd00du);
}
