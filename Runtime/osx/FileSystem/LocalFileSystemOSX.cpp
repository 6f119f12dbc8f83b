/*
 * Implements the macOS local file handler on top of the POSIX one, using plain system calls for
 * flags, exclusive creation, tree copies and link resolution, and the main bundle and home folder
 * for the application and user paths. Copy resolves its source and then hands over to CopyTree,
 * which recurses through folders and passes regular files to CopyFile, CopyDescriptor and
 * WriteAll. Failures come back as false or an empty string, and LastErrorMessage turns errno into
 * text. InstallLocalFileSystemOSX has to run before a file system creates its local handler, as it
 * registers the factory for it.
 */
#include "Runtime/osx/FileSystem/LocalFileSystemOSX.h"

#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

// A const at namespace scope is normally local to its file; the extern declaration in the header
// gives this one external linkage.
const char kOrvelEditorIdentifier[] = "com.orvel3d.OrvelEditor";

namespace
{
const size_t kCopyBufferSize = 64 * 1024;
const size_t kErrorTextSize = 2048;
const size_t kMaxNameLengthInUTF16 = 255;
/// The entry flag that means "hidden".
const uint32_t kHiddenFlag = 4;
/// Where the user-hidden flag is kept.
const char kHiddenAttribute[] = "user.orvel.hidden";

// The length of a UTF-8 name in UTF-16 units: four-byte sequences take two.
size_t UTF16Length(const char* text)
{
    size_t length = 0;
    // Bytes are read as unsigned so that the comparisons with 0x80 and 0xF0 work. Continuation
    // bytes add nothing: "é" (C3 A9) counts 1, and an emoji starting with F0 counts 2, like its
    // surrogate pair.
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c)
    {
        if ((*c & 0xC0) == 0x80)
            continue;
        length += *c >= 0xF0 ? 2 : 1;
    }
    return length;
}

// Gives an absolute path without symbolic links, or an empty string when realpath fails, for
// instance because a component is missing. Callers use the empty string as their "cannot be
// resolved" test.
std::string ResolvePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return std::string();
    return resolved;
}

bool WriteAll(int descriptor, const char* data, size_t size)
{
    // write may accept fewer bytes than asked for, so the loop moves on by the amount written. A
    // call interrupted by a signal is repeated and does not count as a failure.
    while (size > 0)
    {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= (size_t)written;
    }
    return true;
}

// Copies from the current position of source to its end. Both descriptors stay open and belong to
// the caller.
bool CopyDescriptor(int source, int destination)
{
    char* buffer = static_cast<char*>(
        malloc_internal(kCopyBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buffer == nullptr)
        return false;
    bool ok = true;
    for (;;)
    {
        const ssize_t read = ::read(source, buffer, kCopyBufferSize);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
        {
            // A read of 0 bytes is the end of the file and means success; a negative result is an
            // error.
            ok = read == 0;
            break;
        }
        if (!WriteAll(destination, buffer, (size_t)read))
        {
            ok = false;
            break;
        }
    }
    free_alloc_internal(buffer, kMemTempAlloc);
    return ok;
}

/// Copies one regular file to a destination that must not exist, keeping its permission bits.
bool CopyFile(const std::string& source, const std::string& destination, mode_t mode)
{
    const int input = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return false;
    // O_EXCL makes the open fail when something already has that name, so no existing file is
    // overwritten. The mask strips the file type bits from st_mode.
    const int output = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (output < 0)
    {
        close(input);
        return false;
    }
    bool ok = CopyDescriptor(input, output);
    close(input);
    // close can report a write error that was held back until then, so its result counts towards
    // success.
    if (close(output) != 0)
        ok = false;
    return ok;
}

/// Copies a file, a symbolic link (as a link) or a folder with everything below it.
bool CopyTree(const std::string& source, const std::string& destination)
{
    // lstat looks at the link itself; stat would follow it, and the link branch below would never
    // be taken.
    struct stat info;
    if (lstat(source.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
    {
        char target[PATH_MAX];
        // readlink adds no terminating zero, so one byte is kept free for it.
        const ssize_t length = readlink(source.c_str(), target, sizeof(target) - 1);
        if (length < 0)
            return false;
        target[length] = '\0';
        return symlink(target, destination.c_str()) == 0;
    }
    if (S_ISREG(info.st_mode))
        return CopyFile(source, destination, info.st_mode);
    if (!S_ISDIR(info.st_mode))
        return false;
    // The owner's full access is added for the time of the copy, as entries could not be created
    // in a read-only folder. A 0555 source folder gets its exact mode back from the chmod at the
    // end. An existing destination folder makes mkdir fail, so trees are not merged.
    if (mkdir(destination.c_str(), (info.st_mode & 07777) | S_IRWXU) != 0)
        return false;
    DIR* folder = opendir(source.c_str());
    if (folder == nullptr)
        return false;
    bool ok = true;
    while (dirent* item = readdir(folder))
    {
        // Following "." would recurse into the same folder endlessly, and ".." would climb out of
        // the tree.
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        if (!CopyTree(AppendPathName(source, item->d_name), AppendPathName(destination, item->d_name)))
        {
            // The first failing entry ends the copy; what was copied before it stays in place.
            ok = false;
            break;
        }
    }
    closedir(folder);
    if (ok)
        chmod(destination.c_str(), info.st_mode & 07777);
    return ok;
}
}

bool LocalFileSystemOSX::IsHidden(const FileEntryData& entry)
{
    struct stat info;
    if (stat(entry.path, &info) != 0)
        return false;
    // With a size of 0, getxattr just reports the length of the attribute. Its presence is the
    // flag; the value is not looked at.
    return getxattr(entry.path, kHiddenAttribute, nullptr, 0) >= 0;
}

bool LocalFileSystemOSX::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values)
{
    struct stat info;
    if (stat(entry.path, &info) != 0)
        return false;
    if ((mask & kHiddenFlag) == 0)
        return true;
    if ((values & kHiddenFlag) != 0)
        return setxattr(entry.path, kHiddenAttribute, "1", 1, 0) == 0;
    // Clearing a flag that was not set gives ENODATA, which counts as success because the wanted
    // state is reached.
    return removexattr(entry.path, kHiddenAttribute) == 0 || errno == ENODATA;
}

bool LocalFileSystemOSX::CreateAsFile(FileEntryData& entry)
{
    const std::string absolute = ToAbsolute(entry.path);
    const std::string folder = DeleteLastPathNameComponent(absolute);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    const std::string name = GetLastPathNameComponent(absolute);
    const size_t length = UTF16Length(name.c_str());
    // The two limits differ by one: 254 units pass silently, 255 are logged and still created, 256
    // are logged and refused.
    if (length >= kMaxNameLengthInUTF16)
        __msl_assertion_failed("str.length >= 255", __FILE__, __func__, __LINE__);
    if (length > kMaxNameLengthInUTF16)
        return false;
    const int descriptor = open(AppendPathName(folder, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

bool LocalFileSystemOSX::MoveToTrash(FileEntryData& entry)
{
    return LocalFileSystemPosix::Delete(entry, false);
}

bool LocalFileSystemOSX::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    // Resolve the longest part of the path that exists and append the rest.
    std::string existing = ToAbsolute(entry.path);
    std::string rest;
    std::string resolved = ResolvePath(existing);
    // Each round moves the last component from existing to the front of rest. If /a/link points to
    // /b and x is missing, /a/link/x/y fails twice, rest grows to "x/y", /a/link resolves to /b,
    // and the target is /b/x/y.
    while (resolved.empty() && existing.size() > 1)
    {
        const std::string last = GetLastPathNameComponent(existing);
        rest = rest.empty() ? last : AppendPathName(last, rest);
        existing = DeleteLastPathNameComponent(existing);
        // Keeps the root as the last candidate; with a size of 1 it also ends the loop.
        if (existing.empty())
            existing = "/";
        resolved = ResolvePath(existing);
    }
    if (resolved.empty())
        target.Set(entry.path);
    else
        target.Set((rest.empty() ? resolved : AppendPathName(resolved, rest)).c_str());
    return true;
}

bool LocalFileSystemOSX::Copy(FileEntryData& from, FileEntryData& to)
{
    // Resolving the source first means that a link given as the source is copied as the item it
    // points to, while links inside the tree remain links. A missing source resolves to an empty
    // string and fails below.
    const std::string source = ResolvePath(ToAbsolute(from.path));
    const std::string destination = ToAbsolute(to.path);
    if (source.empty() || destination.empty())
        return false;
    struct stat info;
    // lstat also finds a dangling link at the destination, which stat would report as missing.
    if (lstat(destination.c_str(), &info) == 0)
        return false;
    return CopyTree(source, destination);
}

bool LocalFileSystemOSX::Touch(FileEntryData& entry)
{
    return utime(entry.path, nullptr) == 0;
}

std::string LocalFileSystemOSX::GetApplicationPath()
{
    static std::mutex mutex;
    static std::string cached;
    // The lock covers both the filling and the copy that is returned, so concurrent callers do not
    // see a half-written string. An empty bundle path is not kept, and the next call asks again.
    std::lock_guard<std::mutex> lock(mutex);
    if (cached.empty())
        cached = MainBundle::BundlePath();
    return cached;
}

std::string LocalFileSystemOSX::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

std::string LocalFileSystemOSX::GetApplicationContentsPath()
{
    return AppendPathName(GetApplicationPath(), "Contents");
}

// For a bundle at /Applications/Game.app this gives
// /Applications/Game.app/Contents/Frameworks/Managed.
std::string LocalFileSystemOSX::GetApplicationManagedPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Frameworks/Managed");
}

std::string LocalFileSystemOSX::GetUserAppDataFolder()
{
    const std::string& home = GetHomeDirectoryPath();
    // Without this check the result would be a path that does not start at a home folder.
    if (home.empty())
        return std::string();
    return AppendPathName(home, "Library/Orvel");
}

std::string LocalFileSystemOSX::GetUserAppCacheFolder()
{
    const std::string& home = GetHomeDirectoryPath();
    if (home.empty())
        return std::string();
    return AppendPathName(AppendPathName(home, "Library/Caches"), kOrvelEditorIdentifier);
}

std::string LocalFileSystemOSX::LastErrorMessage()
{
    // errno is saved first because later calls may change it.
    const int error = errno;
    char buffer[kErrorTextSize];
    buffer[0] = '\0';
    // The text is taken from the returned pointer, which need not point into buffer, and is copied
    // into the string before buffer goes out of scope.
    return strerror_r(error, buffer, sizeof(buffer));
}

bool LocalFileSystemOSX::IsHFSPath(const char* /*path*/) const
{
    return false;
}

namespace
{
LocalFileSystemHandler* MakeLocalFileSystemOSX()
{
    return ORVEL_NEW(LocalFileSystemOSX, kMemFile)();
}
} // namespace

void InstallLocalFileSystemOSX()
{
    FileSystem::SetLocalHandlerFactory(&MakeLocalFileSystemOSX);
}
