#include "Runtime/Core/Modules/DynamicLibrary.h"

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"

#include <cstdarg>
#include <dlfcn.h>
#include <map>

namespace
{
typedef std::pair<const std::string, void*> LoadedEntry;
typedef std::map<std::string, void*, std::less<std::string>, stl_allocator<LoadedEntry, kMemManager, 16>>
    LoadedLibraries;

// Made by the run-time start-up (or on first use); its clean-up forgets the
// entries without closing the libraries.
RuntimeStatic<LoadedLibraries> gLoaded(kMemManager, true);

// mode: RTLD_NOLOAD only finds an image already in the process (glibc wants a
// binding mode beside it); RTLD_NOW binds every symbol at once.
void* OpenLibrary(const std::string& path, int mode)
{
    LoadedLibraries& loaded = *gLoaded;
    const LoadedLibraries::iterator it = loaded.find(path);
    if (it != loaded.end())
        return it->second;

    void* handle = dlopen(path.c_str(), mode);
    if (handle == nullptr)
    {
        dlerror(); // a missing library is not reported; clear the loader's error
        return nullptr;
    }
    loaded[path] = handle;
    return handle;
}
}

std::string GetPathWithPlatformSpecificDllExtension(const std::string& path)
{
    return path + ".dylib";
}

void* GetLoadedLibrary(const std::string& path)
{
    DebugAssertMainThread();
    return OpenLibrary(path, RTLD_NOLOAD | RTLD_LAZY);
}

void* LoadDynamicLibrary(const std::string& path)
{
    DebugAssertMainThread();
    return OpenLibrary(path, RTLD_NOW);
}

void* LookupSymbol(void* handle, const std::string& name)
{
    dlerror();
    void* address = handle != nullptr ? dlsym(handle, name.c_str()) : nullptr;
    if (address == nullptr)
    {
        const char* error = dlerror();
        DebugStringToFile(Format("Could not load symbol %s : %s\n", name.c_str(),
                                 error != nullptr ? error : "invalid library handle").c_str(),
                          0, __FILE__, __LINE__, 1);
    }
    return address;
}

void* LoadAndLookupSymbol(const std::string& path, const std::string& name)
{
    void* handle = LoadDynamicLibrary(path);
    return handle != nullptr ? LookupSymbol(handle, name) : nullptr;
}

bool LoadAndLookupSymbols(const char* path, ...)
{
    va_list args;
    va_start(args, path);
    bool found = true;
    while (const char* name = va_arg(args, const char*))
    {
        void** address = va_arg(args, void**);
        *address = LoadAndLookupSymbol(path, name);
        if (*address == nullptr)
        {
            found = false;
            break;
        }
    }
    va_end(args);
    return found;
}

void UnloadDynamicLibrary(void* handle)
{
    DebugAssertMainThread();
    LoadedLibraries& loaded = *gLoaded;
    for (LoadedLibraries::iterator it = loaded.begin(); it != loaded.end(); ++it)
    {
        if (it->second == handle)
        {
            dlclose(handle);
            loaded.erase(it);
            return;
        }
    }
}

void UnloadDynamicLibrary(const std::string& path)
{
    DebugAssertMainThread();
    LoadedLibraries& loaded = *gLoaded;
    const LoadedLibraries::iterator it = loaded.find(path);
    if (it == loaded.end())
        return;
    if (it->second != nullptr)
        dlclose(it->second);
    loaded.erase(it);
}
