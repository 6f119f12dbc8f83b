#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromAsyncOperation.h"

/// Loads an asset bundle from archive bytes that arrive in pieces (a download).
/// It keeps the bytes as they come, learns the archive's size from its header,
/// checks the archive when the stream is finalised and, when given a cache
/// entry name, stores it as that entry of the current bundle cache (written
/// in a temporary folder under "__lock", then moved into place) and opens it
/// from there. Without a cache entry, or when the cache has no room, the
/// archive is read in place from memory. Archives that must be converted
/// first (older forms, streamed compressed blocks) are not read yet: they end
/// with result 9 and no bundle.
///
/// The bytes are fed on one thread (the download's) while another reads the progress.
class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& name);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    void SetThreadedConversion(bool threaded) { m_ThreadedConversion = threaded; }
    bool GetThreadedConversion() const { return m_ThreadedConversion; }
    /// The entry name in the current cache (Cache::URLToPath); empty: the archive is not cached.
    void SetCachePath(const std::string& path) { m_CachePath = path; }
    const std::string& GetCachePath() const { return m_CachePath; }

    /// Takes the next bytes of the archive; false (with a result) when they
    /// cannot be an archive or the stream was already finalised.
    bool FeedStream(const void* bytes, size_t count);
    /// Ends the stream and opens the archive: false (with a result) when the
    /// bytes are not a whole, readable archive or the cache entry cannot be written.
    bool FinalizeStream();
    /// Opens the cache entry named by the cache path in place and marks it
    /// used; false when there is none. A damaged entry is deleted.
    bool LoadCachedArchive();
    /// The entry folder once the archive is (or was found) in the cache; empty otherwise.
    const std::string& GetCachedFolder() const { return m_CachedFolder; }

    uint64_t GetDownloadedBytes() const { return m_DownloadedBytes.load(); }
    /// The archive's size as its header states it; 0 before the header is known.
    uint64_t GetExpectedStreamSize() const { return m_ExpectedSize.load(); }
    /// Bytes received over the stated size while they arrive; 0 before the
    /// header is known and again once the stream was finalised.
    float GetProgress() override;
    void SetPriority(int priority) override;

    static constexpr AssetBundleLoadResult kResultCRCMismatch = kAssetBundleLoadInvalidCrc;
    static constexpr AssetBundleLoadResult kResultCacheFailed = kAssetBundleLoadCacheFailed;
    static constexpr AssetBundleLoadResult kResultNotBundle = kAssetBundleLoadNotAnAssetBundle;
    static constexpr AssetBundleLoadResult kResultNoSerializedData = kAssetBundleLoadNoSerializedData;
    static constexpr AssetBundleLoadResult kResultIncompatible = kAssetBundleLoadIncompatible;
    static constexpr AssetBundleLoadResult kResultAlreadyLoaded = kAssetBundleLoadAlreadyLoaded;
    static constexpr AssetBundleLoadResult kResultDecompressionFailed = kAssetBundleLoadDecompressFailed;
    /// The most bytes a streamed archive may state or bring.
    static const uint64_t kMaxStreamedArchiveSize = 2ull * 1024 * 1024 * 1024;

protected:
    /// Registers a bundle read from its cache entry, so that eviction leaves the entry alone.
    void DidInitializeAssetBundle(AssetBundle& bundle) override;

private:
    /// Records a failure of the stream (result 9 unless given another).
    void Fail(const std::string& message, AssetBundleLoadResult result = kAssetBundleLoadDecompressFailed);
    /// Opens the archive of the entry as the operation's reader; false with a result.
    bool OpenFinalizedArchive(const FileSystemEntry& entry, const std::string* cachedDataPath);
    /// Picks a temporary folder of the current cache for the entry; false (with a warning) when it cannot.
    bool TryInitializeDiskCache();
    /// Writes the kept bytes to "__data" of the output folder under its locked "__lock".
    bool WriteCachedArchive();
    /// Gives the output folder its info file and moves it into its entry.
    bool MoveFilesToCachePath();
    /// Forgets the output: unlocks and deletes the output folder.
    void AbortCleanup();
    void CloseLockFile();
    /// Reads the header once enough bytes are there; false when they are no archive.
    bool UpdateExpectedSize();

    bool m_ThreadedConversion;
    std::string m_CachePath;

    mutable Mutex m_Mutex;
    std::string m_Data;
    std::atomic<uint64_t> m_DownloadedBytes;
    std::atomic<uint64_t> m_ExpectedSize;
    bool m_HeaderChecked;
    std::atomic<bool> m_Finalized;
    std::string m_OutputFolder;
    class File* m_LockFile;
    /// The cache entry folder holding "__data" when the archive is read from the cache.
    std::string m_CachedFolder;
};
