#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/Serialize/PreloadManager.h"

class AssetBundle;
class ArchiveStorageReader;
class FileSystemEntry;

/// Turns an archive that can be read in place into a loaded, registered
/// AssetBundle: the reader is opened (and its CRC checked) by whatever kind
/// of load brings the archive, mounted under the bundle root on integration,
/// its serialized files opened and tested for this runtime, the bundle object
/// found or made and handed the reader.
///
/// An asynchronous operation of the preload manager: nothing runs on the
/// loading thread, the main-thread integration makes the bundle. It starts
/// with two references: the creator's and the work in flight, which
/// IntegrateWithPreloadManager or IntegrateImmediately drops.
///
/// The first failure wins and is logged (a cancellation is not); later ones
/// change nothing.
class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    // Every int is a value of this type: numbers outside the enumerators (from
    // stored data and scripts) are held and compared as the integers they are.
    enum AssetBundleLoadResult : int
    {
        kAssetBundleLoadSuccess = 0,
        kAssetBundleLoadCancelled = 1,
        kAssetBundleLoadInvalidCrc = 2,
        kAssetBundleLoadCacheFailed = 3,
        kAssetBundleLoadNotAnAssetBundle = 4,
        kAssetBundleLoadNoSerializedData = 5,
        kAssetBundleLoadIncompatible = 6,
        kAssetBundleLoadAlreadyLoaded = 7,
        kAssetBundleLoadReadFailed = 8,
        kAssetBundleLoadDecompressFailed = 9
    };

    explicit AssetBundleLoadFromAsyncOperation(const std::string& name);
    /// Deletes a reader no bundle took and the hand-over folder no bundle took.
    ~AssetBundleLoadFromAsyncOperation() override;

    // Operations are made with ORVEL_NEW under the File label and deleted by
    // their last release.
    static void* operator new(size_t size, MemLabelIdentifier label, int align, const char* file, int line) noexcept;
    static void operator delete(void* pointer);
    static void operator delete(void* pointer, MemLabelIdentifier label, int align, const char* file, int line);

    /// No part of a bundle load runs on the loading thread.
    void Perform() override {}
    /// The main-thread integration: makes the bundle.
    void IntegrateMainThread() override { TryToLoadAndInitializeAssetBundle(); }

    /// Records the first result only; a null message stands for the code's own.
    /// Logged as an error unless it is the cancellation.
    void SetResult(AssetBundleLoadResult result, const char* message = nullptr);
    /// Records the cancellation (not logged) unless a result is there already.
    void Cancel();
    int GetResult() const { return m_Result.load(); }
    /// The message of a code with the operation's name; empty for 0.
    std::string GetResultStr(AssetBundleLoadResult result) const;
    /// The recorded message, or null while there is none.
    const char* GetResultStr() const;

    const std::string& GetName() const { return m_AssetBundleName; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCrc = crc; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCrc; }
    /// Whether the bundle's files are tested for this runtime (on unless turned off).
    void SetCheckCompatibility(bool check) { m_CheckCompatibility = check; }
    /// The loaded bundle's instance ID (0 when there is none).
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(); }

    /// Opens the archive at the path into the operation's reader: 0 ready to be
    /// read in place, 1 valid but it must be converted first, -1 unusable.
    int InitializeAssetBundleStorage(const std::string& path, bool deleteFolderOnUnload);
    /// The same for an archive in any entry (a memory file); nothing to delete on unload.
    int InitializeAssetBundleStorage(const FileSystemEntry& entry);
    /// Checks the data of every block against the expected CRC (when one is set).
    bool IsCrc32Valid();
    /// True when the directory holds a serialized file.
    static bool IsDirectoryInfoValid(const ArchiveStorageHeader::DirectoryInfo& directory);

    /// Mounts the reader, opens and tests its serialized files and makes the bundle.
    bool TryToLoadAndInitializeAssetBundle();
    /// Finds (or makes) the bundle object of the first serialized file, hands it
    /// the reader, tests it and registers it.
    bool InitializeAssetBundle(const std::string& firstPath);

    /// Queues the operation's integration on the preload manager and drops the work reference.
    void IntegrateWithPreloadManager();
    /// Makes the bundle on the calling thread and drops the work reference.
    void IntegrateImmediately();

protected:
    /// Called once the bundle is registered, before its ID is published.
    virtual void DidInitializeAssetBundle(AssetBundle&) {}
    /// Gives the operation a ready reader (or none), deleting one it held.
    void SetArchiveStorage(ArchiveStorageReader* reader);
    bool HasArchiveStorage() const { return m_ArchiveStorage != nullptr; }
    /// The operation took one mount of the memory file system (for a converted
    /// archive there); released by the destructor unless a bundle took the folder.
    bool m_HoldsMemoryFileSystemMount;

private:
    int FinishStorageInitialize(int32_t status);

    ArchiveStorageReader* m_ArchiveStorage;
    std::string m_DeleteOnUnloadPath;
    std::atomic<int> m_AssetBundleInstanceID;
    uint32_t m_ExpectedCrc;
    std::atomic<int> m_Result;
    std::string m_ResultMessage;
    mutable Mutex m_ResultMutex;
    std::string m_AssetBundleName;
    bool m_CheckCompatibility;
};
