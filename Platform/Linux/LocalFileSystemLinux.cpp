/*
 * Implements file operations and application paths with direct system calls on top of the POSIX
 * handler. Operations that open files first turn the entry's path into an absolute one and resolve
 * links, where an empty string stands for failure. The application paths build on one another:
 * executable, bundle, contents, managed folder. The user folders hang off the home directory in
 * the same way. Failures are returned as false or an empty string, and errno is left for
 * LastErrorMessage to read.
 */
#include "Platform/Linux/LocalFileSystemLinux.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Files/FileSystem/FileSystemEntry.h"
#include "Runtime/Files/PathNameUtility.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char kOrvelEditorIdentifier[] = "com.orvel3d.OrvelEditor";

namespace
{
const size_t kCopyBufferSize = 64 * 1024;
const size_t kErrorTextSize = 2048;
const size_t kMaxNameLengthInUTF16 = 255;
const uint32_t kHiddenFlag = 16;

// The length of a UTF-8 name in UTF-16 units: four-byte sequences take two.
size_t UTF16Length(const char* text)
{
    // Continuation bytes (10xxxxxx) are skipped and lead bytes counted, so characters of one, two
    // and four bytes, 7 bytes together, give 1 + 1 + 2 = 4.
    size_t length = 0;
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c)
    {
        if ((*c & 0xC0) == 0x80)
            continue;
        length += *c >= 0xF0 ? 2 : 1;
    }
    return length;
}

// realpath fails for a path that does not exist, so this suits a source or a parent folder but not
// a file about to be created.
std::string ResolvePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return std::string();
    return resolved;
}

std::string CurrentWorkingFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string();
}

// The path the program was started by, so that a bundle whose executable is a
// link to the player is still seen as the bundle; else the running executable.
std::string ExecutablePath()
{
    const char* const* argv = GetArgv();
    // A name without a slash was found through the PATH search and says nothing about its folder,
    // so that case falls through to /proc/self/exe.
    if (GetArgc() > 0 && argv != nullptr && argv[0] != nullptr && std::strchr(argv[0], '/') != nullptr)
    {
        if (argv[0][0] == '/')
            return argv[0];
        // A relative start path is joined to the current folder as it is now, so the result holds
        // only while the program has not yet changed directory.
        return AppendPathName(CurrentWorkingFolder(), argv[0]);
    }
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, (size_t)length);
}

// write may accept only part of the data, so the loop advances by what was taken. A signal that
// interrupts it before anything is written means a retry, not a failure.
bool WriteAll(int descriptor, const char* data, size_t size)
{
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

bool CopyDescriptor(int source, int destination)
{
    // The allocation option makes an exhausted heap return null, which becomes an ordinary failed
    // copy.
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
            // Zero bytes read is the end of the file and therefore success; a negative count is an
            // error. Both leave through break so that the buffer is freed.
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
}

std::string GetApplicationBundlePath(const std::string& executablePath)
{
    const std::string folder = DeleteLastPathNameComponent(executablePath);
    static const char kBundleSuffix[] = "/Contents/MacOS";
    const size_t suffixLength = sizeof(kBundleSuffix) - 1;
    // The comparison is strict, so a folder that is nothing but the suffix does not produce an
    // empty bundle path. "/apps/Game/Contents/MacOS/Game" gives "/apps/Game", while
    // "/opt/game/player" gives "/opt/game".
    if (folder.size() > suffixLength && folder.compare(folder.size() - suffixLength, suffixLength, kBundleSuffix) == 0)
        return folder.substr(0, folder.size() - suffixLength);
    return folder;
}

bool LocalFileSystemLinux::Copy(FileEntryData& from, FileEntryData& to)
{
    // Only the source is resolved, because the destination may not exist yet.
    const std::string source = ResolvePath(ToAbsolute(from.path));
    const std::string destination = ToAbsolute(to.path);
    if (source.empty() || destination.empty())
        return false;

    const int input = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return false;
    struct stat sourceInfo;
    // Checking the open descriptor, not the path, ensures that the file tested is the one that
    // will be read. Folders, devices and pipes are refused.
    if (fstat(input, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
    {
        close(input);
        return false;
    }
    // Truncating the destination must never empty the source itself.
    struct stat destinationInfo;
    // Device and inode together identify a file, so this also catches a destination that is a hard
    // or symbolic link to the source. It has to come before the open with O_TRUNC.
    if (stat(destination.c_str(), &destinationInfo) == 0 && destinationInfo.st_dev == sourceInfo.st_dev &&
        destinationInfo.st_ino == sourceInfo.st_ino)
    {
        close(input);
        return false;
    }
    // The mask removes the file-type bits from st_mode and leaves the permission, set-id and
    // sticky bits.
    const int output = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, sourceInfo.st_mode & 07777);
    if (output < 0)
    {
        close(input);
        return false;
    }
    bool ok = CopyDescriptor(input, output);
    close(input);
    // Some file systems report a delayed write error only at close, so its result counts towards
    // success.
    if (close(output) != 0)
        ok = false;
    return ok;
}

bool LocalFileSystemLinux::CreateAsFile(FileEntryData& entry)
{
    const std::string absolute = ToAbsolute(entry.path);
    // The parent is resolved instead of the file, which may not exist; the name is then joined
    // back on unresolved.
    const std::string folder = ResolvePath(DeleteLastPathNameComponent(absolute));
    if (folder.empty())
        return false;
    const std::string name = GetLastPathNameComponent(absolute);
    // The limit is measured in UTF-16 units, not bytes: 254 units pass and 255 raise the
    // assertion.
    if (UTF16Length(name.c_str()) >= kMaxNameLengthInUTF16)
        __msl_assertion_failed("str.length >= 255", __FILE__, __func__, __LINE__);
    const int descriptor = open(AppendPathName(folder, name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

std::string LocalFileSystemLinux::GetApplicationPath()
{
    // The static keeps the first answer, so a later change of the working directory cannot alter a
    // path that came from a relative argv[0].
    static const std::string path = GetApplicationBundlePath(ExecutablePath());
    return path;
}

std::string LocalFileSystemLinux::GetApplicationContentsPath()
{
    return AppendPathName(GetApplicationPath(), "Contents");
}

std::string LocalFileSystemLinux::GetApplicationManagedPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Frameworks/Managed");
}

std::string LocalFileSystemLinux::GetUserAppDataFolder()
{
    const std::string& home = GetHomeDirectoryPath();
    if (home.empty())
        return std::string();
    return AppendPathName(home, "Library/Orvel");
}

std::string LocalFileSystemLinux::GetUserAppCacheFolder()
{
    const std::string& home = GetHomeDirectoryPath();
    if (home.empty())
        return std::string();
    return AppendPathName(AppendPathName(home, "Library/Caches"), kOrvelEditorIdentifier);
}

bool LocalFileSystemLinux::IsHidden(const FileEntryData& entry)
{
    struct stat info;
    // stat follows links, so a dangling link counts as missing and is not hidden, while the dot is
    // looked for in the link's own name.
    if (stat(entry.path, &info) != 0)
        return false;
    return GetLastPathNameComponent(entry.path, std::strlen(entry.path))[0] == '.';
}

std::string LocalFileSystemLinux::LastErrorMessage()
{
    // errno is saved first, before another call can overwrite it.
    const int error = errno;
    char buffer[kErrorTextSize];
    buffer[0] = '\0';
    // The GNU strerror_r returns the text and may point to a constant string instead of filling
    // buffer, so the return value is used.
    return strerror_r(error, buffer, sizeof(buffer));
}

bool LocalFileSystemLinux::MoveToTrash(FileEntryData& entry)
{
    // The qualified call goes straight to the POSIX version, past any override of Delete.
    return LocalFileSystemPosix::Delete(entry, false);
}

bool LocalFileSystemLinux::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values)
{
    struct stat info;
    if (stat(entry.path, &info) != 0)
        return false;
    // Nothing is changed; the call succeeds when the item is already in the requested state.
    // Asking for hidden (mask 16, values 16) is true for ".cfg" and false for "cfg".
    if (mask & kHiddenFlag)
        return IsHidden(entry) == ((values & kHiddenFlag) != 0);
    return true;
}

bool LocalFileSystemLinux::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    const std::string resolved = ResolvePath(ToAbsolute(entry.path));
    // A path that cannot be resolved, such as a dangling link, is passed on as it was given.
    target.Set(resolved.empty() ? entry.path : resolved.c_str());
    return true;
}

bool LocalFileSystemLinux::Touch(FileEntryData& entry)
{
    // Null times mean now for both stamps. A missing file is not created, so the call fails for
    // it.
    return utimensat(AT_FDCWD, entry.path, nullptr, 0) == 0;
}
