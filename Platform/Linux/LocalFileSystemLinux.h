#pragma once

#include "Runtime/Files/LocalFileSystem/LocalFileSystemPosix.h"

#include <string>

/// The local handler the file system creates on Linux: the POSIX handler with
/// the application bundle's paths, the user's data and cache folders under
/// HOME/Library, copies, touches, trash and symbolic-link targets of its own.
/// Linux has no hidden-file attribute: a name that begins with "." is hidden.
class LocalFileSystemLinux : public LocalFileSystemPosix
{
public:
    /// Copies the file (symbolic links resolved) over the destination, keeping its permission bits.
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    /// Creates or empties the file in its parent folder; false when that folder cannot be resolved.
    bool CreateAsFile(FileEntryData& entry) override;

    /// The application bundle's path, found once and kept.
    std::string GetApplicationPath() override;
    /// The bundle path joined with "Contents".
    std::string GetApplicationContentsPath() override;
    /// The contents path joined with "Frameworks/Managed".
    std::string GetApplicationManagedPath() override;
    /// HOME joined with "Library/Orvel"; empty without a home folder.
    std::string GetUserAppDataFolder() override;
    /// HOME joined with "Library/Caches" and the editor's identifier; empty without a home folder.
    std::string GetUserAppCacheFolder() override;

    /// True for an existing item whose name begins with ".".
    bool IsHidden(const FileEntryData& entry) override;
    /// The system's text for the current errno.
    std::string LastErrorMessage() override;
    /// Deletes the entry, not recursively.
    bool MoveToTrash(FileEntryData& entry) override;
    /// Only bit 4 (hidden) counts; since hiding means renaming here, a request
    /// that would change it fails. Other bits are ignored. False when the item is missing.
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    /// The target becomes the entry of the path with every symbolic link resolved; always true.
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    /// Sets the access and modification times to now.
    bool Touch(FileEntryData& entry) override;
};

/// The identifier under which the user's cache folder is kept.
extern const char kOrvelEditorIdentifier[];

/// The bundle of an executable: <B> for <B>/Contents/MacOS/<exe>, else the folder that holds it.
std::string GetApplicationBundlePath(const std::string& executablePath);
