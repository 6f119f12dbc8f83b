/*
 * Drives the display side of the screen: it lists modes, switches a display for full screen,
 * tracks the current size and shows, hides or locks the cursor. A full-screen request takes the
 * filtered mode list, tries the closest entry and drops it on failure until one succeeds or the
 * list is empty. DidChangeScreenMode then publishes the new size, and ReleaseMode gives the
 * displays back. GL context work is skipped when the device is Metal. A static initialiser at the
 * end connects batch-mode start-up to this class.
 */
#include "Runtime/osx/ScreenManager/ScreenManagerOSX.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Platform/AppKit/NSCursor.h"
#include "Platform/CGL/CGL.h"
#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Player/ShellScreenHooks.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
const int kClearAll = 7; // colour, depth and stencil

bool Is32BitSafe(const CGDisplayMode& mode)
{
    return CGDisplayModeGetNumber(mode, "kCGDisplayModeIsSafeForHardware") != 0 &&
           CGDisplayModeGetNumber(mode, "BitsPerPixel") == 32;
}

ScreenManager::Resolution ResolutionOf(const CGDisplayMode& mode)
{
    return {(int32_t)CGDisplayModeGetNumber(mode, "Width"), (int32_t)CGDisplayModeGetNumber(mode, "Height"),
            (int32_t)CGDisplayModeGetNumber(mode, "RefreshRate")};
}

// Keeps one entry per size. With a preferred rate of 0 the highest rate wins: 60 then 75 gives 75.
// With a preferred rate, an entry moves only to exactly that rate: for 60, the rates 75 then 60
// give 60, while 75 then 85 stay at 75, the first one seen.
void AddMerged(ScreenManager::Resolutions& list, const ScreenManager::Resolution& r, int preferredRefreshRate)
{
    bool found = false;
    for (ScreenManager::Resolution& entry : list)
    {
        if (entry.width != r.width || entry.height != r.height)
            continue;
        found = true;
        if (preferredRefreshRate != 0)
        {
            if (r.refreshRate == preferredRefreshRate)
                entry.refreshRate = r.refreshRate;
        }
        else if (r.refreshRate > entry.refreshRate)
            entry.refreshRate = r.refreshRate;
    }
    if (!found)
        list.push_back(r);
}

// The clear after a mode change: through the device when there is one, else
// straight to the current context.
void ClearToWhite(int width, int height)
{
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(RectT<int>(0, 0, width, height));
        device.Clear(kClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
        return;
    }
    if (CGLGetCurrentContext() == nullptr)
        return;
    typedef void (*ViewportFn)(int, int, int, int);
    typedef void (*ClearColorFn)(float, float, float, float);
    typedef void (*ClearDepthFn)(double);
    typedef void (*ClearStencilFn)(int);
    typedef void (*ClearFn)(unsigned);
    // The entry points are looked up in the current context at run time. Viewport, clear colour
    // and clear are required; the depth and stencil values are set only if their functions exist.
    auto viewport = (ViewportFn)CGLGetProcAddress("glViewport");
    auto clearColor = (ClearColorFn)CGLGetProcAddress("glClearColor");
    auto clearDepth = (ClearDepthFn)CGLGetProcAddress("glClearDepth");
    auto clearStencil = (ClearStencilFn)CGLGetProcAddress("glClearStencil");
    auto clear = (ClearFn)CGLGetProcAddress("glClear");
    if (viewport == nullptr || clearColor == nullptr || clear == nullptr)
        return;
    viewport(0, 0, width, height);
    clearColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (clearDepth != nullptr)
        clearDepth(1.0);
    if (clearStencil != nullptr)
        clearStencil(0);
    clear(0x4000 | 0x0100 | 0x0400);
}

// Returns the sample count of the context, or 0 when it can't be asked. GL answers for the current
// context, so a context that isn't current would be given another one's count.
int ContextSamples(GraphicsContextHandle context)
{
    if (!GetGraphicsCaps().hasMultiSample || !IsGfxDevice() || GetGfxDevice().GetRenderer() != kGfxRendererOpenGL)
        return 0;
    if (context == nullptr || CGLGetCurrentContext() != context->context)
        return 0;
    typedef void (*GetIntegervFn)(unsigned, int*);
    auto getIntegerv = (GetIntegervFn)CGLGetProcAddress("glGetIntegerv");
    int samples = 0;
    if (getIntegerv != nullptr)
        getIntegerv(0x80A9 /* GL_SAMPLES */, &samples);
    return samples;
}
} // namespace

// The size stays 64 by 64 until a mode is set or batch mode is entered. m_DisplayID has to be 0
// before the body runs, because GetCurrentResolution uses it to pick the display.
ScreenManagerOSX::ScreenManagerOSX()
    : m_DisplayID(0), m_ShowCursor(true), m_LockCursor(0), m_CursorVisible(true), m_DesktopResolution(),
      m_LockPointX(0), m_LockPointY(0), m_Width(64), m_Height(64)
{
    // Read once, before this object switches any mode, so it keeps the desktop's own size and
    // rate. GetResolutions uses it as the upper limit.
    m_DesktopResolution = GetCurrentResolution();
}

ScreenManagerOSX::~ScreenManagerOSX() = default;

bool ScreenManagerOSX::IsMetalDevice()
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererMetal;
}

uint32_t ScreenManagerOSX::GetDisplayID() const
{
    return m_DisplayID != 0 ? m_DisplayID : CGMainDisplayID();
}

ScreenManager::Resolution ScreenManagerOSX::GetCurrentResolution() const
{
    CGDisplayMode mode;
    if (!CGDisplayCopyDisplayMode(GetDisplayID(), &mode))
        return {480, 640, 60};
    return ResolutionOf(mode);
}

// Dots per inch from the mode's width and the display's physical width. For example, 1920 pixels
// over 508 mm is 1920 / 508 * 25.4, about 96. A display that reports no width gives 0 instead of a
// division by zero.
float ScreenManagerOSX::GetDPI() const
{
    const double millimetres = CGDisplayScreenSize(GetDisplayID()).width;
    if (millimetres == 0.0)
        return 0.0f;
    return (float)((double)GetCurrentResolution().width / millimetres * (double)25.4f);
}

// Filters the modes in order: hardware and depth, the player's allowed aspect ratios, then the
// desktop limit. What is left is merged by size. A display whose modes can't be read ends the
// process.
ScreenManager::Resolutions ScreenManagerOSX::GetResolutions(int preferredRefreshRate, bool limitToDesktop)
{
    Resolutions list;
    const uint32_t display = GetDisplayID();
    CGDisplayModeList modes;
    if (!CGDisplayCopyAllDisplayModes(display, &modes))
    {
        printf_console("Display is invalid\n");
        std::fflush(nullptr);
        std::exit(1);
    }
    // Without player settings no aspect ratio is ruled out.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    for (const CGDisplayMode& mode : modes)
    {
        if (!Is32BitSafe(mode))
            continue;
        const Resolution r = ResolutionOf(mode);
        if (settings != nullptr && !settings->DoesSupportResolution(r.width, r.height))
            continue;
        if (limitToDesktop && (r.height > m_DesktopResolution.height || r.width > m_DesktopResolution.width ||
                               r.refreshRate > m_DesktopResolution.refreshRate))
            continue;
        AddMerged(list, r, preferredRefreshRate);
    }

    CGDisplayMode current;
    // The current mode is added after the filters and isn't held to the desktop limit. Passing its
    // own rate as the preferred one makes it win for its size: a 1920x1080 entry at 75 becomes 60
    // if the display now runs at 60. If the list is still empty, the aspect ratio check is waived
    // too, so the caller gets at least this mode.
    if (CGDisplayCopyDisplayMode(display, &current) && Is32BitSafe(current))
    {
        const Resolution r = ResolutionOf(current);
        if (list.empty() || settings == nullptr || settings->DoesSupportResolution(r.width, r.height))
            AddMerged(list, r, r.refreshRate);
    }

    std::stable_sort(list.begin(), list.end(), [](const Resolution& a, const Resolution& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return list;
}

void ScreenManagerOSX::SetupScreenManagerEditor(float width, float height)
{
    m_Width = (int32_t)(width + 0.5f);
    m_Height = (int32_t)(height + 0.5f);
}

// Records the wish in m_ShowCursor, then works out what can be shown. The cursor is hidden only if
// hiding is allowed and the player is full screen or the pointer is inside the window. Because the
// result depends on that state, DidChangeScreenMode calls this again with the stored wish.
void ScreenManagerOSX::SetShowCursor(bool show)
{
    m_ShowCursor = show;
    bool visible = show || !m_AllowCursorHide;
    if (!m_IsFullscreen && !m_CursorInWindow)
        visible = true;
    // The system is called only on a real change, so hide and show calls stay paired.
    if (visible == m_CursorVisible)
        return;
    if (visible)
        CGDisplayShowCursor(CGMainDisplayID());
    else
        CGDisplayHideCursor(CGMainDisplayID());
    // The pointer over the player's windows (the display services only record).
    AppKitSetCursorHidden(!visible);
    m_CursorVisible = visible;
}

// Mode 1 holds the pointer at the lock point and hides it; other modes free it and show it as the
// player last wished. The lock point must be set before the call. If locking isn't allowed, a
// request counts as mode 0, which also ends a lock in force.
void ScreenManagerOSX::SetLockCursor(CursorLockMode mode)
{
    if (!m_AllowCursorLock)
        mode = 0;
    if (mode == m_LockCursor)
        return;
    m_LockCursor = mode;
    if (mode == 1)
    {
        CGWarpMouseCursorPosition({(double)m_LockPointX, (double)m_LockPointY});
        CGAssociateMouseAndMouseCursorPosition(false);
        // SetShowCursor overwrites m_ShowCursor, so the player's wish is kept aside and put back.
        // Unlocking reads it to decide whether the cursor returns.
        const bool shown = m_ShowCursor;
        SetShowCursor(false);
        m_ShowCursor = shown;
    }
    else
    {
        CGAssociateMouseAndMouseCursorPosition(true);
        SetShowCursor(m_ShowCursor);
    }
}

bool ScreenManagerOSX::SetFullscreenMode(GraphicsContextHandle context, int width, int height, int refreshRate)
{
    printf_console("Switching to %dx%d fullscreen\n", width, height);
    const uint32_t display = GetDisplayID();
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // A display other than the main one, with captureSingleScreen set, gets the same system UI
    // mode that ReleaseMode sets. Otherwise the full-screen one is used.
    if (display != CGMainDisplayID() && settings != nullptr && settings->captureSingleScreen)
        SetSystemUIMode(0, 1);
    else
        SetSystemUIMode(3, 1);
    CGCaptureAllDisplays();

    CGDisplayModeList modes;
    CGDisplayCopyAllDisplayModes(display, &modes);
    // Points into modes, so that list must live until the switch is done. The loop doesn't stop at
    // a match, so the last matching mode is taken. Size and rate must match exactly.
    const CGDisplayMode* chosen = nullptr;
    for (const CGDisplayMode& mode : modes)
    {
        if (CGDisplayModeGetNumber(mode, "Height") == height && CGDisplayModeGetNumber(mode, "Width") == width &&
            (double)CGDisplayModeGetNumber(mode, "RefreshRate") == (double)refreshRate &&
            mode.pixelEncoding == kIO32BitDirectPixels)
            chosen = &mode;
    }
    if (chosen == nullptr)
    {
        ErrorString("Could not find requested mode.\n");
        return false;
    }
    // A refused switch is a failure too (the next mode gets its turn).
    if (CGDisplaySetDisplayMode(display, *chosen) != kCGErrorSuccess)
        return false;
    const CGLError error = CGLSetFullScreenOnDisplay(context != nullptr ? context->context : nullptr, CGDisplayIDToOpenGLDisplayMask(display));
    if (error != kCGLNoError)
    {
        ErrorString(Format("%s\n", CGLErrorString(error)));
        return false;
    }
    return true;
}

// Closeness is measured against the original request on each round, since width and height change
// only on success. Each failure removes one entry, so the loop ends at the latest when the list is
// empty.
bool ScreenManagerOSX::SetFullscreenResolutionRobustly(int& width, int& height, int refreshRate, bool limitToDesktop, GraphicsContextHandle context)
{
    // This call is virtual, so a derived class can narrow the list.
    Resolutions list = GetResolutions(refreshRate, limitToDesktop);
    for (;;)
    {
        const int index = FindClosestResolution(list, width, height);
        if (index < 0)
            return false;
        const Resolution entry = list[index];
        if (SetFullscreenMode(context, entry.width, entry.height, entry.refreshRate))
        {
            width = entry.width;
            height = entry.height;
            return true;
        }
        printf_console("Switching to %d x%d failed! Trying second best guess.\n", width, height);
        list.erase(list.begin() + index);
    }
}

// Stores the new state first, so that the render manager and the final callback find the new size
// when they ask. The context is made current before ContextSamples, which returns 0 for one that
// isn't.
void ScreenManagerOSX::DidChangeScreenMode(int width, int height, bool fullscreen, GraphicsContextHandle context)
{
    m_IsFullscreen = fullscreen;
    m_Width = width;
    m_Height = height;
    const bool metal = IsMetalDevice();
    if (!metal)
    {
        SetMainGraphicsContext(context);
        ActivateGraphicsContext(context, false, 0);
    }
    GetRenderManager().OnWindowSizeHasChanged();
    const int samples = ContextSamples(context);
    if (IsGfxDevice())
        GetGfxDevice().GetFrameStats().SetScreenParams(width, height, 4, 4, 4, samples);
    SetShowCursor(m_ShowCursor);
    if (!metal)
        ClearToWhite(width, height);
    if (m_DidSwitchResolutions != nullptr)
        m_DidSwitchResolutions();
}

// Takes the drawable from the main context before the displays are released. The master context is
// left alone when it is also the main one.
void ScreenManagerOSX::ReleaseMode()
{
    ScopedGLOwnership ownership;
    SetSystemUIMode(0, 1);
    if (!IsMetalDevice())
    {
        GraphicsContextHandle main = GetMainGraphicsContext();
        if (main != nullptr && !(IsMasterGraphicsContextValid() && main == GetMasterGraphicsContext()))
        {
            const CGLError error = CGLClearDrawable(main->context);
            if (error != kCGLNoError)
                printf_console("%s\n", CGLErrorString(error));
        }
    }
    CGReleaseAllDisplays();
}

// Sets the size and tells the listeners without touching a display, window or context. The sample
// count is reported as 0.
bool ScreenManagerOSX::SwitchToBatchmode()
{
    m_IsFullscreen = false;
    m_Width = 640;
    m_Height = 480;
    GetRenderManager().OnWindowSizeHasChanged();
    if (IsGfxDevice())
        GetGfxDevice().GetFrameStats().SetScreenParams(640, 480, 4, 4, 4, 0);
    if (m_DidSwitchResolutions != nullptr)
        m_DidSwitchResolutions();
    return true;
}

namespace
{
// The player's start-up in batch mode asks the screen manager to switch; a
// screen manager that is not this shell's (the headless one) has nothing to switch.
bool SwitchShellScreenToBatchmode()
{
    ScreenManagerOSX* screen = dynamic_cast<ScreenManagerOSX*>(GetScreenManagerPtr());
    // A null screen also covers a screen manager of another class; both count as success, so
    // start-up goes on.
    return screen == nullptr || screen->SwitchToBatchmode();
}

// The comma expression installs the hook during static initialisation and yields true. The
// constant exists only for that side effect, hence maybe_unused.
[[maybe_unused]] const bool s_ShellScreenHooksInstalled =
    (gShellScreenHooks.switchToBatchmode = &SwitchShellScreenToBatchmode, true);
} // namespace
