/*
 * Does whole-file work by path: checks, reading, writing, moving, deleting and listing. The calls
 * go through a short-lived FileSystemEntry, through a FileAccessor when bytes are moved, or
 * straight to gFileSystem, which is tested for null first. ReadBufferFromFile and
 * ReadStringFromFile share ReadWholeFile, which needs only resize, size, clear and indexing from
 * its output. SetupFileLimits stands apart and sets a limit of the process.
 */
#include "Runtime/FileIO/FileUtilities.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileEntryData.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cerrno>
#include <sys/resource.h>

namespace
{
const rlim_t kOpenFileLimit = 10240;

std::string ToAbsolute(const std::string& path)
{
    return gFileSystem != nullptr ? gFileSystem->ToAbsolute(path.c_str()) : path;
}

// The size is taken before opening, and output is first touched once the file is open, so a file
// that cannot be opened leaves the caller's data alone.
template<class Output>
bool ReadWholeFile(Output& output, const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    const uint64_t size = entry.Size();
    FileAccessor accessor;
    if (!accessor.Open(entry, kReadPermission, 0))
        return false;

    output.resize((size_t)size);
    // Where size_t has 32 bits, the cast above would turn 4294967301 into 5; comparing with the
    // 64-bit size catches that, as well as a resize that fell short.
    if (output.size() != size)
    {
        output.clear();
        return false;
    }
    // An empty file is a success, and there is no element 0 whose address the read below could
    // take.
    if (size == 0)
    {
        accessor.Close();
        return true;
    }
    uint64_t read = 0;
    const bool ok = accessor.Read(size, &output[0], &read);
    accessor.Close();
    // A short read counts as a failure, so the caller never gets a buffer whose tail was not
    // filled from the file.
    if (ok && read == size)
        return true;
    output.clear();
    return false;
}

// Adapts a byte array to what ReadWholeFile asks of its output.
struct ByteArrayOutput
{
    dynamic_array<uint8_t>& array;
    // The bytes may stay unset because the read fills them all or ReadWholeFile clears the array.
    void resize(size_t size) { array.resize_uninitialized(size); }
    size_t size() const { return array.size(); }
    void clear() { array.clear_dealloc(); }
    uint8_t& operator[](size_t i) { return array[i]; }
};
}

bool IsDirectoryCreated(const std::string& path)
{
    FileSystemEntry entry(ToAbsolute(path).c_str());
    return entry.FolderExists();
}

bool IsFileCreated(const std::string& path)
{
    FileSystemEntry entry(ToAbsolute(path).c_str());
    // Exists alone would also accept a folder.
    return !entry.IsDir() && entry.Exists();
}

bool IsPathCreated(const std::string& path)
{
    return FileSystemEntry(path.c_str()).Exists();
}

bool IsAbsoluteFilePath(const std::string& path)
{
    return gFileSystem != nullptr && gFileSystem->IsAbsoluteFilePath(path.c_str());
}

std::string PathToAbsolutePath(const std::string& path)
{
    return ToAbsolute(path);
}

bool isHiddenFile(const std::string& path)
{
    return FileSystemEntry(path.c_str()).isHidden();
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    return FileSystemEntry(path.c_str()).IsLocked();
}

uint64_t GetFileLength(const std::string& path)
{
    return FileSystemEntry(path.c_str()).Size();
}

bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t values)
{
    FileSystemEntry entry(path.c_str());
    return entry.SetFlags(mask, values);
}

bool DeleteFile(const std::string& path)
{
    return gFileSystem != nullptr && gFileSystem->Delete(path.c_str(), false);
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return gFileSystem != nullptr && gFileSystem->Delete(path.c_str(), true);
}

bool CreateDirectory(const std::string& path)
{
    const std::string absolute = ToAbsolute(path);
    FileSystemEntry entry(absolute.c_str());
    // What is already there settles the answer: a folder counts as created, a file in its place
    // does not.
    if (entry.Exists())
        return entry.IsDir();
    if (entry.CreateAsDir())
        return true;
    const std::string reason = gFileSystem != nullptr ? gFileSystem->LastErrorMessage() : std::string();
    printf_console("CreateDirectory '%s' failed: %s\n", absolute.c_str(), reason.c_str());
    return false;
}

// Both numbers are ignored. Only the last level may be missing: for "a/b.txt" the folder "a" must
// exist already.
bool CreateFile(const std::string& path, int, int)
{
    std::string folder = ToAbsolute(DeleteLastPathNameComponent(path));
    // A bare name lies in the working folder.
    if (folder.empty())
        folder = ".";
    if (!FileSystemEntry(folder.c_str()).FolderExists())
        return false;
    FileSystemEntry entry(path.c_str());
    return entry.CreateAsFile();
}

bool MoveReplaceFile(const std::string& from, const std::string& to)
{
    FileSystemEntry source(from.c_str());
    // A folder is refused before the destination is touched.
    if (source.IsDir())
    {
        const std::string message = Format("Path %s is a directory", from.c_str());
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
        return false;
    }
    FileSystemEntry destination(to.c_str());
    return source.Move(destination, kCopyMoveBackup);
}

// Adds to what paths already holds; the set sorts the paths and drops duplicates. The listing's
// own answer is not passed on.
bool GetFolderContentsAtPath(const std::string& path, FileEnumerationFlag flags, std::set<std::string>& paths)
{
    if (gFileSystem == nullptr)
        return true;
    FileSystemEntry folder(path.c_str());
    dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
    gFileSystem->Enumerate(folder.Path(), &rows, false, flags);
    for (size_t i = 0; i < rows.size(); ++i)
        paths.insert(rows[i].path);
    return true;
}

bool GetDeepFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    if (gFileSystem == nullptr)
        return true;
    FileSystemEntry folder(path.c_str());
    dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
    gFileSystem->Enumerate(folder.Path(), &rows, true, kEnumerateAll);
    for (size_t i = 0; i < rows.size(); ++i)
        paths.insert(rows[i].path);
    return true;
}

bool ReadBufferFromFile(dynamic_array<uint8_t>* buffer, const std::string& path)
{
    if (buffer == nullptr)
        return false;
    ByteArrayOutput output = { *buffer };
    return ReadWholeFile(output, path);
}

bool ReadStringFromFile(OrvelStr* text, const std::string& path)
{
    if (text == nullptr)
        return false;
    return ReadWholeFile(*text, path);
}

bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, size_t count)
{
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kReadPermission, 0))
        return false;
    uint64_t read = 0;
    const bool ok = accessor.Read(position, count, buffer, &read);
    accessor.Close();
    return ok;
}

// Opening for writing empties an existing file, so nothing of a longer old content stays behind
// the new bytes.
bool WriteBytesToFile(const void* data, size_t size, const std::string& path)
{
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kWritePermission, 0))
        return false;
    uint64_t written = 0;
    const bool ok = accessor.Write(0, size, data, &written);
    accessor.Close();
    return ok;
}

void SetupFileLimits()
{
    struct rlimit limit;
    limit.rlim_cur = kOpenFileLimit;
    limit.rlim_max = kOpenFileLimit;
    // A refusal is only logged: the process goes on with the limits it had.
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        printf_console("setrlimit() failed with errno=%d\n", errno);
}
