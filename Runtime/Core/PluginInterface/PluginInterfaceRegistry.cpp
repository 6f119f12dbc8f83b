#include "Runtime/Core/PluginInterface/PluginInterfaceRegistry.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

#include <functional>
#include <type_traits>
#include <map>

namespace
{
typedef std::pair<const OrvelInterfaceGUID, IOrvelInterface*> RegistryEntry;
typedef std::map<OrvelInterfaceGUID, IOrvelInterface*, std::less<OrvelInterfaceGUID>,
                 stl_allocator<RegistryEntry, kMemPermanent, 16>>
    InterfaceRegistry;

InterfaceRegistry* s_OrvelInterfaceRegistry = nullptr;

// The registry exists before every other run-time initialiser runs.
RegisterRuntimeInitializeAndCleanup s_InterfacesRegistration(StaticInitializeIOrvelInterfaces,
                                                             StaticCleanupIOrvelInterfaces, -1);
RegisterRuntimeInitializeAndCleanup s_GraphicsRegistration(StaticInitializeIOrvelGraphics, nullptr, 0);

// The device-event list holds plug-in callbacks as they are.
static_assert(std::is_same<GlobalCallbacks::graphicsDeviceEventCallback, IOrvelGraphicsDeviceEventCallback>::value,
              "the device-event list calls plug-in callbacks through their own type");
}

IOrvelInterfaces s_OrvelInterfaces;
IOrvelGraphics s_OrvelGraphics;
OrvelGfxRenderer s_OrvelGraphicsRenderer = 4; // "Null" until a device announces itself

IOrvelInterfaces* GetOrvelInterfaces()
{
    return &s_OrvelInterfaces;
}

IOrvelInterface* GetInterfaceImpl(OrvelInterfaceGUID guid)
{
    if (s_OrvelInterfaceRegistry == nullptr)
        return nullptr;
    const InterfaceRegistry::const_iterator it = s_OrvelInterfaceRegistry->find(guid);
    return it != s_OrvelInterfaceRegistry->end() ? it->second : nullptr;
}

void RegisterInterfaceImpl(OrvelInterfaceGUID guid, IOrvelInterface* ptr)
{
    // A plug-in that registers before start-up finished still gets a registry.
    if (s_OrvelInterfaceRegistry == nullptr)
        StaticInitializeIOrvelInterfaces(nullptr);
    s_OrvelInterfaceRegistry->insert(RegistryEntry(guid, ptr)); // keeps an existing entry
}

OrvelGfxRenderer GetRendererImpl()
{
    return s_OrvelGraphicsRenderer;
}

void RegisterDeviceEventCallbackImpl(IOrvelGraphicsDeviceEventCallback callback)
{
    GlobalCallbacks::Get().graphicsDeviceEvent.Register(callback);
}

void UnregisterDeviceEventCallbackImpl(IOrvelGraphicsDeviceEventCallback callback)
{
    GlobalCallbacks::Get().graphicsDeviceEvent.Unregister(callback);
}

void StaticInitializeIOrvelInterfaces(void*)
{
    if (s_OrvelInterfaceRegistry == nullptr)
        s_OrvelInterfaceRegistry = ORVEL_NEW_ALIGNED(InterfaceRegistry, kMemPermanent, 16)();
    s_OrvelInterfaces.GetInterface = GetInterfaceImpl;
    s_OrvelInterfaces.RegisterInterface = RegisterInterfaceImpl;
}

void StaticCleanupIOrvelInterfaces(void*)
{
    if (s_OrvelInterfaceRegistry == nullptr)
        return;
    s_OrvelInterfaceRegistry->clear();
    ORVEL_DELETE(s_OrvelInterfaceRegistry, kMemPermanent);
    s_OrvelInterfaceRegistry = nullptr;
}

void StaticInitializeIOrvelGraphics(void*)
{
    s_OrvelGraphics.GetRenderer = GetRendererImpl;
    s_OrvelGraphics.RegisterDeviceEventCallback = RegisterDeviceEventCallbackImpl;
    s_OrvelGraphics.UnregisterDeviceEventCallback = UnregisterDeviceEventCallbackImpl;
    s_OrvelInterfaces.RegisterInterface(IOrvelGraphics_GUID, reinterpret_cast<IOrvelInterface*>(&s_OrvelGraphics));
}
