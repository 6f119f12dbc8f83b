/*
 * Keeps the list of loaded native plug-ins and passes engine events on to them. RegisterPlugin
 * adds an entry, runs its load function and tells it about a device that already exists; later
 * device changes arrive through PluginsSetGraphicsDevice and render events through
 * PluginsRenderMarker. All of them work on one registry, created on first use and destroyed by the
 * runtime clean-up hook. Callbacks are optional, so each is tested for null before it is called.
 */
#include "Runtime/GfxDevice/NativePluginRegistry.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
OrvelPluginRegistry* s_Registry = nullptr;

void StaticInitializePluginRegistry(void*)
{
    OrvelPluginRegistry::Get();
}

void StaticDestroyPluginRegistry(void*)
{
    OrvelPluginRegistry::Destroy();
}

RegisterRuntimeInitializeAndCleanup s_PluginRegistryRegistration(StaticInitializePluginRegistry, StaticDestroyPluginRegistry);

/// Holds the graphics device's thread ownership for a scope when this thread does not own it.
class DeviceOwnershipScope
{
public:
    // The choice is stored so that the destructor gives back ownership only if this scope took it.
    // A thread that already owns the device keeps it.
    DeviceOwnershipScope() : m_Taken(IsGfxDevice() && !IsRealGfxDeviceThreadOwner())
    {
        if (m_Taken)
            GetGfxDevice().AcquireThreadOwnership();
    }
    ~DeviceOwnershipScope()
    {
        if (m_Taken)
            GetGfxDevice().ReleaseThreadOwnership();
    }

private:
    bool m_Taken;
};

}

OrvelPluginRegistry& OrvelPluginRegistry::Get()
{
    if (s_Registry == nullptr)
        s_Registry = ORVEL_NEW(OrvelPluginRegistry, kMemManager)();
    return *s_Registry;
}

void OrvelPluginRegistry::Destroy()
{
    ORVEL_DELETE(s_Registry, kMemManager);
    // Lets a later Get create a new registry instead of returning the deleted one.
    s_Registry = nullptr;
}

OrvelPluginRegistry::Plugin& RegisterPlugin(void* handle, const OrvelPluginFunctions& functions)
{
    OrvelPluginRegistry::PluginList& plugins = OrvelPluginRegistry::Get().plugins;
    for (OrvelPluginRegistry::Plugin& plugin : plugins)
    {
        // A handle registers once. A repeat returns the existing entry, ignores the functions
        // passed in and does not run the load function again.
        if (plugin.handle == handle)
            return plugin;
    }
    // Added before loading, so a nested registration of the same handle finds this entry.
    plugins.push_back(OrvelPluginRegistry::Plugin{handle, functions});
    // An index stays right if nested registrations grow the list, where a reference to the entry
    // could be left dangling.
    const size_t index = plugins.size() - 1;

    if (functions.PluginLoad != nullptr)
    {
        DeviceOwnershipScope ownership;
        functions.PluginLoad(GetOrvelInterfaces());
        if (IsGfxDevice())
        {
            // The plug-in may have changed OpenGL state behind the device's back.
            const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
            if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                renderer == kGfxRendererOpenGLCore)
                GetGfxDevice().InvalidateState();
        }
    }
    // A plug-in registered after device creation missed the initialise event, so it gets its own
    // here. With no device yet, it waits for PluginsSetGraphicsDevice.
    if (IsGfxDevice() && functions.SetGraphicsDevice != nullptr)
    {
        DeviceOwnershipScope ownership;
        GfxDevice& device = GetGfxDevice();
        functions.SetGraphicsDevice(device.GetNativeGfxDevice(), device.GetRenderer(), kOrvelGfxDeviceEventInitialize);
    }
    // The load function may have registered further plug-ins.
    return OrvelPluginRegistry::Get().plugins[index];
}

void PluginsSetGraphicsDevice(void* device, int deviceType, int eventType)
{
    // Stored before anyone is notified, so callbacks see the new renderer. Other events leave the
    // last value in place.
    if (eventType == kOrvelGfxDeviceEventInitialize)
        s_OrvelGraphicsRenderer = deviceType;
    GlobalCallbacks::Get().graphicsDeviceEvent.Invoke(static_cast<OrvelGfxDeviceEventType>(eventType));
    const OrvelPluginRegistry::PluginList& plugins = OrvelPluginRegistry::Get().plugins;
    // The size is read again on each pass, so a plug-in added during a callback is reached too.
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        if (plugins[i].functions.SetGraphicsDevice != nullptr)
            plugins[i].functions.SetGraphicsDevice(device, deviceType, eventType);
    }
}

void PluginsRenderMarker(int eventID)
{
    if (!IsGfxDevice())
        return;
    const OrvelPluginRegistry::PluginList& plugins = OrvelPluginRegistry::Get().plugins;
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        if (plugins[i].functions.RenderEvent == nullptr)
            continue;
        GfxDevice& device = GetRealGfxDevice();
        // The before and after calls enclose each plug-in separately, so the device gets its turn
        // between two plug-ins.
        device.BeforePluginRender();
        plugins[i].functions.RenderEvent(eventID);
        device.AfterPluginRender();
    }
}

int PluginsGetCount()
{
    return static_cast<int>(OrvelPluginRegistry::Get().plugins.size());
}

int GetAudioEffectDefinitions(int pluginIndex, OrvelAudioEffectDefinition*** definitions)
{
    const OrvelPluginRegistry::PluginList& plugins = OrvelPluginRegistry::Get().plugins;
    // The range test must come first, as it guards the list access after it. On this path the
    // result is 0 and definitions is left untouched.
    if (pluginIndex < 0 || pluginIndex >= static_cast<int>(plugins.size()) ||
        plugins[pluginIndex].functions.GetAudioEffectDefinitions == nullptr)
        return 0;
    return plugins[pluginIndex].functions.GetAudioEffectDefinitions(definitions);
}
