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
/// path, stores it there. Integration reads the archive in place from memory,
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
    /// Empty: the archive is not cached.
    void SetCachePath(const std::string& path) { m_CachePath = path; }
    const std::string& GetCachePath() const { return m_CachePath; }

    /// Takes the next bytes of the archive; false (with a result text) when
    /// they cannot be an archive or the stream was already finalised.
    bool FeedStream(const void* bytes, size_t count);
    /// Ends the stream: false (with a result text) when the bytes are not a
    /// whole archive or the cache entry cannot be written.
    bool FinalizeStream();
    /// Reads the archive stored at the cache path; false when there is none.
    bool LoadCachedArchive();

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
    /// 0 when the operation succeeded.
    int GetResult() const { return m_Result; }
    /// The result's message, or null on success.
    const char* GetResultStr() const;

    /// Freed by the last Release.
    ~AssetBundleLoadFromStreamAsyncOperation();

private:
    void Fail(const std::string& message);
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
};
