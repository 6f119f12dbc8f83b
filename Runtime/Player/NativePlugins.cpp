#include "Runtime/Player/NativePlugins.h"
#include "Runtime/VR/VRDeviceOculus.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFStringUTF8.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/SettingsHooks.h"

#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>

Mutex PluginPathNameContainer::gPathNameMapLock;

namespace
{
PluginPathNameContainer::PathNameMap* s_PathNameMap = nullptr;
PluginExecutableResolver s_Resolver = &FindPluginExecutable;

void StaticInitializePluginNames(void*)
{
    Mutex::AutoLock lock(PluginPathNameContainer::gPathNameMapLock);
    PluginPathNameContainer::Get();
}

void StaticDestroyPluginNames(void*)
{
    Mutex::AutoLock lock(PluginPathNameContainer::gPathNameMapLock);
    PluginPathNameContainer::Destroy();
}

RegisterRuntimeInitializeAndCleanup s_PluginNamesRegistration(StaticInitializePluginNames, StaticDestroyPluginNames);

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsRegistered(void* handle)
{
    for (const OrvelPluginRegistry::Plugin& plugin : OrvelPluginRegistry::Get().plugins)
    {
        if (plugin.handle == handle)
            return true;
    }
    return false;
}

template<class Function>
Function LookUp(void* handle, const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(handle, symbol));
}
}

PluginPathNameContainer::PathNameMap& PluginPathNameContainer::Get()
{
    if (s_PathNameMap == nullptr)
        s_PathNameMap = ORVEL_NEW(PathNameMap, kMemManager)();
    return *s_PathNameMap;
}

void PluginPathNameContainer::Destroy()
{
    ORVEL_DELETE(s_PathNameMap, kMemManager);
    s_PathNameMap = nullptr;
}

void SetPluginExecutableResolverForTesting(PluginExecutableResolver resolver)
{
    s_Resolver = resolver != nullptr ? resolver : &FindPluginExecutable;
}

const char* FindAndLoadOrvelPlugin(const char* name, void** handle)
{
    const char* path;
    {
        Mutex::AutoLock lock(PluginPathNameContainer::gPathNameMapLock);
        PluginPathNameContainer::PathNameMap& names = PluginPathNameContainer::Get();
        PluginPathNameContainer::PathNameMap::iterator it = names.find(name);
        if (it == names.end())
            it = names.insert(std::make_pair(std::string(name), s_Resolver(name))).first;
        // Entries are never erased while plug-ins are loaded, so the text stays valid.
        path = it->second.c_str();
    }
    if (path[0] == '\0' || std::strcmp(path, name) == 0)
        return path;

    void* library = dlopen(path, RTLD_NOW);
    if (library == nullptr)
    {
        const char* error = dlerror();
        ErrorString(Format("Couldn't open %s, error: %s", path, error != nullptr ? error : ""));
        return path;
    }
    if (IsRegistered(library))
    {
        // Opened again: the registry holds the library already. Drop the extra
        // reference, so that UnloadAllPlugins' close really unloads it.
        dlclose(library);
        if (handle != nullptr)
            *handle = library;
        return path;
    }
    OrvelPluginFunctions functions;
    functions.SetGraphicsDevice = LookUp<PluginSetGraphicsDeviceFunc>(library, "OrvelSetGraphicsDevice");
    functions.RenderEvent = LookUp<PluginRenderMarkerFunc>(library, "OrvelRenderEvent");
    functions.GetAudioEffectDefinitions =
        LookUp<PluginGetAudioEffectDefinitionsFunc>(library, "OrvelGetAudioEffectDefinitions");
    functions.PluginLoad = LookUp<PluginLoadFunc>(library, "OrvelPluginLoad");
    functions.PluginUnload = LookUp<PluginUnloadFunc>(library, "OrvelPluginUnload");
    RegisterPlugin(library, functions);
    if (handle != nullptr)
        *handle = library;
    return path;
}

std::string FindPluginExecutable(const char* name)
{
    if (systeminfo::GetRuntimePlatform() != systeminfo::kRuntimePlatformOSXPlayer)
        return std::string();
    const std::string bundlePath =
        AppendPathNameExtension(AppendPathName(AppendPathName(MainBundle::BundlePath(), "Contents/Plugins"), name), "bundle");
    const std::string executable = BundlePathToExecutablePath(bundlePath);
    return executable.empty() ? std::string(name) : executable;
}

std::string BundlePathToExecutablePath(const std::string& bundlePath)
{
    if (IsRegularFile(bundlePath))
        return bundlePath;
    CFStringRef pathString = CFStringCreateWithUTF8(bundlePath);
    CFURLRef bundleURL = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathString, kCFURLPOSIXPathStyle, true);
    CFRelease(pathString);
    CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, bundleURL);
    CFRelease(bundleURL);
    if (bundle == nullptr)
        return std::string();
    CFURLRef executableURL = CFBundleCopyExecutableURL(bundle);
    CFRelease(bundle);
    if (executableURL == nullptr)
        return std::string();
    CFStringRef executableString = CFURLCopyFileSystemPath(executableURL, kCFURLPOSIXPathStyle);
    CFRelease(executableURL);
    const std::string executable = CFStringCopyUTF8(executableString);
    CFRelease(executableString);
    if (!executable.empty() && executable[0] != '/')
        return AppendPathName(AppendPathName(bundlePath, "Contents/MacOS/"), executable);
    return executable;
}

void PluginsInitializePreloadedPlugins()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return;
    // A copy: a plug-in's load function may reach the settings.
    const std::vector<std::string> names = settings->preloadedPlugins;
    for (const std::string& name : names)
    {
        FindAndLoadOrvelPlugin(name.c_str(), nullptr);
        s_OrvelGraphicsRenderer = kGfxRendererNull;
        GlobalCallbacks::Get().graphicsDeviceEvent.Invoke(kOrvelGfxDeviceEventInitialize);
        const OrvelPluginRegistry::PluginList& plugins = OrvelPluginRegistry::Get().plugins;
        for (size_t i = 0; i < plugins.size(); ++i)
        {
            if (plugins[i].functions.SetGraphicsDevice != nullptr)
                plugins[i].functions.SetGraphicsDevice(nullptr, kGfxRendererNull, kOrvelGfxDeviceEventInitialize);
        }
    }
}

void UnloadAllPlugins()
{
    OrvelPluginRegistry::PluginList& plugins = OrvelPluginRegistry::Get().plugins;
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        if (plugins[i].functions.PluginUnload != nullptr)
            plugins[i].functions.PluginUnload();
        dlclose(plugins[i].handle);
    }
    plugins.clear();
    Mutex::AutoLock lock(PluginPathNameContainer::gPathNameMapLock);
    PluginPathNameContainer::Get().clear();
}

namespace
{
[[maybe_unused]] const bool gPreloadedPluginsHookInstalled =
    (gSettingsHooks.initializePreloadedPlugins = &PluginsInitializePreloadedPlugins, true);
}

namespace
{
// The headset device loads its run-time plug-in from the bundle like any native plug-in.
void* LoadVRRuntimePlugin(const char* name)
{
    void* handle = nullptr;
    FindAndLoadOrvelPlugin(name, &handle);
    return handle;
}
const bool s_VRPluginLoaderInstalled = (SetVRPluginLoader(&LoadVRRuntimePlugin), true);
}
