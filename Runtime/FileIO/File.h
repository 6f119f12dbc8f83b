#pragma once

#include "Runtime/FileIO/FileSystem/FileSystemTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class FileAccessor;
class FileSystemEntry;

/// A file opened by path through the virtual file system, with a position that
/// follows its reads and writes. Owns its entry and accessor (memory label
/// Resource) while open; closes on destruction.
class File
{
public:
    typedef FilePermission Permission;
    typedef FileLockMode LockMode;
    /// Bit set; kRetryOpen is the one bit interpreted.
    typedef uint32_t AutoBehavior;
    enum
    {
        /// Open tries five times, 0.2 seconds apart.
        kRetryOpen = 2
    };

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, Permission permission, AutoBehavior behavior = 0);
    /// Releases what the file held, then opens a copy of the entry.
    bool OpenFileSystemEntry(const FileSystemEntry& entry, Permission permission, AutoBehavior behavior = 0);

    /// Reads at the current position; returns the number of bytes read.
    size_t Read(void* buffer, size_t size);
    /// Reads at position; the position becomes position plus the bytes read.
    size_t Read(uint64_t position, void* buffer, size_t size);
    /// True only when every byte was written.
    bool Write(const void* buffer, size_t size);
    bool Write(uint64_t position, const void* buffer, size_t size);

    uint64_t GetFileLength() const;
    bool SetFileLength(uint64_t length);
    /// The entry's lock; the flag is not used.
    bool Lock(LockMode mode, bool block);

    /// An entry and an accessor are present.
    bool IsValid() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    /// Logs "Closing file <path>" when the close fails. True when nothing was open.
    bool Close();

    /// The position after the last read or write; kept after Close until the next Open.
    uint64_t GetPosition() const { return m_Position; }

    static void SetCurrentDirectory(const std::string& path);
    static std::string GetCurrentDirectory();
    /// Empties the process-wide current directory.
    static void CleanupClass();

private:
    // Deletes the entry and the accessor without closing through the handler first.
    void Release();

    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};
