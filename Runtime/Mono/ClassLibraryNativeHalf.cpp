#include "Runtime/Mono/ClassLibraryNativeHalf.h"

#include <atomic>
#include <dlfcn.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>

#include "Runtime/Core/Utilities/PathNameUtility.h"

std::string ClassLibraryNativeHalfPath(const std::string& assemblyDir)
{
    return AppendPathName(assemblyDir, "../lib/libmono-native.so");
}

void OpenClassLibraryNativeHalfAhead(const std::string& assemblyDir)
{
    static std::atomic<bool> sOpened{false};
    const std::string path = ClassLibraryNativeHalfPath(assemblyDir);
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || sOpened.exchange(true))
        return;
    try
    {
        // The handle is kept: the library stays for the process, as the
        // runtime keeps it once it has opened it.
        std::thread([path] { dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL); }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the runtime opens the file when it needs it.
    }
}
