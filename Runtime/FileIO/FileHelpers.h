#pragma once

#include "Runtime/Core/Time/DateTime.h"
#include "Runtime/FileIO/FileUtilities.h"

#include <cstdint>
#include <string>

// Folder and file chores by path on top of the virtual file system. Each call
// builds a temporary entry for its path; no state survives between calls.

/// True when a folder is there afterwards; false when a file is in the way or creation fails.
bool CreateAsDirectoryIfNotExists(const char* path);
/// True when a file is there afterwards; false when a folder is in the way or creation fails.
bool CreateAsFileIfNotExists(const char* path);
/// False when nothing exists at the path; otherwise the result of deleting it.
bool DeleteFileOrDirectoryIfExists(const char* path, bool recursive);
/// Moves a file or folder, keeping a replaced target until the move succeeded.
/// Refuses a missing target folder and an existing folder at the target
/// (unless only the letter case differs).
bool MoveFileOrDirectory(const std::string& source, const std::string& target);
/// Creates the folder and every missing parent; true when the path is empty or
/// the folder exists afterwards, false when a parent cannot be created or a
/// file stands at the path.
bool CreateDirectoryRecursive(const std::string& path);

/// base followed by a new random GUID, at which no file exists.
std::string GetUniqueTempPath(const std::string& base);
/// A free name under "Temp/OrvelTempFile-".
std::string GetUniqueTempPathInProject();
/// Whether an empty file can be created in the folder (it is deleted again).
bool IsDirectoryWritable(const std::string& folder);

std::string GetUserAppDataFolder();
std::string GetUserAppCacheFolder();
std::string GetApplicationManagedPath();
std::string GetUserConfigFolder();
/// The application's path: the bundle <B> when the executable lies at
/// <B>/Contents/MacOS/<exe>, else the folder that holds the executable.
std::string GetApplicationPath();
std::string GetApplicationFolder();
std::string GetApplicationContentsPath();
void SetApplicationPath(const std::string& path);

/// The path relative to the working folder, or empty when it lies outside it.
std::string GetProjectRelativePath(const std::string& path);
DateTime GetContentModificationDate(const std::string& path);
/// Sets the modification time to now.
bool SetContentModificationDateToCurrentTime(const std::string& path);
/// The target of a symbolic link, else the path unchanged.
std::string ResolveSymlinks(const std::string& path);
bool IsSymlink(const std::string& path);
/// A new folder named base plus a random GUID; empty after attempts failures.
std::string CreateUniqueTempDirectory(const std::string& base, uint64_t attempts);
