/*
 * Keeps an entry's path, its handlers and its use of a mounted handler in step while entries are
 * copied, reassigned, reset and destroyed, and decides which listed items a folder listing leaves
 * out. A copy takes its use before the handler binds it, and the destructor gives the use back
 * after the handler has undone the binding, so the handler still exists for both calls.
 * SetEntryPath leaves an entry unbound, and binding it is its caller's next step.
 */
#include "Runtime/FileIO/FileSystem/FileEntryData.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/FileIO/FileSystem/FileSystemHandler.h"
#include "Runtime/FileIO/FileSystem/MountedHandlerUses.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>

FileEntryData::FileEntryData(const FileEntryData& other)
    : handler(other.handler), fileHandler(other.fileHandler), handlerData(nullptr), lastError(kFileSystemErrorNone),
      heldHandler(nullptr), heldThread(0)
{
    // Copies the used bytes and the terminator; the rest of the array stays uninitialised, so
    // nothing may read past the terminator.
    std::memcpy(path, other.path, std::strlen(other.path) + 1);
    // The copy holds its own use of a mounted handler, before it binds there.
    mountedhandleruses::HoldAsCopy(*this, other);
    if (handler != nullptr)
        handler->InitializeFileEntry(*this);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    // Without this return, self-assignment would lose the open file and the recorded error, both
    // reset below.
    if (this == &other)
        return *this;
    std::memmove(path, other.path, std::strlen(other.path) + 1);
    handler = other.handler;
    fileHandler = other.fileHandler;
    handlerData = nullptr;
    lastError = kFileSystemErrorNone;
    mountedhandleruses::HoldAsCopy(*this, other);
    if (handler != nullptr)
        handler->InitializeFileEntry(*this);
    return *this;
}

FileEntryData::~FileEntryData()
{
    if (handler != nullptr)
        handler->DestroyFileEntry(*this);
    // Only now may a thread that unmounts the handler go on and destroy it.
    mountedhandleruses::Release(*this);
}

bool FileEntryData::CopyPath(const char* text)
{
    if (text == nullptr)
    {
        path[0] = '\0';
        return true;
    }
    // The scan stops at 1040 bytes: a text of 1039 fits with its terminator, and one of 1040 or
    // more counts as 1040 and is refused.
    const size_t length = strnlen(text, kPathCapacity);
    if (length > kMaxPathLength)
    {
        path[0] = '\0';
        return false;
    }
    // memmove allows text to lie inside this entry's own path.
    std::memmove(path, text, length);
    path[length] = '\0';
    return true;
}

bool SetEntryPath(FileEntryData& entry, const char* text)
{
    mountedhandleruses::Release(entry);
    entry.handler = nullptr;
    entry.fileHandler = nullptr;
    entry.handlerData = nullptr;
    entry.lastError = kFileSystemErrorNone;
    if (entry.CopyPath(text))
    {
        ConvertSeparatorsToOrvel(entry.path);
        return true;
    }
    entry.lastError = kFileSystemErrorPathTooLong;
    const std::string message = Format("Path is too long (more than %d bytes): %.64s...", (int)FileEntryData::kMaxPathLength, text);
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
    return false;
}

bool IsFilteredFromEnumeration(const char* name, bool isDirectory, bool isHidden, FileEnumerationFlag flags)
{
    if (flags == kEnumerateAll)
        return false;
    if (isDirectory)
    {
        if ((flags & kEnumerateSkipHiddenDirectories) && isHidden)
            return true;
        if ((flags & kEnumerateSkipVisibleDirectories) && !isHidden)
            return true;
    }
    else
    {
        if ((flags & kEnumerateSkipHiddenFiles) && isHidden)
            return true;
        if ((flags & kEnumerateSkipVisibleFiles) && !isHidden)
            return true;
    }
    const size_t length = std::strlen(name);
    if (flags & kEnumerateSkipIgnoredNames)
    {
        // Drops names such as ".git", "CVS" and "notes.txt~", for files and folders alike.
        if (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    // A folder named "x.tmp" stays in the listing; the bit concerns files.
    if ((flags & kEnumerateSkipTempFiles) && !isDirectory && EndsWithCaseInsensitive(name, length, ".tmp", 4))
        return true;
    return false;
}
