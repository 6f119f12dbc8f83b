#pragma once

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/FileIO/FileSystem/IFile.h"

#include <cstddef>

class MemoryFileData;
class FileSystemEntry;

/// An open file over memory file contents, holding one reference on them.
/// Used by one thread at a time.
class MemoryFile : public IFile
{
public:
    /// Takes a reference on data; with null data, makes new multi-block contents of its own.
    MemoryFile(MemLabelIdentifier label, MemoryFileData* data, FilePermission permission);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    /// Releases the contents; true, also when already closed.
    bool Close() override;
    /// Needs read or read-write permission. At or past the end: true with nothing read.
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(uint64_t size, void* buffer, uint64_t* read) override;
    /// Refused with read permission.
    bool Write(uint64_t position, uint64_t size, const void* buffer, uint64_t* written) override;
    bool Write(uint64_t size, const void* buffer, uint64_t* written) override;
    /// From the end a positive offset moves back. A target past the end fails without moving.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() const override;
    bool Flush() override { return true; }

    MemoryFileData* GetData() const { return m_Data; }

    /// Wraps a buffer into an entry with no handler whose file handler serves a
    /// memory file over it; closing the entry's file deletes the file and its adapter.
    static FileSystemEntry CreateFileSystemEntry(MemLabelIdentifier label, FilePermission permission, void* data,
                                                 size_t size, bool owns);

private:
    bool CanRead() const { return m_Permission == kReadPermission || m_Permission == kReadWritePermission; }

    MemoryFileData* m_Data;
    FilePermission m_Permission;
    [[maybe_unused]] MemLabelIdentifier m_Label; ///< the label the file was made under (its data keeps its own)
    uint64_t m_Position;
};
