#pragma once

#include <atomic>
#include <string>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

/// Opens the cached copy of a bundle named by URL and version hash: the
/// entry is read on the background job queue, the bundle made on the main
/// thread by the owner's first Update after that (the owner polls it while it
/// waits for its own download step). A missing or damaged entry ends without
/// a bundle and with result 0 (the caller downloads instead).
class AssetBundleLoadFromCacheAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    explicit AssetBundleLoadFromCacheAsyncOperation(const std::string& url);

    void SetHash(const Hash128& hash) { m_Hash = hash; }
    const Hash128& GetHash() const { return m_Hash; }
    const std::string& GetURL() const { return m_URL; }

    /// Names the entry in the current cache and reads it on a background worker.
    void Execute();
    /// The same on the calling thread, the bundle made at once.
    void ExecuteSynchronously();
    /// On the main thread: makes the bundle once the entry has been read.
    void Update();

private:
    static void LoadCachedArchiveJob(void* operation);

    Hash128 m_Hash;
    std::string m_URL;
    std::atomic<bool> m_JobDone;
};
