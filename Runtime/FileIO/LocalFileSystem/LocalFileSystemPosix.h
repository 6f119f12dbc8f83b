#pragma once

#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"

#include <string>

/// The FileSystemError of a POSIX error number: EPERM and EACCES deny access,
/// ENOENT is not found, EXDEV crosses devices, anything else is unknown.
FileSystemError ConvertErrnoToFileSystemError(int error);

/// The local handler over POSIX and C stdio. An open entry keeps its stdio
/// stream (FILE*) in handlerData. Each entry carries its own stream, so entries
/// may be used from different threads; the handler itself has no lock.
class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix();
    ~LocalFileSystemPosix() override;

    /// Opens with fopen: read "rb", write "wb", read-write "r+b" (else "w+b"),
    /// append "ab" and a seek to the end.
    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    /// A short read at the end answers true; a stream error answers false with access denied.
    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t* actual) override;
    /// At the current position; answers whether at least one byte was read.
    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer, uint64_t* actual) override;
    bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t* actual) override;
    /// True when nothing is open.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    /// Truncates the file at the entry's path.
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    /// The size on disk (an open entry's asked of its descriptor); data still
    /// buffered in an open stream is not counted.
    uint64_t Size(const FileEntryData& entry) override;

    /// An absolute path unchanged; "~" expanded to the home folder; else joined to the current directory.
    std::string ToAbsolute(const char* path) override;

    bool Parent(const FileEntryData& entry, std::string& parentPath) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData& entry) override;
    bool IsSymLink(const FileEntryData& entry) override;
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(const FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    /// Removes a file or an empty folder; with recursive, a folder's contents
    /// first. A symbolic link is removed, never what it points to.
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    /// An exclusive lock (never waiting) keeps the stream open until kFileLockUnlock closes it.
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    /// Rows appear in directory order, a folder's descendants right after its
    /// own row. An item whose path would not fit a row is left out.
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                   FileEnumerationFlag flags) override;
    bool Exists(const FileEntryData& entry) override;

    /// HOME, else the password database's home of the current user; kept once found.
    const std::string& GetHomeDirectoryPath();

    std::string GetApplicationPath() override;
    std::string GetApplicationFolder() override;
    std::string GetApplicationContentsPath() override;
    std::string GetApplicationManagedPath() override;
    /// HOME joined with ".config/orvel3d", created (one level) when missing; empty without HOME.
    std::string GetUserConfigFolder() override;
    std::string GetUserAppDataFolder() override;
    /// The user app data folder joined with "Caches", created when missing.
    std::string GetUserAppCacheFolder() override;

private:
    std::string m_HomeDirectory;
};
