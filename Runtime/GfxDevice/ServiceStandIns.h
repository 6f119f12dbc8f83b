#pragma once

// Services of other subsystems that the graphics device calls, in their
// smallest form until those subsystems exist: the build settings' list of
// graphics APIs and the native plug-ins' render events. Each records its
// calls for checks.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include "Runtime/Player/BuildSettings.h"


/// Forwards a render event to every loaded native plug-in's render callback.
void PluginsRenderMarker(int eventID);
/// Tells the native plug-ins about the graphics device: event 0 initialize, 1 shutdown.
void PluginsSetGraphicsDevice(void* device, int renderer, int eventType);

// The render textures and their surface map are the texture area's.
#include "Runtime/Textures/RenderTexture.h"

/// What the stand-ins above were asked, for checks.
struct ServiceStandInCalls
{
    int pluginRenderMarkers = 0;
    int lastPluginEventID = -1;
    int pluginDeviceEvents = 0;
    int lastPluginDeviceRenderer = -1;
    int lastPluginDeviceEvent = -1;
};
ServiceStandInCalls& GetServiceStandInCalls();

#include "Runtime/GfxDevice/ScreenManager.h"
