#pragma once

#include <cstdint>

// The codes every file-system handler shares.

/// Why the last operation on an entry failed.
enum FileSystemError : uint32_t
{
    kFileSystemErrorNone = 0,
    /// The item does not exist.
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAccessDenied = 9,
    /// Source and destination lie on different file systems or handlers: a move copies instead.
    kFileSystemErrorCrossDevice = 10,
    kFileSystemErrorUnknown = 14,
    /// The handler does not implement the operation.
    kFileSystemErrorNotSupported = 15,
    /// The path is longer than an entry holds (1039 bytes); nothing was done.
    kFileSystemErrorPathTooLong = 16
};

/// How Open opens a file.
enum FilePermission : int
{
    /// Read an existing file from its start.
    kReadPermission = 0,
    /// Create or truncate, then write.
    kWritePermission = 1,
    /// Read and write an existing file; created when missing.
    kReadWritePermission = 2,
    /// Create when missing; positioned at the end.
    kAppendPermission = 3
};

/// Handed unchanged to a handler's Open; no handler interprets it.
typedef uint32_t FileAutoBehavior;

/// Where Seek counts from.
enum FileOrigin : int
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3
};

/// The lock operations (the flock operation codes).
enum FileLockMode
{
    kFileLockExclusive = 2,
    kFileLockUnlock = 8
};

/// Listing filters; an item is left out when a set bit matches it. 0 lists everything.
enum FileEnumerationFlag : uint32_t
{
    kEnumerateAll = 0,
    /// Files whose name begins with ".".
    kEnumerateSkipHiddenFiles = 2,
    /// Folders whose name begins with ".".
    kEnumerateSkipHiddenDirectories = 4,
    /// Files whose name does not begin with ".".
    kEnumerateSkipVisibleFiles = 8,
    /// Folders whose name does not begin with ".".
    kEnumerateSkipVisibleDirectories = 16,
    /// Names that begin with ".", equal "cvs" in any case, or end with "~".
    kEnumerateSkipIgnoredNames = 32,
    /// Files whose name ends with ".tmp" in any case.
    kEnumerateSkipTempFiles = 64
};

inline FileEnumerationFlag operator|(FileEnumerationFlag a, FileEnumerationFlag b)
{
    return (FileEnumerationFlag)((uint32_t)a | (uint32_t)b);
}

/// How CopyTo and Move treat an existing destination.
enum FileSystemCopyMoveFlags : uint32_t
{
    kCopyMoveNone = 0,
    /// CopyTo first deletes the destination recursively.
    kCopyMoveReplace = 1,
    /// Move sets an existing destination aside and removes or restores it afterwards.
    kCopyMoveBackup = 2,
    /// Marks the copy that rolls a failed folder move back.
    kCopyMoveRollback = 4
};

inline FileSystemCopyMoveFlags operator|(FileSystemCopyMoveFlags a, FileSystemCopyMoveFlags b)
{
    return (FileSystemCopyMoveFlags)((uint32_t)a | (uint32_t)b);
}
