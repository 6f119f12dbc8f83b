#pragma once

#include <sparsehash/dense_hash_map>

#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

/// The handler of the bundle root "archive:/". It serves no file itself: an
/// entry under the root is handed to the target of a redirect, else to the
/// archive file system holding the archives of all loaded bundles, else (no
/// archive ever added) to the local handler. It is among the virtual file
/// system's mounted handlers from the first archive or redirect until its
/// last archive goes (redirects alone never unmount it).
///
/// One mutex guards the redirects and the mounted state; entry building takes
/// it for the redirect look-up only and hands the entry over without it.
class AssetBundleFileSystem : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* root);
    ~AssetBundleFileSystem() override;

    /// Serves the reader's nodes under the root and its mountPrefix; false when
    /// that failed (the handler is then unmounted unless something keeps it).
    bool AddArchive(ArchiveStorageReader* reader);
    /// The same for an archive file the archive file system opens and owns.
    bool AddArchive(const char* path);
    /// Unserves the reader's nodes (the reader stays with its owner).
    void RemoveArchive(ArchiveStorageReader* reader);
    void RemoveArchive(const char* path);
    /// Entries for path (with or without the root) go to target.
    void AddPath(const std::string& path, const std::string& target);
    void RemovePath(const std::string& path);

    void MountToGlobalFileSystem();
    /// Unmounts when mounted, without redirects, and the archive file system
    /// exists and holds no archive.
    void TryUnmountFromGlobalFileSystem();
    bool IsMountedToGlobal();

    /// The text behind the root and every "/" that follows it.
    const char* GetRelativeFileSystemPath(const char* path) const;
    ArchiveFileSystem* GetArchiveFileSystem() const { return archiveFileSystem; }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t* actual) override;
    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t* actual) override;
    bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t* actual) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(const FileEntryData& entry) override;

    /// True for paths that begin with the whole root ("archive:" alone is not handled).
    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() override { return "ArchiveRedirect"; }

    bool IsDir(const FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                   FileEnumerationFlag flags) override;
    bool Exists(const FileEntryData& entry) override;

private:
    struct Djb2Hash
    {
        size_t operator()(const std::string& text) const;
    };
    typedef google::dense_hash_map<std::string, std::string, Djb2Hash> Redirects;

    void MountToGlobalFileSystemLocked();
    void TryUnmountLocked();

    Redirects redirects;
    ArchiveFileSystem* archiveFileSystem;
    std::string mountPoint;
    bool mountedToGlobal;
    Mutex mutex;
};

/// The process-wide handler of the bundle root, created on the first call.
AssetBundleFileSystem* GetAssetBundleFileSystem();
/// Destroys the process-wide handler (run-time clean-up); a later call makes a new one.
void ArchiveRedirectFileSystemStaticDestroy(void*);
