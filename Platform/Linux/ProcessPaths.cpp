/*
 * Reports the paths and file sizes of the executable and of the shared libraries mapped into the
 * process. The library list comes from the dynamic loader, which calls CollectImage for each image
 * with the ImageList as its context. The list is built anew on each request, so libraries loaded
 * later show up.
 */
#include "Platform/Linux/ProcessPaths.h"

#include <link.h>
#include <sys/stat.h>

#include "Platform/Foundation/NSBundle.h"

std::string GetApplicationExecutablePath()
{
    return MainBundle::ExecutablePath();
}

int64_t GetFileSize(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return -1;
    return (int64_t)status.st_size;
}

int64_t GetApplicationExecutableFileSize()
{
    return GetFileSize(GetApplicationExecutablePath());
}

namespace
{
struct ImageList
{
    std::string executable;
    std::vector<std::string> paths;
};

// Returning 0 tells dl_iterate_phdr to go on; another value would end the walk early.
int CollectImage(dl_phdr_info* info, size_t /*size*/, void* data)
{
    ImageList& list = *static_cast<ImageList*>(data);
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // The executable comes with an empty name; the vdso has no file behind it.
    if (name.empty() || name == list.executable)
        return 0;
    struct stat status;
    // A name without a slash is kept only if a file of that name can be found from the current
    // folder, which drops "linux-vdso.so.1".
    if (name.find('/') == std::string::npos && stat(name.c_str(), &status) != 0)
        return 0;
    list.paths.push_back(name);
    return 0;
}
}

std::vector<std::string> GetLoadedDylibs()
{
    ImageList list;
    list.executable = GetApplicationExecutablePath();
    dl_iterate_phdr(&CollectImage, &list);
    return list.paths;
}

int64_t GetLoadedDylibFileSize()
{
    int64_t total = 0;
    for (const std::string& path : GetLoadedDylibs())
    {
        const int64_t size = GetFileSize(path);
        // GetFileSize reports failure as -1, which must not be subtracted from the total.
        if (size > 0)
            total += size;
    }
    return total;
}
