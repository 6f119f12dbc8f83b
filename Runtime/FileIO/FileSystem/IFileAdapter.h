#pragma once

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

class IFile;

/// A one-shot handler that serves one already open IFile as an entry's file
/// handler. Closing the entry's file deletes the adapter (and the file when
/// the adapter owns it) under the adapter's label, so the adapter must have
/// been allocated under that label.
class IFileAdapter : public FileSystemHandler
{
public:
    IFileAdapter(IFile* file, MemLabelIdentifier label, bool ownsFile)
        : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
    {
    }

    /// Stores the file in the entry; always true.
    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t* actual) override;
    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t* actual) override;
    bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t* actual) override;
    /// Closes and deletes an owned file (a file not owned stays open), then
    /// deletes this adapter and clears the entry's file handler and file.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(const FileEntryData& entry) override;

    // The adapter serves a file, not paths.
    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() override { return "IFileAdapter"; }
    bool IsDir(const FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                   FileEnumerationFlag flags) override;
    bool Exists(const FileEntryData& entry) override;

    IFile* GetFile() const { return m_File; }
    bool OwnsFile() const { return m_OwnsFile; }

private:
    IFile* m_File;
    MemLabelIdentifier m_Label;
    bool m_OwnsFile;
};
