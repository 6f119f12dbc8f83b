#pragma once

#include <cstdint>

#include "Runtime/Core/Time/DateTime.h"
#include "Runtime/FileIO/FileSystem/FileSystemTypes.h"

class FileSystemHandler;

/// One path bound to the handler that serves it, with the file it has open.
/// A plain fixed-size record that lives on the stack: building one allocates
/// nothing. A copy keeps the path and the handlers but never the open file:
/// its handlerData is null, its lastError 0, and its handler binds it afresh.
struct FileEntryData
{
    enum
    {
        kPathCapacity = 1040,
        /// Longer paths are refused, never cut: a cut path would name another file.
        kMaxPathLength = kPathCapacity - 1
    };

    /// Zero-terminated; at most 1039 bytes.
    char path[kPathCapacity];
    /// Answers the operations on the entry (exists, delete, copy, list...).
    FileSystemHandler* handler;
    /// Serves the open file (read, write, seek, close...).
    FileSystemHandler* fileHandler;
    /// The handler's object for the open file; null when nothing is open.
    void* handlerData;
    /// The error of the last failed operation that records one; queries on a
    /// const entry may record it too.
    mutable FileSystemError lastError;
    /// The mounted handler this entry holds a use of (MountedHandlerUses.h),
    /// and the thread that holds it; null and 0 for an entry of the file
    /// system's own handlers.
    FileSystemHandler* heldHandler;
    uint64_t heldThread;

    FileEntryData()
        : handler(nullptr), fileHandler(nullptr), handlerData(nullptr), lastError(kFileSystemErrorNone),
          heldHandler(nullptr), heldThread(0)
    {
        path[0] = '\0';
    }
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    /// Lets the handler undo its binding.
    ~FileEntryData();

    /// Stores the text (null stores the empty path); nothing else changes. A
    /// text longer than 1039 bytes stores the empty path and gives false.
    bool CopyPath(const char* text);
};

/// Clears the entry's handlers and error and stores the path with backslashes
/// turned into "/". A path that does not fit is refused: the entry keeps an
/// empty path and no handler, its error is kFileSystemErrorPathTooLong, the
/// refusal is logged and the result is false.
bool SetEntryPath(FileEntryData& entry, const char* text);

/// One row of a folder listing.
struct FileEntryInfo
{
    /// The full path of the listed item, from which an entry can be built.
    char path[FileEntryData::kPathCapacity];
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};

/// Whether a listed item is left out by the filter bits (FileEnumerationFlag).
/// name is the item's last path component.
bool IsFilteredFromEnumeration(const char* name, bool isDirectory, bool isHidden, FileEnumerationFlag flags);
