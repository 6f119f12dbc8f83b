/*
 * Path, length and read helpers straight over POSIX calls; each read opens and closes a descriptor
 * of its own.
 */
#include "Runtime/Files/FileUtilities.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Files/PathNameUtility.h"

std::string PathToAbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    // Without a current folder the path comes back relative.
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return path;
    return AppendPathName(buffer, path);
}

uint64_t GetFileLength(const std::string& path)
{
    struct stat info;
    // A missing path, a folder and an empty file all give 0.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return (uint64_t)info.st_size;
}

bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, size_t count)
{
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0)
        return false;
    size_t done = 0;
    while (done < count)
    {
        // pread may return fewer bytes than asked, so the loop asks for the rest; end of file or
        // an error ends it early.
        const ssize_t got = pread(file, (char*)buffer + done, count - done, (off_t)(position + done));
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    close(file);
    return done == count;
}
