#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

#include <sparsehash/dense_hash_map>

#include <map>
#include <string>

class ArchiveStorageReader;
class MemoryFileSystem;
namespace ArchiveStorageHeader
{
struct Node;
}

/// The handler that serves the files inside mounted archives as read-only
/// files: entry paths of the form mount point, "/", node path. The nodes of
/// all archives live in one table keyed by path; the archive mounted last
/// serves a path two archives share. One recursive mutex guards the tables; it
/// may be held while the private memory file system's mutex is taken, never
/// the reverse.
class ArchiveFileSystem : public FileSystemHandler
{
public:
    struct ArchiveItem
    {
        ArchiveStorageReader* reader;
        const ArchiveStorageHeader::Node* node;
    };

    /// The mount point is stored without one trailing "/".
    explicit ArchiveFileSystem(const char* mountPoint);
    ~ArchiveFileSystem() override;

    /// Opens the archive at the path with a reader of its own; false when it
    /// cannot be read or the path is mounted already. prefix (may be null) goes
    /// before every node path.
    bool MountArchive(const char* path, const char* prefix);
    /// Lists the nodes of a reader owned by the caller; always true.
    bool MountArchive(ArchiveStorageReader* reader);
    /// Serves an archive held in memory, under the private name "memarchive<n>".
    bool MountArchiveFromMemory(const void* data, size_t size, bool owns);
    bool UnmountArchive(const char* path);
    /// Removes the nodes of a reader owned by the caller; always true.
    bool UnmountArchive(ArchiveStorageReader* reader);
    bool UnmountArchiveFromMemory(const void* data);
    bool HasMountedArchives();

    /// The item of an entry path; callers hold the mutex.
    ArchiveItem FindItemByPath(const char* path) const;
    /// The path behind the mount point and one following "/".
    const char* GetLocalPath(const char* path) const;
    const std::string& GetMountPoint() const { return mountPoint; }
    Mutex& GetMutex() { return mutex; }
    /// The private memory file system of memory archives; null before the first one.
    MemoryFileSystem* GetMemoryFileSystem() const { return memoryFileSystem; }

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

    /// True when the mount point occurs anywhere in the path.
    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() override { return "Archive"; }

    bool Parent(const FileEntryData& entry, std::string& parentPath) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override;
    bool IsSymLink(const FileEntryData& entry) override;
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(const FileEntryData& entry) override;
    bool HasFastHash(const FileEntryData& entry, Hash128& hash) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData& entry) override;
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    OrvelGUID GetAssetGUID(const FileEntryData& entry) override;
    bool MakeLocal(FileEntryData& entry, bool flag) override;
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                   FileEnumerationFlag flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(const FileEntryData& entry) override;

private:
    struct Djb2Hash
    {
        size_t operator()(const std::string& text) const;
    };
    struct MemoryArchive
    {
        uint32_t number;
        ArchiveStorageReader* reader;
    };
    typedef google::dense_hash_map<std::string, ArchiveStorageReader*, Djb2Hash> ArchivesByPath;
    typedef std::map<std::string, ArchiveItem> Items;

    void AddStorage(ArchiveStorageReader* reader);
    void RemoveStorage(ArchiveStorageReader* reader);
    const ArchiveItem* FindItem(const FileEntryData& entry) const;

    std::string mountPoint;
    dynamic_array<ArchiveStorageReader*> storages;
    ArchivesByPath archivesByPath;
    std::map<const void*, MemoryArchive> memoryArchives;
    mutable Mutex mutex;
    Items items;
    MemoryFileSystem* memoryFileSystem;
    uint32_t memoryArchiveCounter;
};
