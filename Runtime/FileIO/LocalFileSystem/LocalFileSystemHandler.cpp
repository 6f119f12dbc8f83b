/*
 * Gives the disk handler its path rules and keeps the application path and current directory in
 * two static buffers, both written through StoreText. Relative paths are joined to the directory
 * that FileSystem::CurrentDirectory reports. The folder and error queries answer with empty text
 * or 0 unless a subclass overrides them.
 */
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemHandler.h"

#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>

char LocalFileSystemHandler::applicationPath[FileEntryData::kPathCapacity];
char LocalFileSystemHandler::currentDirectory[FileEntryData::kPathCapacity];

namespace
{
// Null is stored as an empty text, and a text longer than kMaxPathLength is cut there. memmove
// allows text to lie inside target, as when a buffer is stored into itself.
void StoreText(char (&target)[FileEntryData::kPathCapacity], const char* text)
{
    if (text == nullptr)
        text = "";
    const size_t length = strnlen(text, FileEntryData::kMaxPathLength);
    std::memmove(target, text, length);
    target[length] = '\0';
}
}

bool LocalFileSystemHandler::CanHandle(const char*)
{
    return true;
}

void LocalFileSystemHandler::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

void LocalFileSystemHandler::DestroyFileEntry(FileEntryData&)
{
}

bool LocalFileSystemHandler::IsAbsoluteFilePath(const char* path)
{
    return path != nullptr && path[0] == '/';
}

std::string LocalFileSystemHandler::ToAbsolute(const char* path)
{
    if (path == nullptr)
        return std::string();
    if (IsAbsoluteFilePath(path))
        return path;
    // With "/data" as the current directory, "a.txt" becomes "/data/a.txt".
    return AppendPathName(FileSystem::CurrentDirectory(), path);
}

bool LocalFileSystemHandler::MakeLocal(FileEntryData& entry, bool flag)
{
    if (flag)
        return false;
    return Exists(entry);
}

void LocalFileSystemHandler::SetApplicationPath(const char* path)
{
    StoreText(applicationPath, path);
}

std::string LocalFileSystemHandler::CurrentDirectory()
{
    return currentDirectory;
}

std::string LocalFileSystemHandler::SetCurrentDirectory(const std::string& path)
{
    // Copied before the buffer is overwritten, so the caller can pass it back later to restore the
    // directory.
    std::string previous = currentDirectory;
    StoreText(currentDirectory, path.c_str());
    return previous;
}

std::string LocalFileSystemHandler::GetApplicationManagedPath()
{
    return std::string();
}

std::string LocalFileSystemHandler::GetApplicationContentsPath()
{
    return std::string();
}

std::string LocalFileSystemHandler::GetUserAppCacheFolder()
{
    return std::string();
}

std::string LocalFileSystemHandler::GetUserAppDataFolder()
{
    return std::string();
}

std::string LocalFileSystemHandler::GetUserConfigFolder()
{
    return std::string();
}

std::string LocalFileSystemHandler::LastErrorMessage()
{
    return std::string();
}

int LocalFileSystemHandler::LastError()
{
    return 0;
}
