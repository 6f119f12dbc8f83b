#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

/// The shared cache of one script class, reference counted; the scripting
/// manager's registry holds the first reference. Only its identity and life
/// so far: the class, its script type and the registry key.
class MonoScriptCache
{
public:
    MonoScriptCache();

    void Retain() { refCount.fetch_add(1); }
    /// Gives one reference back; the last one deletes the cache. A release
    /// that leaves references tells the registry, which drops its own
    /// reference when it is the only one left.
    void Release();
    int GetRefCount() const { return refCount.load(); }

    std::atomic<int32_t> refCount;
    MonoClass* klass;
    int32_t scriptType;
    uint32_t scriptClassHash;
};

/// The registry key of a script class ID.
uint32_t GenerateMonoScriptCacheHash(const std::string& scriptClassId);
