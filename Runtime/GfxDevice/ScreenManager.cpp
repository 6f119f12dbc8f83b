#include "Runtime/GfxDevice/ScreenManager.h"

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/SettingsHooks.h"

#include <climits>
#include <cstdlib>

namespace
{
ScreenManager* gScreenManager = nullptr;
ScreenManager* (*gScreenManagerFactory)() = nullptr;

ScreenBlitHooks s_BlitHooks = {nullptr, nullptr};

ScreenOrientation OrientationFromSetting(int setting)
{
    static const ScreenOrientation kOrientations[4] = {1, 2, 4, 3};
    return setting >= 0 && setting < 4 ? kOrientations[setting] : 0;
}
}

ScreenManager::ScreenManager()
    : m_RequestedWidth(-1)
    , m_RequestedHeight(-1)
    , m_RequestedFullscreen(-1)
    , m_RequestedRefreshRate(-1)
    , m_DidSwitchResolutions(nullptr)
    , m_AllowCursorHide(true)
    , m_AllowCursorLock(true)
    , m_CursorInWindow(false)
    , m_IsFullscreen(false)
    , m_EnabledOrientations(0)
    , m_ScreenOrientation(1)
    , m_RequestedOrientation(0)
    , m_BlitTexture(nullptr)
    , m_BlitMaterial(nullptr)
{
}

ScreenManager::~ScreenManager()
{
}

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::SetRequestedResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullscreen == -1 && m_RequestedRefreshRate == -1)
        return false;
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullscreen = m_RequestedFullscreen == -1 ? IsFullScreen() : m_RequestedFullscreen == 1;
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

ScreenManager::Resolution ScreenManager::GetCurrentResolution() const
{
    Resolution resolution = {GetWidth(), GetHeight(), 0};
    return resolution;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInWindow = inside;
    SetShowCursor(GetShowCursor() && GetLockCursor() != 1);
}

void ScreenManager::SetIsOrientationEnabled(EnabledOrientation bits, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= bits;
    else
        m_EnabledOrientations &= ~bits;
}

void ScreenManager::SetIsFullScreenImmediate(bool fullscreen)
{
    if (IsFullScreen() != fullscreen)
        SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, GetCurrentResolution().refreshRate);
}

int ScreenManager::FindClosestResolution(const Resolutions& resolutions, int width, int height) const
{
    int best = -1;
    int64_t bestDistance = INT_MAX;
    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        const int64_t distance = std::llabs((int64_t)width - resolutions[i].width) +
                                 std::llabs((int64_t)height - resolutions[i].height);
        if (distance < bestDistance || (best == -1 && distance == bestDistance))
        {
            best = (int)i;
            bestDistance = distance;
        }
    }
    return best;
}

void ScreenManager::SetAllowCursorHide(bool allow)
{
    m_AllowCursorHide = allow;
    if (!allow)
        SetShowCursor(true);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(0);
}

void ScreenManager::EnableOrientationsFromFlags(const bool allowed[4])
{
    static const EnabledOrientation kBits[4] = {1, 2, 8, 4};
    for (int i = 0; i < 4; ++i)
        SetIsOrientationEnabled(kBits[i], allowed[i]);
}

void ScreenManager::EnableOrientationsFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    bool allowed[4];
    for (int i = 0; i < 4; ++i)
        allowed[i] = settings->GetAutoRotationAllowed(i);
    EnableOrientationsFromFlags(allowed);
}

void ScreenManager::SetConcreteOrientationFromPlayerSettings(int setting)
{
    if (const ScreenOrientation orientation = OrientationFromSetting(setting))
        SetScreenOrientation(orientation);
}

void ScreenManager::RequestConcreteOrientationFromPlayerSettings(int setting)
{
    if (const ScreenOrientation orientation = OrientationFromSetting(setting))
        RequestOrientation(orientation);
}

int HeadlessScreenManager::GetWidth() const
{
    if (m_Width >= 0)
        return m_Width;
    int width = 0, height = 0;
    GetGLScreenSize(&width, &height);
    return width;
}

int HeadlessScreenManager::GetHeight() const
{
    if (m_Height >= 0)
        return m_Height;
    int width = 0, height = 0;
    GetGLScreenSize(&width, &height);
    return height;
}

bool HeadlessScreenManager::SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate)
{
    ++setResolutionCalls;
    m_Width = width;
    m_Height = height;
    m_IsFullscreen = fullscreen;
    lastRefreshRate = refreshRate;
    if (m_DidSwitchResolutions != nullptr)
        m_DidSwitchResolutions();
    return true;
}

void SetScreenManagerFactory(ScreenManager* (*factory)())
{
    gScreenManagerFactory = factory;
}

void InitScreenManager()
{
    if (gScreenManager != nullptr)
        return;
    if (gScreenManagerFactory != nullptr && !IsBatchmode())
        gScreenManager = gScreenManagerFactory();
    if (gScreenManager == nullptr)
        gScreenManager = new HeadlessScreenManager();
}

void ReleaseScreenManager()
{
    delete gScreenManager;
    gScreenManager = nullptr;
}

ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}

ScreenManager& GetScreenManager()
{
    return *gScreenManager;
}

HeadlessScreenManager* GetHeadlessScreenManagerPtr()
{
    return dynamic_cast<HeadlessScreenManager*>(gScreenManager);
}

void SetScreenBlitHooks(const ScreenBlitHooks& hooks)
{
    s_BlitHooks = hooks;
}

const ScreenBlitHooks& GetScreenBlitHooks()
{
    return s_BlitHooks;
}

LowerResBlitTexture* ScreenManager::GetBlitTexture()
{
    if (m_BlitTexture == nullptr && s_BlitHooks.createTexture != nullptr)
        m_BlitTexture = s_BlitHooks.createTexture();
    return m_BlitTexture;
}

const ChannelAssigns* ScreenManager::SetBlitMaterial()
{
    LowerResBlitTexture* texture = GetBlitTexture();
    if (texture == nullptr || s_BlitHooks.setMaterial == nullptr)
        return nullptr;
    return s_BlitHooks.setMaterial(*texture, GetWidth(), GetHeight(), m_BlitMaterial);
}

namespace
{
// A quality change of antialiasing or vertical sync: the requested resolution
// (each unrequested part the present one) is requested again.
void RequestCurrentResolution()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        int width, height, fullscreen, refreshRate;
        screen->GetRequestedResolution(width, height, fullscreen, refreshRate);
        if (width == -1)
            width = screen->GetWidth();
        if (height == -1)
            height = screen->GetHeight();
        const bool isFullscreen = fullscreen == -1 ? screen->IsFullScreen() : fullscreen == 1;
        if (refreshRate == -1)
            refreshRate = screen->GetCurrentResolution().refreshRate;
        screen->RequestResolution(width, height, isFullscreen, refreshRate);
    }
}

[[maybe_unused]] const bool gResolutionHookInstalled =
    (gSettingsHooks.requestCurrentResolution = &RequestCurrentResolution, true);
}
