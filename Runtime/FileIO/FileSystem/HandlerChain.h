#pragma once

#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

#include <vector>

/// A handler that asks its links, from the last pushed to the first, and takes
/// the first that answers. A file opened through the chain is served by the
/// link that opened it. The links are not owned.
class HandlerChain : public FileSystemHandler
{
public:
    typedef std::vector<FileSystemHandler*> Links;

    void PushHandler(FileSystemHandler* handler) { m_Links.push_back(handler); }
    /// Removes every occurrence of the handler.
    void PopHandler(FileSystemHandler* handler);
    void ClearHandlers() { m_Links.clear(); }
    const Links& GetLinks() const { return m_Links; }

    /// Empties the chain and makes handler its only link.
    HandlerChain& First(FileSystemHandler* handler);
    /// Appends a link.
    HandlerChain& Then(FileSystemHandler* handler);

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

    bool CanHandle(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    const char* Name() override { return "Chain"; }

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
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool MoveToTrash(FileEntryData& entry) override;
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    OrvelGUID GetAssetGUID(const FileEntryData& entry) override;
    bool MakeLocal(FileEntryData& entry, bool flag) override;
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                   FileEnumerationFlag flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(const FileEntryData& entry) override;

private:
    // The last link that has the entry, or null.
    FileSystemHandler* FindLinkWithEntry(const FileEntryData& entry);

    Links m_Links;
};
