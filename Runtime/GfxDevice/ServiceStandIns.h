#pragma once

// Services of other subsystems that the graphics device calls, in their
// smallest form until those subsystems exist: the build settings' list of
// graphics APIs, the native plug-ins' render events, and the
// texture and render-texture services. Each records its calls for checks.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include "Runtime/Player/BuildSettings.h"


/// Forwards a render event to every loaded native plug-in's render callback.
void PluginsRenderMarker(int eventID);
/// Tells the native plug-ins about the graphics device: event 0 initialize, 1 shutdown.
void PluginsSetGraphicsDevice(void* device, int renderer, int eventType);

class RenderTexture;

class RenderTexture
{
public:
    static void ReleaseAll();
    /// Activates a render target; null is the back buffer.
    static void SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, unsigned flags);
};

class RenderTextureMap
{
public:
    static void Initialize();
    static void Cleanup();
};

/// What the stand-ins above were asked, for checks.
struct ServiceStandInCalls
{
    int pluginRenderMarkers = 0;
    int lastPluginEventID = -1;
    int pluginDeviceEvents = 0;
    int lastPluginDeviceRenderer = -1;
    int lastPluginDeviceEvent = -1;
    int renderTextureReleaseAll = 0;
    int renderTextureSetActive = 0;
    RenderTexture* lastActiveTexture = nullptr;
    int lastActiveMip = -1;
    int lastActiveFace = 0;
    unsigned lastActiveFlags = 0;
    int renderTextureMapInitialize = 0;
    int renderTextureMapCleanup = 0;
};
ServiceStandInCalls& GetServiceStandInCalls();

#include "Runtime/GfxDevice/ScreenManager.h"
