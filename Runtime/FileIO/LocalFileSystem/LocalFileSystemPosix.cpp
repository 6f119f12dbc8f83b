/*
 * Carries out the file operations on POSIX systems, with stdio streams for open files and system
 * calls for paths. Open puts a heap-allocated OpenStream in entry.handlerData; Read, Write, Seek,
 * Position and Lock find it there, and Close frees it. The OpenStream's two flags let transfers
 * skip needless seeks, so whatever moves the stream must keep them up to date. Delete, Copy and
 * IsLocked work through the file system's general classes and path functions. The user folders
 * build on each other, from config to data to cache.
 */
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemPosix.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/TempBuffer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const uint64_t kLocalCopyBufferSize = 64 * 1024;
const size_t kLinkBufferSize = 1024;

/// An open file: its stream, whether the stream's last transfer was a
/// write, and whether nothing has moved it from the start where it was
/// opened. A read after a write needs a seek in between; a read after a read,
/// at the stream's own position, does not, and every seek reaches the kernel,
/// as does asking a stream that has not been used yet where it is.
struct OpenStream
{
    FILE* file;
    bool writing;
    bool atStart;
};

// The cast holds only for an entry whose handlerData was set by this class's Open; null means no
// open file.
inline OpenStream* OpenStreamOf(const FileEntryData& entry)
{
    return static_cast<OpenStream*>(entry.handlerData);
}

inline FILE* StreamOf(const FileEntryData& entry)
{
    OpenStream* open = OpenStreamOf(entry);
    return open != nullptr ? open->file : nullptr;
}

// A read or write is judged by the stream's error indicator after it. The
// stream is locked once for the three calls instead of by each: a header is
// read a field at a time, and each lock is an atomic exchange.
bool FinishTransferUnlocked(FileEntryData& entry, FILE* stream)
{
    // Reaching the end of the file does not set this indicator, so a short read there is a success
    // and actual tells how much came. A stream error is reported as access denied whatever its
    // cause.
    if (ferror_unlocked(stream))
    {
        entry.lastError = kFileSystemErrorAccessDenied;
        return false;
    }
    entry.lastError = kFileSystemErrorNone;
    return true;
}

bool ReadAtCurrentPosition(FileEntryData& entry, FILE* stream, uint64_t count, void* buffer, uint64_t* actual)
{
    flockfile(stream);
    // The error indicator is sticky: without clearing it, one failed transfer would make the later
    // ones look failed too.
    clearerr_unlocked(stream);
    const size_t read = fread_unlocked(buffer, 1, (size_t)count, stream);
    const bool ok = FinishTransferUnlocked(entry, stream);
    funlockfile(stream);
    if (actual != nullptr)
        *actual = read;
    return ok;
}

bool WriteAtCurrentPosition(FileEntryData& entry, FILE* stream, uint64_t count, const void* buffer, uint64_t* actual)
{
    flockfile(stream);
    clearerr_unlocked(stream);
    const size_t written = fwrite_unlocked(buffer, 1, (size_t)count, stream);
    const bool ok = FinishTransferUnlocked(entry, stream);
    funlockfile(stream);
    if (actual != nullptr)
        *actual = written;
    return ok;
}

// A stream that switches between reading and writing needs a seek in between.
inline void SyncStreamPosition(FILE* stream)
{
    // Moving by 0 keeps the position but satisfies the C rule for switching direction, and it
    // flushes pending output.
    fseeko(stream, 0, SEEK_CUR);
}

}

// Values without a case of their own, such as ENOSPC, become the unknown error.
FileSystemError ConvertErrnoToFileSystemError(int error)
{
    switch (error)
    {
        case 0:
            return kFileSystemErrorNone;
        case EPERM:
        case EACCES:
            return kFileSystemErrorAccessDenied;
        case ENOENT:
            return kFileSystemErrorNotFound;
        case EXDEV:
            return kFileSystemErrorCrossDevice;
        default:
            return kFileSystemErrorUnknown;
    }
}

LocalFileSystemPosix::LocalFileSystemPosix()
{
}

LocalFileSystemPosix::~LocalFileSystemPosix()
{
}

bool LocalFileSystemPosix::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    FILE* stream = nullptr;
    errno = 0;
    switch (permission)
    {
        case kReadPermission:
            stream = std::fopen(entry.path, "rb");
            break;
        case kWritePermission:
            stream = std::fopen(entry.path, "wb");
            break;
        case kReadWritePermission:
            // This mode keeps the content of an existing file but cannot create one; the second
            // mode creates a missing file.
            stream = std::fopen(entry.path, "r+b");
            if (stream == nullptr)
                stream = std::fopen(entry.path, "w+b");
            break;
        case kAppendPermission:
            stream = std::fopen(entry.path, "ab");
            if (stream != nullptr)
                fseeko(stream, 0, SEEK_END);
            break;
        default:
            errno = EINVAL;
            break;
    }
    // An append stream was moved to the end, so the shortcut for position 0 must not apply to it.
    const bool atStart = permission != kAppendPermission;
    entry.handlerData = stream != nullptr ? ORVEL_NEW(OpenStream, kMemFile)(OpenStream{stream, false, atStart}) : nullptr;
    entry.handler = this;
    entry.fileHandler = this;
    entry.lastError = stream != nullptr ? kFileSystemErrorNone : ConvertErrnoToFileSystemError(errno);
    return stream != nullptr;
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t* actual)
{
    OpenStream* open = OpenStreamOf(entry);
    if (open == nullptr)
        return false;
    FILE* stream = open->file;
    // Reading on in sequence skips the seek. After 100 bytes read from 0, a read at 100 finds
    // ftello at 100 and goes straight on, while a read at 40 seeks. After a write the seek is made
    // even when the position matches, because the stream changes direction.
    const bool there = !open->writing && (open->atStart ? position == 0 : ftello(stream) == (off_t)position);
    open->atStart = false;
    if (!there && fseeko(stream, (off_t)position, SEEK_SET) != 0)
    {
        entry.lastError = ConvertErrnoToFileSystemError(errno);
        if (actual != nullptr)
            *actual = 0;
        return false;
    }
    // Cleared only once any needed seek has succeeded: after a failed one the stream is still due
    // for a seek before it reads.
    open->writing = false;
    return ReadAtCurrentPosition(entry, stream, count, buffer, actual);
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual)
{
    OpenStream* open = OpenStreamOf(entry);
    if (open == nullptr)
        return false;
    FILE* stream = open->file;
    if (open->writing)
        SyncStreamPosition(stream);
    open->writing = false;
    open->atStart = false;
    uint64_t read = 0;
    if (!ReadAtCurrentPosition(entry, stream, count, buffer, &read))
    {
        if (actual != nullptr)
            *actual = read;
        return false;
    }
    if (actual != nullptr)
        *actual = read;
    // Unlike the read at a position, this gives false when no byte came, at the end of the file or
    // for a count of 0, with lastError still none; a loop can end on it.
    return read > 0;
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t position, uint64_t count, const void* buffer,
                                 uint64_t* actual)
{
    OpenStream* open = OpenStreamOf(entry);
    if (open == nullptr)
        return false;
    FILE* stream = open->file;
    // A stream not moved since it was opened is at 0 already.
    const bool there = open->atStart && position == 0;
    open->writing = true;
    open->atStart = false;
    if (!there && fseeko(stream, (off_t)position, SEEK_SET) != 0)
    {
        entry.lastError = ConvertErrnoToFileSystemError(errno);
        if (actual != nullptr)
            *actual = 0;
        return false;
    }
    return WriteAtCurrentPosition(entry, stream, count, buffer, actual);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t* actual)
{
    OpenStream* open = OpenStreamOf(entry);
    if (open == nullptr)
        return false;
    FILE* stream = open->file;
    SyncStreamPosition(stream);
    open->writing = true;
    open->atStart = false;
    return WriteAtCurrentPosition(entry, stream, count, buffer, actual);
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    OpenStream* open = OpenStreamOf(entry);
    // Closing an entry that is not open succeeds, so a second Close does nothing.
    if (open == nullptr)
        return true;
    FILE* stream = open->file;
    ORVEL_DELETE(open, kMemFile);
    entry.lastError = kFileSystemErrorNone;
    // Cleared whatever fclose answers, since fclose ends the stream even when it fails and the
    // pointer must not be used again.
    entry.handlerData = nullptr;
    // Pending output is written here, so an error such as a full disk can first appear now and
    // makes Close answer false.
    if (std::fclose(stream) != 0)
        entry.lastError = ConvertErrnoToFileSystemError(errno);
    return entry.lastError == kFileSystemErrorNone;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    OpenStream* open = OpenStreamOf(entry);
    if (open == nullptr)
        return false;
    FILE* stream = open->file;
    int whence = SEEK_SET;
    if (origin == kFileOriginCurrent)
        whence = SEEK_CUR;
    else if (origin == kFileOriginEnd)
        whence = SEEK_END;
    open->atStart = false;
    // On failure the writing flag keeps its value, so the next read still makes the seek it needs.
    if (fseeko(stream, (off_t)offset, whence) != 0)
        return false;
    open->writing = false;
    return true;
}

uint64_t LocalFileSystemPosix::Position(const FileEntryData& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
    return position < 0 ? 0 : (uint64_t)position;
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, uint64_t length)
{
    return truncate(entry.path, (off_t)length) == 0;
}

uint64_t LocalFileSystemPosix::Size(const FileEntryData& entry)
{
    // An open file is asked through its descriptor: the file it reads, without
    // walking its path again.
    struct stat info;
    FILE* stream = StreamOf(entry);
    if (stream != nullptr ? fstat(fileno(stream), &info) != 0 : stat(entry.path, &info) != 0)
        return 0;
    return (uint64_t)info.st_size;
}

std::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (path == nullptr)
        return std::string();
    if (IsAbsoluteFilePath(path))
        return path;
    // "~/saves" becomes the home folder followed by "/saves".
    if (path[0] == '~')
        return GetHomeDirectoryPath() + (path + 1);
    return AppendPathName(FileSystem::CurrentDirectory(), path);
}

// Works on a copy, so the entry keeps its path. "a\b/" is turned into "a/b" and gives "a"; "b"
// alone has no separator, gives false and leaves parentPath as it was.
bool LocalFileSystemPosix::Parent(const FileEntryData& entry, std::string& parentPath)
{
    std::string path = entry.path;
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    parentPath = path.substr(0, slash);
    return true;
}

// Returns a pointer into entry.path, valid only while the entry lives and its path is unchanged. A
// backslash counts only when there is no slash; a path ending in a slash gives an empty name.
const char* LocalFileSystemPosix::Filename(const FileEntryData& entry)
{
    if (const char* slash = std::strrchr(entry.path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(entry.path, '\\'))
        return backslash + 1;
    return entry.path;
}

bool LocalFileSystemPosix::IsDir(const FileEntryData& entry)
{
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder, while IsSymLink uses lstat to
    // see the link itself. Delete relies on this difference.
    return stat(entry.path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsHidden(const FileEntryData&)
{
    return false;
}

bool LocalFileSystemPosix::IsSymLink(const FileEntryData& entry)
{
    struct stat info;
    return lstat(entry.path, &info) == 0 && S_ISLNK(info.st_mode);
}

DateTime LocalFileSystemPosix::LastModified(const FileEntryData& entry)
{
    DateTime time;
    struct stat info;
    if (stat(entry.path, &info) == 0)
        UnixTimeToOrvelTime((long)info.st_mtime, time);
    return time;
}

bool LocalFileSystemPosix::IsLocked(const FileEntryData& entry)
{
    if (IsDirectoryCreated(entry.path))
    {
        std::set<std::string> items;
        GetFolderContentsAtPath(entry.path, kEnumerateAll, items);
        // One locked item is enough to make the folder locked; an empty folder is not.
        for (const std::string& item : items)
        {
            if (IsFileOrDirectoryInUse(item))
                return true;
        }
        return false;
    }
    if (IsFileCreated(entry.path))
    {
        // Opened on a copy, so the entry's own stream, if it has one, stays as it is. A file that
        // cannot be opened for reading counts as locked.
        FileEntryData probe(entry);
        if (!Open(probe, kReadPermission, 0))
            return true;
        const int descriptor = fileno(StreamOf(probe));
        // The lock is tried without waiting. It belongs to one opening of the file, so a
        // conflicting lock held through another stream of this same process is seen too.
        const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
        flock(descriptor, LOCK_UN | LOCK_NB);
        Close(probe);
        return locked;
    }
    return false;
}

bool LocalFileSystemPosix::SetFlags(FileEntryData&, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    FILE* stream = std::fopen(entry.path, "w");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateAsDir(FileEntryData& entry)
{
    return mkdir(entry.path, 0755) == 0;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    if (IsDir(entry))
    {
        const bool isLink = IsSymLink(entry);
        if (recursive && !isLink)
        {
            dynamic_array<FileEntryInfo> items(kMemDynamicArray);
            void* cursorTarget = nullptr;
            // The folder is listed in full and closed before anything in it is deleted, so the
            // listing does not run over a folder that is changing.
            Enumerate(entry.path, &items, false, &cursorTarget, kEnumerateAll);
            for (size_t i = 0; i < items.size(); ++i)
            {
                FileSystemEntry item(items[i].path);
                // Single failures are not collected: rmdir refuses a folder that is not empty, so
                // an item left behind still makes the answer false.
                item.Delete(true);
            }
        }
        if (!isLink)
            return rmdir(entry.path) == 0;
    }
    // Reached by files and by links: a link to a folder is removed itself, and the folder's
    // content stays.
    return unlink(entry.path) == 0;
}

bool LocalFileSystemPosix::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    if (IsSymLink(entry))
    {
        char link[kLinkBufferSize];
        const ssize_t length = readlink(entry.path, link, sizeof(link));
        // readlink adds no terminator and cuts silently, so a length that fills the buffer may be
        // a cut path. At most 1023 bytes are accepted, which leaves room for the zero.
        if (length < 0 || (size_t)length >= sizeof(link))
            return false;
        link[length] = '\0';
        target.Set(link);
        return true;
    }
    target.Set(entry.path);
    return true;
}

// flock binds the lock to the open stream, so the entry must stay open while locked. Unlocking
// closes the stream as well, and so does a refused lock, even when the entry was open before.
bool LocalFileSystemPosix::Lock(FileEntryData& entry, FileLockMode mode)
{
    if (mode == kFileLockUnlock)
    {
        FILE* stream = StreamOf(entry);
        if (stream != nullptr && flock(fileno(stream), LOCK_UN | LOCK_NB) == 0)
            return Close(entry);
        return false;
    }
    if (StreamOf(entry) == nullptr && !Open(entry, kReadWritePermission, 1))
        return false;
    // The mode is handed on as flock's own flag, so the values of FileLockMode must match it;
    // LOCK_NB makes a taken lock fail at once.
    if (flock(fileno(StreamOf(entry)), (int)mode | LOCK_NB) == 0)
        return true;
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(from.path, kReadPermission, 0) || !writer.Open(to.path, kWritePermission, 0))
        return false;

    const uint64_t size = reader.Size();
    // Opening for writing has already created the empty destination.
    if (size == 0)
        return true;

    const uint64_t bufferSize = size < kLocalCopyBufferSize ? size : kLocalCopyBufferSize;
    TempBuffer buffer(bufferSize);
    if (buffer.Get() == nullptr)
        return false;
    uint64_t total = 0;
    // Each round asks for a full buffer and the last gets the rest: 150000 bytes can go as 65536,
    // 65536 and 18928. A read that brings nothing before the expected size fails the copy, which
    // would otherwise loop forever.
    while (total < size)
    {
        uint64_t read = 0;
        if (!reader.Read(bufferSize, buffer.Get(), &read) || read == 0)
        {
            writer.Close();
            return false;
        }
        uint64_t written = 0;
        if (!writer.Write(read, buffer.Get(), &written))
            return false;
        total += written;
    }
    // Buffered output may fail only when it is flushed, so closing decides the answer.
    return writer.Close();
}

bool LocalFileSystemPosix::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    const std::string source = ToAbsolute(from.path);
    const std::string destination = ToAbsolute(to.path);
    // rename replaces an existing destination file in one step but cannot cross file systems; that
    // case is left in from.lastError as cross-device, apart from other failures.
    const bool moved = std::rename(source.c_str(), destination.c_str()) == 0;
    from.lastError = moved ? kFileSystemErrorNone : ConvertErrnoToFileSystemError(errno);
    return moved;
}

bool LocalFileSystemPosix::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** cursor,
                                     FileEnumerationFlag flags)
{
    if (path == nullptr || out == nullptr)
        return false;
    DIR* folder = opendir(path);
    if (folder == nullptr)
        return false;

    std::string prefix = path;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';

    bool result = true;
    while (struct dirent* item = readdir(folder))
    {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // A row holds at most 1039 bytes of path. A longer one is left out
        // rather than cut, since a cut path may name another item.
        const size_t pathLength = prefix.size() + std::strlen(name);
        if (pathLength > FileEntryData::kMaxPathLength)
            continue;

        FileEntryInfo& row = out->push_back_construct();
        std::snprintf(row.path, sizeof(row.path), "%s%s", prefix.c_str(), name);
        struct stat info;
        // A link whose target is gone is not known: its row is still built, as a non-folder with
        // the default date.
        const bool known = stat(row.path, &info) == 0;
        row.isDirectory = known && S_ISDIR(info.st_mode);
        row.isSymLink = false;
        row.isHidden = name[0] == '.';
        row.lastModified = DateTime();
        if (known)
            UnixTimeToOrvelTime((long)info.st_mtime, row.lastModified);

        // The row is built first because the filter needs its values. A folder left out here is
        // not walked into either.
        if (IsFilteredFromEnumeration(name, row.isDirectory, row.isHidden, flags))
        {
            out->pop_back();
            continue;
        }

        if (recursive && row.isDirectory)
        {
            // The row may move when out grows: recurse on a copy of its path
            // (on the heap, to keep deep walks light on the stack).
            const std::string childPath(row.path);
            // The rows of a folder's content follow its own row. A folder that cannot be opened
            // ends the whole walk with false, and the rows found so far stay in out.
            if (!Enumerate(childPath.c_str(), out, recursive, cursor, flags))
            {
                result = false;
                break;
            }
        }
    }
    closedir(folder);
    return result;
}

bool LocalFileSystemPosix::Exists(const FileEntryData& entry)
{
    return access(entry.path, F_OK) == 0;
}

// The first non-empty answer is cached, so later changes of HOME have no effect. The user database
// is asked only when HOME is unset, not when it is empty.
const std::string& LocalFileSystemPosix::GetHomeDirectoryPath()
{
    if (m_HomeDirectory.empty())
    {
        const char* home = std::getenv("HOME");
        if (home != nullptr)
            m_HomeDirectory = home;
        else if (const struct passwd* user = getpwuid(getuid()))
        {
            if (user->pw_dir != nullptr)
                m_HomeDirectory = user->pw_dir;
        }
    }
    return m_HomeDirectory;
}

std::string LocalFileSystemPosix::GetApplicationPath()
{
    return applicationPath;
}

std::string LocalFileSystemPosix::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    // For the application "/opt/game/run" this is "/opt/game/Data", and the managed path lies
    // below it.
    return AppendPathName(GetApplicationFolder(), "Data");
}

std::string LocalFileSystemPosix::GetApplicationManagedPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Managed");
}

std::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = std::getenv("HOME");
    // Without a home there is no folder to name; GetUserAppCacheFolder passes the empty answer on
    // instead of creating anything.
    if (home == nullptr || home[0] == '\0')
        return std::string();
    const std::string folder = AppendPathName(home, ".config/orvel3d");
    if (access(folder.c_str(), F_OK) != 0)
    {
        printf_console("Creating user config folder: %s\n", folder.c_str());
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

std::string LocalFileSystemPosix::GetUserAppDataFolder()
{
    return GetUserConfigFolder();
}

std::string LocalFileSystemPosix::GetUserAppCacheFolder()
{
    const std::string data = GetUserAppDataFolder();
    if (data.empty())
        return data;
    const std::string cache = AppendPathName(data, "Caches");
    CreateDirectory(cache);
    return cache;
}
