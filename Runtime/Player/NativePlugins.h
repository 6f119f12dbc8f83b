#pragma once

// Native plug-ins: libraries shipped in the application bundle's
// "Contents/Plugins" folder, found by name, loaded once, kept in a registry
// and told about the graphics device, render events and audio effects.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Allocator/STLAllocator.h"

#include <map>
#include <string>
#include <vector>

struct IOrvelInterfaces;
struct OrvelAudioEffectDefinition;

typedef void (*PluginSetGraphicsDeviceFunc)(void* device, int deviceType, int eventType);
typedef void (*PluginRenderMarkerFunc)(int eventID);
typedef int (*PluginGetAudioEffectDefinitionsFunc)(OrvelAudioEffectDefinition*** definitions);
typedef void (*PluginLoadFunc)(IOrvelInterfaces* interfaces);
typedef void (*PluginUnloadFunc)();

/// A plug-in's optional entry points; a missing one is null.
struct OrvelPluginFunctions
{
    PluginSetGraphicsDeviceFunc SetGraphicsDevice = nullptr;
    PluginRenderMarkerFunc RenderEvent = nullptr;
    PluginGetAudioEffectDefinitionsFunc GetAudioEffectDefinitions = nullptr;
    PluginLoadFunc PluginLoad = nullptr;
    PluginUnloadFunc PluginUnload = nullptr;
};

/// The loaded plug-ins in registration order; plug-ins are addressed by their index.
class OrvelPluginRegistry
{
public:
    struct Plugin
    {
        void* handle;
        OrvelPluginFunctions functions;
    };
    typedef std::vector<Plugin, stl_allocator<Plugin, kMemManager, 16>> PluginList;

    /// The process-wide registry, created on first use.
    static OrvelPluginRegistry& Get();
    /// Destroys the registry (runtime clean-up); the next Get makes an empty one.
    static void Destroy();

    PluginList plugins;
};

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
/// Registers the loaded library once (an existing record of the handle is
/// returned) and runs its load function and its device initialise event.
OrvelPluginRegistry::Plugin& RegisterPlugin(void* handle, const OrvelPluginFunctions& functions);

/// Tells the device-event callbacks and then every plug-in about the graphics
/// device (event 0 initialise, 1 shut down).
void PluginsSetGraphicsDevice(void* device, int deviceType, int eventType);
/// Runs the render event of every plug-in that has one, each between the
/// device's BeforePluginRender and AfterPluginRender.
void PluginsRenderMarker(int eventID);
/// The number of registered plug-ins.
int PluginsGetCount();
/// The audio effect definitions of plug-in index; 0 when the index is out of
/// range or the plug-in offers none.
int GetAudioEffectDefinitions(int pluginIndex, OrvelAudioEffectDefinition*** definitions);
/// Loads the build settings' preloaded plug-ins, each followed by a null-device
/// initialise pass over every plug-in.
void PluginsInitializePreloadedPlugins();
/// Unloads every plug-in in registration order and forgets every resolved name.
void UnloadAllPlugins();

/// Replaces FindPluginExecutable in FindAndLoadOrvelPlugin (null restores it); for tests.
typedef std::string (*PluginExecutableResolver)(const char* name);
void SetPluginExecutableResolverForTesting(PluginExecutableResolver resolver);
