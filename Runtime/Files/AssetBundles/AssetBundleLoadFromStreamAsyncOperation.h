#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/FileIO/Archive/ArchiveStorageConverter.h"

/// Loads an asset bundle from archive bytes that arrive in pieces (a download,
/// a buffer, a file that cannot be read in place). An archive converter takes
/// the bytes as they come and writes "__data" into an output folder: the
/// bundle's cache entry (assembled under the cache's "Temp" folder beside a
/// locked "__lock", then moved into place) when a cache entry name is given
/// and the cache has room, else a temporary folder in "mem:/" that goes away
/// with the bundle. An archive whose blocks already suit the target is copied
/// unchanged, any other (older forms, streamed compressed blocks) re-packed.
///
/// The bytes are fed on one thread (the download's) while another reads the
/// progress; with m_ConvertOnThread the converter works on a thread of its
/// own, which also runs the listener calls.
class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& name);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    void SetThreadedConversion(bool threaded) { m_ConvertOnThread = threaded; }
    bool GetThreadedConversion() const { return m_ConvertOnThread; }
    /// The entry name in the current cache (Cache::URLToPath); empty: the archive is not cached.
    void SetCachePath(const std::string& path) { m_CachePath = path; }
    const std::string& GetCachePath() const { return m_CachePath; }

    /// Takes the next bytes of the archive; false (with a result) when they
    /// cannot be an archive or the stream was already finalised.
    bool FeedStream(const void* bytes, size_t count);
    /// Ends the stream and opens the converted archive: false (with a result)
    /// when the bytes are not a whole, readable archive or the cache entry cannot be written.
    bool FinalizeStream();
    /// Opens the cache entry named by the cache path in place and marks it
    /// used; false when there is none. A damaged entry is deleted.
    bool LoadCachedArchive();
    /// The entry folder once the archive is (or was found) in the cache; empty otherwise.
    const std::string& GetCachedFolder() const { return m_CachedFolder; }

    /// Both: the archive's size as its header states it; 0 before the header
    /// is known and once the stream was finalised.
    uint64_t GetDownloadedBytes() const;
    uint64_t GetExpectedStreamSize() const;
    /// The converter's progress: 0 before the header is known and again once the stream was finalised.
    float GetProgress() override;
    void SetPriority(int priority) override;

    bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter, ArchiveStorageReader* reader) override;
    bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter* converter,
                                                ArchiveStorageReader* reader) override;

    static constexpr AssetBundleLoadResult kResultCRCMismatch = kAssetBundleLoadInvalidCrc;
    static constexpr AssetBundleLoadResult kResultCacheFailed = kAssetBundleLoadCacheFailed;
    static constexpr AssetBundleLoadResult kResultNotBundle = kAssetBundleLoadNotAnAssetBundle;
    static constexpr AssetBundleLoadResult kResultNoSerializedData = kAssetBundleLoadNoSerializedData;
    static constexpr AssetBundleLoadResult kResultIncompatible = kAssetBundleLoadIncompatible;
    static constexpr AssetBundleLoadResult kResultAlreadyLoaded = kAssetBundleLoadAlreadyLoaded;
    static constexpr AssetBundleLoadResult kResultDecompressionFailed = kAssetBundleLoadDecompressFailed;
    /// The most bytes a streamed archive may state or bring.
    static const uint64_t kMaxStreamedArchiveSize = 2ull * 1024 * 1024 * 1024;
    /// The converted archive in the output folder, and the lock beside it while it is written.
    static const char* const kCachedArchiveFilename;
    static const char* const kLockFilename;
    /// Chunks of a re-packed archive.
    static const uint32_t kTargetChunkSize = 131072;
    /// Base name of a temporary folder when the archive's directory gives none.
    static const char* const kTempFolderBaseName;
    static const uint64_t kTempFolderAttempts = 100;

protected:
    /// Registers a bundle read from its cache entry, so that eviction leaves the entry alone.
    void DidInitializeAssetBundle(AssetBundle& bundle) override;
    /// Forgets the output after a failure: the converter, the lock and the output folder.
    void OnConversionError();

    /// Set once the stream is finalised (or the cache entry opened): nothing more is taken.
    bool m_Finalized;

private:
    bool FinalizeArchiveCreator();
    // These run on the conversion thread with the converter that calls back: the stream may already
    // have let go of its own pointer (a failed feed), and waits for this thread before deleting it.
    /// Picks a temporary folder of the current cache for the entry; false (with a warning) when it cannot.
    bool TryInitializeDiskCache(const ArchiveStorageConverter& converter);
    /// A temporary folder in "mem:/"; the bundle is then not cached.
    bool TryInitializeMemoryCache(const ArchiveStorageConverter& converter);
    std::string CreateTempOutputDirectory(const ArchiveStorageConverter& converter, const std::string& root);
    /// Gives the output folder its info file and moves it into its entry.
    bool MoveFilesToCachePath();
    void DeleteConverter();
    void CloseLockFile();

    ArchiveStorageConverter* m_Converter;
    std::string m_OutputFolder;
    class File* m_LockFile;
    std::string m_CachePath;
    bool m_ConvertOnThread;

    mutable Mutex m_Mutex;
    /// Guards m_Converter's lifetime against the progress readers.
    mutable Mutex m_ConverterMutex;
    uint64_t m_FedBytes;
    /// The first bytes fed, up to the longest signature.
    std::string m_SignatureProbe;
    /// The cache entry folder holding "__data" when the archive is read from the cache.
    std::string m_CachedFolder;
};
