#pragma once

#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemPosix.h"

#include <string>

/// The local handler the file system creates: the POSIX handler with the
/// application bundle's folders, the user's data and cache folders under
/// HOME/Library, the user-hidden flag (kept in the extended attribute
/// "user.orvel.hidden"), exclusive file creation, tree copies, touches, trash
/// and symbolic-link targets of its own.
class LocalFileSystemOSX : public LocalFileSystemPosix
{
public:
    /// True when the item exists and carries the user-hidden flag; a leading
    /// "." in the name does not count.
    bool IsHidden(const FileEntryData& entry) override;
    /// Only the hidden flag (4) of mask and values counts: with it in mask the
    /// user-hidden flag is set or cleared as values says. False when the item
    /// is missing or the flag cannot be written; a mask without it changes
    /// nothing and gives true.
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    /// Creates an empty file, exclusively, in its existing parent folder. A name
    /// of 255 or more UTF-16 units logs "str.length >= 255"; one of more than
    /// 255 is not created.
    bool CreateAsFile(FileEntryData& entry) override;
    /// Deletes the entry at once, not recursively.
    bool MoveToTrash(FileEntryData& entry) override;
    /// The path with every symbolic link resolved; a path that does not exist
    /// is resolved as far as it exists, the rest appended. Always true.
    bool Target(const FileEntryData& entry, FileSystemEntry& target) override;
    /// Copies a file or a whole folder tree (links in the source path
    /// resolved); fails when the destination exists.
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    /// Sets the access and modification times to now.
    bool Touch(FileEntryData& entry) override;

    /// The main bundle's path, kept once it is not empty.
    std::string GetApplicationPath() override;
    /// The folder that holds the bundle.
    std::string GetApplicationFolder() override;
    /// The bundle path joined with "Contents".
    std::string GetApplicationContentsPath() override;
    /// The contents path joined with "Frameworks/Managed".
    std::string GetApplicationManagedPath() override;
    /// The home folder joined with "Library/Orvel"; empty without a home folder.
    std::string GetUserAppDataFolder() override;
    /// The home folder joined with "Library/Caches" and the editor's identifier; empty without a home folder.
    std::string GetUserAppCacheFolder() override;
    /// The system's text for the current errno.
    std::string LastErrorMessage() override;

    /// Always false.
    bool IsHFSPath(const char* path) const;
};

/// The identifier under which the user's cache folder is kept.
extern const char kOrvelEditorIdentifier[];

/// Makes LocalFileSystemOSX the local handler of the file systems started from
/// now on (the shell calls this at start-up, before the player starts).
void InstallLocalFileSystemOSX();
