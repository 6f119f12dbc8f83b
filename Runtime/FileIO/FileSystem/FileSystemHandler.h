#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/FileIO/FileSystem/FileEntryData.h"

#include <cstdint>
#include <string>

struct Hash128;
class FileSystemEntry;

/// The interface every file-system handler implements: the real disk, memory
/// files, archives. Operations work on an entry and leave the reason of a
/// failure in its lastError. Where this base supplies a failing default, it
/// records kFileSystemErrorNotSupported before answering.
class FileSystemHandler
{
public:
    virtual ~FileSystemHandler() {}

    // The open file of an entry.
    /// Opens the entry's file; on success binds handler and fileHandler to this
    /// handler and stores the open-file object in handlerData.
    virtual bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t* actual) = 0;
    /// Reads at the current position.
    virtual bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t* actual) = 0;
    /// Writes at the current position.
    virtual bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t* actual) = 0;
    /// Releases the open-file object and clears handlerData.
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(const FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, uint64_t length) = 0;
    virtual uint64_t Size(const FileEntryData& entry) = 0;

    // Paths and bindings.
    /// Whether this handler serves the path (given exactly as the caller wrote it).
    virtual bool CanHandle(const char* path) = 0;
    virtual std::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsoluteFilePath(const char* path) = 0;
    /// Binds the entry: handler and fileHandler become this handler.
    virtual void InitializeFileEntry(FileEntryData& entry) = 0;
    /// Undoes InitializeFileEntry.
    virtual void DestroyFileEntry(FileEntryData& entry) = 0;
    /// A short constant label ("Local", "Memory", "Chain"...).
    virtual const char* Name() = 0;

    // Entry operations.
    /// The parent path of the entry; false when it has none.
    virtual bool Parent(const FileEntryData& entry, std::string& parentPath);
    virtual const char* Filename(const FileEntryData& entry);
    virtual bool IsDir(const FileEntryData& entry) = 0;
    virtual bool IsHidden(const FileEntryData& entry);
    virtual bool IsSymLink(const FileEntryData& entry);
    virtual DateTime LastModified(const FileEntryData& entry);
    virtual bool IsLocked(const FileEntryData& entry);
    virtual bool HasFastHash(const FileEntryData& entry, Hash128& hash);
    virtual bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values);
    virtual bool CreateAsFile(FileEntryData& entry);
    virtual bool CreateAsDir(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    /// By default deletes recursively and answers true whatever that gave.
    virtual bool MoveToTrash(FileEntryData& entry);
    /// Fills target with the entry a symbolic link points to, or the entry itself.
    virtual bool Target(const FileEntryData& entry, FileSystemEntry& target);
    virtual bool Lock(FileEntryData& entry, FileLockMode mode);
    virtual bool Copy(FileEntryData& from, FileEntryData& to);
    /// Renames within this handler.
    virtual bool AtomicMove(FileEntryData& from, FileEntryData& to);
    virtual OrvelGUID GetAssetGUID(const FileEntryData& entry);
    virtual bool MakeLocal(FileEntryData& entry, bool flag);
    /// Appends the rows of the folder at path to out (never clears it).
    virtual bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                           FileEnumerationFlag flags) = 0;
    virtual bool Touch(FileEntryData& entry);
    virtual bool Exists(const FileEntryData& entry) = 0;
};
