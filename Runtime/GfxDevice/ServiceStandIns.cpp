#include "Runtime/GfxDevice/ServiceStandIns.h"

#include "Platform/CGL/ShellGL.h"

namespace
{
ServiceStandInCalls s_Calls;
}

void PluginsRenderMarker(int eventID)
{
    ++s_Calls.pluginRenderMarkers;
    s_Calls.lastPluginEventID = eventID;
}

void PluginsSetGraphicsDevice(void*, int renderer, int eventType)
{
    ++s_Calls.pluginDeviceEvents;
    s_Calls.lastPluginDeviceRenderer = renderer;
    s_Calls.lastPluginDeviceEvent = eventType;
}

ServiceStandInCalls& GetServiceStandInCalls()
{
    return s_Calls;
}

