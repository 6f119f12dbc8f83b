#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

// The disk cache of downloaded asset bundles. The caching root holds one
// folder per cache (the current application's among them) and "Temp", where
// downloads are assembled. A cache folder holds its "__info" and one folder
// per entry, named by Cache::URLToPath, with the entry's "__info", "__data"
// and, while it is written, "__lock".

/// "$HOME/Library/Caches", or empty when HOME is unset or empty.
std::string GetPlatformCachePath();
/// The caching root joined with the name (the root itself for an empty name
/// without create); with create the folder is made, and empty is the answer
/// when that fails.
std::string GetCachingManagerPath(const std::string& name, bool create);
/// The bytes of every file below the folder; 0 for anything else. Links are
/// not followed and count 0.
int64_t GetFolderSizeRecursive(const std::string& path);

/// Whether a cache or entry name stays below the caching root: relative, no
/// empty, "." or ".." component.
bool IsSafeCacheName(const std::string& name);
/// The name without the components that IsSafeCacheName refuses.
std::string MakeSafeCacheName(const std::string& name);

/// One cache folder and the index of its entries.
class Cache
{
public:
    struct CachedFile
    {
        std::string path;
        int64_t size;
        int64_t timeStamp;
        bool operator<(const CachedFile& other) const { return timeStamp < other.timeStamp; }
    };
    typedef std::multiset<CachedFile> Entries;

    static const int kMaxExpirationDelay = 12960000;

    Cache();
    /// Stops the index thread first.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    /// The entry folder name of a download: the SHA-1 text of its file name
    /// (query cut off) and the version hash when that is not zero.
    static std::string URLToPath(const std::string& url, const Hash128& hash);
    /// The path of a name inside this cache's folder; empty when the name
    /// would leave the folder or creation fails.
    std::string GetFolder(const std::string& name, bool create) const;

    /// Names the cache and reads its info file; threaded, the entries are
    /// listed by a thread of their own, else the cache is ready empty.
    bool ReadCacheIndex(const std::string& name, bool threaded);
    static void* ReadCacheIndexThreaded(void* cache);
    /// Joins the index thread, asking it to end first (nothing without one);
    /// the cache stays usable with what it listed.
    void StopIndexThread();

    /// Indexes an entry folder, unless its info file says it has expired
    /// (then the folder is deleted).
    void AddToCache(const std::string& path, int64_t size);
    void UpdateTimestamp(const std::string& path, int64_t time);
    /// Evicts the least recently used entries not in use until the bytes fit.
    bool FreeSpace(int64_t bytes);
    /// Deletes the whole cache folder unless something in it is in use.
    bool CleanCache();
    void SetExpirationDelay(int seconds);
    void SetMaximumDiskSpaceAvailable(int64_t bytes) { m_MaximumDiskSpace = bytes; }

    bool WriteCacheInfoFile(bool refreshExpiration);
    static bool ReadCacheInfoFile(const std::string& folder, int64_t* expiration, int64_t* oldest);

    /// Entries whose bundles are loaded are never evicted.
    void DidLoadAssetBundle(const std::string& path);
    void DidUnloadAssetBundle(const std::string& path);

    const std::string& GetName() const { return m_Name; }
    int64_t GetExpirationTime() const { return m_ExpirationTime; }
    int64_t GetBytesUsed() const { return m_BytesUsed.load(); }
    int64_t GetMaximumDiskSpace() const { return m_MaximumDiskSpace; }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    bool IsReady() const { return m_Ready.load(); }
    /// A copy of the index, least recent first.
    std::vector<CachedFile> GetEntries() const;

private:
    bool WriteCacheInfoFileLocked(bool refreshExpiration);

    std::string m_Name;
    int64_t m_ExpirationTime;
    std::atomic<int64_t> m_BytesUsed;
    int64_t m_MaximumDiskSpace;
    int m_ExpirationDelay;
    Thread m_Thread;
    bool m_ThreadStarted;
    mutable Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    Entries m_Entries;
    std::set<std::string> m_Loaded;
};

/// The current cache and the switches of caching.
class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    /// The current application's cache made current, expired caches and
    /// stale temporary folders deleted, both switches on.
    void Reset();
    void Dispose();
    void SetCurrentCache(const std::string& name, int64_t maximumDiskSpace);
    Cache& GetCurrentCache() { return *m_CurrentCache; }
    /// Joins the index threads of the current cache (when there is one) and of
    /// the caches the global manager holds; every cache stays usable.
    void StopIndexThreads();

    bool IsCached(const std::string& url, const Hash128& hash);
    bool MarkAsUsed(const std::string& url, const Hash128& hash);

    /// Reads an entry's "__info"; timestamp and files may be null.
    static bool ReadInfoFile(const std::string& folder, int64_t* timestamp, std::vector<std::string>* files);
    /// Writes an entry's "__info"; the bytes written, 0 on failure.
    static size_t WriteInfoFile(const std::string& folder, const std::vector<std::string>& files);
    static size_t WriteInfoFile(const std::string& folder, const std::vector<std::string>& files, int64_t timestamp);

    /// Deletes the named cache's folder unless it is in use; the cache index
    /// is dropped, to be read again on demand.
    bool CleanCache(const std::string& name);
    /// A new folder for one download inside "Temp", ending in "/"; empty on failure.
    std::string GetTempFolder();
    bool MoveTempFolder(const std::string& from, const std::string& to);
    /// Deletes every temporary folder that is not being written.
    void ClearTempFolder();
    static int64_t GenerateTimeStamp();

    void DidLoadAssetBundle(const std::string& path) { m_CurrentCache->DidLoadAssetBundle(path); }
    void DidUnloadAssetBundle(const std::string& path) { m_CurrentCache->DidUnloadAssetBundle(path); }

    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    void SetCompressionEnabled(bool enabled) { m_CompressionEnabled = enabled; }
    bool GetCompressionEnabled() const { return m_CompressionEnabled; }
    int64_t GetCachingDiskSpaceUsed() const { return m_CurrentCache->GetBytesUsed(); }
    int64_t GetCachingDiskSpaceFree() const;
    int64_t GetMaximumDiskSpaceAvailable() const { return m_CurrentCache->GetMaximumDiskSpace(); }
    void SetMaximumDiskSpaceAvailable(int64_t bytes) { m_CurrentCache->SetMaximumDiskSpaceAvailable(bytes); }
    int GetExpirationDelay() const { return m_CurrentCache->GetExpirationDelay(); }
    bool GetIsReady() const { return m_CurrentCache->IsReady(); }

private:
    Cache* m_CurrentCache;
    bool m_Enabled;
    bool m_CompressionEnabled;
};

/// The index of every cache found under the caching root.
class GlobalCachingManager
{
public:
    GlobalCachingManager() : m_Caches(nullptr), m_Cleaning(nullptr) {}
    ~GlobalCachingManager() { Dispose(); }
    GlobalCachingManager(const GlobalCachingManager&) = delete;
    GlobalCachingManager& operator=(const GlobalCachingManager&) = delete;

    /// Reads every cache folder but "Temp" in name order; expired caches are deleted.
    static void ReadCacheIndices(std::vector<Cache*>& caches, bool threaded);
    std::vector<Cache*>& GetCacheIndices();
    void RebuildAllCaches() { Dispose(); }
    /// Deletes the index and its caches; the cache that is cleaning, when one
    /// of them, is held back (it is still running) and deleted with the next index.
    void Dispose();
    void ClearAllExpiredCaches();
    /// The cache whose CleanCache is running (null: none).
    void SetCleaningCache(const Cache* cache) { m_Cleaning = cache; }
    /// Joins the index threads of the caches it holds.
    void StopIndexThreads();

private:
    std::vector<Cache*>* m_Caches;
    std::vector<Cache*> m_Retired;
    const Cache* m_Cleaning;
};

CachingManager& GetCachingManager();
GlobalCachingManager& GetGlobalCachingManager();
/// At the end of a program that wants every thread joined (the player's quit,
/// the test programs): joins the index threads of the caches when the caching
/// manager was made (nothing otherwise); the manager stays usable.
void StopCachingManagerThreads();
