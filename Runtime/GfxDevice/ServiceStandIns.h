#pragma once

// Services of other subsystems that the graphics device calls, in their
// smallest form until those subsystems exist: the build settings' list of
// graphics APIs, the native plug-ins' render events, and the
// texture and render-texture services. Each records its calls for checks.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include "Runtime/Player/BuildSettings.h"


/// Forwards a render event to every loaded native plug-in's render callback.
void PluginsRenderMarker(int eventID);
/// Tells the native plug-ins about the graphics device: event 0 initialize, 1 shutdown.
void PluginsSetGraphicsDevice(void* device, int renderer, int eventType);

class RenderTexture;

struct ShaderPassContext;

class RenderTexture
{
public:
    static void ReleaseAll();
    /// Activates a render target; null is the back buffer.
    static void SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, unsigned flags);
    /// The render texture made active last (null: the back buffer); index is the colour target.
    static RenderTexture* GetActive(int index);
    /// Activates colour surfaces with a depth surface; the first source texture becomes the active one.
    static void SetActive(int colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          RenderTexture** sources, int mipLevel, CubemapFace face, unsigned flags);
    /// Destroys the device surfaces (counts the calls).
    void Release() { ++releases; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }

    // What grab passes use; each records its call on the texture.
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    const char* GetName() const { return m_Name; }
    void SetFilterMode(int mode) { m_FilterMode = mode; }
    void GrabPixels(int x, int y, int width, int height);
    void CorrectVerticalTexelSize(bool shouldBePositive);
    /// Publishes the texture under the property name in the pass context.
    void SetGlobalProperty(int name, ShaderPassContext& context);

    int m_Width = 0;
    int m_Height = 0;
    const char* m_Name = "";
    int m_FilterMode = 0;
    int m_DepthFormat = 0;
    int m_Format = 0;
    int m_AntiAliasing = 0;
    int grabs = 0;
    int lastGrab[4] = { 0, 0, 0, 0 };
    int texelSizeCorrections = 0;
    int publishedName = -1;
    int releases = 0;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    ShaderPassContext* publishedContext = nullptr;
};

/// Creates the texture's device surfaces when missing (null stays null).
void EnsureRenderTextureIsCreated(RenderTexture* texture);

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
    int lastActiveColorCount = 0;
    RenderSurfaceHandle lastActiveColor;
    RenderSurfaceHandle lastActiveDepth;
    int lastActiveMip = -1;
    int lastActiveFace = 0;
    unsigned lastActiveFlags = 0;
    int renderTextureMapInitialize = 0;
    int renderTextureMapCleanup = 0;
};
ServiceStandInCalls& GetServiceStandInCalls();

#include "Runtime/GfxDevice/ScreenManager.h"
