#include "Runtime/FileIO/FileHelpers.h"

#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileSystem/FileEntryData.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <vector>

namespace
{
const int kLogWarning = 512;

std::string LowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return lower;
}

std::string MakeTemporaryName(const std::string& base)
{
    OrvelGUID guid;
    guid.Init();
    return base + GUIDToString(guid);
}

void LogWarning(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogWarning);
}

// The length of the parent of the path's first length bytes, the prefix that
// DeleteLastPathNameComponent gives for them (0 when there is none).
size_t ParentPathLength(const std::string& path, size_t length)
{
    size_t i = length;
    while (i > 0 && path[i - 1] == '/')
        --i;
    if (i == 0)
        return 0;
    while (i > 0 && path[i - 1] != '/')
        --i;
    if (i == 0)
        return 0;
    while (i > 0 && path[i - 1] == '/')
        --i;
    return i == 0 ? 1 : i; // "/" itself
}

// Creates one folder level unless a file stands there.
bool CreateFolderUnlessFileExists(const std::string& path)
{
    if (IsFileCreated(path))
        return false;
    return CreateDirectory(path);
}
}

bool CreateAsDirectoryIfNotExists(const char* path)
{
    FileSystemEntry entry(path);
    if (entry.Exists())
        return entry.IsDir();
    return entry.CreateAsDir();
}

bool CreateAsFileIfNotExists(const char* path)
{
    FileSystemEntry entry(path);
    if (entry.Exists())
        return !entry.IsDir();
    return entry.CreateAsFile();
}

bool DeleteFileOrDirectoryIfExists(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool MoveFileOrDirectory(const std::string& source, const std::string& target)
{
    const std::string targetFolder = DeleteLastPathNameComponentWithAnySlash(target);
    if (!targetFolder.empty() && !IsDirectoryCreated(targetFolder))
        return false;
    if (LowerAscii(source) != LowerAscii(target) && IsDirectoryCreated(target))
        return false;
    FileSystemEntry from(source.c_str());
    FileSystemEntry to(target.c_str());
    return from.Move(to, kCopyMoveBackup);
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return true;
    if (path.size() > FileEntryData::kMaxPathLength)
    {
        // Refused by every entry built from it; said once here.
        DebugStringToFile(Format("Path is too long (more than %d bytes): %.64s...",
                                 (int)FileEntryData::kMaxPathLength, path.c_str()).c_str(),
                          0, __FILE__, __LINE__, 1);
        return false;
    }
    if (IsDirectoryCreated(path))
        return true;
    // The missing levels, deepest first, as lengths of the path's prefixes; a
    // path without a parent lies in the working folder.
    std::vector<size_t> missing(1, path.size());
    for (size_t length = ParentPathLength(path, path.size()); length != 0 && length < missing.back();
         length = ParentPathLength(path, length))
    {
        if (IsDirectoryCreated(path.substr(0, length)))
            break;
        missing.push_back(length);
    }
    for (size_t i = missing.size(); i-- > 0;)
    {
        if (!CreateFolderUnlessFileExists(path.substr(0, missing[i])))
            return false;
    }
    return true;
}

std::string GetUniqueTempPath(const std::string& base)
{
    for (;;)
    {
        std::string name = MakeTemporaryName(base);
        if (!IsFileCreated(name))
            return name;
    }
}

std::string GetUniqueTempPathInProject()
{
    return GetUniqueTempPath("Temp/OrvelTempFile-");
}

bool IsDirectoryWritable(const std::string& folder)
{
    const std::string name = GetUniqueTempPath(AppendPathName(folder, "OrvelTempFile-"));
    FileSystemEntry entry(name.c_str());
    const bool created = entry.CreateAsFile();
    entry.Delete(false);
    return created;
}

std::string GetUserAppDataFolder()
{
    return gFileSystem != nullptr ? gFileSystem->GetUserAppDataFolder() : std::string();
}

std::string GetUserAppCacheFolder()
{
    return gFileSystem != nullptr ? gFileSystem->GetUserAppCacheFolder() : std::string();
}

std::string GetApplicationManagedPath()
{
    return gFileSystem != nullptr ? gFileSystem->GetApplicationManagedPath() : std::string();
}

std::string GetUserConfigFolder()
{
    return gFileSystem != nullptr ? gFileSystem->GetUserConfigFolder() : std::string();
}

std::string GetApplicationPath()
{
    return gFileSystem != nullptr ? gFileSystem->GetApplicationPath() : std::string();
}

std::string GetApplicationFolder()
{
    return gFileSystem != nullptr ? gFileSystem->GetApplicationFolder() : std::string();
}

std::string GetApplicationContentsPath()
{
    return gFileSystem != nullptr ? gFileSystem->GetApplicationContentsPath() : std::string();
}

void SetApplicationPath(const std::string& path)
{
    FileSystem::SetApplicationPath(path.c_str());
}

std::string GetProjectRelativePath(const std::string& path)
{
    const std::string prefix = LowerAscii(File::GetCurrentDirectory()) + "/";
    if (LowerAscii(path).compare(0, prefix.size(), prefix) != 0)
        return std::string();
    return StandardizePathName(path.substr(prefix.size()));
}

DateTime GetContentModificationDate(const std::string& path)
{
    return FileSystemEntry(path.c_str()).LastModified();
}

bool SetContentModificationDateToCurrentTime(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Touch();
}

std::string ResolveSymlinks(const std::string& path)
{
    if (path.empty())
        return path;
    FileSystemEntry entry(path.c_str());
    FileSystemEntry target;
    if (entry.Target(target))
        return target.Path();
    return path;
}

bool IsSymlink(const std::string& path)
{
    return FileSystemEntry(path.c_str()).IsSymLink();
}

std::string CreateUniqueTempDirectory(const std::string& base, uint64_t attempts)
{
    for (uint64_t attempt = 0; attempt < attempts; ++attempt)
    {
        const std::string name = MakeTemporaryName(base);
        FileSystemEntry entry(name.c_str());
        if (entry.Exists())
        {
            LogWarning(Format("Temporary cache directory '%s' exists", name.c_str()));
            continue;
        }
        if (entry.CreateAsDir())
            return name;
        LogWarning(Format("Failed to create temporary cache directory '%s'", name.c_str()));
    }
    return std::string();
}
