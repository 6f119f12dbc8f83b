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

void RenderTexture::ReleaseAll()
{
    ++s_Calls.renderTextureReleaseAll;
}

void RenderTexture::SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, unsigned flags)
{
    ++s_Calls.renderTextureSetActive;
    s_Calls.lastActiveTexture = texture;
    s_Calls.lastActiveMip = mipLevel;
    s_Calls.lastActiveFace = (int)face;
    s_Calls.lastActiveFlags = flags;
}

void RenderTexture::SetActive(int colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture** sources, int mipLevel, CubemapFace face, unsigned flags)
{
    SetActive(sources != nullptr ? sources[0] : nullptr, mipLevel, face, flags);
    s_Calls.lastActiveColorCount = colorCount;
    s_Calls.lastActiveColor = colorCount > 0 ? colors[0] : RenderSurfaceHandle();
    s_Calls.lastActiveDepth = depth;
}

void EnsureRenderTextureIsCreated(RenderTexture*)
{
}

void RenderTextureMap::Initialize()
{
    ++s_Calls.renderTextureMapInitialize;
}

void RenderTextureMap::Cleanup()
{
    ++s_Calls.renderTextureMapCleanup;
}

ServiceStandInCalls& GetServiceStandInCalls()
{
    return s_Calls;
}


RenderTexture* RenderTexture::GetActive(int)
{
    return GetServiceStandInCalls().lastActiveTexture;
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    ++grabs;
    lastGrab[0] = x;
    lastGrab[1] = y;
    lastGrab[2] = width;
    lastGrab[3] = height;
}

void RenderTexture::CorrectVerticalTexelSize(bool)
{
    ++texelSizeCorrections;
}

void RenderTexture::SetGlobalProperty(int name, ShaderPassContext& context)
{
    publishedName = name;
    publishedContext = &context;
}
