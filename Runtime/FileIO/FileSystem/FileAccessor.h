#pragma once

#include "Runtime/FileIO/FileSystem/FileEntryData.h"

class FileSystemEntry;

/// An open file: its own copy of the entry, whose file handler serves every
/// operation. Opened once; the destructor closes what is still open.
class FileAccessor
{
public:
    FileAccessor() : m_Open(false) {}
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    /// Opens a copy of the entry through its file handler.
    bool Open(const FileSystemEntry& entry, FilePermission permission, FileAutoBehavior behavior);
    /// Opens the entry the file system builds for the path.
    bool Open(const char* path, FilePermission permission, FileAutoBehavior behavior);

    /// At the current position.
    bool Read(uint64_t count, void* buffer, uint64_t* actual);
    bool Write(uint64_t count, const void* buffer, uint64_t* actual);
    bool Read(uint64_t position, uint64_t count, void* buffer, uint64_t* actual);
    bool Write(uint64_t position, uint64_t count, const void* buffer, uint64_t* actual);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    uint64_t Size();
    bool SetLength(uint64_t length);
    /// True when never opened; otherwise the handler's Close.
    bool Close();

    FileEntryData& GetEntry() { return m_Entry; }
    const FileEntryData& GetEntry() const { return m_Entry; }
    bool WasOpened() const { return m_Open; }

private:
    friend class FileSystemEntry;

    FileEntryData m_Entry;
    /// Set by Open whatever its result; never cleared.
    bool m_Open;
};
