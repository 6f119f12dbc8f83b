#pragma once

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

#include <functional>
#include <vector>
#include <map>
#include <string>

class MemoryFileData;

/// Files and folders kept in memory, served by path under a mount point (the
/// process-wide one is "mem:/"). Paths are looked up in lower case relative to
/// the mount point; folders need not exist for the files below them. One
/// recursive mutex guards the nodes; open files go to their MemoryFile.
/// Operations it does not support answer false and leave lastError alone.
class MemoryFileSystem : public FileSystemHandler
{
public:
    enum NodeOpenState
    {
        kNodeOpenForRead = 1,
        kNodeOpenForWrite = 2,
        kNodeNotOpen = 8
    };

    /// One file (with data) or folder (without).
    struct Node
    {
        MemoryFileData* data;
        DateTime lastModified;
        uint32_t openState;
    };

    typedef std::map<std::string, Node*, std::less<std::string>,
                     stl_allocator<std::pair<const std::string, Node*>, kMemFile, 16> >
        NodeMap;

    /// Stores the mount point without one trailing "/" and creates the root folder.
    explicit MemoryFileSystem(const char* mountPoint);
    ~MemoryFileSystem() override;

    /// The node of the path, or null.
    Node* FindNode(const char* path);
    const Node* FindNode(const char* path) const;
    /// The node of the path, or a new folder or file (over empty multi-block contents).
    Node* FindNodeOrCreate(const char* path, bool isDirectory);
    /// The path behind the mount point, without "/" around it, in lower case.
    void GetRelativeCaseInsensitivePath(const char* path, std::string& out) const;
    /// True when only the root folder exists.
    bool IsEmpty();
    /// Makes the node at path hold a single block over data (owned when owns is set),
    /// replacing older contents; files already open keep reading the old ones.
    bool CreateFileFromData(const char* path, void* data, size_t size, bool owns);
    /// Locks the contents of the file for direct access; false without a file.
    /// The contents stay locked (and alive) until UnlockFileData, even when the
    /// file is replaced or deleted meanwhile.
    bool LockFileData(const char* path, void** out, uint64_t* size);
    /// Ends LockFileData; *block is what it gave out. False when the path holds
    /// no contents locked through LockFileData.
    bool UnlockFileData(const char* path, void** block);

    const std::string& GetMountPoint() const { return m_MountPoint; }

    /// Writers create missing files and exclude other writers and later readers;
    /// several readers may be open at once.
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
    /// True when the path begins with the mount point.
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() override { return "Memory"; }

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
    /// The root cannot be deleted; a folder with contents only with recursive.
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData& entry) override;
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    /// Moves a file's contents to another path (replacing a file that is not open for writing).
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    OrvelGUID GetAssetGUID(const FileEntryData& entry) override;
    bool MakeLocal(FileEntryData& entry, bool flag) override;
    /// Rows in key order, in lower case: "mount:/key" for an absolute path, else the key.
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                   FileEnumerationFlag flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(const FileEntryData& entry) override;

private:
    Node* FindNodeByKey(const std::string& key) const;
    Node* CreateNode(const std::string& key, bool isDirectory);
    // Releases the node's data, frees it and erases its key.
    NodeMap::iterator RemoveNode(NodeMap::iterator it);

    // Contents given out by LockFileData. A thread holds their lock while it
    // calls UnlockFileData, so that one must not wait for m_Mutex (which is
    // held while contents are locked elsewhere): the locks are always taken in
    // the order m_Mutex, the contents' lock, m_LockedMutex.
    struct LockedData
    {
        std::string key;
        void* block;
        MemoryFileData* data;
    };

    NodeMap m_Nodes;
    mutable Mutex m_Mutex;
    std::vector<LockedData> m_LockedData;
    Mutex m_LockedMutex;
    std::string m_MountPoint;
};
