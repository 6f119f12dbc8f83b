/*
 * Answers folder questions through an installed hook when there is one and through the local stat
 * and mkdir code otherwise. Each hook sits in its own atomic, so a call may run beside SetHooks,
 * but the three are swapped one after another, not as a set.
 */
#include "Runtime/Core/Utilities/Folders.h"

#include <atomic>
#include <cerrno>
#include <sys/stat.h>

namespace
{
bool PosixExists(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixCreateRecursive(const std::string& path)
{
    if (path.empty() || PosixExists(path))
        return true;
    // The search starts before the last character so that a trailing "/" is not taken for the
    // parent's end: "/a/b/" searches from 3, finds 2 and makes "/a" first.
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash != std::string::npos && slash != 0 && !PosixCreateRecursive(path.substr(0, slash)))
        return false;
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    // Made meanwhile by another thread or process.
    return errno == EEXIST && PosixExists(path);
}

std::atomic<bool (*)(const std::string&)> gExists{nullptr};
std::atomic<bool (*)(const std::string&)> gCreateRecursive{nullptr};
std::atomic<std::string (*)()> gApplicationPath{nullptr};
}

namespace folders
{
void SetHooks(const Hooks& hooks)
{
    gExists.store(hooks.exists);
    gCreateRecursive.store(hooks.createRecursive);
    gApplicationPath.store(hooks.applicationPath);
}

Hooks GetHooks()
{
    return Hooks{gExists.load(), gCreateRecursive.load(), gApplicationPath.load()};
}

bool Exists(const std::string& path)
{
    // Loaded once, so the test and the call use the same pointer even if SetHooks clears it in
    // between.
    bool (*exists)(const std::string&) = gExists.load();
    return exists != nullptr ? exists(path) : PosixExists(path);
}

bool CreateRecursive(const std::string& path)
{
    bool (*create)(const std::string&) = gCreateRecursive.load();
    return create != nullptr ? create(path) : PosixCreateRecursive(path);
}

std::string ApplicationPath()
{
    std::string (*path)() = gApplicationPath.load();
    return path != nullptr ? path() : std::string();
}
}
