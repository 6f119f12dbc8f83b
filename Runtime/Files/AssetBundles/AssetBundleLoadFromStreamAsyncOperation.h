#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadPriority.h"

/// Loads an asset bundle from archive bytes that arrive in pieces (a download).
/// It keeps the bytes as they come, learns the archive's size from its header,
/// checks the archive when the stream is finalised and, when given a cache
/// entry name, stores it as that entry of the current bundle cache (written
/// in a temporary folder under "__lock", then moved into place) and opens it
/// from there. Without a cache entry, or when the cache has no room, the
/// archive is read in place from memory. Integration
/// mounts it under the bundle root, opens its serialized files, tests them and
/// the bundle object for this runtime and registers the bundle. Archives that
/// must be converted first (older forms, streamed compressed blocks) are not
/// read yet: they end with a failure result and no bundle.
///
/// Starts with two references. The bytes are fed on one thread (the
/// download's) while another reads the progress.
class AssetBundleLoadFromStreamAsyncOperation
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& name);

    void Retain() { m_RefCount.fetch_add(1); }
    /// The release that reaches 0 deletes the operation.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    const std::string& GetName() const { return m_Name; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    void SetThreadedConversion(bool threaded) { m_ThreadedConversion = threaded; }
    bool GetThreadedConversion() const { return m_ThreadedConversion; }
    /// The entry name in the current cache (Cache::URLToPath); empty: the archive is not cached.
    void SetCachePath(const std::string& path) { m_CachePath = path; }
    const std::string& GetCachePath() const { return m_CachePath; }

    /// Takes the next bytes of the archive; false (with a result text) when
    /// they cannot be an archive or the stream was already finalised.
    bool FeedStream(const void* bytes, size_t count);
    /// Ends the stream: false (with a result text) when the bytes are not a
    /// whole archive or the cache entry cannot be written.
    bool FinalizeStream();
    /// Opens the cache entry named by the cache path in place and marks it
    /// used; false when there is none. A damaged entry is deleted.
    bool LoadCachedArchive();
    /// The entry folder once the archive is (or was found) in the cache; empty otherwise.
    const std::string& GetCachedFolder() const { return m_CachedFolder; }

    uint64_t GetDownloadedBytes() const { return m_DownloadedBytes.load(); }
    /// The archive's size as its header states it; 0 before the header is known.
    uint64_t GetExpectedStreamSize() const { return m_ExpectedSize.load(); }
    float GetProgress() const;
    void SetPriority(ThreadPriority priority) { m_Priority = priority; }
    ThreadPriority GetPriority() const { return m_Priority; }

    /// Makes the bundle on the calling thread and drops one reference.
    void IntegrateImmediately();
    /// The loaded bundle's instance ID (0 when there is none).
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(); }
    /// 0 when the operation succeeded; 2 the CRC differs, 3 the cache failed, 4 not a bundle,
    /// 5 no serialized data, 6 incompatible, 7 already loaded, 9 not a whole
    /// or valid archive.
    int GetResult() const { return m_Result; }

    enum
    {
        kResultCRCMismatch = 2,
        kResultCacheFailed = 3,
        kResultNotBundle = 4,
        kResultNoSerializedData = 5,
        kResultIncompatible = 6,
        kResultAlreadyLoaded = 7,
        kResultDecompressionFailed = 9
    };
    /// The most bytes a streamed archive may state or bring.
    static const uint64_t kMaxStreamedArchiveSize = 2ull * 1024 * 1024 * 1024;
    /// The result's message, or null on success.
    const char* GetResultStr() const;

    /// Freed by the last Release.
    virtual ~AssetBundleLoadFromStreamAsyncOperation();

private:
    /// Checks the data of every block against the expected CRC (when one is set).
    bool IsCrc32Valid(class ArchiveStorageReader& reader);
    /// Keeps the first failure only.
    void Fail(const std::string& message, int result = kResultDecompressionFailed);
    /// Picks a temporary folder of the current cache for the entry; false (with a warning) when it cannot.
    bool TryInitializeDiskCache();
    /// Writes the kept bytes to "__data" of the output folder under its locked "__lock".
    bool WriteCachedArchive();
    /// Gives the output folder its info file and moves it into its entry.
    bool MoveFilesToCachePath();
    /// Forgets the converter state: unlocks and deletes the output folder.
    void AbortCleanup();
    void CloseLockFile();
    /// Turns the received archive into a registered bundle; false with a result text otherwise.
    bool TryToLoadAndInitializeAssetBundle();
    /// Finds (or makes) the bundle object of the first serialized file, gives
    /// it the reader, tests it and registers it.
    bool InitializeAssetBundle(const std::string& firstPath, class ArchiveStorageReader* reader);
    /// Reads the header once enough bytes are there; false when they are no archive.
    bool UpdateExpectedSize();

    std::string m_Name;
    std::atomic<int> m_RefCount;
    uint32_t m_ExpectedCRC;
    bool m_ThreadedConversion;
    std::string m_CachePath;
    ThreadPriority m_Priority;

    mutable Mutex m_Mutex;
    std::string m_Data;
    std::atomic<uint64_t> m_DownloadedBytes;
    std::atomic<uint64_t> m_ExpectedSize;
    bool m_HeaderChecked;
    bool m_Finalized;
    int m_Result;
    std::string m_ResultText;
    std::atomic<int> m_AssetBundleInstanceID;
    bool m_Integrated;
    std::string m_OutputFolder;
    class File* m_LockFile;
    /// The cache entry folder holding "__data" when the archive is read from the cache.
    std::string m_CachedFolder;
    /// The reader over the cached "__data" (owned until integration).
    class ArchiveStorageReader* m_CachedReader;
};
