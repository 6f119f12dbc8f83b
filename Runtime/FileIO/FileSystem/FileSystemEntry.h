#pragma once

#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/FileIO/FileSystem/FileEntryData.h"

struct Hash128;
class FileAccessor;

/// A file or folder named by path, bound at construction to the handler that
/// serves it. A fixed-size value: building one allocates nothing. Every
/// operation of an entry without a handler answers false, 0 or an empty value.
class FileSystemEntry : public FileEntryData
{
public:
    /// Empty path, no handler.
    FileSystemEntry() {}
    /// The entry for the path, bound to the handler the file system chooses.
    explicit FileSystemEntry(const char* path) { Set(path); }
    /// The entry for the path, bound to the given handler without a search.
    FileSystemEntry(const char* path, FileSystemHandler& handler);
    FileSystemEntry(const FileEntryData& other) : FileEntryData(other) {}
    FileSystemEntry(const FileSystemEntry& other) : FileEntryData(other) {}
    FileSystemEntry& operator=(const FileEntryData& other)
    {
        FileEntryData::operator=(other);
        return *this;
    }
    FileSystemEntry& operator=(const FileSystemEntry& other)
    {
        FileEntryData::operator=(other);
        return *this;
    }

    /// Rebuilds the entry for another path (the old binding is not undone).
    void Set(const char* path);

    const char* Path() const { return path; }
    /// The text after the last "/", else after the last backslash, else the whole path.
    const char* Filename() const;

    bool Exists() const;
    bool IsDir() const;
    bool isHidden() const;
    bool IsSymLink() const;
    bool IsLocked() const;
    /// A folder exists at the path.
    bool FolderExists() const;
    DateTime LastModified() const;

    bool CreateAsFile();
    bool CreateAsDir();
    /// Sets the modification time to now.
    bool Touch();
    bool Delete(bool recursive);
    bool MoveToTrash();
    bool SetFlags(uint32_t mask, uint32_t values);
    /// Fills target with the entry a symbolic link points to, or with this entry.
    bool Target(FileSystemEntry& target) const;
    /// The size of the open file, through the file handler.
    uint64_t Size() const;
    OrvelGUID GetAssetGUID() const;
    bool MakeLocal(bool flag);
    /// Whether the local disk has the path, whatever handler the entry has.
    bool IsLocal() const;
    /// Clears hash; false for a path on the local disk, else the handler's answer.
    bool HasFastHash(Hash128& hash) const;

    /// Makes *parent the entry of the parent path; false (parent untouched) when there is none.
    bool Parent(FileSystemEntry* parent) const;

    /// The handler's lock. With an accessor, the accessor reads and writes the
    /// locked file through the stream the entry keeps, and never closes it.
    bool Lock(FileLockMode mode, FileAccessor* accessor = nullptr);

    /// Copies the file or folder tree to destination, across handlers when needed.
    bool CopyTo(FileSystemEntry& destination, FileSystemCopyMoveFlags flags);
    /// Renames within a handler, else copies and deletes the source. With
    /// kCopyMoveBackup an existing destination is set aside and restored when the move fails.
    bool Move(FileSystemEntry& destination, FileSystemCopyMoveFlags flags);
    /// Copies to destination and deletes the source; cleans up or rolls back when that fails.
    bool MoveByCopying(FileSystemEntry& destination, FileSystemCopyMoveFlags flags);
    /// The handler's rename when both entries share their handlers; else false with kFileSystemErrorCrossDevice.
    bool AtomicMove(FileSystemEntry& destination);

private:
    bool SameHandlersAs(const FileEntryData& other) const
    {
        return handler == other.handler && fileHandler == other.fileHandler;
    }
};
