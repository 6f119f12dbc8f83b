/*
 * Forwards the operations of a file entry to its bound handler and builds copying and moving on
 * top of them. An entry without a handler answers false, zero or a default value. Move tries a
 * rename first and, when that is impossible between the two places, goes through MoveByCopying,
 * which copies with CopyTo, deletes the source and tries to undo its work on failure. CopyTo walks
 * folders recursively and copies a file with the handler's own Copy when both sides share
 * handlers, else with StreamCopy. lastError carries the reason between these steps and decides
 * whether copying may replace a rename.
 */
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/TempBuffer.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>
#include <string>

namespace
{
const uint64_t kCopyBufferSize = 64 * 1024;
// Of the bits 1, 2 and 8 in the mask, the values have 1 and 2 set and 8 clear.
const uint32_t kBackupFlagsMask = 11;
const uint32_t kBackupFlagsValues = 3;


// Separates a rename that cannot work between two places from one that was refused. With other
// errors the move ends, since a copy is no answer to them.
bool CanFallBackToCopy(FileSystemError error)
{
    return error == kFileSystemErrorCrossDevice || error == kFileSystemErrorNotSupported;
}

// The format receives three texts in every case; one with two %s leaves the last unused, and its
// callers pass "" there.
void LogMoveError(const char* format, const char* source, const char* destination, const char* backup, int mode)
{
    const std::string message = Format(format, source, destination, backup);
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, mode);
}

void LogCleanupError(const FileEntryData& source, const FileEntryData& destination)
{
    LogMoveError("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.", source.path,
                 destination.path, "", 1);
}

void LogRollbackError(const char* source, const char* destination, const char* backup)
{
    LogMoveError("Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'",
                 source, destination, backup, 17);
}

// Whether path names base itself or an item inside it ("/" after either is ignored).
bool IsSameOrInside(const char* path, const char* base)
{
    // With base "/a/b/" the length is trimmed to 4, so "/a/b" and "/a/b/c" match while "/a/bc"
    // does not, its next character being 'c'. Base "/" trims to 0, and any path starting with "/"
    // is inside it.
    size_t baseLength = std::strlen(base);
    while (baseLength > 0 && base[baseLength - 1] == '/')
        --baseLength;
    if (std::strncmp(path, base, baseLength) != 0)
        return false;
    return path[baseLength] == '\0' || path[baseLength] == '/';
}

// Copies a file between two handlers through accessors.
bool StreamCopy(FileSystemEntry& source, FileSystemEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source, kReadPermission, 0))
        return false;
    if (!writer.Open(destination, kWritePermission, 0))
        return false;

    // Read once: bytes added to the source during the copy are not guaranteed to be copied, and a
    // source that shrinks runs into the zero-read failure below.
    const uint64_t size = reader.Size();
    if (size == 0)
        return true;

    // A 100-byte file gets a 100-byte buffer. With full reads, 200000 bytes take three rounds of
    // 65536 and a last one of 3392.
    const uint64_t bufferSize = size < kCopyBufferSize ? size : kCopyBufferSize;
    TempBuffer buffer(bufferSize);
    if (buffer.Get() == nullptr)
        return false;

    uint64_t total = 0;
    while (total < size)
    {
        uint64_t read = 0;
        // A read of 0 bytes before the end must fail, or the loop would never finish.
        if (!reader.Read(bufferSize, buffer.Get(), &read) || read == 0)
            return false;
        uint64_t written = 0;
        if (!writer.Write(read, buffer.Get(), &written))
            return false;
        total += written;
    }
    // Closing is part of the result, so an error that shows up only at the close still fails the
    // copy.
    return writer.Close();
}
}

// Binds to the given handler without searching the mounted ones and takes no use of it here, so
// the caller must keep the handler alive as long as the entry is bound to it.
FileSystemEntry::FileSystemEntry(const char* text, FileSystemHandler& boundHandler)
{
    if (SetEntryPath(*this, text))
        boundHandler.InitializeFileEntry(*this);
}

// Before the file system starts, or after it shuts down, the path is stored but the entry stays
// unbound.
void FileSystemEntry::Set(const char* text)
{
    if (gFileSystem != nullptr)
    {
        gFileSystem->InitializeEntry(*this, text);
        return;
    }
    SetEntryPath(*this, text);
}

// "/a/b.txt" gives "b.txt" and "/a/" gives an empty name. A backslash counts only when the path
// has no "/". The result points into path and changes with it.
const char* FileSystemEntry::Filename() const
{
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool FileSystemEntry::Exists() const
{
    return handler != nullptr && handler->Exists(*this);
}

bool FileSystemEntry::IsDir() const
{
    return handler != nullptr && handler->IsDir(*this);
}

bool FileSystemEntry::isHidden() const
{
    return handler != nullptr && handler->IsHidden(*this);
}

bool FileSystemEntry::IsSymLink() const
{
    return handler != nullptr && handler->IsSymLink(*this);
}

bool FileSystemEntry::IsLocked() const
{
    return handler != nullptr && handler->IsLocked(*this);
}

bool FileSystemEntry::FolderExists() const
{
    return IsDir() && Exists();
}

DateTime FileSystemEntry::LastModified() const
{
    return handler != nullptr ? handler->LastModified(*this) : DateTime();
}

bool FileSystemEntry::CreateAsFile()
{
    return handler != nullptr && handler->CreateAsFile(*this);
}

bool FileSystemEntry::CreateAsDir()
{
    return handler != nullptr && handler->CreateAsDir(*this);
}

bool FileSystemEntry::Touch()
{
    return handler != nullptr && handler->Touch(*this);
}

bool FileSystemEntry::Delete(bool recursive)
{
    return handler != nullptr && handler->Delete(*this, recursive);
}

bool FileSystemEntry::MoveToTrash()
{
    return handler != nullptr && handler->MoveToTrash(*this);
}

bool FileSystemEntry::SetFlags(uint32_t mask, uint32_t values)
{
    return handler != nullptr && handler->SetFlags(*this, mask, values);
}

bool FileSystemEntry::Target(FileSystemEntry& target) const
{
    return handler != nullptr && handler->Target(*this, target);
}

// Asks fileHandler, not handler. An unbound entry also gives 0, so 0 alone does not prove an empty
// file.
uint64_t FileSystemEntry::Size() const
{
    return fileHandler != nullptr ? fileHandler->Size(*this) : 0;
}

OrvelGUID FileSystemEntry::GetAssetGUID() const
{
    return handler != nullptr ? handler->GetAssetGUID(*this) : OrvelGUID();
}

bool FileSystemEntry::MakeLocal(bool flag)
{
    return handler != nullptr && handler->MakeLocal(*this, flag);
}

bool FileSystemEntry::IsLocal() const
{
    if (gFileSystem == nullptr || gFileSystem->LocalFileSystem() == nullptr)
        return false;
    LocalFileSystemHandler& local = *gFileSystem->LocalFileSystem();
    // A second entry for the same path is bound straight to the disk, so the answer tells whether
    // the disk has the item, whichever handler serves this entry.
    FileSystemEntry onDisk(path, local);
    return local.Exists(onDisk);
}

bool FileSystemEntry::HasFastHash(Hash128& hash) const
{
    // Reset before the tests, so the early return for an item on disk leaves no stale hash with
    // the caller.
    hash.Reset();
    if (IsLocal())
        return false;
    return handler != nullptr && handler->HasFastHash(*this, hash);
}

bool FileSystemEntry::Parent(FileSystemEntry* parent) const
{
    if (handler == nullptr || parent == nullptr)
        return false;
    std::string parentPath;
    if (!handler->Parent(*this, parentPath))
        return false;
    // Set looks the handler up afresh, so the parent may be served by another handler. The
    // separate string lets parent be this very entry.
    parent->Set(parentPath.c_str());
    return true;
}

bool FileSystemEntry::Lock(FileLockMode mode, FileAccessor* accessor)
{
    if (handler == nullptr)
        return false;
    if (!handler->Lock(*this, mode))
        return false;
    if (accessor != nullptr)
    {
        // The accessor borrows the stream; the entry closes it at the unlock.
        accessor->m_Entry = *this;
        // Assignment leaves handlerData null, so the open stream has to be handed over after it.
        accessor->m_Entry.handlerData = handlerData;
    }
    return true;
}

bool FileSystemEntry::AtomicMove(FileSystemEntry& destination)
{
    if (!SameHandlersAs(destination))
    {
        // This error is one that CanFallBackToCopy accepts, so a caller can tell that copying may
        // still work.
        lastError = kFileSystemErrorCrossDevice;
        return false;
    }
    return handler != nullptr && handler->AtomicMove(*this, destination);
}

bool FileSystemEntry::CopyTo(FileSystemEntry& destination, FileSystemCopyMoveFlags flags)
{
    if (handler == nullptr || destination.handler == nullptr)
        return false;

    // Onto itself, a replacing copy would delete the source; into itself, a
    // folder's copy would list its own copy again, level after level.
    if (SameHandlersAs(destination) && IsSameOrInside(destination.path, path))
    {
        LogMoveError("Cannot copy '%s' into itself ('%s').", path, destination.path, "", 1);
        lastError = kFileSystemErrorAccessDenied;
        return false;
    }

    // The result is ignored because the destination may not exist. Without the replace bit, a
    // folder is merged into what is already there.
    if (flags & kCopyMoveReplace)
        destination.handler->Delete(destination, true);

    if (handler->IsDir(*this))
    {
        destination.handler->CreateAsDir(destination); // it may exist already
        dynamic_array<FileEntryInfo> items(kMemDynamicArray);
        void* cursorTarget = nullptr;
        // A folder that cannot be listed is not copied: a move would delete it afterwards.
        if (!handler->Enumerate(path, &items, false, &cursorTarget, kEnumerateAll))
            return false;
        std::string itemDestination;
        for (size_t i = 0; i < items.size(); ++i)
        {
            // The item is looked up by its full path, so parts of one folder may come from
            // different handlers. The listing above is not recursive: the nested CopyTo call lists
            // the next level.
            FileSystemEntry item(items[i].path);
            // Copying "/a" to "/b" sends the item "/a/x" to "/b/x".
            itemDestination = destination.path;
            itemDestination += '/';
            itemDestination += item.Filename();
            FileSystemEntry itemTarget(itemDestination.c_str());
            // Items are copied with replace whatever flags the folder was given, so an existing
            // item of the same name is deleted first. The first failure stops the copy and leaves
            // the items already made, which MoveByCopying then cleans up for a move.
            if (!item.CopyTo(itemTarget, kCopyMoveReplace))
                return false;
        }
        return true;
    }

    if (SameHandlersAs(destination))
        return handler->Copy(*this, destination);

    return StreamCopy(*this, destination);
}

bool FileSystemEntry::Move(FileSystemEntry& destination, FileSystemCopyMoveFlags flags)
{
    if (handler == nullptr || destination.handler == nullptr)
        return false;

    if (SameHandlersAs(destination))
    {
        if (handler->AtomicMove(*this, destination))
            return true;
        // Relies on the handler having recorded the reason of the failed rename in this entry.
        if (!CanFallBackToCopy(lastError))
            return false;
    }
    else
        lastError = kFileSystemErrorCrossDevice;

    FileSystemEntry backup;
    bool hasBackup = false;
    // A backup is made when the backup bit is set and the replace bit is not; with both set,
    // replacing wins and the old destination is simply deleted.
    if ((flags & (kCopyMoveReplace | kCopyMoveBackup)) == kCopyMoveBackup && destination.Exists())
    {
        const std::string backupPath = AppendPathNameExtension(destination.path, "bak");
        backup.Set(backupPath.c_str());
        // Nothing has been copied yet, so giving up here leaves the source untouched.
        if (!destination.AtomicMove(backup))
            return false;
        hasBackup = true;
        if (backup.handler != nullptr)
            backup.handler->SetFlags(backup, kBackupFlagsMask, kBackupFlagsValues);
    }

    if (MoveByCopying(destination, flags))
    {
        if (hasBackup && !backup.Delete(true))
            LogMoveError("Unable to delete backup after file move operation from '%s' to '%s'.", path,
                         destination.path, "", 1);
        return true;
    }

    // Puts the old destination back under its name after a failed move. If that fails too, the log
    // tells where the backup is.
    if (hasBackup && !backup.AtomicMove(destination))
        LogRollbackError(path, destination.path, backup.path);
    return false;
}

bool FileSystemEntry::MoveByCopying(FileSystemEntry& destination, FileSystemCopyMoveFlags flags)
{
    if (handler == nullptr)
        return false;
    // Asked before anything is copied or deleted, while the source is still in place; it chooses
    // between the two ways of removing it.
    const bool isFolder = handler->IsDir(*this);

    if (!CopyTo(destination, flags))
    {
        if (destination.handler == nullptr || !destination.handler->Delete(destination, true))
            LogCleanupError(*this, destination);
        return false;
    }

    if (!isFolder)
    {
        if (Delete(false))
            return true;
        // The source could not be deleted, so the copy goes instead and the move does not leave
        // two files.
        if (!destination.Delete(false))
            LogCleanupError(*this, destination);
        return false;
    }

    // A folder is first renamed out of the way, so that a failed delete leaves
    // the source path free for the rollback.
    const std::string temporaryPath = AppendPathNameExtension(path, "tmp");
    FileSystemEntry temporary(temporaryPath.c_str());
    bool renamed = false;
    if (SameHandlersAs(temporary))
    {
        renamed = handler->AtomicMove(*this, temporary);
        if (!renamed && !CanFallBackToCopy(lastError))
        {
            // The rename was refused outright and the source is still whole at its path, so the
            // copy is dropped.
            if (!destination.Delete(true))
                LogCleanupError(*this, destination);
            return false;
        }
    }
    else
        lastError = kFileSystemErrorCrossDevice;

    // Deletes the renamed folder, or the source in place when renaming was not possible.
    FileSystemEntry& doomed = renamed ? temporary : *this;
    if (doomed.Delete(true))
        return true;

    // The failure may have been recorded in the temporary entry; callers look at this one.
    lastError = doomed.lastError;
    // The failed delete may already have removed part of the folder, so the source is rebuilt from
    // the destination, which holds the full copy. That is why the log names the destination as the
    // backup too.
    FileSystemEntry source(path);
    if (!destination.CopyTo(source, kCopyMoveRollback))
        LogRollbackError(path, destination.path, destination.path);
    return false;
}
