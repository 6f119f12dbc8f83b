#pragma once

#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"

#include <string>

/// The handler of the real disk: it accepts every path, so it serves whatever
/// no other handler claims. It keeps the process-wide application path and
/// current directory. The file operations are its POSIX subclass's.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    /// The application path and the current directory, shared by every local handler.
    static char applicationPath[FileEntryData::kPathCapacity];
    static char currentDirectory[FileEntryData::kPathCapacity];

    bool CanHandle(const char* path) override;
    void InitializeFileEntry(FileEntryData& entry) override;
    void DestroyFileEntry(FileEntryData& entry) override;
    /// True for a path that begins with "/".
    bool IsAbsoluteFilePath(const char* path) override;
    /// An absolute path unchanged, else joined to the current directory.
    std::string ToAbsolute(const char* path) override;
    /// False with the flag set; otherwise whether the entry exists.
    bool MakeLocal(FileEntryData& entry, bool flag) override;
    const char* Name() override { return "Local"; }

    static void SetApplicationPath(const char* path);
    static std::string CurrentDirectory();
    /// Stores the new current directory and returns the previous one.
    static std::string SetCurrentDirectory(const std::string& path);

    virtual std::string GetApplicationPath() = 0;
    /// The application path without its last component.
    virtual std::string GetApplicationFolder() = 0;
    virtual std::string GetApplicationManagedPath();
    virtual std::string GetApplicationContentsPath();
    virtual std::string GetUserAppCacheFolder();
    virtual std::string GetUserAppDataFolder();
    virtual std::string GetUserConfigFolder();
    /// The system's text for the last error; empty at this level.
    virtual std::string LastErrorMessage();
    virtual int LastError();
};
