#pragma once

// The registry of loaded native plug-ins: each one's library handle and entry
// points, in registration order, and the device, render and audio-effect
// calls that reach every registered plug-in. Finding and loading plug-ins from
// the application bundle is the player's (Runtime/Player/NativePlugins.h).

#include "Runtime/Core/Allocator/STLAllocator.h"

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
