#pragma once

// Native plug-ins: libraries shipped in the application bundle's
// "Contents/Plugins" folder, found by name, loaded once and kept in the
// registry (Runtime/GfxDevice/NativePluginRegistry.h), which tells them about
// the graphics device, render events and audio effects.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/NativePluginRegistry.h"

#include <map>
#include <string>

/// The file each asked-for plug-in name was resolved to; a name is resolved
/// once per process (until every plug-in is unloaded).
class PluginPathNameContainer
{
public:
    typedef std::map<std::string, std::string, std::less<std::string>,
                     stl_allocator<std::pair<const std::string, std::string>, kMemManager, 16>>
        PathNameMap;

    static Mutex gPathNameMapLock;
    /// The map, created on first use; guarded by gPathNameMapLock.
    static PathNameMap& Get();
    static void Destroy();
};

/// Finds the named plug-in, loads it and registers it; the resolved path
/// (owned by the name map; the name itself when nothing was found). The
/// library handle goes to handle when one is given and the load succeeded.
const char* FindAndLoadOrvelPlugin(const char* name, void** handle = nullptr);
/// The file to load for a plug-in name: the bundle's
/// "Contents/Plugins/<name>.bundle" (or its executable), the name itself when
/// nothing is there, empty on platforms other than the macOS player.
std::string FindPluginExecutable(const char* name);
/// The bundle's executable: the path itself when it is a file, the
/// "CFBundleExecutable" of a folder bundle (a relative one under
/// "Contents/MacOS/"), empty when it is neither.
std::string BundlePathToExecutablePath(const std::string& bundlePath);

/// Loads the build settings' preloaded plug-ins, each followed by a null-device
/// initialise pass over every plug-in.
void PluginsInitializePreloadedPlugins();
/// Unloads every plug-in in registration order and forgets every resolved name.
void UnloadAllPlugins();

/// Replaces FindPluginExecutable in FindAndLoadOrvelPlugin (null restores it); for tests.
typedef std::string (*PluginExecutableResolver)(const char* name);
void SetPluginExecutableResolverForTesting(PluginExecutableResolver resolver);
