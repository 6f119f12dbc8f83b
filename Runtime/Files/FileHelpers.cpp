/*
 * Tests for and creates folders, and derives the application's path from that of the executable.
 * Relative paths are made absolute against the current folder before each stat or mkdir. A missing
 * parent is created first: CreateDirectoryRecursive calls itself for the parent and then once more
 * for the path.
 */
#include "Runtime/Files/FileHelpers.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Files/PathNameUtility.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return std::string();
    return buffer;
}

std::string ToAbsolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    return AppendPathName(CurrentDirectory(), path);
}

bool IsFileCreated(const std::string& path)
{
    struct stat info;
    return stat(ToAbsolute(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool CreateDirectory(const std::string& path)
{
    std::string absolute = ToAbsolute(path);
    struct stat info;
    if (stat(absolute.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // EEXIST is no failure: another thread or process may have made the folder since the stat
    // above.
    if (mkdir(absolute.c_str(), 0755) != 0 && errno != EEXIST)
    {
        printf_console("CreateDirectory '%s' failed: %s\n", absolute.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The parent of a path; trailing and doubled separators are ignored, "/a" gives "/".
std::string DeleteLastPathNameComponent(const std::string& path)
{
    size_t last = path.find_last_not_of('/');
    if (last == std::string::npos)
        return std::string();
    // For "a//b/" last is the index of b, separator that of the second slash and parentEnd that of
    // a, so the result is "a". A name without a slash has no parent and gives an empty string.
    size_t separator = path.find_last_of('/', last);
    if (separator == std::string::npos)
        return std::string();
    size_t parentEnd = path.find_last_not_of('/', separator);
    if (parentEnd == std::string::npos)
        return "/";
    return path.substr(0, parentEnd + 1);
}

std::string ExecutablePath()
{
    // The path the program was started by, so that a bundle that links to the
    // player binary is still seen as the bundle.
    if (GetArgc() > 0 && GetArgv() != nullptr && GetArgv()[0] != nullptr && std::strchr(GetArgv()[0], '/') != nullptr)
        return ToAbsolute(GetArgv()[0]);
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, (size_t)length);
}
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty() || IsDirectoryCreated(path))
        return true;
    std::string parent = DeleteLastPathNameComponent(path);
    // An empty parent means a single relative name, which goes into the current folder.
    if (parent.empty() || IsDirectoryCreated(parent))
    {
        if (IsFileCreated(path))
            return false;
        return CreateDirectory(path);
    }
    if (!CreateDirectoryRecursive(parent))
        return false;
    // The parent exists now, so this call takes the branch above and makes the last folder.
    return CreateDirectoryRecursive(path);
}

bool IsDirectoryCreated(const std::string& path)
{
    struct stat info;
    return stat(ToAbsolute(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string GetApplicationPath()
{
    std::string executable = ExecutablePath();
    std::string folder = DeleteLastPathNameComponent(executable);
    static const char kBundleSuffix[] = "/Contents/MacOS";
    const size_t suffixLength = sizeof(kBundleSuffix) - 1;
    // "/x/B/Contents/MacOS" loses its 15-character suffix and gives "/x/B"; a folder that is
    // nothing but the suffix stays whole.
    if (folder.size() > suffixLength && folder.compare(folder.size() - suffixLength, suffixLength, kBundleSuffix) == 0)
        return folder.substr(0, folder.size() - suffixLength);
    return folder;
}
